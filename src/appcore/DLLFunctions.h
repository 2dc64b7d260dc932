#pragma once

#include "veyshared/LibraryObject.h"

#include <QString>
#include <memory>

namespace veyaccounts {
class CAccFunctions;
}

namespace app {

// The library version the program requires.
inline const QString RequiredDLLVersion = QStringLiteral("11.5.000");

// Checks the libraries and creates the program-wide objects (vey::program() and AccFuncs()).
// With skip True any library version is accepted. A failed check ends the program.
void InitialiseDLLs(bool skip);

// Checks one library in folder (given a trailing "/" when it has none): the class creator must be
// present (5535), the library's Identify must be creatable (5536) and its version must equal the
// required one part by part as numbers (5537; an empty required version accepts any). On success
// the program-wide objects are handed to the Identify instance. On failure it shows
// "Error <n>: <description>" and ends the program (throws vb::ProgramEnd).
void VerifyDLL(QString &folder, const QString &libraryFile, const QString &requiredVersion);

// A new instance of a library class, handed the program-wide objects. An empty folder means the
// program folder, and the variable receives it with a trailing "/". When the class cannot be
// created it shows "COULD NOT LOAD DLL CLASS" with the library, class and reason and then raises
// error 91 (object not set), which reaches the caller's own handler.
std::shared_ptr<vey::LibraryObject> LoadDLLClass(const QString &libraryFile, const QString &className,
                                                 QString &folder);
std::shared_ptr<vey::LibraryObject> LoadDLLClass(const QString &libraryFile, const QString &className);

// LoadDLLClass for a class of known type; raises error 13 (type mismatch) when the instance is
// not a T.
template <class T>
std::shared_ptr<T> LoadDLLClassAs(const QString &libraryFile, const QString &className, QString &folder);
template <class T>
std::shared_ptr<T> LoadDLLClassAs(const QString &libraryFile, const QString &className)
{
    QString folder;
    return LoadDLLClassAs<T>(libraryFile, className, folder);
}

// Hands the program-wide objects to a library's hand-over object (only when g exists).
void InitDLLInstance(vey::LibraryObject *target, const QString &libraryFile);

// The accounts library's program-wide object, and the employee list (nothing assigns it).
std::shared_ptr<veyaccounts::CAccFunctions> &AccFuncs();
std::shared_ptr<vey::LibraryObject> &EmployeeList();

[[noreturn]] void raiseTypeMismatch(const QString &className);

template <class T>
std::shared_ptr<T> LoadDLLClassAs(const QString &libraryFile, const QString &className, QString &folder)
{
    auto typed = std::dynamic_pointer_cast<T>(LoadDLLClass(libraryFile, className, folder));
    if (!typed)
        raiseTypeMismatch(className);
    return typed;
}

} // namespace app
