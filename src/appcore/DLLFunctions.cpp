/*
 * Checks the program's class libraries, makes the program-wide objects from them and hands those
 * objects to each library loaded. InitialiseDLLs must run before anything uses g, pf or the other
 * shared objects: it verifies the shared library, creates the objects, publishes them with
 * setProgram and then verifies all four libraries. VerifyDLL and LoadDLLClass both pass what they
 * load through InitDLLInstance, which is where a library receives the shared objects.
 */
#include "appcore/DLLFunctions.h"

#include "appcore/LibraryClassRegistry.h"
#include "appcore/Messages.h"
#include "vb/VbError.h"
#include "veyaccounts/CAccFunctions.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/Identify.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"
#include "veyshared/clsActiveReportsFunctions.h"

#include <QCoreApplication>

namespace app {

namespace {

const QString kSource = QStringLiteral("VerifyDLL");

vb::VbError objectNotSet(const QString &source)
{
    return vb::VbError(vb::err::ObjectNotSet, source, vb::standardErrorText(vb::err::ObjectNotSet));
}

// Empty when the class could not be made and also when it is not a T. Nothing is reported here; of
// the objects made this way, InitialiseDLLs tests only g.
template <class T>
std::shared_ptr<T> create(const QString &libraryPath, const QString &className)
{
    auto &host = libraryClassHost();
    auto instance = std::dynamic_pointer_cast<T>(host.getInstance(libraryPath, className));
    host.lastError(); // a class that could not be made stays empty; its first use fails
    return instance;
}

// A version part read as a whole number; anything else is the runtime's type mismatch.
long versionPart(const QString &part)
{
    // Spaces around the number and leading zeros do not matter: " 07" reads as 7. An empty part
    // fails.
    bool ok = false;
    const long value = part.trimmed().toLong(&ok);
    if (!ok)
        throw vb::VbError(vb::err::TypeMismatch, kSource, QStringLiteral("Type mismatch"));
    return value;
}

// Compares part by part as numbers, so "5.01" matches "5.1", but "5.1" does not match "5.1.0"
// because the count of parts differs. Parts after the first difference are not read.
bool versionsMatch(const QString &required, const QString &actual)
{
    const QStringList wanted = required.split(QLatin1Char('.'));
    const QStringList have = actual.split(QLatin1Char('.'));
    if (wanted.size() != have.size())
        return false;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (versionPart(wanted[i]) != versionPart(have[i]))
            return false;
    }
    return true;
}

void checkLibrary(QString &folder, const QString &libraryFile, const QString &requiredVersion)
{
    // The separator is added to the caller's own string; InitialiseDLLs relies on it when it
    // appends file names to the folder.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    auto &host = libraryClassHost();
    if (!host.isPresent())
        throw vb::VbError(5535, kSource, QStringLiteral("DirectCom.dll missing, you may need to reinstall"));
    auto identify = std::dynamic_pointer_cast<vey::Identify>(host.getInstance(folder + libraryFile, QStringLiteral("Identify")));
    if (!identify)
        throw vb::VbError(5536, kSource,
                          libraryFile + QStringLiteral(" error :") + host.lastError()
                              + QStringLiteral(". You may need to reinstall"));
    const QString actual = identify->version();
    // Without a requirement the version is compared with itself, so every numeric version passes,
    // while one with a non-numeric part still raises the type mismatch.
    const QString required = requiredVersion.isEmpty() ? actual : requiredVersion;
    if (versionsMatch(required, actual)) {
        InitDLLInstance(identify->identifyClass(), libraryFile);
        return;
    }
    throw vb::VbError(5537, kSource,
                      libraryFile + QStringLiteral(" version error: Program requires V") + required
                          + QStringLiteral(", ") + libraryFile + QStringLiteral(" is V") + actual
                          + QStringLiteral("!\n\nYou will need to reinstall the program."));
}

} // namespace

// Turns any VbError of the check, a type mismatch in a version included, into a message and the
// end of the program. A normal return therefore means that the library was found and its version
// accepted.
void VerifyDLL(QString &folder, const QString &libraryFile, const QString &requiredVersion)
{
    try {
        checkLibrary(folder, libraryFile, requiredVersion);
    } catch (const vb::VbError &error) {
        // The first check runs before pf exists, so the report must not depend on it.
        ShowMessageAlways(QStringLiteral("Error %1: %2").arg(error.number()).arg(error.description()), 0, QString());
        throw vb::ProgramEnd();
    }
}

