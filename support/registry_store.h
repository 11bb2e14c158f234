#pragma once

#include <string>

namespace support {

// Registry view mode: 1 = 32-bit view, 2 = 64-bit view, any other = no
// explicit view. Process-wide, set once at start by IniciaModosReg.
extern int ModoRegLee;
extern int ModoRegEscribe;

// All keys are "Software\Velmor\" + appKey under HKEY_LOCAL_MACHINE.
std::u16string LeeRegStr(const std::u16string& appKey, const std::u16string& valueName);
bool EscribeRegStr32(const std::u16string& appKey, const std::u16string& valueName, const std::u16string& text);
bool EscribeRegStr64(const std::u16string& appKey, const std::u16string& valueName, const std::u16string& text);
void EscribeRegStr(const std::u16string& appKey, const std::u16string& valueName, const std::u16string& text);
int LeeRegInt(const std::u16string& appKey, const std::u16string& valueName);
void EscribeRegInt(const std::u16string& appKey, const std::u16string& valueName, int n);
std::u16string LeeRegStrDef(const std::u16string& appKey, const std::u16string& valueName, const std::u16string& def);

// The log folder setting, "DirBitacora" under "tulvo".
std::u16string LeeDirBitacora();

int DetectaModoReg();
void GuardaModoReg(int m);
bool PruebaReg64();
void IniciaModosReg();

}  // namespace support
