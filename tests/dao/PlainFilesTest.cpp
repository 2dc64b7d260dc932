#include "dao/PlainFiles.h"
#include "support/AnotherAccount.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// A link at a name the program opens is followed only where no other account could have put it
// there: this account or root made it. Another account's is refused, naming its owner, whoever owns
// the folder it stands in and whoever may write it (the other account's own folder in a shared one
// included), and nothing is opened or made where it leads (a dangling one included). A link further
// on is judged as well. Links of another account need root to make; without it those rows are left
// out. Root's link opened by another account (nobody, in a child process) is followed.
TEST(PlainFiles, ALinkIsFollowedOnlyWhereNoOtherAccountCouldHavePutItThere)
{
    const bool root = ::geteuid() == 0;
    const QString refused = QStringLiteral("a link of another account, '%1', in a folder other accounts may write, and "
                                           "the program follows no such link")
                                .arg(dao::AccountName(kNobody));
    const struct {
        const char *name;
        unsigned folderMode;
        bool folderOthers;  // the folder belongs to another account
        bool linkOthers;    // the link belongs to another account
        bool dangling;      // the link leads to no file (opened to make one)
        bool throughOthers; // this account's link leads on through another account's link in the folder
        QString why;        // empty: followed
        bool byAnother = false; // opened by another account (root's links, that account's folder)
    } cases[] = {
        {"own link, own folder", 0755, false, false, false, false, {}},
        {"own link, sticky folder open to all", 01777, false, false, false, false, {}},
        {"own dangling link, folder open to all", 0777, false, false, true, false, {}},
        {"another's link, folder open to all", 0777, false, true, false, false, QStringLiteral("is ") + refused},
        {"another's link, sticky folder open to all", 01777, false, true, false, false, QStringLiteral("is ") + refused},
        {"another's dangling link, sticky folder", 01777, false, true, true, false, QStringLiteral("is ") + refused},
        {"another's link, a folder no other may write", 0755, false, true, false, false, QStringLiteral("is ") + refused},
        {"the folder owner's link, sticky folder", 01777, true, true, false, false, QStringLiteral("is ") + refused},
        {"another's link in a folder of its own", 0755, true, true, false, false, QStringLiteral("is ") + refused},
        {"another's link in a folder of its own open to all", 0777, true, true, false, false, QStringLiteral("is ") + refused},
        {"another's dangling link in a folder of its own", 0755, true, true, true, false, QStringLiteral("is ") + refused},
        {"root's link in the opener's folder open to all", 0777, true, false, false, false, {}, true},
        {"root's dangling link in the opener's folder open to all", 0777, true, false, true, false, {}, true},
        {"own link through another's", 01777, false, false, false, true, QStringLiteral("leads through '%1', ") + refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.linkOthers || c.folderOthers || c.throughOthers || c.byAnother) && !root)
            continue; // a link of another account cannot be made here
        testsupport::ScratchDir dir;
        const QString secret = dir.write(QStringLiteral("private/secret"), "this account's alone\n");
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path(QStringLiteral("private"))).constData(), 0700), 0);
        const QString folder = dir.path(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = c.dangling ? dir.path(QStringLiteral("private/made")) : secret;
        const QString link = folder + QStringLiteral("/out.csv");
        const QString further = folder + QStringLiteral("/further");
        ASSERT_TRUE(QFile::link(c.throughOthers ? further : target, link));
        const auto giveToNobody = [](const QString &path) {
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        };
        if (c.throughOthers) {
            ASSERT_TRUE(QFile::link(target, further));
            giveToNobody(further);
        }
        if (c.linkOthers)
            giveToNobody(link);
        if (c.folderOthers)
            giveToNobody(folder);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        if (c.byAnother) { // the private folder is the opener's, so that it may read and make files there
            testsupport::openFolderToAnotherAccount(folder, c.folderMode);
            giveToNobody(dir.path(QStringLiteral("private")));
        }

        // Whether it opened, why not, and whether FollowedLinks refused a link, as one text (from
        // the opener's own process when another account opens it).
        const auto open = [&] {
            const dao::OpenedFile opened = dao::OpenPlainFile(
                link, {c.dangling ? O_WRONLY | O_CREAT : O_RDONLY, 0600, dao::Links::WhereNoneCould, false});
            return QByteArray(opened ? "opened" : "refused") + '|' + opened.why.toUtf8() + '|' +
                   (dao::FollowedLinks(link).linkRefused ? "link refused" : "");
        };
        const QByteArray said = c.byAnother ? testsupport::runAsAnotherAccount(open) : open();
        const QString why = c.why.contains(QLatin1String("%1")) ? c.why.arg(further) : c.why;
        EXPECT_EQ(said, QByteArray(why.isEmpty() ? "opened" : "refused") + '|' + why.toUtf8() + '|' +
                            (why.isEmpty() ? "" : "link refused"));
        EXPECT_EQ(QFile::exists(target), !c.dangling || c.why.isEmpty()) << "made where a refused link leads";
    }
}

