#include "app/PendingUpdate.h"

#include "appcore/Messages.h"
#include "app/ProgramLock.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/ProgramFolderFiles.h"
#include "veyshared/ProgramObjects.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <optional>

namespace app {

namespace {

const QString kMessageFile = QStringLiteral("Zarvo.pig.message");
const QString kUpdater = QStringLiteral("hoplin");
const QString kNoUpdate = QStringLiteral("NOUPDATE:");
constexpr qint64 kLargestMessage = qint64(1) << 20; // a few lines

std::optional<bool> truthValue(const QString &text)
{
    const QString word = text.trimmed().toUpper();
    if (word == QLatin1String("TRUE"))
        return true;
    if (word == QLatin1String("FALSE"))
        return false;
    if (const auto number = vb::numberFromText(word))
        return *number != 0;
    return std::nullopt;
}

vey::Declarations &updateGlobals()
{
    auto &g = vey::program().g;
    if (!g)
        vb::raiseObjectNotSet(QStringLiteral("RunPendingUpdate"));
    return *g;
}

} // namespace

bool UpdateHeldBack(const QString &messageText)
{
    bool heldBack = false;
    QString text = messageText;
    QTextStream lines(&text);
    QString line;
    while (lines.readLineInto(&line)) {
        if (!line.toUpper().startsWith(kNoUpdate))
            continue;
        if (const auto value = truthValue(line.mid(kNoUpdate.size())))
            heldBack = *value;
    }
    return heldBack;
}

void RunPendingUpdate()
{
    const QString folder = vey::FileAndPath::ProgramFolder();
    // What is no plain file there, too large to be the message, or another account's (or one other
    // accounts may write) is passed over as a missing one, told.
    const std::optional<QByteArray> message = vey::ReadProgramFolderFile(kMessageFile, kLargestMessage);
    if (!message || UpdateHeldBack(QString::fromLocal8Bit(*message)))
        return;

    // The updater runs as this account, root included: it is taken only where this account or root
    // made it and no other account may write it, and the file judged is the one that runs. One
    // refused is told, and the start goes on as with no update pending.
    const dao::OpenedFile updater = vey::OpenProgramFolderProgram(kUpdater);
    if (!updater.why.isEmpty())
        return;

    const vey::Declarations &g = updateGlobals();
    bool mobileLinkRunning = false;
    if (!DeleteLockFiles(0, mobileLinkRunning)) {
        const QString prompt = mobileLinkRunning
            ? QStringLiteral("The Program Update procedure could not be completed because the Veyro Nelvora is running on the network.\n"
                             "The Program Update will be performed again when the program is restarted")
            : QStringLiteral("The Program Update procedure could not be completed because another instance of the program is running on the network.\n"
                             "The Program Update will be again performed when the program is restarted");
        AppMsgBox(prompt, 0, g.g_strProgName);
        return;
    }

    const qint64 processId = QCoreApplication::applicationPid();
    if (processId == 0)
        throw vb::VbError(2005, QStringLiteral("Don't know who I am: ") + QString::number(errno), QString());
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // No updater there: the start of none fails, told as any start that fails is.
    ShellProg(updater.fd.get(), folder + QLatin1Char('/') + kUpdater,
              {QString::number(processId), g.g_strProgVerNo, executable});
    throw vb::ProgramEnd();
}

} // namespace app
