#include "appcore/SettingsText.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace app {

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

bool holdsSetting(const QString &line)
{
    return isKeyLine(line) || (!line.startsWith(QLatin1Char('[')) && line.indexOf(QLatin1Char('=')) > 0);
}

QString lineText(const QByteArray &line) { return QString::fromUtf8(line).trimmed(); }

// Each stray line, up to a screenful.
QString strayLinesText(const std::vector<StrayLine> &stray)
{
    constexpr std::size_t kNamed = 10;
    QStringList named;
    for (std::size_t i = 0; i < stray.size() && i < kNamed; ++i)
        named << QStringLiteral("line %1: \"%2\"").arg(stray[i].number).arg(stray[i].text);
    if (stray.size() > kNamed)
        named << QStringLiteral("and %1 more").arg(stray.size() - kNamed);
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

} // namespace

SettingsText ReadSettingsText(const QByteArray &content)
{
    SettingsText text;
    // A byte-order mark, as an editor may put before the first line, is no part of it.
    const QList<QByteArray> lines = (content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content).split('\n');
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
    // no settings as its own.
    QList<QByteArray> readable;
    for (int i = 0; i < count; ++i) {
        if (text.damaged() && first <= i && i <= last)
            continue;
        const QString line = lineText(lines[i]);
        if (!line.isEmpty() && !line.startsWith(QLatin1Char(';')) && !holdsSetting(line)) {
            text.stray.push_back({i + 1, line});
            continue;
        }
        readable << lines[i];
    }
    text.readable = readable.join('\n');
    return text;
}

QString PassedOverText(const SettingsText &text)
{
    const bool one = text.stray.size() == 1;
    const QString stray = (one ? QStringLiteral("a line that is") : QString::number(text.stray.size()) +
                                                                         QStringLiteral(" lines that are")) +
                          QStringLiteral(" no setting (") + strayLinesText(text.stray) + QLatin1Char(')');
    if (!text.damaged())
        return QStringLiteral("holds ") + stray + QStringLiteral(". ") +
               (one ? QStringLiteral("It is passed over and the other settings are read; it is")
                    : QStringLiteral("They are passed over and the other settings are read; they are")) +
               QStringLiteral(" left out when the settings are next saved.");
    // What a damaged file holds between its damage cannot always be told: the file as it stands is
    // kept whole beside it.
    const QString kept = QStringLiteral(" The file as it stands is kept beside it then, its name followed by "
                                        "\".damaged-\" and the date and time.");
    if (text.stray.empty())
        return damageText(text) + QStringLiteral(". The damage is passed over and the other settings are read; it is "
                                                 "left out when the settings are next saved.") + kept;
    return damageText(text) + QStringLiteral(", and holds ") + stray +
           QStringLiteral(". Both are passed over and the other settings are read; they are left out when the "
                          "settings are next saved.") + kept;
}

} // namespace app
