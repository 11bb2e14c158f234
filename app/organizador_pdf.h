#pragma once

#include <string>

#include "app/activity_log.h"

namespace app {

// Moves the one file afn into the folder named YYYYMM after its last-write
// date, beside it; the month folder is made when missing. False when the move
// is refused (a file of that name already there, ...). Raises what reading the
// file's time raises.
bool OrganizarPdf(const std::u16string& afn);

// The decimal text of n brought to width characters: "0"s on the left when
// shorter, its first width characters when longer, as it is for a width of 0
// or less.
std::u16string NumAncho(long long n, int width);

// The organizer command over one folder: every file of it that is not hidden,
// not its subfolders, then the summary line with both counts.
void OrganizaCarpeta(ActivityLog& log, const std::u16string& carpeta);

}  // namespace app
