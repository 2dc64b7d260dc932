#pragma once

#include <QString>
#include <memory>

namespace dao {
class Database;
}

namespace datasets {

// Opens the connection to a dataset file and hands it back in connection (an open one is closed
// first). The path is datasetPath, or the program folder + name + extension when that is empty.
// The connection text is g.g_cnstConectionStr with "%" the path and "^" the dataset password; a
// dataset already open as g.DBDll is shared rather than opened twice. Failure: the variable is
// emptied and error 1199 ("Open ADO Connection") raised.
void OpenDatasetConnection(const QString &datasetName, std::shared_ptr<dao::Database> &connection,
                           const QString &extension, const QString &datasetPath);

// The connection text of the last OpenDatasetConnection (SQLite files carry no password: the
// text records what the connection was made with).
QString lastConnectionText();

// g.g_strCurrentDataSetName (CFFullName), g.strCompName (CFBusinessName) and g.g_strDataVerNo.
void LoadControlDetails();

} // namespace datasets
