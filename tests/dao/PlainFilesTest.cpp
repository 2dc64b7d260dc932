#include "dao/PlainFiles.h"
#include "support/AnotherAccount.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// The refusals of a link, as the words after "it": another account's, and this account's or root's
// where another account could have put it (in a folder other accounts may write, sticky or not, in a
// folder of another account's, or with a second name).
QString notFollowed(const QString &why) { return QStringLiteral("a link that ") + why + QStringLiteral(", and the program follows no such link"); }
QString othersLink() { return notFollowed(QStringLiteral("belongs to another account, '%1'").arg(dao::AccountName(kNobody))); }
QString inOpenFolder(unsigned mode)
{
    return notFollowed(QStringLiteral("stands in a folder other accounts may write (mode %1), where any of them could have put it")
                           .arg(mode, 4, 8, QLatin1Char('0')));
}
QString inOthersFolder()
{
    return notFollowed(QStringLiteral("stands in a folder of another account, '%1', which could have put it there")
                           .arg(dao::AccountName(kNobody)));
}
QString withSecondName() { return notFollowed(QStringLiteral("has a second name, which another account could have given it")); }

// True when this account's group is its own alone: named as the account, listing no other member.
bool ownGroupAlone()
{
    const struct passwd *self = ::getpwuid(::geteuid());
    const struct group *group = self ? ::getgrgid(self->pw_gid) : nullptr;
    if (!group || self->pw_gid != ::getegid() || std::strcmp(group->gr_name, self->pw_name) != 0)
        return false;
    for (char **member = group->gr_mem; *member; ++member)
        if (std::strcmp(*member, self->pw_name) != 0)
            return false;
    return true;
}