void InitialiseDLLs(bool skip)
{
    // An empty requirement switches the version comparison off; the libraries must still load.
    const QString required = skip ? QString() : RequiredDLLVersion;
    QString folder = vey::FileAndPath::ProgramFolder();
    VerifyDLL(folder, QStringLiteral("VeyShared.dll"), required);

    const QString shared = folder + QStringLiteral("VeyShared.dll");
    vey::ProgramObjects objects;
    objects.g = create<vey::Declarations>(shared, QStringLiteral("Declarations"));
    objects.fp = create<vey::FileAndPath>(shared, QStringLiteral("FileAndPath"));
    objects.DAOFuncs = create<vey::DAO_ADO_Functions>(shared, QStringLiteral("DAO_ADO_Functions"));
    objects.ARFuncs = create<vey::clsActiveReportsFunctions>(shared, QStringLiteral("clsActiveReportsFunctions"));
    objects.pf = create<vey::PublicFunctions>(shared, QStringLiteral("PublicFunctions"));
    AccFuncs() = create<veyaccounts::CAccFunctions>(folder + QStringLiteral("VeyAccounts.dll"), QStringLiteral("CAccFunctions"));
    // From here on InitDLLInstance has objects to hand out; before it, the call returns without
    // doing anything.
    vey::setProgram(std::move(objects));
    if (!vey::program().g)
        throw objectNotSet(QStringLiteral("InitialiseDLLs"));
    vey::program().g->g_iDemoComms = 0;

    // VeyShared.dll is verified a second time on purpose of effect: during the first check g was
    // still empty, so the library received no shared objects. The folder is read afresh for each
    // library because VerifyDLL changes it.
    for (const char *library : {"VeyShared.dll", "VeyAnimals.dll", "VeyAccounts.dll", "VeyLinks.dll"}) {
        folder = vey::FileAndPath::ProgramFolder();
        VerifyDLL(folder, QString::fromLatin1(library), required);
    }
}

void InitDLLInstance(vey::LibraryObject *target, const QString &libraryFile)
{
    const vey::ProgramObjects &objects = vey::program();
    // Tested before the target, so an empty target raises an error only once g exists.
    if (!objects.g)
        return;
    if (!target)
        throw objectNotSet(QStringLiteral("InitDLLInstance"));
    target->SetCallerGlobal(QCoreApplication::instance());
    target->Setg(objects.g);
    target->Setfp(objects.fp);
    target->Setpf(objects.pf);
    target->SetARFuncs(objects.ARFuncs);
    // Only the payroll library gets the employee list, whatever the letter case of its file name;
    // it is handed over as it stands at this moment.
    if (libraryFile.compare(QLatin1String("VEYPAYROLL.DLL"), Qt::CaseInsensitive) == 0)
        target->SetEmployeeList(EmployeeList());
}

std::shared_ptr<vey::LibraryObject> LoadDLLClass(const QString &libraryFile, const QString &className, QString &folder)
{
    // An empty folder is filled in for the caller too. One that is given is joined to the file
    // name unchanged, so it must already end with a separator.
    if (folder.isEmpty())
        folder = vey::FileAndPath::ProgramFolder() + QLatin1Char('/');
    auto &host = libraryClassHost();
    auto instance = host.getInstance(folder + libraryFile, className);
    const QString failure = host.lastError();
    // The message alone does not stop the call; only an empty instance does, with the error raised
    // below.
    if (!failure.isEmpty())
        AppMsgBox(QStringLiteral("COULD NOT LOAD DLL CLASS\n") + libraryFile + QStringLiteral("  -  ") + className
                      + QLatin1Char('\n') + failure,
                  0, QString(), nullptr);
    if (!instance)
        throw objectNotSet(QStringLiteral("LoadDLLClass"));
    InitDLLInstance(instance->identifyClass(), libraryFile);
    return instance;
}

std::shared_ptr<vey::LibraryObject> LoadDLLClass(const QString &libraryFile, const QString &className)
{
    // Starts empty on each call, so this form looks in the program folder.
    QString folder;
    return LoadDLLClass(libraryFile, className, folder);
}

void raiseTypeMismatch(const QString &className)
{
    throw vb::VbError(vb::err::TypeMismatch, QStringLiteral("LoadDLLClass"), QStringLiteral("Type mismatch: ") + className);
}

// Returns a reference, so that InitialiseDLLs can assign through it; empty until then.
std::shared_ptr<veyaccounts::CAccFunctions> &AccFuncs()
{
    static std::shared_ptr<veyaccounts::CAccFunctions> accFuncs;
    return accFuncs;
}

// Shared by reference like AccFuncs(), and empty until a caller assigns a list to it.
std::shared_ptr<vey::LibraryObject> &EmployeeList()
{
    static std::shared_ptr<vey::LibraryObject> employeeList;
    return employeeList;
}

} // namespace app
