// The version resource both programs carry; the including file names the
// program first (DZ_FILE_NAME, DZ_DESCRIPTION). The numbers come from CMake.
#include <winver.h>

1 VERSIONINFO
FILEVERSION DZ_VERSION_MAJOR, DZ_VERSION_MINOR, DZ_VERSION_PATCH, 0
PRODUCTVERSION DZ_VERSION_MAJOR, DZ_VERSION_MINOR, DZ_VERSION_PATCH, 0
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE 0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    // Spanish (Mexico), Unicode.
    BLOCK "080A04B0"
    BEGIN
      VALUE "CompanyName", "Velmor"
      VALUE "FileDescription", DZ_DESCRIPTION
      VALUE "FileVersion", DZ_VERSION_TEXT
      VALUE "InternalName", DZ_FILE_NAME
      VALUE "OriginalFilename", DZ_FILE_NAME ".exe"
      VALUE "ProductName", "CFDI Velmor 2018"
      VALUE "ProductVersion", DZ_VERSION_TEXT
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x080A, 1200
  END
END