// A link standing for a folder on the way to a name (in the path, or in the text of a link met)
// is judged by the same rule as one at the name, before anything is opened or made through it:
// another account's link to this account's private folder is refused naming it and its owner,
// whoever owns the folder it stands in (that account's own folder in a shared one included). A relative name and ".." are walked as the system walks
// them. Links of another account need root to make; without it those rows are left out.
TEST(PlainFiles, ALinkStandingForAFolderOnTheWayIsJudgedByTheSameRule)
{
    const bool root = ::geteuid() == 0;
    const QString refused = QStringLiteral("leads through '%1', a link of another account, '%2', in a folder other "
                                           "accounts may write, and the program follows no such link");
    const struct {
        const char *name;
        unsigned folderMode;
        bool folderOthers; // the shared folder belongs to another account
        bool linkOthers;   // shared/d, the link to the private folder, belongs to another account
        const char *path;  // from the scratch folder; shared/own is this account's link to shared/d/secret
        bool refused;
    } cases[] = {
        {"own folder link, folder open to all", 0777, false, false, "shared/d/secret", false},
        {"own folder link, sticky folder", 01777, false, false, "shared/d/secret", false},
        {"another's folder link, folder open to all", 0777, false, true, "shared/d/secret", true},
        {"another's folder link, sticky folder", 01777, false, true, "shared/d/secret", true},
        {"another's folder link, a folder no other may write", 0755, false, true, "shared/d/secret", true},
        {"the folder owner's folder link, sticky folder", 01777, true, true, "shared/d/secret", true},
        {"another's folder link in a folder of its own", 0755, true, true, "shared/d/secret", true},
        {"another's folder link in a folder of its own open to all", 0777, true, true, "shared/d/secret", true},
        {"through '..' after it", 0777, false, true, "shared/d/../private/secret", true},
        {"'..' before it", 0777, false, true, "shared/sub/../d/secret", true},
        {"own link whose text leads through it", 0777, false, true, "shared/own", true},
        {"own link whose text leads through own", 0777, false, false, "shared/own", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.linkOthers || c.folderOthers) && !root)
            continue; // a link of another account cannot be made here
        testsupport::ScratchDir dir;
        const QString secret = dir.write(QStringLiteral("private/secret"), "this account's alone\n");
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path(QStringLiteral("private"))).constData(), 0700), 0);
        const QString folder = dir.path(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
        const QString link = folder + QStringLiteral("/d");
        ASSERT_TRUE(QFile::link(dir.path(QStringLiteral("private")), link));
        ASSERT_TRUE(QFile::link(QStringLiteral("d/secret"), folder + QStringLiteral("/own")));
        if (c.linkOthers)
            ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kNobody, kNobody), 0);
        if (c.folderOthers)
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        const QString why = c.refused ? refused.arg(link, dao::AccountName(kNobody)) : QString();

        const QString path = dir.path(QString::fromLatin1(c.path));
        const dao::OpenedFile read = dao::OpenPlainFile(path, {O_RDONLY, 0600, dao::Links::WhereNoneCould, false});
        EXPECT_EQ(bool(read), !c.refused);
        EXPECT_EQ(read.why, c.refused ? QStringLiteral("%1").arg(why) : QString());
        const dao::LinkEnd end = dao::FollowedLinks(path);
        EXPECT_EQ(end.linkRefused, c.refused);
        EXPECT_EQ(end.why, c.refused ? why : QString());
        // A file made beside it, and one emptied by a name of more than one part from a folder held
        // open, a link at the name refused: nothing made or emptied through the refused link.
        const QString made = path.left(path.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/made");
        const bool throughLink = QByteArray(c.path) != "shared/own"; // shared/made is no file of the link's
        EXPECT_EQ(bool(dao::OpenPlainFile(made, {O_WRONLY | O_CREAT | O_TRUNC, 0600, dao::Links::Refused, false})),
                  !c.refused || !throughLink);
        EXPECT_EQ(QFile::exists(dir.path(QStringLiteral("private/made"))), !c.refused && throughLink);
        if (QByteArray(c.path) == "shared/d/secret") {
            const dao::Descriptor top(::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY));
            const dao::OpenedFile emptied =
                dao::OpenPlainFile(top.get(), QByteArray(c.path), {O_WRONLY | O_TRUNC, 0600, dao::Links::Refused, false});
            EXPECT_EQ(bool(emptied), !c.refused);
            EXPECT_EQ(emptied.why, c.refused ? refused.arg(QStringLiteral("shared/d"), dao::AccountName(kNobody)) : QString())
                << "named as the relative name names it";
        }
        // Folders made by path on the same way, each in the one above it, and removed again: none
        // made or removed through the refused link.
        if (throughLink) {
            const QString folderMade = path.left(path.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/new/sub");
            const dao::LinkEnd madeFolder = dao::OpenFolder(folderMade, {true});
            EXPECT_EQ(bool(madeFolder.folder), !c.refused);
            EXPECT_EQ(madeFolder.linkRefused, c.refused);
            EXPECT_EQ(QFileInfo::exists(dir.path(QStringLiteral("private/new/sub"))), !c.refused);
            if (c.refused)
                ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("private/new/sub"))));
            QString notRemoved;
            EXPECT_EQ(dao::RemoveEmptyFolder(folderMade, notRemoved), !c.refused) << notRemoved.toStdString();
            EXPECT_EQ(QFileInfo::exists(dir.path(QStringLiteral("private/new/sub"))), c.refused);
        }
        if (c.refused && QByteArray(c.path) == "shared/d/secret") {
            QFile kept(secret);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("this account's alone\n"));
        }
    }
}

