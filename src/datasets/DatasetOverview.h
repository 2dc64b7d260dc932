#pragma once

#include <QString>

namespace datasets {

// Closes the program's open dataset (database, workspace and connection) and empties the
// variables, g.DBDll included. Nothing happens when none is open.
void CloseProgramDataSet();

// Which fields of the overview are wanted besides the identifier.
struct DataSetOverviewFields {
    bool businessName = false;
    bool dataSource = false;
    bool noteCount = false;
    bool lastNoteDate = false;
    bool dataDate = false;
    bool demonstration = false;
    // False: a new identifier is handed back but not stored, for a caller that stores it itself.
    bool storeNewIdentifier = true;
};

// A one-line summary of a dataset file: its unique identifier in capitals, then the fields asked
// for, each after a "|". An older dataset is converted first; a dataset without an identifier is
// given one. The file is read on a connection of its own, so the program's open dataset stays
// as it is (an older file is converted by opening it as the program's, which closes that first).
// Any failure gives an empty summary, except one after a new identifier was stored: that one is
// raised to the caller (the identifier stays stored).
QString GetDataSetOverview(const QString &datasetPath, const DataSetOverviewFields &fields);

// A new unique identifier for a dataset: "Q" and eleven capital hexadecimal digits.
QString NewDataSetUID();

} // namespace datasets
