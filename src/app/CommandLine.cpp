/*
 * Splits the program's command line into /NAME:value switches and applies each one to the shared
 * globals. The text is the one stored by SetProgramCommandLine if there is one, otherwise the
 * process arguments, quoted by CommandLineText so that the parser reads their values back whole.
 * ProcessCommandLine walks it character by character and hands each finished switch to a
 * SwitchProcessor, whose data set path and success flag go back to the caller at the end. With a
 * filter, switches of other names are skipped and the auto-run switches only hand back their
 * fields.
 */
#include "app/CommandLine.h"

#include "appcore/Messages.h"
#include "appcore/TextHelpers.h"
#include "controls/WindowHelpers.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>

namespace app {

namespace {

// The optional tells a stored empty text, which stands for no switches, from no stored text at
// all.
std::optional<QString> &storedCommandLine()
{
    static std::optional<QString> text;
    return text;
}

// Raises the object-not-set error when the globals have not been created, so they must exist
// before a switch that uses them is processed.
vey::Declarations &commandLineGlobals()
{
    auto &g = vey::program().g;
    if (!g)
        vb::raiseObjectNotSet(QStringLiteral("ProcessCommandLine"));
    return *g;
}

vey::PublicFunctions &commandLineFunctions()
{
    auto &pf = vey::program().pf;
    if (!pf)
        vb::raiseObjectNotSet(QStringLiteral("ProcessCommandLine"));
    return *pf;
}

// Lets callers read trailing fields that were left out: a missing one reads as empty.
QString field(const QStringList &fields, int index)
{
    return index < fields.size() ? fields[index] : QString();
}

// A whole number from a text, or nothing when the text is no number or out of range.
std::optional<std::int32_t> wholeNumber(const QString &text)
{
    // The range is checked before the conversion, so a number too large for 32 bits yields nothing
    // and the caller can treat it like any other bad text.
    const std::optional<double> number = vb::numberFromText(text);
    if (!number || std::fabs(*number) > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return vb::CLng(vb::Variant(*number));
}

// Folder (the program folder when blank), "/" and file name, with "<App.PATH>" in any letter case
// standing for the program folder.
QString autoRunDataSetPath(const QStringList &fields)
{
    const QString programFolder = vey::FileAndPath::ProgramFolder();
    QString folder = field(fields, 0).trimmed();
    if (folder.isEmpty())
        folder = programFolder;
    const QString path = folder + QLatin1Char('/') + field(fields, 1).trimmed();
    return ReplaceText(path, QStringLiteral("<App.PATH>"), programFolder, 1);
}

// Applies the switches of one pass, one call of process() each. A failing switch clears the
// success flag and nothing sets it again, yet the switches after it are still applied.
class SwitchProcessor {
public:
    SwitchProcessor(const QString &filter, QStringList &values, QWidget *helpOwner)
        : m_filter(filter), m_values(values), m_helpOwner(helpOwner)
    {
    }

    void process(const QString &name, const QString &value)
    {
        // Names are compared with their case, here and below, so "/g" is not "/G".
        if (!m_filter.isEmpty() && m_filter != name)
            return;
        if (name == QLatin1String("G"))
            commandLineGlobals().g_blnRunGreyMode = true;
        else if (name == QLatin1String("R"))
            commandLineGlobals().g_blnReLoad = true;
        else if (name == QLatin1String("U"))
            commandLineGlobals().g_blnUpdate = true;
        else if (name == QLatin1String("DTO"))
            commandLineGlobals().g_blnDTO = true;
        else if (name == QLatin1String("H"))
            backFromUpdate(value);
        else if (name == QLatin1String("PRC"))
            helpPage(value);
        else if (name == QLatin1String("MB"))
            mobileRun(value);
        else if (name == QLatin1String("AR"))
            autoRun(value);
        else if (name == QLatin1String("VER"))
            callerVersion(value);
        else if (name == QLatin1String("UID"))
            effectiveUser(value);
        else if (name == QLatin1String("YQBP")) {
            commandLineGlobals().g_strAutoRunMode = QStringLiteral("YQBP");
            commandLineGlobals().g_blnReLoad = true;
        }
        // R9J, SUP and anything unknown: accepted without effect.
    }

    bool succeeded() const { return m_ok; }
    const QString &dataSetPath() const { return m_dataSetPath; }

private:
    void backFromUpdate(const QString &value)
    {
        // -1 marks a return from an update without a usable number; it is set first so that a
        // blank or bad value leaves it standing.
        commandLineGlobals().g_lngBackFromUpdate = -1;
        if (const auto number = wholeNumber(value.trimmed()); !value.trimmed().isEmpty() && number)
            commandLineGlobals().g_lngBackFromUpdate = *number;
    }

    void helpPage(const QString &value)
    {
        if (const auto page = wholeNumber(value))
            controls::ShowHelpPage(m_helpOwner, *page);
    }

    // The fields of an auto-run switch when the switch is to act on them: a filtered pass only
    // captures them, and an empty value does nothing.
    std::optional<QStringList> autoRunFields(const QString &value)
    {
        if (value.isEmpty())
            return std::nullopt;
        const QStringList fields = value.split(QLatin1Char(','));
        // A filtered pass must not change the globals or write to the log; it only gives the
        // caller the raw fields.
        if (!m_filter.isEmpty()) {
            m_values = fields;
            return std::nullopt;
        }
        commandLineFunctions().WriteLogFile(0, QStringLiteral("Setting AutoRun Params - ") + value);
        return fields;
    }

    // Fields are folder, file name and run mode. Messages are suppressed before the file is looked
    // for, and a missing data set is reported in the sync log instead of a message box.
    void mobileRun(const QString &value)
    {
        const std::optional<QStringList> given = autoRunFields(value);
        if (!given)
            return;
        const QStringList &fields = *given;
        vey::Declarations &g = commandLineGlobals();
        g.g_bAutoRunMobile = true;
        g.g_bSuppressMessages = true;
        g.g_strPCID = QStringLiteral("MOB") + g.g_strPCID;
        m_dataSetPath = autoRunDataSetPath(fields);
        if (fields.size() > 2)
            g.g_strAutoRunMode = fields[2];
        if (QFileInfo(m_dataSetPath).isFile()) {
            g.g_blnAutoRunDataSet = true;
        } else {
            m_ok = false;
            commandLineFunctions().MobileSyncLog(QStringLiteral("Can't find the dataset!"));
        }
    }

    // The fields are, in order, folder, file name, run mode, no-reload flag, date, last-modified
    // time, split-load flag, data set name, and the CD name and job text. Later ones may be left
    // out.
    void autoRun(const QString &value)
    {
        const std::optional<QStringList> given = autoRunFields(value);
        if (!given)
            return;
        const QStringList &fields = *given;
        vey::Declarations &g = commandLineGlobals();
        m_dataSetPath = autoRunDataSetPath(fields);
        g.g_bAutoRunMobile = false;
        if (fields.size() > 2)
            g.g_strAutoRunMode = fields[2];
        // A missing flag field resets its flag to False, whereas a missing mode, date, time or
        // name leaves the global as it was.
        g.g_blnNoReloadOnClosedown = fields.size() > 3 && IsTrueField(fields[3]);
        if (fields.size() > 4) {
            // Dates come with "-" because an unquoted "/" would be taken by the parser as the
            // start of a switch. 2024-03-01 becomes 2024/03/01, and a text that is no date is
            // ignored.
            const QString date = QString(fields[4]).replace(QLatin1Char('-'), QLatin1Char('/'));
            if (vb::IsDate(vb::Variant(date)))
                g.g_dtmTodayTemp = vb::CDate(vb::Variant(date));
        }
        if (fields.size() > 5) {
            // The same substitution, with "+" standing for ":" and "@" for " at ":
            // 01-02-2024@14+30 becomes 01/02/2024 at 14:30.
            QString time = QString(fields[5]).replace(QLatin1Char('-'), QLatin1Char('/')).replace(QLatin1Char('+'), QLatin1Char(':'));
            g.g_strLastModifiedTimeTemp = time.trimmed().replace(QLatin1Char('@'), QStringLiteral(" at "));
        }
        g.g_blnSplitLoad = fields.size() > 6 && IsTrueField(fields[6]);
        if (fields.size() > 7)
            g.g_strCurrentDataSetName = fields[7];
        // The two CD fields count only for a split load in mode "CD", so both globals must have
        // been set from their own fields by now.
        if (g.g_blnSplitLoad && g.g_strAutoRunMode == QLatin1String("CD")) {
            if (fields.size() > 8)
                g.g_strCDName = fields[8];
            if (fields.size() > 9)
                g.g_strCDJobText = fields[9];
        }
        if (QFileInfo(m_dataSetPath).isFile()) {
            g.g_blnAutoRunDataSet = true;
        } else {
            m_ok = false;
            AppMsgBox(QStringLiteral("Unable to Load Selected Data From Other Location - ") + m_dataSetPath, 16,
                      g.g_strProgName);
        }
    }

    // The version must match the program's own exactly, as text; anything else makes the whole
    // command line fail.
    void callerVersion(const QString &value)
    {
        const vey::Declarations &g = commandLineGlobals();
        // No version at all is never a match, not even before the program knows its own.
        if (!value.isEmpty() && value == g.g_strProgVerNo)
            return;
        m_ok = false;
        AppMsgBox(QStringLiteral("Unable to Launch ") + g.g_strProgName + QStringLiteral(" due to incompatable versions!")
                      + QStringLiteral("\n\nThis version (") + g.g_strProgVerNo
                      + QStringLiteral(") has been called by version ") + value,
                  16, g.g_strProgName);
    }

    void effectiveUser(const QString &value)
    {
        if (value.isEmpty())
            return;
        vey::Declarations &g = commandLineGlobals();
        commandLineFunctions().WriteLogFile(0, QStringLiteral("Setting UID Params - ") + value);
        // Only the first comma-separated field is the user number. If it is no number, the current
        // user and password setting stay untouched and the run is marked as failed.
        const QString user = field(value.split(QLatin1Char(',')), 0);
        if (const auto number = wholeNumber(user)) {
            g.g_lngEffectiveUserNAID = *number;
            g.g_blnNoPwdRqd = false;
        } else {
            m_ok = false;
            AppMsgBox(QStringLiteral("Unable to set UID to non numeric value - '") + user + QLatin1Char('\''), 16,
                      g.g_strProgName);
        }
    }

    // The filter and the values list are held by reference, so both must outlive the processor.
    const QString &m_filter;
    QStringList &m_values;
    QWidget *m_helpOwner;
    bool m_ok = true;
    QString m_dataSetPath;
};

} // namespace

QString CommandLineText(const QStringList &arguments)
{
    // The system has already split the arguments, so each one is one switch: its value is quoted
    // when it holds anything the parser would otherwise take as a separator (blanks, tabs, and the
    // "/" and ":" of paths).
    static const QRegularExpression switchWithValue(QStringLiteral("^(/[^:\"]*:)(.*)$"),
                                                    QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression separators(QStringLiteral("[ \t/:]"));
    static const QRegularExpression blanks(QStringLiteral("[ \t]"));
    QStringList parts;
    for (const QString &argument : arguments) {
        // The pattern splits at the first colon, so /AR:C:/Data,herd.mdb has the value
        // C:/Data,herd.mdb and becomes /AR:"C:/Data,herd.mdb". Without the quotes the parser would
        // drop the value's colon and slash.
        const QRegularExpressionMatch match = switchWithValue.match(argument);
        // An argument that already holds a quote is passed on unchanged, as a second pair would
        // toggle the parser's quoting at the wrong places.
        if (argument.contains(QLatin1Char('"')))
            parts << argument;
        else if (match.hasMatch() && match.captured(2).contains(separators))
            parts << match.captured(1) + QLatin1Char('"') + match.captured(2) + QLatin1Char('"');
        else if (!match.hasMatch() && argument.contains(blanks))
            parts << QLatin1Char('"') + argument + QLatin1Char('"');
        else
            parts << argument;
    }
    return parts.join(QLatin1Char(' '));
}

// A stored text wins over the real arguments. Without an application object there are no arguments
// to read and the result is empty; otherwise the first one, the program's own name, is left out.
QString ProgramCommandLine()
{
    if (storedCommandLine())
        return *storedCommandLine();
    if (!QCoreApplication::instance())
        return QString();
    return CommandLineText(QCoreApplication::arguments().mid(1));
}

void SetProgramCommandLine(const QString &text) { storedCommandLine() = text; }

// "-1" is accepted because it is the numeric form of True in Visual Basic. Everything else, an
// empty field included, is False.
bool IsTrueField(const QString &field)
{
    const QString upper = field.trimmed().toUpper();
    return upper == QLatin1String("TRUE") || upper == QLatin1String("1") || upper == QLatin1String("-1");
}

bool ProcessCommandLine(const QString &commandLine, QString &dataSetPath, QString &secondText,
                        const QString &filter, QStringList &values, QWidget *helpOwner)
{
    SwitchProcessor processor(filter, values, helpOwner);
    bool inName = false, inValue = false, inQuotes = false;
    QString name, value;
    // Clears both buffers after each switch, so that a value cannot carry over to a following
    // switch that has none.
    auto endSwitch = [&] {
        processor.process(name, value);
        name.clear();
        value.clear();
    };
    for (const QChar c : commandLine) {
        // A blank outside quotes ends the switch. Repeated blanks submit an empty name, which
        // matches no switch and has no effect.
        if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !inQuotes) {
            inName = inValue = false;
            endSwitch();
        } else if (c == QLatin1Char('/') && !inQuotes) {
            // The slash only turns on name reading and does not end the switch before it, so
            // switches need a blank between them: "/G/R" is read as the single name "GR".
            inName = true;
        } else if (c == QLatin1Char(':') && !inQuotes) {
            inValue = true;
        } else if (inValue) {
            // Quotes are recognised only inside a value. They switch the separators off and on and
            // are not themselves part of the value.
            if (c == QLatin1Char('"'))
                inQuotes = !inQuotes;
            else
                value += c;
        } else if (inName) {
            name += c;
        }
    }
    // The last switch has no blank after it, so it is processed here.
    endSwitch();
    // Both outputs are overwritten even on failure; the path is empty unless an auto-run switch
    // was acted on in this pass.
    dataSetPath = processor.dataSetPath();
    secondText.clear();
    return processor.succeeded();
}

bool ProcessCommandLine(QString &dataSetPath, QString &secondText, const QString &filter, QStringList &values,
                        QWidget *helpOwner)
{
    return ProcessCommandLine(ProgramCommandLine(), dataSetPath, secondText, filter, values, helpOwner);
}

} // namespace app
