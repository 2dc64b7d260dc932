#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// What the settings store reads of a settings file's bytes, and what it passes over. A file edited
// by hand may hold stray lines; a file cut off by a power failure or spoilt on the disk holds bytes
// that are no text (a run of zero bytes where its end was not written, or binary bytes). Both are
// passed over and the rest is read.
namespace app {

// A line that holds no setting, no key and no remark (a stray line typed in by hand, a key's line
// left open, a value with no name before its "=").
struct StrayLine {
    int number = 0; // counted from 1
    QString text;
};

struct SettingsText {
    // The file's text without its damage and its stray lines (and without a byte-order mark before
    // it): the lines after either are read under the key in force before them.
    QByteArray readable;
    // The stray lines outside the damage.
    std::vector<StrayLine> stray;
    // The damage: from the first line that holds bytes that are no text to the last (lines counted
    // from 1); 0 when there is none. toEnd: nothing but blank lines follows it.
    int damageFrom = 0;
    int damageTo = 0;
    bool damageToEnd = false;

    bool damaged() const { return damageFrom > 0; }
    bool passesOver() const { return damaged() || !stray.empty(); }
};

SettingsText ReadSettingsText(const QByteArray &content);

// What the message about a file read past its damage or stray lines says of them, after the file's
// name: "is damaged from line 4 to its end ... " or "holds a line that is no setting ...".
QString PassedOverText(const SettingsText &text);

} // namespace app
