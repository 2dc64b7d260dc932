#include "dao/OtherAccounts.h"

#include "dao/PlainFiles.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace dao {

namespace {

bool trustedAccount(uid_t user, uid_t alsoOwner)
{
    return user == ::geteuid() || user == 0 || (alsoOwner != kNoAccount && user == alsoOwner);
}

QString modeText(mode_t mode) { return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0')); }

// True when the group is this account's alone: the account's own group, of its name (as the system
// makes one for each account), listing no other account as a member. Another account that has it
// as its own group, against that custom, is not looked for: that would mean reading every account
// the system knows.
bool groupOfThisAccountAlone(gid_t group)
{
    std::vector<char> userBuffer(16384), groupBuffer(65536);
    struct passwd user {};
    struct passwd *self = nullptr;
    struct group entry {};
    struct group *found = nullptr;
    if (::getpwuid_r(::geteuid(), &user, userBuffer.data(), userBuffer.size(), &self) != 0 || !self ||
        self->pw_gid != group || ::getgrgid_r(group, &entry, groupBuffer.data(), groupBuffer.size(), &found) != 0 ||
        !found || std::strcmp(found->gr_name, self->pw_name) != 0)
        return false;
    for (char **member = found->gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, self->pw_name) != 0)
            return false;
    }
    return true;
}

// Other accounts may write what has this status, its access list as given (a folder's) or unknown.
bool writableByOthers(const struct stat &status, bool accessList)
{
    if (status.st_mode & S_IWOTH)
        return true;
    return (status.st_mode & S_IWGRP) && (accessList || !groupOfThisAccountAlone(status.st_gid));
}

} // namespace

bool SeeFolder(int folder, FolderSeen &seen)
{
    if (::fstat(folder, &seen.status) != 0)
        return false;
    // An access list shows in the group's bits (its mask); only where they let the group write may
    // it let other accounts write too. A descriptor held for its path alone cannot be asked: unknown.
    seen.accessList = false;
    if (seen.status.st_mode & S_IWGRP) {
        const ssize_t size = ::fgetxattr(folder, "system.posix_acl_access", nullptr, 0);
        seen.accessList = size >= 0 || (errno != ENODATA && errno != ENOTSUP);
    }
    return true;
}

FolderSeen FolderFromStatus(const struct stat &status)
{
    FolderSeen seen;
    seen.status = status;
    return seen;
}

bool OthersMayWrite(const FolderSeen &folder)
{
    return !trustedAccount(folder.status.st_uid, kNoAccount) || writableByOthers(folder.status, folder.accessList);
}

OthersHand AnotherAccountsHand(const struct stat &entry, const Asked &asked)
{
    if (!trustedAccount(entry.st_uid, asked.alsoOwner))
        return OwnedByAnother(entry.st_uid);
    OthersHand hand;
    hand.account = entry.st_uid;
    hand.mode = entry.st_mode;
    hand.folder = S_ISDIR(entry.st_mode);
    // The entry's own access list is not asked: its group's right to write counts as other accounts'.
    if (asked.written && !S_ISLNK(entry.st_mode) && writableByOthers(entry, true) &&
        !(hand.folder && (entry.st_mode & S_ISVTX))) {
        hand.kind = OthersHand::Kind::MayWrite;
        return hand;
    }
    if (!asked.folder)
        return {};
    if (OthersMayWrite(*asked.folder)) {
        hand.kind = OthersHand::Kind::MayPutThere;
        hand.account = asked.folder->status.st_uid;
        hand.mode = asked.folder->status.st_mode;
        return hand;
    }
    if (!S_ISDIR(entry.st_mode) && entry.st_nlink > 1) {
        hand.kind = OthersHand::Kind::SecondName;
        return hand;
    }
    return {};
}

OthersHand KeptFromThisAccount(const struct stat &entry, const struct stat &folder)
{
    const uid_t self = ::geteuid();
    if (self == 0 || !(folder.st_mode & S_ISVTX) || entry.st_uid == self || folder.st_uid == self)
        return {};
    return OwnedByAnother(entry.st_uid);
}

OthersHand OwnedByAnother(uid_t account)
{
    OthersHand hand;
    hand.kind = OthersHand::Kind::Owns;
    hand.account = account;
    return hand;
}

QString WhyNotTakenBeside(const struct stat &file, uid_t datasetOwner, const QString &what)
{
    Asked asked;
    asked.alsoOwner = datasetOwner;
    const OthersHand hand = AnotherAccountsHand(file, asked);
    if (!hand)
        return {};
    return hand.words() + QStringLiteral(", and the program plays no other account's %1 back into a dataset").arg(what);
}

QString OthersHand::words() const
{
    switch (kind) {
    case Kind::None:
        break;
    case Kind::Owns:
        return QStringLiteral("belongs to another account, '%1'").arg(AccountName(account));
    case Kind::MayWrite:
        return QStringLiteral("belongs to '%1' but other accounts may write %2 (mode %3)")
            .arg(AccountName(account), folder ? QStringLiteral("in it") : QStringLiteral("it"), modeText(mode));
    case Kind::MayPutThere:
        if (!trustedAccount(account, kNoAccount))
            return QStringLiteral("stands in a folder of another account, '%1', which could have put it there")
                .arg(AccountName(account));
        return QStringLiteral("stands in a folder other accounts may write (mode %1), where any of them could have put it")
            .arg(modeText(mode));
    case Kind::SecondName:
        return QStringLiteral("has a second name, which another account could have given it");
    }
    return {};
}

} // namespace dao