// A link at a name the program opens is followed only where no other account could have put it
// there: this account or root made it, it has one name, and it stands in a folder no other account
// may write. Another account's is refused, naming its owner, whoever owns the folder it stands in
// and whoever may write it (the other account's own folder in a shared one included); this
// account's or root's in a folder other accounts may write (sticky or not: another account may
// rename in a link it reached elsewhere) or own, or with a second name (a hard link of the link,
// which any account can make where the system does not stop it), is refused too. Nothing is opened
// or made where a refused link leads (a dangling one included). A link further on is judged as
// well. Links and folders of another account need root to make; without it those rows are left
// out. Links opened by another account (nobody, in a child process) in its own folder are judged
// for that account.
TEST(PlainFiles, ALinkIsFollowedOnlyWhereNoOtherAccountCouldHavePutItThere)
{
    const bool root = ::geteuid() == 0;
    enum class Put {
        Made,       // made at the name
        Moved,      // made in a folder open to all (no sticky bit), moved to the name by another account
        SecondName, // made in the private folder, given the name as a second name
    };
    const struct {
        const char *name;
        unsigned folderMode;
        bool folderOthers;  // the folder belongs to another account
        bool linkOthers;    // the link belongs to another account
        bool dangling;      // the link leads to no file (opened to make one)
        bool throughOthers; // this account's link leads on through another account's link in the folder
        QString why;        // empty: followed
        bool byAnother = false;    // opened by another account (root's links, that account's folder)
        Put put = Put::Made;
        bool othersGroup = false;  // the folder's group is one of other accounts (nobody's)
        bool ownGroup = false;     // the folder's group is this account's own, of its name, and lists no other
    } cases[] = {
        {"own link, own folder", 0755, false, false, false, false, {}},
        {"own dangling link, own folder", 0700, false, false, true, false, {}},
        {"own link, sticky folder open to all", 01777, false, false, false, false, QStringLiteral("is ") + inOpenFolder(01777)},
        {"own dangling link, folder open to all", 0777, false, false, true, false, QStringLiteral("is ") + inOpenFolder(0777)},
        {"own link with a second name, own folder", 0755, false, false, false, false, QStringLiteral("is ") + withSecondName(),
         false, Put::SecondName},
        {"own link, own folder its group of others may write", 0775, false, false, false, false,
         QStringLiteral("is ") + inOpenFolder(0775), false, Put::Made, true},
        {"own link, own folder its own group alone may write", 0775, false, false, false, false, {}, false, Put::Made,
         false, true},
        {"another's link, folder open to all", 0777, false, true, false, false, QStringLiteral("is ") + othersLink()},
        {"another's link, sticky folder open to all", 01777, false, true, false, false, QStringLiteral("is ") + othersLink()},
        {"another's dangling link, sticky folder", 01777, false, true, true, false, QStringLiteral("is ") + othersLink()},
        {"another's link, a folder no other may write", 0755, false, true, false, false, QStringLiteral("is ") + othersLink()},
        {"the folder owner's link, sticky folder", 01777, true, true, false, false, QStringLiteral("is ") + othersLink()},
        {"another's link in a folder of its own", 0755, true, true, false, false, QStringLiteral("is ") + othersLink()},
        {"another's link in a folder of its own open to all", 0777, true, true, false, false, QStringLiteral("is ") + othersLink()},
        {"another's dangling link in a folder of its own", 0755, true, true, true, false, QStringLiteral("is ") + othersLink()},
        {"own link moved by another into a sticky folder open to all", 01777, false, false, false, false,
         QStringLiteral("is ") + inOpenFolder(01777), false, Put::Moved},
        {"own link moved by another into a folder open to all", 0777, false, false, false, false,
         QStringLiteral("is ") + inOpenFolder(0777), false, Put::Moved},
        {"own link moved by another into a folder of its own", 0755, true, false, false, false,
         QStringLiteral("is ") + inOthersFolder(), false, Put::Moved},
        {"own dangling link moved by another into a folder of its own", 0755, true, false, true, false,
         QStringLiteral("is ") + inOthersFolder(), false, Put::Moved},
        {"a second name of own link in another's folder", 0755, true, false, false, false,
         QStringLiteral("is ") + inOthersFolder(), false, Put::SecondName},
        {"root's link in the opener's own folder", 0755, true, false, false, false, {}, true},
        {"root's dangling link in the opener's own folder", 0755, true, false, true, false, {}, true},
        {"the opener's own link in its own folder", 0755, true, true, false, false, {}, true},
        {"root's link in the opener's folder open to all", 0777, true, false, false, false,
         QStringLiteral("is ") + inOpenFolder(0777), true},
        {"own link through another's", 0755, false, false, false, true,
         QStringLiteral("leads through '%1', ") + othersLink()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.linkOthers || c.folderOthers || c.throughOthers || c.byAnother || c.othersGroup || c.put == Put::Moved) &&
            !root)
            continue; // an entry of another account cannot be made here
        if (c.ownGroup && !ownGroupAlone())
            continue; // this account's group is not its own alone here
        testsupport::ScratchDir dir;
        const QString secret = dir.write(QStringLiteral("private/secret"), "this account's alone\n");
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path(QStringLiteral("private"))).constData(), 0700), 0);
        const QString folder = dir.path(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.ownGroup)
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), static_cast<uid_t>(-1), ::getegid()), 0);
        const QString target = c.dangling ? dir.path(QStringLiteral("private/made")) : secret;
        const QString link = folder + QStringLiteral("/out.csv");
        const QString further = folder + QStringLiteral("/further");
        const QString madeAt = c.put == Put::Made         ? link
                               : c.put == Put::SecondName ? dir.path(QStringLiteral("private/first"))
                                                          : dir.path(QStringLiteral("x7/rl"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(madeAt).path()));
        ASSERT_TRUE(QFile::link(c.throughOthers ? further : target, madeAt));
        const auto giveToNobody = [](const QString &path) {
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        };
        if (c.put == Put::SecondName)
            ASSERT_EQ(::linkat(AT_FDCWD, QFile::encodeName(madeAt).constData(), AT_FDCWD, QFile::encodeName(link).constData(), 0), 0);
        if (c.throughOthers) {
            ASSERT_TRUE(QFile::link(target, further));
            giveToNobody(further);
        }
        if (c.linkOthers)
            giveToNobody(link);
        if (c.folderOthers)
            giveToNobody(folder);
        if (c.othersGroup)
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), static_cast<uid_t>(-1), kNobody), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        if (c.byAnother) { // the private folder is the opener's, so that it may read and make files there
            testsupport::openFolderToAnotherAccount(folder, c.folderMode);
            giveToNobody(dir.path(QStringLiteral("private")));
        }
        if (c.put == Put::Moved) { // as another account would: mv x7/rl shared/out.csv
            testsupport::openFolderToAnotherAccount(QFileInfo(madeAt).path(), 0777);
            testsupport::openFolderToAnotherAccount(folder, c.folderMode);
            const QByteArray from = QFile::encodeName(madeAt), to = QFile::encodeName(link);
            ASSERT_EQ(testsupport::runAsAnotherAccount([&] { return QByteArray(::rename(from, to) == 0 ? "moved" : "stayed"); }),
                      QByteArray("moved"));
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
        EXPECT_EQ(testsupport::fileBytes(secret), QByteArray("this account's alone\n"));
    }
}

