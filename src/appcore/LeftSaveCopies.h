#pragma once

#include <QString>

// A file the program writes whole through a copy beside it (the Output, the settings files) keeps
// that copy, "<name>.XXXXXX" (six letters), when the program is stopped (killed, the computer
// switched off) just before the copy takes the file's place. The next save of the same file clears
// those the program can tell for its own: plain files of this account, not links, whose names are
// the file's name and six letters exactly, unchanged for kLeftSaveCopyMinutes (a copy of the
// program running now may be writing one).
namespace app {

inline constexpr int kLeftSaveCopyMinutes = 10;

void RemoveLeftSaveCopies(const QString &file);

} // namespace app
