/*
 * Holds the one set of shared objects that program() gives out, and lets a whole set be exchanged.
 * The pointers start empty; createProgramObjects builds a set without installing it, and
 * setProgram installs one and hands back the former. ScopedProgramObjects keeps that former set
 * and reinstalls it when it ends.
 */
#include "veyshared/ProgramObjects.h"

#include "vb/VbError.h"

#include "dao/Database.h"

#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/PublicFunctions.h"
#include "veyshared/clsActiveReportsFunctions.h"

namespace vey {

namespace {
ProgramObjects &current()
{
    // Made at the first call, so code running during static initialisation finds it constructed.
    static ProgramObjects objects;
    return objects;
}
} // namespace

ProgramObjects &program() { return current(); }

dao::Database &programDataset(const QString &procedure)
{
    const auto &g = current().g;
    // Each test guards the next: an unfilled set, a missing dataset object and a closed dataset
    // all end in error 91.
    if (!g || !g->DBDll || !g->DBDll->isOpen())
        vb::raiseObjectNotSet(procedure);
    return *g->DBDll;
}

ProgramObjects createProgramObjects()
{
    ProgramObjects objects;
    objects.g = std::make_shared<Declarations>();
    objects.fp = std::make_shared<FileAndPath>();
    objects.pf = std::make_shared<PublicFunctions>();
    objects.DAOFuncs = std::make_shared<DAO_ADO_Functions>();
    objects.ARFuncs = std::make_shared<clsActiveReportsFunctions>();
    return objects;
}

ProgramObjects setProgram(ProgramObjects objects)
{
    ProgramObjects previous = std::move(current());
    current() = std::move(objects);
    return previous;
}

ScopedProgramObjects::ScopedProgramObjects() : ScopedProgramObjects(createProgramObjects()) {}

ScopedProgramObjects::ScopedProgramObjects(ProgramObjects objects) : m_previous(setProgram(std::move(objects))) {}

// Nested scopes must end in reverse order, or an older set is put back too early.
ScopedProgramObjects::~ScopedProgramObjects() { setProgram(std::move(m_previous)); }

} // namespace vey
