// jvrplq-drive --load FILE [--merge FILE]... [--import MODE:FILE]... [--output-date DD/MM/YYYY --output FILE]
//              [--answer yes|no] [--today DD/MM/YYYY] [--save-dataset FILE] [--progress]
//
// Runs Load, Merge and Output through the real main window without a screen, answering its
// dialogs from the command line. Prints every message box it was shown as
// "message: TITLE: PROMPT" (line breaks as "\n"), then each log it was asked to open as
// "log: PATH", then the farm-detail lines as "farm: TEXT".
// --today stands the program's clock still on that day (noon). --save-dataset copies the working
// dataset as it stands after the Load and Merges (before any Output) to FILE, for a look inside,
// through the folder the Load holds (whatever Spool's path leads to now); the copy carries the
// program's data version, so it loads again.
// --import runs the import engine's run of a herd file mode (1 or 2, the Quarnel herd file's
// variants, or 20, its check then the variant it finds; 16, the ICBF herd file; 25 or 27, the
// Gallagher and Iconix weigh files, weighed on the day the program holds as today, after a Load
// the dataset's last event) on FILE into the loaded dataset, after the merges and before
// --save-dataset, as the Load runs it; it prints, after the message boxes the run showed,
// "import: MODE FILE: imported" or "not imported" (or the error that ended the run, or why a FILE
// that is missing, a folder or no plain file was not run at all), then each line the run rejected
// or loaded with a note as "import: rejected: ..." and "import: noted: ...", and "import: log:
// PATH" where the run wrote them.
// --progress prints the progress panel's two lines on standard error each time they change, as
// "progress: FIRST | SECOND", so that a long run shows where it is.
// Exits 0 when every step asked for succeeded, 1 when one failed (or another running copy owns
// Spool), 2 on a bad command line. Each step that did not happen is named with its file on the
// error output, as "jvrplq-drive: --merge FILE: not merged" (and the reason where the driver
// knows more than the messages say).

#include "appcore/DLLFunctions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/LogViewerService.h"
#include "veyshared/MessageService.h"
#include "veyshared/OwnFiles.h"
#include "dao/Database.h"
#include "datasets/DatasetOverview.h"
#include "datasets/DatasetSettings.h"
#include "datasets/DatasetVersion.h"
#include "datasets/SpoolFolder.h"
#include "datasets/SpoolLock.h"
#include "datasets/StartUpConstants.h"
#include "import/CImportFile.h"
#include "veyshared/ImportModeCodes.h"
#include "workflow/ChosenFile.h"
#include "workspace/frmMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Answers every message box and keeps what it was shown.
class DriverMessages : public vey::MessageService {
public:
    explicit DriverMessages(bool yes) : m_yes(yes) {}
    long show(const QString &prompt, long buttons, const QString &title, QObject *) override
    {
        QString line = prompt;
        line.replace(QStringLiteral("[BREAK]"), QStringLiteral("\n"));
        line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        lines << QStringLiteral("message: ") + title + QStringLiteral(": ") + line;
        switch (buttons & 7) {
        case vey::mb::YesNo:
        case vey::mb::YesNoCancel:
            return m_yes ? vey::mb::AnsYes : vey::mb::AnsNo;
        case vey::mb::OKCancel:
            return m_yes ? vey::mb::AnsOK : vey::mb::AnsCancel;
        case vey::mb::RetryCancel:
            return vey::mb::AnsCancel;
        case vey::mb::AbortRetryIgnore:
            return vey::mb::AnsAbort;
        default:
            return vey::mb::AnsOK;
        }
    }
    QStringList lines;

private:
    bool m_yes;
};

// Answers the file dialogs in the order the steps ask them.
class DriverDialogs : public vey::FileDialogService {
public:
    QStringList choose(const vey::FileDialogRequest &, QObject *) override
    {
        if (answers.empty())
            return {};
        QStringList next = answers.front();
        answers.pop_front();
        return next;
    }
    std::deque<QStringList> answers;
};

void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

// A day option: unset gives a null date; a value that is no day of the calendar is named on one line.
bool readDay(const QCommandLineParser &parser, const QCommandLineOption &option, QDate &day)
{
    day = {};
    if (!parser.isSet(option))
        return true;
    const QString text = parser.value(option);
    day = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (day.isValid())
        return true;
    std::fprintf(stderr, "jvrplq-drive: --%s: \"%s\" is not a date (DD/MM/YYYY)\n",
                 qPrintable(option.names().constFirst()), text.toUtf8().constData());
    return false;
}

// A step of the command that did not happen: its option, its file and what did not happen.
QString notDone(const QString &option, const QString &file, const QString &what)
{
    return QStringLiteral("jvrplq-drive: --%1 %2: %3").arg(option, file, what);
}

