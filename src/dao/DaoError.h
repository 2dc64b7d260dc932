#pragma once

#include "vb/VbError.h"

#include <QString>

namespace dao {

// Error numbers of the database engine that callers test for. Every failure of the dataset
// layer is raised as vb::VbError with one of these numbers (or 3000 for anything else).
namespace err {
constexpr long General = 3000;          // any other database failure; the description says what
constexpr long NoCurrentRecord = 3021;  // "No current record."
constexpr long DuplicateKey = 3022;     // a unique key or primary key would be duplicated
constexpr long FileNotFound = 3024;     // "Could not find file '<path>'."
constexpr long NotUpdatable = 3027;     // "Cannot update. Database or object is read-only."
constexpr long UpdateWithoutEdit = 3020; // Update without AddNew or Edit
constexpr long NotOpen = 3420;          // "Object invalid or no longer set."
constexpr long SyntaxError = 3075;      // the statement could not be prepared
constexpr long NoSuchTable = 3078;      // "... cannot find the input table or query '<name>' ..."
constexpr long QueryExists = 3012;      // "Object '<name>' already exists."
constexpr long RecordDeleted = 3167;    // "Record is deleted."
constexpr long TableLocked = 3261;      // table or dataset locked by another user
constexpr long ItemNotFound = 3265;     // "Item not found in this collection."
constexpr long FieldTooSmall = 3163;    // "The field is too small to accept the amount of data ..."
constexpr long NullNotAllowed = 3314;   // a required field holds Null
constexpr long InvalidOperation = 3219; // "Invalid operation."
constexpr long TransactionNotOpen = 3034; // commit or rollback without a transaction
constexpr long DiskFull = 3026;         // "The disk holding '<path>' is full ..."
constexpr long TransactionLost = 3035;  // a write after the engine itself ended the transaction
constexpr long CannotOpen = 3051;       // a file of the dataset (its journal) cannot be opened: which and why
constexpr long DiskError = 3043;        // the dataset's disk failed a read or a write: the file and why
} // namespace err

// Raises the error with the layer's source text; a file of a held folder is named by the path the
// user knows (dao/HeldFolders.h).
[[noreturn]] void raise(long number, const QString &description);

} // namespace dao
