#pragma once

// The simulated herd as the files a farm would hand over: its milk-recording extract (the
// .DAT text of docs/formats/jvr-extract.md, or a ".EXE" zip of it) and the farm's own records as
// an events CSV file (mastitis cases, lameness, condition scores, its pregnancy diagnoses, grazing
// figures and the calvings since the last recording). Both are written from a dataset the
// simulator filled, so a Load of the extract and a Merge of the events rebuild that dataset's herd.

#include <QByteArray>
#include <QString>

namespace dao {
class Database;
}

namespace veyanimals {

// The extract's text (CR LF lines, UTF-8) of the dataset's cows.
QByteArray simulatedJvrExtractText(dao::Database &db);
// The events file's text: one line per event the extract leaves out, and one per month of grazing.
QByteArray simulatedEventsCsvText(dao::Database &db);

// Writes the extract as a zip holding one "<base name>.DAT" (path ending ".EXE"), or as the
// .DAT text itself for any other name; raises on failure.
void writeSimulatedJvrExtract(dao::Database &db, const QString &path);
void writeSimulatedEventsCsv(dao::Database &db, const QString &path);

} // namespace veyanimals