// The walk to a name passes each folder on the way as the system's own walk would: a folder this
// account may pass but not read, and a descriptor's name (/proc/self/fd/<n>), which stands for the
// very folder held, not for the path it shows (one this account may no longer walk). The file is
// opened and read whatever is asked of a link at its name. Mode bits bind only an account other
// than root: as root every row opens by any way.
TEST(PlainFiles, AFolderOnTheWayIsPassedAsTheSystemPassesIt)
{
    const struct {
        const char *name;
        unsigned heldMode;  // of the folder the file lies in
        unsigned aboveMode; // of the folder above it
        bool byDescriptor;  // named through the descriptor of the folder the file lies in
    } cases[] = {
        {"a folder this account may pass but not read", 0311, 0755, false},
        {"a held folder whose path this account may no longer walk", 0755, 0000, true},
        {"a held folder this account may pass but not read", 0311, 0755, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDir dir;
        dir.write(QStringLiteral("above/held/file"), "read on the way\n");
        const QByteArray above = QFile::encodeName(dir.path(QStringLiteral("above")));
        const QByteArray held = above + "/held";
        const dao::Descriptor heldFolder(::open(held.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(heldFolder);
        ASSERT_EQ(::chmod(held.constData(), c.heldMode), 0);
        ASSERT_EQ(::chmod(above.constData(), c.aboveMode), 0);
        const QString path = c.byDescriptor ? QStringLiteral("/proc/self/fd/%1/file").arg(heldFolder.get())
                                            : dir.path(QStringLiteral("above/held/file"));
        for (const dao::Links links : {dao::Links::Refused, dao::Links::WhereNoneCould}) {
            const dao::OpenedFile opened = dao::OpenPlainFile(path, {O_RDONLY, 0600, links, false});
            EXPECT_TRUE(opened) << opened.why.toStdString() << " (error " << opened.error << ")";
            QByteArray bytes;
            QString why;
            EXPECT_TRUE(opened && dao::ReadWhole(opened.fd.get(), bytes, why)) << why.toStdString();
            EXPECT_EQ(bytes, QByteArray("read on the way\n"));
        }
        const dao::LinkEnd end = dao::FollowedLinks(path);
        EXPECT_TRUE(end.folder) << end.why.toStdString();
        EXPECT_EQ(end.name, QByteArray("file"));
        // Put back, so that the scratch folder can be removed.
        ::chmod(above.constData(), 0755);
        ::chmod(held.constData(), 0755);
    }
}

// A file read whole is asked its size before a byte is read: one past the bound (a sparse file of
// any size costs its maker no disk) is refused, saying how large it is.
TEST(PlainFiles, AWholeFileIsReadOnlyUpToTheBound)
{
    testsupport::ScratchDir dir;
    const struct {
        const char *name;
        qint64 size;
        bool read;
    } cases[] = {
        {"empty", 0, true},
        {"at the bound", dao::kLargestWholeFile, true},
        {"a byte past it", dao::kLargestWholeFile + 1, false},
        {"40 GB, sparse", qint64(40) << 30, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path(QStringLiteral("file"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.resize(c.size));
        file.close();
        const dao::OpenedFile opened = dao::OpenPlainFile(path, {});
        ASSERT_TRUE(opened);
        QByteArray bytes;
        QString why;
        EXPECT_EQ(dao::ReadWhole(opened.fd.get(), bytes, why), c.read);
        EXPECT_EQ(bytes.size(), c.read ? c.size : 0);
        EXPECT_EQ(why, c.read ? QString()
                              : QStringLiteral("it is %1 bytes, more than any file of the program's holds (4 MiB at most)")
                                    .arg(c.size));
    }
}

} // namespace
