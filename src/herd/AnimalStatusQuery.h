#pragma once

#include "dao/Database.h"
#include "vb/Variant.h"

#include <QString>
#include <cstdint>

namespace herd {

// The query text and the values of its ? places.
struct BoundQuery {
    QString sql;
    dao::Params params;
};

// The animal status query: one row per event (Usage) and one per movement of the animal (above
// 0), or of every animal that is no reference animal and whose type begins with stockType (0 or
// below; exactly 0 sorts by the ear-tag key first), in walk order: animal, date (Null first),
// movements before events (N entries, M, N exits), sub-type, row number. With withAge an
// AgeInMonths column is added; a zero ageDate becomes today first.
BoundQuery BuildIASQuery(std::int32_t lsid, const QString &stockType, bool &withAge, vb::Date &ageDate);

// The same rows for every animal, unsorted and without place holders: the text of the stored
// query that the status engine opens for one animal with statusQueryOrder().
const QString &statusQueryForAllAnimals();
QString statusQueryOrder();

// The same rows of one animal (bound twice, once for each half) in walk order, with only the
// columns the status walk reads.
const QString &statusQueryForOneAnimal();

} // namespace herd
