#pragma once

// What the animal, usage and birth checks share: the per-animal dates, the look-ups that add a
// row when a name is new, and the section announcement.

#include "import/PreImportChecks.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace veyanimals {
class CDeadstock;
class CLivestock;
} // namespace veyanimals

namespace import {

// The day number of 31 December 9999: a movement dated so is open-ended.
constexpr double kOpenEndedDay = 2958465;

// What the animal checks keep of one animal while they walk it.
struct AnimalCheckDates {
    vb::Date latestActivity;  // latest birth, purchase, usage or calving; date 0 for none
    vb::Date latestFertility; // latest service, heat, PD, abortion, implant, served or calving
    QStringList openEnded;    // keys of its movements dated 31 December 9999
};

// The usage and stock-item checks of one animal (UsageChecks.cpp).
void checkUsages(PreImportCheckRun &run, veyanimals::CLivestock &animal, AnimalCheckDates &dates);


// The id of a customer or operator by name: the look-up's entry for the upper-cased name, else
// AutoAddCustomer's answer (the CONTROL lock is the run's), filed under that name when above 0.
std::int32_t findOrAddCustomer(QMap<QString, std::int32_t> &lookup, const QString &name, const QString &recordType);

// Adds a StockLocGroup row through the groups recordset with the next CONTROL group number and
// raises CFNextSLGNo (both saved or neither); files keyPrefix and the trimmed description,
// upper-cased, in the groups look-up. Returns the new number.
std::int32_t addGroup(PreImportCheckRun &run, const QString &type, const QString &keyPrefix,
                      const QString &description, const QString &cc, const QString &revNom);

// The file's stock item under a key; nullptr when the file's list does not hold it.
veyanimals::CDeadstock *fileItem(const PreImportCheckRun &run, const QString &key);

// Whole day numbers, as the keys and comparisons of the checks use them.
double dayOf(const vb::Date &date);


} // namespace import
