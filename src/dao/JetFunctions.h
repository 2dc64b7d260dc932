#pragma once

#include <QString>

struct sqlite3;

namespace dao {

// Registers the functions that hand-translated queries call where SQLite has no twin (see
// Database.h for the list). Called on every connection the layer opens.
void registerJetFunctions(sqlite3 *db);

// The engine's LIKE: * any run, ? one character, # one digit, [abc] [a-z] one of, [!abc] none
// of; "^" in a class is an ordinary character. Compares without regard to case.
bool jetLike(const QString &value, const QString &pattern);

} // namespace dao
