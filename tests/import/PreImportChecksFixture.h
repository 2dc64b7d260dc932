/*
 * Gives the tests of the pre-import checks a ready importer, helpers that build animals, and two
 * ways to run the code under test. The importer's signals are turned into lines of text in events
 * as they arrive, so order and content can be compared as strings. A test adds animals, then
 * either calls runChecks for the whole sequence or passes the result of checkRun to a single
 * section. Both ways work on the same arguments.data, so what one call leaves there is visible to
 * the next.
 */
#pragma once

// An import object over an open copy of the data template, the checks' arguments and a recorder
// of the checks' progress and quality events.
#include "ImportRunFixture.h"
#include "appcore/CShowProgress.h"
#include "import/PreImportChecks.h"
#include "vb/VbError.h"

#include <QStringList>

namespace importtest {

inline vb::Date day(int y, int m, int d) { return vb::DateSerial(y, m, d); }

// The run's working values the checks read and fill, with short names for the totals the tests
// look at.
struct CheckArguments {
    import::ImportRunData data;
    // These are references into data, so they show the current totals without copying. A copied
    // CheckArguments would still refer to the totals of its source.
    std::int32_t &animals = data.lngTotAnimals, &events = data.lngTotEvents, &recordings = data.lngTotRecordings,
                 &johnes = data.lngTotJohnes;

    CheckArguments()
    {
        // Sections called directly do not pass through PreImportChecksStage, which creates these
        // objects when they are absent, so they are made here.
        data.lastWeighing.emplace();
        data.lastEventDates.emplace();
        data.lYQLoadSpeedDflt = 1;
    }
};

class PreImportChecksFixture : public ImportRunFixture {
protected:
    void SetUp() override
    {
        ImportRunFixture::SetUp();
        QObject::connect(&importer, &import::CImportFile::PreImportCheck, [this](std::int32_t total, const QString &text) {
            events << QStringLiteral("check %1 %2").arg(total).arg(text);
        });
        QObject::connect(&importer, &import::CImportFile::PreImportCheckUpdated,
                         [this](std::int32_t count, const QString &text, float percent) {
                             // One decimal is fixed here, so the first of 14 steps reads 7.1; the
                             // expected section lists rely on this form.
                             events << QStringLiteral("%1 %2 %3").arg(count).arg(text).arg(percent, 0, 'f', 1);
                         });
        QObject::connect(&importer, &import::CImportFile::QualityStarted,
                         [this](std::int32_t total) { events << QStringLiteral("quality started %1").arg(total); });
        QObject::connect(&importer, &import::CImportFile::QualityUpdated, [this](std::int32_t total, float percent) {
            events << QStringLiteral("quality %1 %2").arg(total).arg(percent);
        });
        QObject::connect(&importer, &import::CImportFile::QualityResultsUpdated,
                         [this](const vb::Variant &results, bool final) {
                             // The closing 1 or 0 tells the final results from interim ones.
                             events << QStringLiteral("results %1 %2").arg(results.toString()).arg(final ? 1 : 0);
                         });
    }

    // The key doubles as the identifier. Calvings fall on 1 March of successive years from 2020,
    // so two calvings give 2020 and 2021.
    veyanimals::CLivestock &animal(const QString &key, const QString &sex = QStringLiteral("F"), int calvings = 0)
    {
        veyanimals::CLivestock &a = importer.ImportAnimals()->Animals.Create(key, QString(), key);
        a.Identifier = key;
        a.LSIDType = QStringLiteral("B1");
        a.Sex = sex;
        for (int i = 0; i < calvings; ++i)
            a.Calvings.Create(day(2020 + i, 3, 1), 1, QStringLiteral("B"));
        return a;
    }

    // Runs the checks; True when they stopped at a section this build lacks (error 438).
    bool runChecks()
    {
        try {
            EXPECT_TRUE(import::PreImportChecks(importer, arguments.data));
        } catch (const vb::VbError &error) {
            // Any other error is a real failure and goes on to the test framework. After a 438,
            // the totals and events gathered so far remain readable.
            if (error.number() != 438)
                throw;
            return true;
        }
        return false;
    }

    // The announced sections only (a section's own progress lines left out).
    QStringList sections() const
    {
        static const QStringList names = {
            QStringLiteral("Checking Reference Animals"), QStringLiteral("Loading Groups"),
            QStringLiteral("Loading Customers"),          QStringLiteral("Updating Eartags"),
            QStringLiteral("Checking Animal Sex"),        QStringLiteral("Checking File Data"),
            QStringLiteral("Calculating Import Dates"),   QStringLiteral("Screening Animals"),
            QStringLiteral("Checking Events"),            QStringLiteral("Checking Animals"),
            QStringLiteral("Matching Animals"),           QStringLiteral("Checking Births"),
            QStringLiteral("Sorting Recordings"),         QStringLiteral("Pre-Import Check Complete")};
        QStringList announced;
        // The spaces required around a name stand for the step number before it and the percentage
        // after it. Lines starting with "check" come from the opening signal and are no sections.
        for (const QString &event : events)
            for (const QString &name : names)
                if (event.contains(QLatin1Char(' ') + name + QLatin1Char(' ')) && !event.startsWith(QLatin1String("check")))
                    announced << event;
        return announced;
    }

    // A run of the checks for calling one section.
    import::PreImportCheckRun &checkRun()
    {
        // Replaces the held run, so a reference from an earlier call is dead after this. Finish
        // with one run before asking for the next.
        heldRun.emplace(importer, arguments.data);
        return *heldRun;
    }

    import::CImportFile importer;
    CheckArguments arguments;
    QStringList events;
    // Declared last so that it is destroyed first, before the importer and the arguments it was
    // built on.
    std::optional<import::PreImportCheckRun> heldRun;
};

} // namespace importtest
