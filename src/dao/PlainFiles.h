#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

// The one way the program opens a plain file that other accounts may reach: its own files, its lock
// files, its settings, the files of its working folder and the Output. A name is opened without
// waiting (a pipe opened for reading waits for a writer; the wait is switched back on once a plain
// file is open), and only a plain file is taken: what else stands there is refused, named
// (KindOfEntry). A link at the name is followed only where the request allows it, and then only
// where no other account could have put it there (dao/OtherAccounts): this account or root made
// the link, it has no second name, and it stands in a folder no other account may write (a sticky
// one included: another account may still rename a link it reached elsewhere into it). Another
// account's link is never followed, whoever owns the folder it stands in. A whole file is read only
// up to a bound, asked of the open file before a byte is read. Whether this account may put a new file in the place of one
// (a copy renamed over it) is decided here too (WhyNotReplaceable).
namespace dao {

// A file descriptor that closes itself.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor &&other) noexcept;
    Descriptor &operator=(Descriptor &&other) noexcept;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor();

    int get() const { return m_fd; }
    // Hands the descriptor over; this object no longer closes it.
    int release();
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// What stands at a name, a link taken as a link: of the mode of its status (0: nothing stands there).
enum class Standing { Nothing, Link, Folder, File, Other };
Standing StandingOf(mode_t mode);

// What stands at a name that is no plain file, as a refusal names it: "a link", "a folder",
// "a pipe", "a socket" or "a device".
QString KindOfEntry(mode_t mode);

// What stands at a name where the program takes only a plain file, as the words after "it": "is a
// link, and the program follows none there", or "is a pipe, not a plain file". Every refusal of
// what stands at a name says it so.
QString WhatStandsThere(mode_t mode);

// The account of a user id, by name where the system knows it ("user id 65534" else).
QString AccountName(uid_t user);

// No file the program reads whole (its settings, its remembered folders, a lock file) comes near
// this: settings are a few hundred bytes. A file past it was put there by something else (another
// account's 40 GB sparse file costs it no disk), and reading it would stall or end the run.
inline constexpr qint64 kLargestWholeFile = qint64(4) << 20;

// Whether a link at the name is followed.
enum class Links {
    Refused,        // never: what stands at the name is taken as it stands
    WhereNoneCould, // where no other account could have put it there (see above)
    Chosen,         // always: the user chose the name, links and all (an input picked in a dialog)
};

// How a plain file is opened.
struct PlainFileRequest {
    int flags = O_RDONLY;         // O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT, O_EXCL, O_APPEND as wanted
    mode_t mode = 0666;           // of a file made
    Links links = Links::Refused;
    bool oneName = false;         // a file that has a second name as well (a hard link) is refused
};

// A file opened, or why not.
struct OpenedFile {
    Descriptor fd;
    int error = 0;       // the system's error number when not opened (ENOENT: nothing stands there)
    mode_t standing = 0; // what stands at the name when that is what was refused (a link as a link)
    // The refusal as the words after "it" ("is a pipe, not a plain file"); empty when opened or
    // when nothing stands there.
    QString why;
    explicit operator bool() const { return bool(fd); }
    // The refusal as a message says it after the file's name: "it " and why where what stands at the
    // name was refused ("it is a pipe, not a plain file"), the system's reason else; empty as why is.
    QString refusal() const { return standing ? QStringLiteral("it ") + why : why; }
};

// Opens the name in the folder (a descriptor, or AT_FDCWD) as the request says. A name of more than
// one part is walked to one folder at a time, each link on the way judged by the rule above
// (FollowedLinks), whatever the request says of a link at the name itself.
OpenedFile OpenPlainFile(int folder, const QByteArray &name, const PlainFileRequest &request);
// The same for a path (from the current folder when relative).
OpenedFile OpenPlainFile(const QString &path, const PlainFileRequest &request);

// What a name the user chose leads to, its links followed as the system follows them, asked in the
// folder that holds it, held open: the path is never looked up again by its name. False with errno
// when nothing is found there (an empty name included). With followLast false, a link at the name
// itself is taken as the link.
bool ChosenStatus(const QString &path, struct stat &status, bool followLast = true);
// Whether this account may reach what the name leads to for the access asked (W_OK, R_OK, ...),
// asked the same way; False with errno when not.
bool ChosenAccess(const QString &path, int access);
// The folder a path names, opened the same way (links followed as the system follows them); invalid
// with errno when it cannot be.
Descriptor OpenChosenFolder(const QString &path);
// The path of what a name the user chose leads to, its links followed (as QFileInfo's canonical
// path), found the same way and named by the system from the descriptor held; empty when nothing
// stands there. Only where the system shows no process folder (/proc) is the path looked up by
// its name.
QString ChosenCanonicalPath(const QString &path);

// Where a name leads, its links followed where the rule above allows: the folder of the file it
// leads to (a file that may not exist yet) and its name there. The way there is walked one folder
// at a time, no folder opened through a link the rule refuses: a link standing for a folder on the
// way, in the name or in a link's own text, is judged as one at the name is. Invalid, with why,
// when it cannot be followed: the words after "it" naming the link refused and why ("is a link that
// belongs to another account, 'x', ...", or "leads through '<link>', a link that ..."
// for a link on the way or further on), or the system's reason. shown is the path messages name
// the name by.
struct LinkEnd {
    Descriptor folder;
    QByteArray name;
    QString why;
    int error = 0;            // the system's error number when not followed
    bool linkRefused = false; // a link was refused by the rule (why names it), not by the system
};
LinkEnd FollowedLinks(int folder, const QByteArray &name, const QString &shown);
LinkEnd FollowedLinks(const QString &path);

// Opens the folder a path names (from the current folder when relative), walked one folder at a
// time as FollowedLinks walks the way to a name: each step opened without following a link, a link
// met followed only where the rule above allows. With make, each folder missing on the way is made
// (mkdirat, mode) in the folder above it, held open, and then opened as any step is: a link put in
// its place meanwhile is judged by the rule, never followed blindly; made, when given, is told of
// each folder made (its descriptor and the one above it). Invalid, with why, as FollowedLinks says it.
struct FolderMaking {
    bool make = false;
    mode_t mode = 0777;
    void (*made)(int folder, int above) = nullptr;
};
LinkEnd OpenFolder(const QString &path, const FolderMaking &making = {});
LinkEnd OpenFolder(int at, const QByteArray &path, const QString &shown, const FolderMaking &making = {});

// Removes the empty folder the path names, as it stands, through the folder above it opened as
// OpenFolder opens it (unlinkat): a link at its name is not followed, nor removed. False with why
// (the system's reason, or the link refused on the way) when it cannot; True when nothing stood there.
bool RemoveEmptyFolder(const QString &path, QString &why);

// Why the link (its status) standing in the folder (its descriptor, the one the link was found in)
// is not followed ("a link that belongs to another account, 'x', and the program follows no such
// link"); empty when no other account could have put it there.
QString WhyLinkNotFollowed(const struct stat &link, int folder);

// The whole of the open file when it holds no more than the bound; False with why when it holds more
// ("it is 42949672960 bytes, ...", asked before anything is read) or cannot be read (the system's
// reason).
bool ReadWhole(int fd, QByteArray &bytes, QString &why, qint64 bound = kLargestWholeFile);

// Who a file replaced by a new one made by this account matters to.
enum class Ownership {
    Kept,   // a file of the user's or of an account's own: another account's is never taken from it
    Shared, // a file shared by every account that runs the program: whoever writes it last owns it
};

// Why this account may not put a new file in the place of the plain file (its status) named in the
// folder, as the words after "it"; empty when it may. The new file takes the old one's place by a
// rename, which asks the folder: a folder this account may not write refuses it, and so does one
// that keeps each account's files (sticky) for another account's file. With Ownership::Kept, a file
// this account may not write is not replaced either (a read-only one, or another account's that the
// folder would let it rename over), nor another account's that it may write, which would become its.
QString WhyNotReplaceable(int folder, const QByteArray &name, const struct stat &file, Ownership ownership);

} // namespace dao
