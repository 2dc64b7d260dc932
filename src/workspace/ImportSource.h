#pragma once

#include <QString>
#include <memory>

namespace dao {
class Recordset;
}

namespace workspace {

// The import sources the Load can be switched to: an in-memory list with the columns Code,
// Description, FullDescription, ImportFileType and ShortDescription. Type 1000 stands for the
// program family's dataset files.
std::shared_ptr<dao::Recordset> YQGetImportSourceADO(bool all);

} // namespace workspace
