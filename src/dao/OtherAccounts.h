#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// Whether what the program finds at a name (a file, a link, a folder) is another account's to this
// account: the one rule asked wherever several accounts share a folder, in one wording. This
// account's own entries and root's (the system's, which may do anything anyway) are not another
// account's; beside a dataset neither are the dataset owner's (its journal is that account's to
// keep). Asked where the entry stands, it is also another account's where another account could
// have put it at that name: the folder is one another account may write (a sticky folder too: the
// sticky bit keeps an account from removing or renaming over another's entries, not from putting a
// name of its own there, by a rename from any folder it may write), or the entry has a second name,
// which any account may give it elsewhere where the system does not protect that. Whether this
// account may remove or replace an entry (a folder that keeps each account's entries) is decided
// here too.
namespace dao {

inline constexpr uid_t kNoAccount = static_cast<uid_t>(-1);

// A folder as the rule sees it: its status, and whether an access list may give accounts besides
// those of its mode the right to write it (unknown counts as may).
struct FolderSeen {
    struct stat status {};
    bool accessList = true;
};

// The folder open at the descriptor as the rule sees it; false with errno when its status cannot be
// had.
bool SeeFolder(int folder, FolderSeen &seen);
// The same from the folder's status alone: its access list unknown.
FolderSeen FolderFromStatus(const struct stat &status);

// Another account's hand in an entry, as the rule found it; none when no other account has one.
struct OthersHand {
    enum class Kind {
        None,
        Owns,        // another account made it
        MayWrite,    // a file other accounts may write, or a folder they may write and rename in
        MayPutThere, // it stands in a folder other accounts may write: any of them could have put it there
        SecondName,  // it has a second name
    };
    Kind kind = Kind::None;
    uid_t account = kNoAccount; // the entry's owner, or the folder's (MayPutThere)
    mode_t mode = 0;            // the entry's, or the folder's (MayPutThere)
    bool folder = false;        // the entry is a folder (MayWrite)
    explicit operator bool() const { return kind != Kind::None; }
    // The one wording, as the words after "it": "belongs to another account, 'x'", "belongs to 'x'
    // but other accounts may write it (mode 0666)", "stands in a folder other accounts may write
    // (mode 1777), where any of them could have put it", "has a second name, which another account
    // could have given it".
    QString words() const;
};

// The hand of the account that owns an entry this account does not (root's, where that counts as
// another account's: an entry this account would take over).
OthersHand OwnedByAnother(uid_t account);

// What the rule asks of an entry besides who made it.
struct Asked {
    // Where it stands (its folder): whether another account could have put it at that name.
    const FolderSeen *folder = nullptr;
    // Whether other accounts may write it (a folder: and rename over what it keeps, which a folder
    // that keeps each account's entries, sticky, does not let them).
    bool written = false;
    // An account whose entries count as this account's: the dataset's owner, beside its dataset.
    uid_t alsoOwner = kNoAccount;
};

// The rule: another account's hand in the entry (its status, a link taken as a link), the first
// found of those asked; none when it is this account's, root's or the other owner's and no other
// account could have made it what it is.
OthersHand AnotherAccountsHand(const struct stat &entry, const Asked &asked = {});

// True when another account than this one may write the folder: put a name in it, remove or rename
// one. Its owner may, anyone may where others' write bit is set, and so may a group's accounts
// unless the group is this account's alone (its own group, named as it is, with no other members,
// and no access list that could let others in).
bool OthersMayWrite(const FolderSeen &folder);

// Who keeps this account from removing or replacing the entry in the folder: its owner where the
// folder keeps each account's entries (sticky) and neither is this account's (root's included, as
// the system holds it); none else, and never for root.
OthersHand KeptFromThisAccount(const struct stat &entry, const struct stat &folder);

// The files the dataset engine keeps beside a dataset, at the dataset's name and a suffix, each as a
// refusal names it.
struct BesideFile {
    const char *suffix;
    const char *what;
};
inline constexpr BesideFile kJournalBeside{"-journal", "journal"};
inline constexpr BesideFile kLogBeside{"-wal", "write-ahead log"};
inline constexpr BesideFile kLogIndexBeside{"-shm", "write-ahead log's index"};
inline constexpr BesideFile kBesideFiles[] = {kJournalBeside, kLogBeside, kLogIndexBeside};

// Why a file beside a dataset (its status) is not taken with it (what: as kBesideFiles names it),
// as the words after its name: another account's would make its pages the working data. The
// dataset's owner (kNoAccount where unknown) is the owner of the dataset opened, as its descriptor
// gives it. Empty when it may be taken.
QString WhyNotTakenBeside(const struct stat &file, uid_t datasetOwner, const QString &what);

} // namespace dao
