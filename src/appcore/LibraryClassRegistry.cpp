/*
 * Turns a library file name and a class name into a new object, through a table of factories that
 * is filled in code. A table is filled once, when it is created; a request then reduces the path
 * to its file name, finds the factory and calls it, so every successful request gives the caller
 * an object of its own. One process-wide slot holds the host in use. It is filled on first use and
 * can be swapped, and an emptied slot is filled again at the next request.
 */
#include "appcore/LibraryClassRegistry.h"

#include "veyaccounts/CAccFunctions.h"
#include "veyaccounts/CValuation.h"
#include "veyaccounts/Identify.h"
#include "veyanimals/CAniHandling.h"
#include "veyanimals/CAniReports.h"
#include "veyanimals/CZarvoVetAnimalLoad.h"
#include "veyanimals/HerdHelpers.h"
#include "veyanimals/HerdObjects.h"
#include "veyanimals/Identify.h"
#include "veyanimals/clsAniSelectSQL.h"
#include "veyanimals/clsLWRSReports.h"
#include "veylinks/Identify.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/Identify.h"
#include "veyshared/PublicFunctions.h"
#include "veyshared/clsActiveReportsFunctions.h"
#include "veyshared/FolderAndFile.h"

namespace app {

namespace {

// Fits only classes that derive from vey::LibraryObject, since the new pointer is converted to
// that base; a plain class does not compile here and goes through makeRecord.
template <class T>
std::shared_ptr<vey::LibraryObject> make()
{
    return std::make_shared<T>();
}

// The herd's records are plain classes (a large herd holds them by the million, and none is ever
// handed anything): the class loader makes one inside a library object of its own, which the
// loader's typed cast finds the record in.
template <class T>
struct LoadedRecord final : vey::LibraryObject, T {
};
template <class T>
std::shared_ptr<vey::LibraryObject> makeRecord()
{
    // The shared pointer remembers the complete LoadedRecord it was made with, so releasing it
    // through the LibraryObject base also destroys the record part.
    return std::make_shared<LoadedRecord<T>>();
}

// Every class of the linked-in libraries that the class loader can create, one line per class.
void addProgramClasses(LibraryClassRegistry &r)
{
    // The library is part of the key because class names repeat: Identify is registered under four
    // libraries, each with a different type. A second line with the same pair would silently
    // replace the first.
    r.add(QStringLiteral("VeyShared.dll"), QStringLiteral("Identify"), make<vey::Identify>);
    r.add(QStringLiteral("VeyShared.dll"), QStringLiteral("Declarations"), make<vey::Declarations>);
    r.add(QStringLiteral("VeyShared.dll"), QStringLiteral("FileAndPath"), make<vey::FileAndPath>);
    r.add(QStringLiteral("VeyShared.dll"), QStringLiteral("DAO_ADO_Functions"), make<vey::DAO_ADO_Functions>);
    r.add(QStringLiteral("VeyShared.dll"), QStringLiteral("clsActiveReportsFunctions"), make<vey::clsActiveReportsFunctions>);
    r.add(QStringLiteral("VeyShared.dll"), QStringLiteral("PublicFunctions"), make<vey::PublicFunctions>);
    r.add(QStringLiteral("VeyAccounts.dll"), QStringLiteral("Identify"), make<veyaccounts::Identify>);
    r.add(QStringLiteral("VeyAccounts.dll"), QStringLiteral("CAccFunctions"), make<veyaccounts::CAccFunctions>);
    r.add(QStringLiteral("VeyAccounts.dll"), QStringLiteral("CValuation"), make<veyaccounts::CValuation>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("Identify"), make<veyanimals::Identify>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("clsLWRSReports"), make<veyanimals::clsLWRSReports>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CAniReports"), make<veyanimals::CAniReports>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CAniHandling"), make<veyanimals::CAniHandling>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("clsAniSelectSQL"), make<veyanimals::clsAniSelectSQL>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CZarvoVetAnimalLoad"), make<veyanimals::CZarvoVetAnimalLoad>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CAniFunctions"), make<veyanimals::CAniFunctions>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CEIDHandling"), make<veyanimals::CEIDHandling>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CAniPurchase"), make<veyanimals::CAniPurchase>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CAnimalsMain"), make<veyanimals::CAnimalsMain>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CLivestock"), makeRecord<veyanimals::CLivestock>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CUsage"), makeRecord<veyanimals::CUsage>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CMovement"), makeRecord<veyanimals::CMovement>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CRecording"), makeRecord<veyanimals::CRecording>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CJohnes"), makeRecord<veyanimals::CJohnes>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CGroupMove"), makeRecord<veyanimals::CGroupMove>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CDeadstock"), make<veyanimals::CDeadstock>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CDeadstockMain"), make<veyanimals::CDeadstockMain>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CSiresMain"), make<veyanimals::CSiresMain>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CRecordingsMain"), make<veyanimals::CRecordingsMain>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("CGrazingPolicyMain"), make<veyanimals::CGrazingPolicyMain>);
    r.add(QStringLiteral("VeyAnimals.dll"), QStringLiteral("cImport_Functions"), make<veyanimals::cImport_Functions>);
    r.add(QStringLiteral("VeyLinks.dll"), QStringLiteral("Identify"), make<veylinks::Identify>);
}