// The working dataset copied for a look inside. The Load stamps its working dataset with a version
// that marks it as this program's own, which a Load refuses: the copy gets the program's data
// version so that it can be loaded again. Empty when saved, else why not.
QString saveDatasetCopy(const QString &working, const QString &copy)
{
    QFile::remove(copy);
    QString why;
    if (!vey::CopyToNewPrivateFile(working, copy, why))
        return why;
    try {
        auto db = dao::Database::open(copy);
        db->execute(QStringLiteral("UPDATE CONTROL SET CFDataVerNo = ?"), {datasets::kProgramDataVersion});
        db->close();
    } catch (const vb::VbError &error) {
        QFile::remove(copy);
        return error.description();
    }
    return {};
}

// An --import value: its mode (1, 2, 20, 16, 25 or 27) and file; nothing for any other.
std::optional<std::pair<std::int32_t, QString>> importValue(const QString &value)
{
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    const QString mode = value.left(colon);
    static const QStringList modes = {QStringLiteral("1"),  QStringLiteral("2"),  QStringLiteral("20"),
                                      QStringLiteral("16"), QStringLiteral("25"), QStringLiteral("27")};
    if (colon <= 0 || colon + 1 >= value.size() || !modes.contains(mode))
        return std::nullopt;
    return std::pair(mode.toInt(), value.mid(colon + 1));
}

// The import run of the mode on the file, into the program's open dataset, as the Load runs a herd
// file: what it said, as the lines to print; True when it imported.
bool runImport(std::int32_t mode, const QString &file, QStringList &said)
{
    const QString shown = QStringLiteral("import: %1 %2: ").arg(mode).arg(file);
    // The import run passes over a name that is no file without a word, as the Merge's does; the
    // Load and the Merge ask first, and so does the driver.
    if (const QString problem = workflow::chosenFileProblem(file, QStringLiteral("a herd file")); !problem.isEmpty()) {
        said << shown + QStringLiteral("not imported (%1)").arg(workflow::chosenFileRefusal(file, problem));
        return false;
    }
    import::CImportFile importer;
    importer.Init(mode);
    importer.setImportFile(QFileInfo(file).absoluteFilePath());
    importer.Enterprise = QStringLiteral("B1");
    importer.setStage(QStringLiteral("SetETagParameters"), [](import::CImportFile &, import::ImportRunData &) {
        datasets::SetETagParameters();
        return true;
    });
    bool quit = false, imported = false;
    QString error = QStringLiteral("EMPTY");
    try {
        imported = importer.ImportFileData(false, quit, nullptr, 1, error, false);
        said << shown + (imported ? QStringLiteral("imported") : QStringLiteral("not imported"));
    } catch (const vb::VbError &raised) {
        said << shown + QStringLiteral("not imported (error %1: %2)").arg(raised.number()).arg(raised.description());
    }
    for (const QString &line : std::as_const(importer.RejectedLines))
        said << QStringLiteral("import: rejected: ") + line;
    for (const QString &line : std::as_const(importer.NotedLines))
        said << QStringLiteral("import: noted: ") + line;
    if (!importer.RejectedLinesLog.isEmpty())
        said << QStringLiteral("import: log: ") + QDir::toNativeSeparators(importer.RejectedLinesLog);
    return imported;
}

// An --import the command line asks for: its mode and file, and the value as typed, which names it.
struct ImportRun {
    std::int32_t mode = 0;
    QString file;
    QString typed;
};

// What the command line asks the driver to do.
struct Options {
    QString load;
    QStringList merges;
    std::vector<ImportRun> imports;
    bool wantsOutput = false;
    QString output;
    QDate endDate; // of the Output; null when none is asked for
    QDate today;   // the program's day; null for the clock's own
    bool answerYes = true;
    std::optional<QString> saveDataset;
    bool progress = false;
};

// The options as the command line names them.
struct OptionNames {
    const QCommandLineOption load{QStringLiteral("load"), QStringLiteral("File to load."), QStringLiteral("FILE")};
    const QCommandLineOption merge{QStringLiteral("merge"), QStringLiteral("Event file to merge (repeatable)."),
                                   QStringLiteral("FILE")};
    const QCommandLineOption outputDate{QStringLiteral("output-date"), QStringLiteral("End date of the output."),
                                        QStringLiteral("DD/MM/YYYY")};
    const QCommandLineOption output{QStringLiteral("output"), QStringLiteral("CSV file to write."), QStringLiteral("FILE")};
    const QCommandLineOption answer{QStringLiteral("answer"), QStringLiteral("Answer to questions: yes or no."),
                                    QStringLiteral("yes|no"), QStringLiteral("yes")};
    const QCommandLineOption today{QStringLiteral("today"), QStringLiteral("The program's date."),
                                   QStringLiteral("DD/MM/YYYY")};
    const QCommandLineOption saveDataset{QStringLiteral("save-dataset"),
                                         QStringLiteral("Copy of the working dataset after the merges."),
                                         QStringLiteral("FILE")};
    const QCommandLineOption progress{QStringLiteral("progress"),
                                      QStringLiteral("Print the progress captions on standard error.")};
    const QCommandLineOption importRun{QStringLiteral("import"),
                                       QStringLiteral("Herd file to import in mode 1, 2, 20, 16, 25 or 27 after the merges (repeatable)."),
                                       QStringLiteral("MODE:FILE")};
};

