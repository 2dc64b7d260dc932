#pragma once

#include "vb/Dictionary.h"
#include "veyshared/ValueArray.h"

#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

namespace import {

// One record of a mobile file as its reader reports it: element 1 the action code, element 2 the
// number of the file line it came from, elements 3 onward texts about the record.
using MobileRecord = vey::ValueArray;

// The value of one entry of the run's rejected-events dictionary, in the shape the mode's reader
// leaves: one text; the messages about one file line (the key is the line number); or the records
// of one animal, field, stock item or fixed key of a mobile file, in index order.
using RejectedEvent = std::variant<QString, QStringList, std::vector<MobileRecord>>;

// The run's rejected-events dictionary, filled by the reader, read by the logs in the order the
// entries were added.
using RejectedEvents = vb::Dictionary<RejectedEvent>;

// The entry's value in the shape a log expects; another shape is error 13 (type mismatch).
template <class T>
const T &rejectedEventAs(const RejectedEvent &value)
{
    if (const T *shaped = std::get_if<T>(&value))
        return *shaped;
    vb::raiseStandard(vb::err::TypeMismatch);
}

} // namespace import
