#pragma once

#include <QString>

namespace vey {
class Declarations;
}

namespace datasets {

// The home farm (the Customers row whose NARecType holds "^") onto g: its country, id, business
// name and organic mark, then the electronic-tag settings that follow from the country. Fields
// that other programs of the family leave Null read as blank. Error 34260 "Unable to Locate Home
// Address" with the source given when the dataset has no such row or more than one.
void LoadHomeFarm(vey::Declarations &g, const QString &source);

} // namespace datasets