// The options of the command line; False, with why on the error output, for a command line the
// driver cannot run (--help and an option it does not know end the program as the parser does).
bool readOptions(const QApplication &application, Options &options)
{
    const OptionNames names;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs Load, Merge and Output of the main window without a screen."));
    parser.addHelpOption();
    parser.addOptions({names.load, names.merge, names.outputDate, names.output, names.answer, names.today,
                       names.saveDataset, names.progress, names.importRun});
    parser.process(application);

    const QString answer = parser.value(names.answer).toLower();
    if (!readDay(parser, names.outputDate, options.endDate) || !readDay(parser, names.today, options.today))
        return false;
    options.wantsOutput = parser.isSet(names.output) || parser.isSet(names.outputDate);
    bool importsRead = true;
    for (const QString &value : parser.values(names.importRun)) {
        const auto run = importValue(value);
        importsRead = importsRead && run.has_value();
        if (run)
            options.imports.push_back({run->first, run->second, value});
    }
    if (!parser.isSet(names.load) || !importsRead ||
        (answer != QLatin1String("yes") && answer != QLatin1String("no")) ||
        (options.wantsOutput && (!parser.isSet(names.output) || !options.endDate.isValid()))) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return false;
    }
    options.load = parser.value(names.load);
    options.merges = parser.values(names.merge);
    options.output = parser.value(names.output);
    options.answerYes = answer == QLatin1String("yes");
    if (parser.isSet(names.saveDataset))
        options.saveDataset = parser.value(names.saveDataset);
    options.progress = parser.isSet(names.progress);
    return true;
}

// What stands in for the user: the answers to the message boxes and file dialogs, and what the
// program showed and opened.
struct StandIns {
    std::shared_ptr<DriverMessages> messages;
    std::shared_ptr<DriverDialogs> dialogs;
    std::shared_ptr<vey::RecordingLogViewer> logs;
};

// Prints the progress panel's two lines on the error output each time they change.
void printProgress()
{
    workspace::frmMain::setProgressWatcher([last = QString()](const QString &first, const QString &second) mutable {
        const QString line = first + QStringLiteral(" | ") + second;
        if (line == last)
            return;
        last = line;
        std::fprintf(stderr, "progress: %s\n", line.toUtf8().constData());
        std::fflush(stderr);
    });
}

// Stands the clock still where asked, and puts the driver in the user's place.
StandIns standInForTheUser(const Options &options)
{
    if (options.today.isValid())
        vey::setClock(std::make_shared<vey::FixedClock>(QDateTime(options.today, QTime(12, 0))));
    StandIns standIns{std::make_shared<DriverMessages>(options.answerYes), std::make_shared<DriverDialogs>(),
                      std::make_shared<vey::RecordingLogViewer>()};
    vey::setMessageService(standIns.messages);
    vey::setFileDialogService(standIns.dialogs);
    if (options.progress)
        printProgress();
    vey::setLogViewerService(standIns.logs);
    return standIns;
}

// The run of the steps: the main window they go through, whether every step asked for succeeded,
// what it printed, and each step that did not happen.
struct Run {
    explicit Run(DriverDialogs &answers) : dialogs(answers) {}

    std::unique_ptr<workspace::frmMain> window;
    DriverDialogs &dialogs;
    bool ok = true;
    QStringList farm, failures, importSaid;

    bool loaded() const { return window && window->isDataLoaded(); }
    void failed(const QString &line)
    {
        ok = false;
        failures << line;
    }
};

// The program set up as it starts, its Output's end date asked of the command line.
void startTheProgram(const QDate &endDate)
{
    app::InitialiseDLLs(false);
    datasets::SetProgramDetails();
    datasets::SetStartUpConstants();
    workspace::frmMain::setExportDateAsker(
        [endDate](const auto &, QWidget *) { return vb::Variant(vb::fromQDate(endDate)); });
}

