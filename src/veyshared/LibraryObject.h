#pragma once

#include <QString>
#include <memory>

class QObject;

namespace vey {

class Declarations;
class FileAndPath;
class PublicFunctions;
class clsActiveReportsFunctions;

// Base of every class the class loader creates from one of the libraries. After creating an
// instance the loader asks it for identifyClass() and hands that object the program-wide objects,
// so that library code works on the same globals, files, functions and dataset as the program.
// Members of an instance use the objects handed to it; an instance that was never handed any
// (the program-wide objects themselves, made at start-up) uses the program's current set.
class LibraryObject {
public:
    virtual ~LibraryObject();

    // The object that takes the hand-over; the instance itself unless a class says otherwise.
    virtual LibraryObject *identifyClass() { return this; }

    // Hand-over members, called in this order by the loader.
    virtual void SetCallerGlobal(QObject *callerGlobal) { m_callerGlobal = callerGlobal; }
    virtual void Setg(std::shared_ptr<Declarations> g) { m_g = std::move(g); }
    virtual void Setfp(std::shared_ptr<FileAndPath> fp) { m_fp = std::move(fp); }
    virtual void Setpf(std::shared_ptr<PublicFunctions> pf) { m_pf = std::move(pf); }
    virtual void SetARFuncs(std::shared_ptr<clsActiveReportsFunctions> arFuncs) { m_arFuncs = std::move(arFuncs); }
    virtual void SetEmployeeList(std::shared_ptr<LibraryObject> employeeList) { m_employeeList = std::move(employeeList); }

    // What was handed over, falling back to the program's current objects. g(), fp() and pf()
    // raise error 91 (object not set) when neither exists.
    Declarations &g() const;
    FileAndPath &fp() const;
    PublicFunctions &pf() const;
    std::shared_ptr<Declarations> gObject() const;
    std::shared_ptr<FileAndPath> fpObject() const;
    std::shared_ptr<PublicFunctions> pfObject() const;
    std::shared_ptr<clsActiveReportsFunctions> arFuncsObject() const;
    QObject *callerGlobal() const { return m_callerGlobal; }
    const std::shared_ptr<LibraryObject> &employeeList() const { return m_employeeList; }

private:
    QObject *m_callerGlobal = nullptr;
    std::shared_ptr<Declarations> m_g;
    std::shared_ptr<FileAndPath> m_fp;
    std::shared_ptr<PublicFunctions> m_pf;
    std::shared_ptr<clsActiveReportsFunctions> m_arFuncs;
    std::shared_ptr<LibraryObject> m_employeeList;
};

} // namespace vey
