#pragma once

#include <QString>
#include <cstdint>

class QObject;

namespace import {

// The dialog title and filter of one kind of import file. False for a code that has no dialog.
struct ImportFileDialogKind {
    QString title;
    QString filter; // "Description|pattern" pairs as the common file dialog takes them
};
bool ImportFileDialogFor(std::int32_t fileTypeCode, bool milkFile, const QString &extraFilter,
                         ImportFileDialogKind &kind);

// Shows the open-file dialog for a kind of import file through the file-dialog service and
// returns the chosen path; "" when the user cancels. With multiSelect the result is one full path
// when one file was chosen, else the folder and the file names separated by the character of
// code 0. An empty initial folder means the program folder. A code without a dialog raises
// -2147221003 "Unknown File Type supplied" (source "SelectImportFileName").
QString SelectImportFileName(QObject *owner, std::int32_t fileTypeCode, const QString &initialFolder,
                             const QString &initialFileName, bool removableDrive, bool milkFile,
                             bool multiSelect, const QString &extraFilter);

// The error number of an unknown file type (the object-error base plus 501).
inline constexpr long kUnknownFileTypeError = -2147221003L;

} // namespace import
