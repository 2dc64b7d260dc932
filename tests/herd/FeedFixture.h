/*
 * Lets herd tests fill the Usage table with group-feed and animal-feed rows and see what the code
 * under test does to them. The dataset comes up first, then an amendment object is installed that
 * writes changes and deletions straight to the current row and keeps the UseID of each in a list.
 * A test inserts rows, runs a routine, then reads columns back with usageField or looks in the
 * lists to learn which rows were touched.
 */
#pragma once

// The herd dataset with group-feed rows and a usage amendment that stores what it is given.
#include "HerdDataset.h"
#include "dao/Recordset.h"
#include "herd/UsageAmendments.h"
#include "herd/UsageRules.h"

namespace herdtest {

// Stores the elements the group-feed routines change and records each call.
class StoringUsageAmendments : public herd::UsageAmendments {
public:
    // Works on the recordset's current row and does not move it. Only these four elements are
    // stored, so a change to another element of usage never reaches the table.
    void AmendSimpleUsageRecord(const vey::ValueArray &usage, dao::Recordset &rows) override
    {
        amended.push_back(rows.value("UseID").toLong());
        rows.edit();
        rows.setValue("UseQtyPerDay", usage[herd::UsageElement::UseQtyPerDay]);
        rows.setValue("UseDays", usage[herd::UsageElement::UseDays]);
        rows.setValue("UseLSSize", usage[herd::UsageElement::UseLSSize]);
        rows.setValue("UseIDMark", usage[herd::UsageElement::UseIDMark]);
        rows.update();
    }
    void DeleteSimpleUsageRecord(dao::Recordset &rows) override
    {
        // The UseID has to be read before the delete, as a deleted current record can no longer be
        // read.
        deleted.push_back(rows.value("UseID").toLong());
        rows.deleteRecord();
    }
    std::vector<long> amended;
    std::vector<long> deleted;
};

class FeedDataset : public HerdDataset {
public:
    void SetUp() override
    {
        HerdDataset::SetUp();
        amendments = std::make_shared<StoringUsageAmendments>();
        herd::installUsageAmendments(amendments);
    }
    void TearDown() override
    {
        // Taken out before the base teardown, so that the amendment does not stay installed once
        // the dataset is gone.
        herd::installUsageAmendments(nullptr);
        HerdDataset::TearDown();
    }
    // A group-feed row: season rows carry marker 6, per-head rows 4.
    std::int32_t groupFeed(std::int32_t group, vb::Date start, int days, double perDay, std::int32_t season = 0,
                           double perHead = 0, std::int32_t item = 50, const QString &marker = QStringLiteral("6"))
    {
        // UseLSID 0 marks a row that belongs to no single animal; the group number sits in
        // UseAddInfo1. The bound values follow the column order, not the parameter order.
        // UseLSSize is left unset, so a test can tell whether a recalculation has written it.
        db().execute(QStringLiteral("INSERT INTO Usage (UseType, UseLSID, UseLSIDType, UseDSIDType, UseDSID, UseAddInfo1, "
                                    "UseDate, UseDays, UseQtyPerDay, UseQtyPerDayEst, UseSeasonNo, UseIDMark, UseStatus) "
                                    "VALUES ('U', 0, '', 'ZG', ?, ?, ?, ?, ?, ?, ?, ?, 2)"),
                     {item, group, start, days, perDay, perHead, season, marker});
        return static_cast<std::int32_t>(db().lastInsertId());
    }
    // An animal's own feed row with its marker.
    std::int32_t animalFeed(std::int32_t animal, vb::Date start, int days, const QString &marker)
    {
        db().execute(QStringLiteral("INSERT INTO Usage (UseType, UseLSID, UseLSIDType, UseDSIDType, UseDSID, UseDate, "
                                    "UseDays, UseQtyPerDay, UseIDMark, UseStatus) VALUES ('U', ?, 'B1', 'ZG', 50, ?, ?, 1, ?, 2)"),
                     {animal, start, days, marker});
        return static_cast<std::int32_t>(db().lastInsertId());
    }
    vb::Variant usageField(std::int32_t id, const QString &column)
    {
        // A placeholder can stand for a value but not for a column, so the name is put into the
        // text and must be a column of Usage.
        return db().scalar(QStringLiteral("SELECT %1 FROM Usage WHERE UseID = ?").arg(column), {id});
    }

    std::shared_ptr<StoringUsageAmendments> amendments;
};

} // namespace herdtest
