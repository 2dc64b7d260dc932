// herdsim --cows N --years Y --seed S --end DD/MM/YYYY --out FILE.QDF [--template FILE]
//         [--jvr FILE.EXE] [--events FILE.CSV]
// Writes a simulated herd dataset whose history ends on the given date, and optionally the same
// herd as a milk-recording extract and the farm's own records as an events file.

#include "dao/DataTemplate.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "herdsim/HerdSimulator.h"
#include "dao/Database.h"
#include "herdsim/HerdSimulatorJvr.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <cstdio>

// Turns the command line into simulation settings, has the simulator write the dataset, then
// reopens that file to derive the optional extract and events files from it. The order matters
// because both exports read the finished dataset and not the simulator's memory. The exit code is
// 0 on success, 1 when a step raises a VbError and 2 when the options are unusable.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a simulated dairy herd dataset."));
    parser.addHelpOption();
    const QCommandLineOption cows(QStringLiteral("cows"), QStringLiteral("Herd size."), QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption years(QStringLiteral("years"), QStringLiteral("Years of history."), QStringLiteral("Y"), QStringLiteral("5"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption end(QStringLiteral("end"), QStringLiteral("Last day of the history."), QStringLiteral("DD/MM/YYYY"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Dataset to write."), QStringLiteral("FILE.QDF"));
    const QCommandLineOption templ(QStringLiteral("template"), QStringLiteral("Data template (default: beside herdsim)."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption jvr(QStringLiteral("jvr"), QStringLiteral("Milk-recording extract to write (.EXE: zipped)."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption events(QStringLiteral("events"), QStringLiteral("Events file to write."),
                                    QStringLiteral("FILE"));
    parser.addOptions({cows, years, seed, end, out, templ, jvr, events});
    parser.process(app);

    // An absent --end gives an empty text and so an invalid date, as does an impossible day such
    // as 31/02/2024; the check below refuses both.
    const QDate endDate = QDate::fromString(parser.value(end), QStringLiteral("dd/MM/yyyy"));
    // Each conversion overwrites its own flag, so one shared flag would keep only the last result
    // and hide an earlier bad number.
    bool ok1 = false, ok2 = false, ok3 = false;
    veyanimals::HerdSimulationSettings settings;
    settings.cows = parser.value(cows).toInt(&ok1);
    settings.years = parser.value(years).toInt(&ok2);
    settings.seed = parser.value(seed).toUInt(&ok3);
    // The numbers have defaults, so only --end and --out must be given. A fraction such as 2.5
    // years fails toInt, and a negative seed fails toUInt.
    if (!endDate.isValid() || !parser.isSet(out) || !ok1 || !ok2 || !ok3 || settings.cows < 1 || settings.years < 1) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return 2;
    }
    // The farm's records count back from this day: 5 years is 1826.25 days, rounded to 1826.
    settings.endDate = vb::fromQDate(endDate);
    const QString templatePath = parser.isSet(templ)
        ? parser.value(templ)
        : QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(dao::kDataTemplateFileName));
    try {
        const auto summary = veyanimals::writeSimulatedDataset(templatePath, parser.value(out), settings);
        // Printed before the exports, so the counts still appear when writing one of them fails.
        std::printf("%d animals, %d calvings, %d recordings, %d mastitis events\n", summary.animals,
                    summary.calvings, summary.recordings, summary.mastitisEvents);
        if (parser.isSet(jvr) || parser.isSet(events)) {
            // Read-only, so the exports cannot alter the dataset just written.
            auto db = dao::Database::open(parser.value(out), dao::Database::OpenMode::ReadOnly);
            if (parser.isSet(jvr))
                veyanimals::writeSimulatedJvrExtract(*db, parser.value(jvr));
            if (parser.isSet(events))
                veyanimals::writeSimulatedEventsCsv(*db, parser.value(events));
            db->close();
        }
    } catch (const vb::VbError &error) {
        // A failed extract also lands here, which skips the events file but leaves the dataset in
        // place.
        std::fprintf(stderr, "Error %ld: %s\n", error.number(), qPrintable(error.description()));
        return 1;
    }
    return 0;
}
