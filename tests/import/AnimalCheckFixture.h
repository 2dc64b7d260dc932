#pragma once

// A run of the pre-import checks over a copy of the data template, with the working values of
// the earlier sections filled by hand: the enterprise's groups, the units, customers and
// operators, the dates and the quality tallies.
#include "ImportRunFixture.h"

#include "import/PreImportChecks.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"

#include <QSignalSpy>
#include <memory>

namespace importtest {

class AnimalCheckFixture : public ImportRunFixture {
protected:
    void SetUp() override
    {
        ImportRunFixture::SetUp();
        importer.Init(3);
        run = std::make_unique<import::PreImportCheckRun>(importer, data);
        run->today = g().g_dtmToday;
        run->start24Months = vb::DateAdd(QStringLiteral("m"), -24, run->today);
        vey::program().pf->LoadLSGroups(run->groupsRS, QStringLiteral("B1"), {}, true);
        for (; !run->groupsRS.eof(); run->groupsRS.moveNext())
            run->groups.insert(QStringLiteral("B1") + run->groupsRS.value("SLGDesc").toString().toUpper(),
                               run->groupsRS.value("SLGNo").toString());
        run->unitsRS = db().openRecordset(QStringLiteral("SELECT * FROM UoM"), dao::RecordsetType::Dynaset);
        for (; !run->unitsRS.eof(); run->unitsRS.moveNext())
            run->units.insert(run->unitsRS.value("UoMCode").toString().toUpper(), run->unitsRS.value("UoMNo").toString());
        run->enterpriseSource = 1;
        run->notRecordedCustomer = 2;
        run->defaultOperator = 1;
        importer.Deadstock()->LoadExistingDeadstock(QStringLiteral("B"));
    }

    static vb::Date day(int year, int month, int dayOfMonth) { return vb::DateSerial(year, month, dayOfMonth); }

    veyanimals::CAnimals &animals() { return importer.ImportAnimals()->Animals; }
    veyanimals::CLivestock &cow(const QString &key, std::int32_t lsid = 0)
    {
        veyanimals::CLivestock &animal = animals().Create(key, QString(), key, lsid);
        animal.LSIDType = QStringLiteral("B1");
        animal.Sex = QStringLiteral("F");
        animal.LactNo = 2;
        animal.DOB = day(2020, 1, 1);
        animal.Movements.Create(day(2020, 1, 1), QStringLiteral("B"), QString());
        return animal;
    }
    std::int32_t itemId(const QString &key) { return importer.Deadstock()->DeadstockList.Item(key).DSIDNo; }
    // A usage of the file's item under key, as a reader leaves it (not yet linked).
    veyanimals::CUsage &usage(veyanimals::CLivestock &animal, const QString &key, const vb::Date &date,
                              const QString &description = {})
    {
        veyanimals::CUsage &made = animal.Usages.Create(date, itemId(key), key);
        made.UseDesc = description;
        return made;
    }
    long count(const QString &sql, const dao::Params &params = {}) { return db().scalar(sql, params).toLong(); }
    long nextGroup() { return count(QStringLiteral("SELECT CFNextSLGNo FROM CONTROL")); }

    import::CImportFile importer;
    // The run's working values, with the checks' own names for the ones the tests look at.
    import::ImportRunData data;
    import::readers::NoteMap &rejectedAnimals = data.dicRejectedAnimals;
    std::int32_t &totAnimals = data.lngTotAnimals, &totRecordings = data.lngTotRecordings,
                 &totJohnes = data.lngTotJohnes;
    QMap<QString, std::int32_t> &serviceSires = data.dicServiceSires;
    QMap<QString, double> &lastEventDates = data.lastEventDates.emplace();
    std::unique_ptr<import::PreImportCheckRun> run;
};

} // namespace importtest
