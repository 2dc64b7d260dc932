#pragma once

// Short names for the program-wide objects, for code that reaches them on most of its lines. A
// source brings in those it uses (`using vey::access::pf;`); each is the current set's object, so
// a set that was never filled fails at its first use.

#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace vey::access {

inline Declarations &g() { return *program().g; }
inline PublicFunctions &pf() { return *program().pf; }
// The open dataset.
inline dao::Database &db() { return *program().g->DBDll; }

} // namespace vey::access
