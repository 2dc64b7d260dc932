#pragma once

#include "veyshared/OwnFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// A file written whole beside the one it replaces, which takes that file's place only once it is
// complete: a stop midway (a kill, the computer switched off, a full disk) leaves the file as it
// was. Where the file system allows, the copy has no name at all until it is complete (an unnamed
// file of the folder, given a name just before it takes the file's place); elsewhere it is named
// "<file name>.jvrplq-copy-" and six letters or digits, a name that no one but the program gives.
// Only such names are ever taken for a copy the program left (RemoveLeftSaveCopies): a file of the
// user's of any other name ("o.csv.backup") is never touched.
namespace vey {

// The mark in the name of a copy the program writes beside a file.
inline constexpr char kSaveCopyMark[] = ".jvrplq-copy-";
// The mark in the name of a damaged file's copy kept beside it as it stood: "<file>.damaged-<time>"
// (veyshared/SettingsFile). A copy of it left midway is cleared as the file's own are.
inline constexpr char kDamagedCopyMark[] = ".damaged-";
// A copy unchanged for that long is no running copy's of the program.
inline constexpr int kLeftSaveCopyMinutes = 10;

class WholeFileCopy {
public:
    // How the path is taken.
    enum class Target {
        // One of the program's own files (veyshared/OwnFiles.h): no link followed below the
        // writable program folder, a link standing at the name is refused, and a new file takes
        // the access of its folder (ShareFolderAccess). An earlier file the folder keeps for
        // another account (dao::WhyNotReplaceable, Ownership::Shared) is not opened.
        OwnFile,
        // One of the program's own files that is this account's alone (its working files): as
        // OwnFile, but made for its owner only.
        PrivateFile,
        // A file the user chose: its folder as the user named it, a link at the name followed to
        // the file it leads to (that file is the one replaced) where no other account could have
        // put it there (dao::FollowedLinks), an earlier file's rights kept. An earlier file that
        // WhyNotReplaceable refuses is not opened.
        ChosenFile,
    };

    WholeFileCopy() = default;
    WholeFileCopy(const WholeFileCopy &) = delete;
    WholeFileCopy &operator=(const WholeFileCopy &) = delete;
    // A copy not put in place is discarded.
    ~WholeFileCopy();

    // Opens the copy beside path; False with why (the system's reason, or that a link stands at
    // an own file's name or on its way) when it cannot.
    bool open(const QString &path, Target target, QString &why);
    bool isOpen() const { return m_copy.get() >= 0; }
    // True when the copy, once complete, replaces a plain file that stood at the name as it was opened.
    bool replaces() const { return m_replaces; }
    // Where the bytes go until commit.
    QFile &device() { return m_device; }
    // How the complete copy takes the file's name.
    enum class Placing {
        Replacing, // whatever stood at the name is replaced
        New,       // only where nothing stands at the name: a name taken refuses it
    };
    // Puts the complete copy in the file's place (its bytes on the disk first); False with why
    // when it cannot, the file then as it was and the copy gone. taken, when given, says whether a
    // Placing::New commit was refused because the name was taken (why then names it and what stands
    // there). A Placing::New copy with no name yet takes the file's name in one step, never a name
    // of its own beside it first.
    bool commit(QString &why, Placing placing = Placing::Replacing, bool *taken = nullptr);
    // Gives the copy up: the file stays as it was.
    void discard();

private:
    bool putInPlace(Placing placing, QString &why, bool *taken);

    Target m_target = Target::OwnFile;
    Descriptor m_folder;
    Descriptor m_copy;
    QByteArray m_name;       // the file's name in its folder
    QByteArray m_copyName;   // the copy's name; empty while it has none
    QString m_shown;         // the path as messages name it
    bool m_replaces = false; // a plain file stood at the name as the copy was opened
    QFile m_device;
};

// Why this account may not put a copy of its own in the place of the file a user chose at path
// (a link followed as Target::ChosenFile follows it, a link another account could have put there
// refused, naming it and its owner), as the words that follow "it"; empty when it may, or when no
// plain file stands there. The copy takes the file's place by a rename, which asks
// the folder, not the file: so the file is asked what opening it for writing would ask, and a file
// this account may not write is refused (a read-only one, or one of another account's that a
// folder open to every account would let it rename over). A file of another account's is refused
// even where this account may write it (group-writable, or root's to write): the copy would take
// the file from its owner and make it this account's.
QString WhyNotReplaceable(const QString &path);

// Writes one of the program's own files whole (WholeFileCopy, Target::OwnFile) and clears the
// copies left beside it; False with why when it cannot, the file then as it was.
bool WriteWholeOwnFile(const QString &path, const QByteArray &bytes, QString &why);

// Clears the copies of the file that a copy of the program stopped just before they took its
// place left beside it: plain files of this account (no link, no second name) whose names are the
// file's (or its damaged copy's, kDamagedCopyMark and the time), the mark and six letters or
// digits, unchanged for kLeftSaveCopyMinutes (a copy of the program running now may be writing
// one). Nothing else is touched. A link at the file's name is
// followed as WholeFileCopy::Target::ChosenFile follows it when chosen is True.
void RemoveLeftSaveCopies(const QString &file, bool chosen = false);

} // namespace vey
