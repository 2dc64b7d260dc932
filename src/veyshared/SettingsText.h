#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// What a settings file's reading takes of its bytes, and what it passes over. A file edited by hand
// may hold stray lines, a value whose quote was never closed, or a line ending in "\" (which the
// reading joins to the next, as the format has it); a file cut off by a power failure or spoilt on
// the disk holds bytes that are no text (a run of zero bytes where its end was not written, or
// binary bytes). Each is passed over and the rest is read.
namespace vey {

// A line the reading passes over: one that holds no setting, no key and no remark (a stray line
// typed in by hand, a key's line left open, a value with no name before its "="), one whose value
// opens a quote it does not close, or one ending in "\".
struct StrayLine {
    int number = 0; // counted from 1
    QString text;
};

struct SettingsText {
    // The file's text without its damage, its stray lines, its lines with a quote left open and those
    // ending in "\" (and without a byte-order mark before it): the lines after any of them are read
    // under the key in force before them.
    QByteArray readable;
    // The stray lines outside the damage.
    std::vector<StrayLine> stray;
    // The lines outside the damage that leave a quote open: read as written, such a quote would take
    // every line after it into its value (and the next save would lose those settings).
    std::vector<StrayLine> openQuotes;
    // The lines outside the damage that end in "\" (outside quotes): read as written, such a line
    // would take the next line into it (and the next save would lose that line's setting).
    std::vector<StrayLine> joined;
    // The damage: from the first line that holds bytes that are no text to the last (lines counted
    // from 1); 0 when there is none. toEnd: nothing but blank lines follows it.
    int damageFrom = 0;
    int damageTo = 0;
    bool damageToEnd = false;

    bool holdsNoText() const { return damageFrom > 0; }
    // What cannot be told from the file alone: the file as it stands is kept before it is saved.
    bool damaged() const { return holdsNoText() || !openQuotes.empty() || !joined.empty(); }
    bool passesOver() const { return damaged() || !stray.empty(); }
};

SettingsText ReadSettingsText(const QByteArray &content);

// What the message about a file read past its damage or stray lines says of them, after the file's
// name: "is damaged from line 4 to its end ... " or "holds a line that is no setting ...".
QString PassedOverText(const SettingsText &text);

} // namespace vey