std::shared_ptr<LibraryClassHost> &installedHost()
{
    static std::shared_ptr<LibraryClassHost> host;
    return host;
}

} // namespace

std::pair<QString, QString> LibraryClassRegistry::key(const QString &libraryFile, const QString &className)
{
    // Both parts are folded to upper case on storing and on looking up, so "VeyLinks.dll" and
    // "veylinks.DLL" both become "VEYLINKS.DLL".
    return {libraryFile.toUpper(), className.toUpper()};
}

void LibraryClassRegistry::add(const QString &libraryFile, const QString &className, Factory factory)
{
    // Assigning to an existing key changes the factory inside its map node, so a pointer already
    // kept in m_asked stays valid and calls the new factory.
    m_factories[key(libraryFile, className)] = std::move(factory);
}

bool LibraryClassRegistry::contains(const QString &libraryFile, const QString &className) const
{
    return m_factories.count(key(libraryFile, className)) > 0;
}

std::shared_ptr<vey::LibraryObject> LibraryClassRegistry::getInstance(const QString &libraryPath,
                                                                      const QString &className)
{
    const QString file = vey::SplitFolderAndFile(libraryPath).fileName;
    // The spelling is kept as given. A first request for "veyanimals.dll" and "cusage" misses
    // m_asked, is found in m_factories as "VEYANIMALS.DLL" and "CUSAGE", and is then remembered in
    // its lower-case form; the next such request skips the folding. Another spelling gets its own
    // entry pointing to the same factory.
    const std::pair<QString, QString> asked{file, className};
    const Factory *factory = m_asked.value(asked);
    if (!factory) {
        // A miss is not remembered, so a class added after a failed request is found the next
        // time.
        const auto found = m_factories.find(key(file, className));
        if (found != m_factories.end())
            m_asked.insert(asked, factory = &found->second);
    }
    std::shared_ptr<vey::LibraryObject> instance;
    if (factory)
        instance = (*factory)();
    // Set on each request, so a success clears the text of an earlier failure. A factory that
    // returns null gives the same text as an unknown class.
    m_lastError = instance ? QString()
                           : QStringLiteral("Class %1 is not available in %2").arg(className, file);
    return instance;
}

std::shared_ptr<LibraryClassRegistry> createProgramLibraryClasses()
{
    auto registry = std::make_shared<LibraryClassRegistry>();
    addProgramClasses(*registry);
    return registry;
}

LibraryClassHost &libraryClassHost()
{
    // A reference to the slot itself, so that the registry created below stays installed for later
    // calls.
    auto &host = installedHost();
    if (!host)
        host = createProgramLibraryClasses();
    return *host;
}

std::shared_ptr<LibraryClassHost> setLibraryClassHost(std::shared_ptr<LibraryClassHost> host)
{
    // Moving out leaves the slot null, and the former host then lives only as long as the caller
    // keeps the returned pointer; references obtained from libraryClassHost() before the swap
    // depend on that. Passing null makes the next libraryClassHost() build a fresh registry,
    // without classes added to the former one.
    auto previous = std::move(installedHost());
    installedHost() = std::move(host);
    return previous;
}

} // namespace app