// Like the window, the driver works in Spool only while it owns it: the Load runs in the window
// once Spool is claimed. True when the file was loaded.
bool runLoad(const Options &options, Run &run)
{
    if (datasets::ClaimSpool()) {
        run.window = std::make_unique<workspace::frmMain>();
        run.dialogs.answers.push_back({QFileInfo(options.load).absoluteFilePath()});
        run.window->cmdLoad_Click();
        if (run.window->isDataLoaded())
            return true;
    }
    run.failed(notDone(QStringLiteral("load"), options.load, QStringLiteral("not loaded")));
    return false;
}

// Each events file merged in turn; one that adds no merged file failed.
void runMerges(const Options &options, bool loaded, Run &run)
{
    for (const QString &file : options.merges) {
        if (!loaded) {
            run.failures << notDone(QStringLiteral("merge"), file, QStringLiteral("not merged (nothing was loaded)"));
            continue;
        }
        run.dialogs.answers.push_back({QFileInfo(file).absoluteFilePath()});
        const int before = run.window->mergedFiles();
        run.window->cmdMerge_Click();
        if (run.window->mergedFiles() != before + 1)
            run.failed(notDone(QStringLiteral("merge"), file, QStringLiteral("not merged")));
    }
}

void runImports(const Options &options, bool loaded, Run &run)
{
    for (const ImportRun &import : options.imports) {
        if (!loaded)
            run.failures << notDone(QStringLiteral("import"), import.typed, QStringLiteral("not imported (nothing was loaded)"));
        else if (!runImport(import.mode, import.file, run.importSaid))
            run.failed(notDone(QStringLiteral("import"), import.typed, QStringLiteral("not imported")));
    }
}

// The working dataset, as the Load and the merges left it, copied where asked.
void copyTheDataset(const Options &options, Run &run)
{
    if (!options.saveDataset)
        return;
    const QString &asked = *options.saveDataset;
    const QString why = !run.loaded() ? QStringLiteral("nothing was loaded")
                                      : saveDatasetCopy(datasets::SpoolWorkingFolder() + QLatin1Char('/') +
                                                            run.window->dataSetName() + QStringLiteral(".CDF"),
                                                        QFileInfo(asked).absoluteFilePath());
    if (!why.isEmpty())
        run.failed(notDone(QStringLiteral("save-dataset"), asked,
                           QStringLiteral("not saved (%1)").arg(datasets::ShownSpoolText(why))));
}

// The Output, once every step before it succeeded; it succeeded when it wrote its file and let the
// dataset go.
void runOutput(const Options &options, Run &run)
{
    if (!options.wantsOutput)
        return;
    if (!run.ok) {
        run.failures << notDone(QStringLiteral("output"), options.output, QStringLiteral("not written (an earlier step failed)"));
        return;
    }
    run.dialogs.answers.push_back({QFileInfo(options.output).absoluteFilePath()});
    run.window->cmdOutput_Click();
    if (run.window->isDataLoaded() || !QFileInfo(options.output).isFile())
        run.failed(notDone(QStringLiteral("output"), options.output, QStringLiteral("not written")));
}

// The steps asked for, in the order the user takes them, the window closed after them.
void runSteps(const Options &options, Run &run)
{
    startTheProgram(options.endDate);
    const bool loaded = runLoad(options, run);
    runMerges(options, loaded, run);
    runImports(options, loaded, run);
    if (run.loaded())
        run.farm = run.window->farmDetailLines();
    copyTheDataset(options, run);
    runOutput(options, run);
    if (run.window)
        run.window->Form_Unload();
}

// A step that ended the program: Spool is still left as the window's close would leave it.
void endedByTheProgram(Run &run)
{
    run.failed(QStringLiteral("jvrplq-drive: the program ended before the steps asked for were done"));
    if (run.window) {
        run.window.reset();
        datasets::CloseProgramDataSet();
        datasets::ClearSpoolFolder();
    }
}

// What the program showed, then what the driver knows of the steps that did not happen.
void printWhatWasShown(const StandIns &standIns, const Run &run)
{
    for (const QString &line : std::as_const(standIns.messages->lines))
        print(line);
    for (const QString &line : std::as_const(run.importSaid))
        print(line);
    for (const QString &path : standIns.logs->opened())
        print(QStringLiteral("log: ") + QDir::toNativeSeparators(path));
    for (const QString &line : std::as_const(run.farm))
        print(QStringLiteral("farm: ") + line);
    std::fflush(stdout);
    for (const QString &line : std::as_const(run.failures))
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Options options;
    if (!readOptions(application, options))
        return 2;
    const StandIns standIns = standInForTheUser(options);
    Run run(*standIns.dialogs);
    try {
        runSteps(options, run);
    } catch (const vb::ProgramEnd &) {
        endedByTheProgram(run);
    }
    run.window.reset();
    datasets::ReleaseSpoolLock();
    printWhatWasShown(standIns, run);
    return run.ok ? 0 : 1;
}
