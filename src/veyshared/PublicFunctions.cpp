/*
 * Holds the shared routines that need no open dataset: messages, log lines, text forms of
 * versions, dates and nouns, a range test, and the reckoning of valuation years. Date serials are
 * turned into calendar days by calendarDay, which drops the time of day. Both log methods go
 * through appendLogLine, and YearDateOrdinal counts from the day that ValuationYearEnd gives.
 */
#include "veyshared/PublicFunctions.h"
#include "veyshared/ValueRange.h"

#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/MessageService.h"
#include "veyshared/OwnFiles.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>

namespace vey {

namespace {

// Serial 0 of a VB date is this day, so 1 is 31 December 1899 and 2 is 1 January 1900.
const QDate kDayZero(1899, 12, 30);

// The fraction of a serial is the time of day: 45000.75 is 18:00 on 15 March 2023, and floor
// leaves 45000, the day alone.
QDate calendarDay(const vb::Date &date) { return kDayZero.addDays(static_cast<qint64>(std::floor(date.serial))); }

// Appends one line to a log file in the program's writable folder, through no link; error 75,
// naming the file and why, when it cannot.
void appendLogLine(const QString &fileName, const QString &line)
{
    const QString folder = FileAndPath::WritableFolder() + QStringLiteral("/Logs");
    const QString path = folder + QLatin1Char('/') + fileName;
    // Every account that runs the program from its folder adds its lines to the same log.
    QString why;
    QFile file;
    if (FileAndPath::MakeSharedFolder(folder, &why)) {
        Descriptor fd = OpenOwnFileForWriting(path, OwnFileWrite::Append, why);
        // release() gives up the descriptor to the QFile, which closes it because of
        // AutoCloseHandle; without the release both would close it.
        if (fd && !file.open(fd.release(), QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                             QFileDevice::AutoCloseHandle))
            why = file.errorString();
    }
    if (file.isOpen()) {
        QTextStream out(&file);
        out << line << '\n';
        // Flushed before the error is looked at, since a write that fails on a full disk would
        // otherwise show only when the stream is destroyed, after the check.
        out.flush();
        if (file.error() != QFileDevice::NoError)
            why = file.errorString();
    }
    // An empty why is the sign of success, so each step above must leave a reason there when it
    // fails.
    if (!why.isEmpty())
        throw FileAccessError(QStringLiteral("WriteLogFile"), path, why);
}

QString timeStamp() { return clock().now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); }

} // namespace

long PublicFunctions::Msgbox(const QString &prompt, long buttons, const QString &title, QObject *owner)
{
    return messageService().show(prompt, buttons, title, owner);
}

void PublicFunctions::WriteLogFile(int level, const QString &text)
{
    appendLogLine(QStringLiteral("Program.log"),
                  timeStamp() + QLatin1Char('\t') + QString::number(level) + QLatin1Char('\t') + text);
}

void PublicFunctions::MobileSyncLog(const QString &text)
{
    appendLogLine(QStringLiteral("MobileSync.log"), timeStamp() + QLatin1Char('\t') + text);
}

QString PublicFunctions::DataVersionAsString(const QString &version) const
{
    const QStringList parts = version.trimmed().split(QLatin1Char('.'));
    QStringList padded;
    for (int i = 0; i < 3; ++i) {
        const QString part = i < parts.size() ? parts[i].trimmed() : QString();
        // Padding makes text order follow number order: "9" sorts after "10", but "000009" sorts
        // before "000010". This holds for parts of up to six digits; a longer one is not cut.
        padded << part.rightJustified(6, QLatin1Char('0'));
    }
    return padded.join(QLatin1Char('.'));
}

QString PublicFunctions::DateToUSstr(const vb::Date &date) const
{
    return calendarDay(date).toString(QStringLiteral("MM/dd/yyyy"));
}

bool PublicFunctions::IsValueInRange(const QString &range, const QString &value) const
{
    bool valueIsNumber = false;
    const double number = value.trimmed().toDouble(&valueIsNumber);
    const std::optional<ValueRange> condition = ValueRange::parse(range);
    // The range is asked only once both sides have parsed, so an empty value or a malformed range
    // gives False and raises nothing.
    return valueIsNumber && condition && condition->contains(number);
}

// The argument is not read; the result is empty until setDatasetPassword has been called.
QString PublicFunctions::UnHash(const QString &) const { return m_datasetPassword; }

QString PublicFunctions::GetFileWrittenTime(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return info.lastModified().toString(QStringLiteral("dd/MM/yyyy 'at' hh:mm:ss"));
}

QString PublicFunctions::NoNull(const vb::Variant &value) const
{
    return value.isNull() || value.isEmpty() ? QString() : value.toString();
}

QString PublicFunctions::DoPlural(double count, const QString &noun, bool nounOnly) const
{
    QString word = noun;
    // Only exactly 1 keeps the singular, so 0, 0.5 and -1 take the plural.
    if (count != 1 && !noun.isEmpty()) {
        const QString lower = noun.toLower();
        const bool upper = noun.back().isUpper();
        const auto ending = [upper](const char *text) {
            const QString suffix = QString::fromLatin1(text);
            return upper ? suffix.toUpper() : suffix;
        };
        static const QString vowels = QStringLiteral("aeiou");
        // The size test keeps the look at the letter before the "y" inside the text. "Entry" has a
        // consonant there and becomes "Entr" plus "ies"; "Day" has a vowel and falls through to a
        // plain "s".
        if (lower.endsWith(QLatin1Char('y')) && lower.size() > 1 && !vowels.contains(lower.at(lower.size() - 2))) {
            word.chop(1);
            word += ending("ies");
        } else if (lower.endsWith(QLatin1Char('s')) || lower.endsWith(QLatin1Char('x')) ||
                   lower.endsWith(QLatin1Char('z')) || lower.endsWith(QLatin1String("ch")) ||
                   lower.endsWith(QLatin1String("sh"))) {
            word += ending("es");
        } else if (noun.back().isLetter()) {
            // A noun that ends in a digit or a sign stays as it is.
            word += ending("s");
        }
    }
    return nounOnly ? word : vb::Variant(count).toString() + QLatin1Char(' ') + word;
}

vb::Date PublicFunctions::ValuationYearEnd() const
{
    const Declarations &globals = g();
    // A serial of 0 or below counts as no year end given.
    if (globals.g_dtmThisYE.serial > 0)
        return vb::Date{std::floor(globals.g_dtmThisYE.serial)};
    // With a working date of 14 May 2023 and no year end, the result is 31 December 2023, serial
    // 45291.
    const QDate today = globals.g_dtmToday.serial > 0 ? calendarDay(globals.g_dtmToday) : clock().today();
    return vb::Date{static_cast<double>(kDayZero.daysTo(QDate(today.year(), 12, 31)))};
}

std::int32_t PublicFunctions::YearDateOrdinal(const vb::Date &date) const
{
    const QDate yearEnd = calendarDay(ValuationYearEnd());
    const QDate day = calendarDay(date);
    std::int32_t ordinal = 0;
    // Year n runs from the day after yearEnd plus n - 1 years up to and including yearEnd plus n
    // years. With a year end of 31 March 2023, 1 April 2023 gives 1 and 31 March 2022 gives -1.
    // Adding to the original year end each time, not to the last result, keeps a 29 February year
    // end right in later leap years.
    while (day > yearEnd.addYears(ordinal))
        ++ordinal;
    // Runs only for days before the current year, since a day the first loop moved forward already
    // lies after the year end before it.
    while (day <= yearEnd.addYears(ordinal - 1))
        --ordinal;
    return ordinal;
}

} // namespace vey
