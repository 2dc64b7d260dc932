#include "veyshared/SettingsText.h"

#include "veyshared/IniSettings.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace vey {

namespace {

// Settings files are text: control characters other than line ends and tabs are damage, not a line
// typed in by hand.
bool holdsDamage(const QByteArray &line)
{
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<uchar>(c);
        return (byte < 0x20 && c != '\r' && c != '\t') || byte == 0x7F;
    });
}

bool isKeyLine(const QString &line)
{
    return line.startsWith(QLatin1Char('[')) && line.contains(QLatin1Char(']'));
}

// A line the reading takes a setting from: a name, then the "=" the reading ends it at (one in
// quotes or after a "\" is no such "=", and the reading passes the line over).
bool holdsSetting(const QString &line, const QByteArray &raw, const ScannedLine &scanned)
{
    if (isKeyLine(line))
        return true;
    return !line.startsWith(QLatin1Char('[')) && scanned.equals >= 0 && !raw.left(scanned.equals).trimmed().isEmpty();
}

QString lineText(const QByteArray &line) { return QString::fromUtf8(line).trimmed(); }

// Each line, up to a screenful.
QString linesText(const std::vector<StrayLine> &lines)
{
    constexpr std::size_t kNamed = 10;
    QStringList named;
    for (std::size_t i = 0; i < lines.size() && i < kNamed; ++i)
        named << QStringLiteral("line %1: \"%2\"").arg(lines[i].number).arg(lines[i].text);
    if (lines.size() > kNamed)
        named << QStringLiteral("and %1 more").arg(lines.size() - kNamed);
    return named.join(QStringLiteral("; "));
}

QString damageText(const SettingsText &text)
{
    const QString where = text.damageToEnd ? QStringLiteral("from line %1 to its end").arg(text.damageFrom)
                          : text.damageFrom == text.damageTo
                              ? QStringLiteral("at line %1").arg(text.damageFrom)
                              : QStringLiteral("from line %1 to line %2").arg(text.damageFrom).arg(text.damageTo);
    return QStringLiteral("is damaged ") + where +
           QStringLiteral(" (bytes that are no text, as a power failure or a faulty disk leaves them)");
}

QString strayText(const std::vector<StrayLine> &stray)
{
    return (stray.size() == 1 ? QStringLiteral("a line that is")
                              : QString::number(stray.size()) + QStringLiteral(" lines that are")) +
           QStringLiteral(" no setting (") + linesText(stray) + QLatin1Char(')');
}

QString joinedText(const std::vector<StrayLine> &joined)
{
    return (joined.size() == 1 ? QStringLiteral("a line ending in \"\\\", which joins the next line to it")
                               : QString::number(joined.size()) +
                                     QStringLiteral(" lines ending in \"\\\", which join the next line to each")) +
           QStringLiteral(" (") + linesText(joined) + QLatin1Char(')');
}

QString openQuotesText(const std::vector<StrayLine> &open)
{
    return (open.size() == 1 ? QStringLiteral("a value whose quote is not closed on its line")
                             : QString::number(open.size()) +
                                   QStringLiteral(" values whose quote is not closed on their line")) +
           QStringLiteral(" (") + linesText(open) + QLatin1Char(')');
}

} // namespace

SettingsText ReadSettingsText(const QByteArray &content)
{
    SettingsText text;
    // A byte-order mark, as an editor may put before the first line, is no part of it.
    const QList<QByteArray> lines = SettingsLines(content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content);
    const auto count = static_cast<int>(lines.size());
    int first = 0;
    while (first < count && !holdsDamage(lines[first]))
        ++first;
    int last = count - 1;
    while (last > first && !holdsDamage(lines[last]))
        --last;
    if (first < count) {
        text.damageFrom = first + 1;
        text.damageTo = last + 1;
        int next = last + 1;
        while (next < count && lineText(lines[next]).isEmpty())
            ++next;
        text.damageToEnd = next == count;
    }
    // What follows the damage is read on under the key in force before it: a run of zero bytes
    // where a block was not written takes the lines it covers, never the settings after it. A stray
    // line is left out of what is read too, so that a key line left open ("[broken section") takes
    // no settings as its own, and so is a line that leaves a quote open, which would take every
    // setting after it into its value, and one ending in "\" (a folder typed "C:\out\"), which
    // would take the next line's.
    QList<QByteArray> readable;
    for (int i = 0; i < count; ++i) {
        if (text.holdsNoText() && first <= i && i <= last)
            continue;
        const QString line = lineText(lines[i]);
        const ScannedLine scanned = ScanSettingLine(lines[i]);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) {
            readable << lines[i];
        } else if (!holdsSetting(line, lines[i], scanned)) {
            text.stray.push_back({i + 1, line});
        } else if (scanned.ending == LineEnding::QuoteOpen) {
            text.openQuotes.push_back({i + 1, line});
        } else if (scanned.ending == LineEnding::JoinsNext) {
            text.joined.push_back({i + 1, line});
        } else {
            readable << lines[i];
        }
    }
    text.readable = readable.join('\n');
    return text;
}

QString PassedOverText(const SettingsText &text)
{
    QStringList held;
    if (!text.openQuotes.empty())
        held << openQuotesText(text.openQuotes);
    if (!text.joined.empty())
        held << joinedText(text.joined);
    if (!text.stray.empty())
        held << strayText(text.stray);
    const auto kinds = held.size() + (text.holdsNoText() ? 1 : 0);
    const QString lead = !text.holdsNoText() ? QStringLiteral("holds ") + held.join(QStringLiteral(", and "))
                         : held.isEmpty()    ? damageText(text)
                                             : damageText(text) + QStringLiteral(", and holds ") + held.join(QStringLiteral(", and "));
    const bool oneLine = text.openQuotes.size() + text.joined.size() + text.stray.size() == 1;
    const QString passed = kinds > 2            ? QStringLiteral("All are passed over")
                           : kinds == 2         ? QStringLiteral("Both are passed over")
                           : text.holdsNoText() ? QStringLiteral("The damage is passed over")
                           : oneLine            ? QStringLiteral("It is passed over")
                                                : QStringLiteral("They are passed over");
    const QString leftOut = kinds == 1 && (text.holdsNoText() || oneLine) ? QStringLiteral("it is") : QStringLiteral("they are");
    QString said = lead + QStringLiteral(". ") + passed + QStringLiteral(" and the other settings are read; ") + leftOut +
                   QStringLiteral(" left out when the settings are next saved.");
    // What a damaged file held where the reading passed over it cannot always be told: the file as
    // it stands is kept whole beside it.
    if (text.damaged())
        said += QStringLiteral(" The file as it stands is kept beside it then, its name followed by \".damaged-\" and "
                               "the date and time.");
    return said;
}

} // namespace vey
