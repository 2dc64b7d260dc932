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
    LibraryObject() = default;
    // A copy takes what was handed to the original.
    LibraryObject(const LibraryObject &other);
    LibraryObject &operator=(const LibraryObject &other);
    virtual ~LibraryObject();

    // The object that takes the hand-over; the instance itself unless a class says otherwise.
    virtual LibraryObject *identifyClass() { return this; }

    // Hand-over members, called in this order by the loader.
    virtual void SetCallerGlobal(QObject *callerGlobal) { handed().callerGlobal = callerGlobal; }
    virtual void Setg(std::shared_ptr<Declarations> g) { handed().g = std::move(g); }
    virtual void Setfp(std::shared_ptr<FileAndPath> fp) { handed().fp = std::move(fp); }
    virtual void Setpf(std::shared_ptr<PublicFunctions> pf) { handed().pf = std::move(pf); }
    virtual void SetARFuncs(std::shared_ptr<clsActiveReportsFunctions> arFuncs) { handed().arFuncs = std::move(arFuncs); }
    virtual void SetEmployeeList(std::shared_ptr<LibraryObject> employeeList)
    {
        handed().employeeList = std::move(employeeList);
    }

    // What was handed over, falling back to the program's current objects. g(), fp() and pf()
    // raise error 91 (object not set) when neither exists.
    Declarations &g() const;
    FileAndPath &fp() const;
    PublicFunctions &pf() const;
    std::shared_ptr<Declarations> gObject() const;
    std::shared_ptr<FileAndPath> fpObject() const;
    std::shared_ptr<PublicFunctions> pfObject() const;
    std::shared_ptr<clsActiveReportsFunctions> arFuncsObject() const;
    QObject *callerGlobal() const { return m_handed ? m_handed->callerGlobal : nullptr; }
    const std::shared_ptr<LibraryObject> &employeeList() const;

private:
    struct HandedOver {
        QObject *callerGlobal = nullptr;
        std::shared_ptr<Declarations> g;
        std::shared_ptr<FileAndPath> fp;
        std::shared_ptr<PublicFunctions> pf;
        std::shared_ptr<clsActiveReportsFunctions> arFuncs;
        std::shared_ptr<LibraryObject> employeeList;
    };
    HandedOver &handed();

    // Made on the first hand-over: most instances (the records of a herd among them, by the
    // million) are never handed anything and carry one empty pointer.
    std::unique_ptr<HandedOver> m_handed;
};

} // namespace vey
