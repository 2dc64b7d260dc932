#pragma once

#include "veyshared/LibraryObject.h"

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace app {

// Creates instances of library classes by library file and class name, the way the program's
// class-creation library did. The libraries are linked into the program, so the program's host
// is a table of factories; tests install hosts of their own to see the failure paths.
class LibraryClassHost {
public:
    virtual ~LibraryClassHost() = default;
    // Whether the class creator itself is available (the "DirectCom.dll" check).
    virtual bool isPresent() const = 0;
    // A new instance of the class from the library at libraryPath, or null (then
    // lastError() says why). Only the file name of the path counts.
    virtual std::shared_ptr<vey::LibraryObject> getInstance(const QString &libraryPath,
                                                            const QString &className) = 0;
    // The text of the last failure, empty when the last creation succeeded.
    virtual QString lastError() const = 0;
};

class LibraryClassRegistry : public LibraryClassHost {
public:
    using Factory = std::function<std::shared_ptr<vey::LibraryObject>()>;

    LibraryClassRegistry() = default;
    LibraryClassRegistry(const LibraryClassRegistry &) = delete; // m_asked points into m_factories
    LibraryClassRegistry &operator=(const LibraryClassRegistry &) = delete;

    // Registers (or replaces) the factory of a class; file and class compare without letter case.
    void add(const QString &libraryFile, const QString &className, Factory factory);
    bool contains(const QString &libraryFile, const QString &className) const;
    void setPresent(bool present) { m_present = present; }

    bool isPresent() const override { return m_present; }
    std::shared_ptr<vey::LibraryObject> getInstance(const QString &libraryPath, const QString &className) override;
    QString lastError() const override { return m_lastError; }

private:
    static std::pair<QString, QString> key(const QString &libraryFile, const QString &className);
    std::map<std::pair<QString, QString>, Factory> m_factories;
    // Factories by the exact spelling they were last asked for, which saves the case folding of
    // the many repeated creations. Map nodes stay put when a factory is replaced.
    QHash<std::pair<QString, QString>, const Factory *> m_asked;
    QString m_lastError;
    bool m_present = true;
};

// A registry holding every class of the linked-in libraries (the table in LibraryClassRegistry.cpp).
std::shared_ptr<LibraryClassRegistry> createProgramLibraryClasses();

// The host the class loader uses: the program's registry unless a test installed another.
LibraryClassHost &libraryClassHost();
// Installs a host and returns the former one (null restores the program's registry).
std::shared_ptr<LibraryClassHost> setLibraryClassHost(std::shared_ptr<LibraryClassHost> host);

} // namespace app
