#pragma once

#include <memory>

class QString;

namespace dao {
class Database;
}

namespace vey {

class Declarations;
class FileAndPath;
class PublicFunctions;
class DAO_ADO_Functions;
class clsActiveReportsFunctions;

// The program-wide objects of the shared library, created once at start-up and never replaced.
// An object that could not be created stays empty; its first use fails.
struct ProgramObjects {
    std::shared_ptr<Declarations> g;
    std::shared_ptr<FileAndPath> fp;
    std::shared_ptr<PublicFunctions> pf;
    std::shared_ptr<DAO_ADO_Functions> DAOFuncs;
    std::shared_ptr<clsActiveReportsFunctions> ARFuncs;
};

// The program's current set (empty until start-up fills it, or a test installs one).
ProgramObjects &program();

// The program's open dataset (g.DBDll); error 91 naming the procedure when there is none.
dao::Database &programDataset(const QString &procedure);

// A fresh, complete set, not installed anywhere.
ProgramObjects createProgramObjects();

// Installs a set as the program's; returns the set it replaces.
ProgramObjects setProgram(ProgramObjects objects);

// For tests: installs a fresh complete set for its lifetime and puts the former set back after.
class ScopedProgramObjects {
public:
    ScopedProgramObjects();
    explicit ScopedProgramObjects(ProgramObjects objects);
    ~ScopedProgramObjects();
    ScopedProgramObjects(const ScopedProgramObjects &) = delete;
    ScopedProgramObjects &operator=(const ScopedProgramObjects &) = delete;
    ProgramObjects &operator*() { return program(); }
    ProgramObjects *operator->() { return &program(); }

private:
    ProgramObjects m_previous;
};

} // namespace vey