// A link standing for a folder on the way to a name (in the path, or in the text of a link met)
// is judged by the same rule as one at the name, before anything is opened or made through it:
// another account's link to this account's private folder is refused naming it and its owner,
// whoever owns the folder it stands in (that account's own folder in a shared one included), and
// this account's where another account could have put it. A relative name and ".." are walked as
// the system walks them. Links of another account need root to make; without it those rows are
// left out.
TEST(PlainFiles, ALinkStandingForAFolderOnTheWayIsJudgedByTheSameRule)
{
    const bool root = ::geteuid() == 0;
    const struct {
        const char *name;
        unsigned folderMode;
        bool folderOthers; // the shared folder belongs to another account
        bool linkOthers;   // shared/d, the link to the private folder, belongs to another account
        const char *path;  // from the scratch folder; shared/own is this account's link to shared/d/secret
        QString refused;   // the refusal of shared/d on the way; empty: followed
    } cases[] = {
        {"own folder link, own folder", 0755, false, false, "shared/d/secret", {}},
        {"own folder link, folder open to all", 0777, false, false, "shared/d/secret", inOpenFolder(0777)},
        {"own folder link, sticky folder", 01777, false, false, "shared/d/secret", inOpenFolder(01777)},
        {"another's folder link, folder open to all", 0777, false, true, "shared/d/secret", othersLink()},
        {"another's folder link, sticky folder", 01777, false, true, "shared/d/secret", othersLink()},
        {"another's folder link, a folder no other may write", 0755, false, true, "shared/d/secret", othersLink()},
        {"the folder owner's folder link, sticky folder", 01777, true, true, "shared/d/secret", othersLink()},
        {"another's folder link in a folder of its own", 0755, true, true, "shared/d/secret", othersLink()},
        {"another's folder link in a folder of its own open to all", 0777, true, true, "shared/d/secret", othersLink()},
        {"own folder link in another's folder", 0755, true, false, "shared/d/secret", inOthersFolder()},
        {"through '..' after it", 0777, false, true, "shared/d/../private/secret", othersLink()},
        {"'..' before it", 0777, false, true, "shared/sub/../d/secret", othersLink()},
        {"own link whose text leads through it", 0755, false, true, "shared/own", othersLink()},
        {"own link whose text leads through own", 0755, false, false, "shared/own", {}},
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
        const bool refused = !c.refused.isEmpty();
        const QString why = refused ? QStringLiteral("leads through '%1', ").arg(link) + c.refused : QString();

        const QString path = dir.path(QString::fromLatin1(c.path));
        const dao::OpenedFile read = dao::OpenPlainFile(path, {O_RDONLY, 0600, dao::Links::WhereNoneCould, false});
        EXPECT_EQ(bool(read), !refused);
        EXPECT_EQ(read.why, why);
        const dao::LinkEnd end = dao::FollowedLinks(path);
        EXPECT_EQ(end.linkRefused, refused);
        EXPECT_EQ(end.why, refused ? why : QString());
        // A file made beside it, and one emptied by a name of more than one part from a folder held
        // open, a link at the name refused: nothing made or emptied through the refused link.
        const QString made = path.left(path.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/made");
        const bool throughLink = QByteArray(c.path) != "shared/own"; // shared/made is no file of the link's
        EXPECT_EQ(bool(dao::OpenPlainFile(made, {O_WRONLY | O_CREAT | O_TRUNC, 0600, dao::Links::Refused, false})),
                  !refused || !throughLink);
        EXPECT_EQ(QFile::exists(dir.path(QStringLiteral("private/made"))), !refused && throughLink);
        if (QByteArray(c.path) == "shared/d/secret") {
            const dao::Descriptor top(::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY));
            const dao::OpenedFile emptied =
                dao::OpenPlainFile(top.get(), QByteArray(c.path), {O_WRONLY | O_TRUNC, 0600, dao::Links::Refused, false});
            EXPECT_EQ(bool(emptied), !refused);
            EXPECT_EQ(emptied.why, refused ? QStringLiteral("leads through 'shared/d', ") + c.refused : QString())
                << "named as the relative name names it";
        }
        // Folders made by path on the same way, each in the one above it, and removed again: none
        // made or removed through the refused link.
        if (throughLink) {
            const QString folderMade = path.left(path.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/new/sub");
            const dao::LinkEnd madeFolder = dao::OpenFolder(folderMade, {true});
            EXPECT_EQ(bool(madeFolder.folder), !refused);
            EXPECT_EQ(madeFolder.linkRefused, refused);
            EXPECT_EQ(QFileInfo::exists(dir.path(QStringLiteral("private/new/sub"))), !refused);
            if (refused)
                ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("private/new/sub"))));
            QString notRemoved;
            EXPECT_EQ(dao::RemoveEmptyFolder(folderMade, notRemoved), !refused) << notRemoved.toStdString();
            EXPECT_EQ(QFileInfo::exists(dir.path(QStringLiteral("private/new/sub"))), refused);
        }
        if (refused && QByteArray(c.path) == "shared/d/secret")
            EXPECT_EQ(testsupport::fileBytes(secret), QByteArray("this account's alone\n"));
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
