#include "datasets/SpoolFolder.h"

#include "appcore/Messages.h"
#include "dao/HeldFolders.h"
#include "dao/PlainFiles.h"
#include "dao/OtherAccounts.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/OwnFiles.h"
#include "veyshared/ProgramFolderFiles.h"
#include "veyshared/WholeFileCopy.h"
#include "datasets/SpoolLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace datasets {

namespace {

// Where a member's name leads, for the folder it is unpacked into.
enum class MemberPath {
    Plain,       // a file name of its own
    InFolder,    // a file in a folder of the archive ("JVR/JVR0001.DAT")
    FolderEntry, // a folder of the archive ("JVR/")
    Outside,     // nothing that may be written: an absolute path, a drive, "..", a zero character
};

MemberPath memberPath(const QString &name)
{
    if (name.isEmpty() || name.contains(QChar(0)) || name.contains(QLatin1Char(':')) ||
        name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return MemberPath::Outside;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = name.split(separators);
    for (const QString &part : parts)
        if (part == QLatin1String(".."))
            return MemberPath::Outside;
    if (parts.size() == 1)
        return name == QLatin1String(".") ? MemberPath::Outside : MemberPath::Plain;
    return parts.constLast().isEmpty() || parts.constLast() == QLatin1String(".") ? MemberPath::FolderEntry
                                                                                  : MemberPath::InFolder;
}

// What an unpacking takes: files of the archive's folders too (under their own names), and how
// large a member may be.
struct UnzipRules {
    bool fromFolders = false;
    qint64 largestMember = std::numeric_limits<qint64>::max();
    QString largestFor; // what the largest member is the size of, for the refusal
};

bool isLink(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return true; // unreadable attributes: refuse
    if (system != ZIP_OPSYS_UNIX)
        return false;
    const mode_t mode = static_cast<mode_t>(attributes >> 16);
    return S_ISLNK(mode);
}

FreeSpaceProbe &freeSpaceProbe()
{
    static FreeSpaceProbe probe;
    return probe;
}

qint64 freeSpaceOf(const QString &folder)
{
    if (freeSpaceProbe())
        return freeSpaceProbe()(folder);
    const QStorageInfo storage(folder);
    // A volume that cannot be asked is left to the writes to report.
    return storage.isValid() ? storage.bytesAvailable() : std::numeric_limits<qint64>::max();
}

// The size the archive declares for a member; -1 when it declares none.
qint64 declaredSize(zip_t *archive, zip_uint64_t index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max()))
        return -1;
    return static_cast<qint64>(stat.size);
}

// Why an archive that cannot be read as one was cut short or spoilt: the user's remedy is a fresh
// copy, and the working files it was being unpacked into are no concern of theirs.
const QString kDamagedArchive = QStringLiteral("a damaged or incomplete archive: copy or download it again");
const QString kIsDamaged = QStringLiteral("it is ") + kDamagedArchive;

const QByteArray kMemberHeader = QByteArrayLiteral("PK\x03\x04");

// True when the file begins as a zip archive does (a member's header, the end of an archive without
// members, or the mark of a split one), whatever its name.
bool startsLikeZip(const QString &path)
{
    QFile file;
    if (!dao::OpenForReading(file, path).isEmpty())
        return false;
    const QByteArray start = file.read(4);
    return start == kMemberHeader || start == QByteArrayLiteral("PK\x05\x06") ||
           start == QByteArrayLiteral("PK\x07\x08");
}

// True when a member's header stands anywhere in the file: an archive behind a program stub (a
// self-extracting file) that has lost its end still shows its members. Text never holds one.
bool holdsMemberHeader(const QString &path)
{
    QFile file;
    if (!dao::OpenForReading(file, path).isEmpty())
        return false;
    QByteArray carried;
    while (!file.atEnd() && file.pos() <= kLargestJvrExtract) {
        const QByteArray block = carried + file.read(1 << 20);
        if (block.contains(kMemberHeader))
            return true;
        carried = block.right(kMemberHeader.size() - 1);
    }
    return false;
}

// The numbers of an archive's records, least significant byte first.
quint32 littleEndian16(const QByteArray &bytes, qsizetype at)
{
    return static_cast<quint32>(static_cast<uchar>(bytes[at])) | static_cast<quint32>(static_cast<uchar>(bytes[at + 1])) << 8;
}

quint32 littleEndian32(const QByteArray &bytes, qsizetype at)
{
    return littleEndian16(bytes, at) | littleEndian16(bytes, at + 2) << 16;
}

QByteArray bytesAt(QFile &file, qint64 at, qint64 length)
{
    return at >= 0 && file.seek(at) ? file.read(length) : QByteArray();
}

constexpr qint64 kEndRecord = 22;
const QByteArray kEndMark = QByteArrayLiteral("PK\x05\x06");
const QByteArray kDirectoryEntry = QByteArrayLiteral("PK\x01\x02");

// An archive's end record, as it stands at a place in the file.
struct ArchiveEnd {
    qint64 at = -1; // where the record begins; -1: none
    qint64 directorySize = 0, directoryOffset = 0;
    qint64 entries = 0;
    qint64 end = 0; // just past the record and its comment
};

ArchiveEnd archiveEndAt(QFile &file, qint64 at)
{
    const QByteArray record = bytesAt(file, at, kEndRecord);
    if (record.size() < kEndRecord || !record.startsWith(kEndMark))
        return {};
    return {at, littleEndian32(record, 12), littleEndian32(record, 16), littleEndian16(record, 10),
            at + kEndRecord + littleEndian16(record, 20)};
}

// The end record of the archive that ends the file: the last whose comment fits in the file.
ArchiveEnd lastArchiveEnd(QFile &file)
{
    constexpr qint64 kLongestComment = 0xFFFF;
    if (file.size() < kEndRecord)
        return {};
    const qint64 tailStart = std::max<qint64>(0, file.size() - kEndRecord - kLongestComment);
    const QByteArray tail = bytesAt(file, tailStart, file.size() - tailStart);
    for (qsizetype end = tail.lastIndexOf(kEndMark, tail.size() - kEndRecord); end >= 0;
         end = end > 0 ? tail.lastIndexOf(kEndMark, end - 1) : -1) {
        const ArchiveEnd found = archiveEndAt(file, tailStart + end);
        if (found.at >= 0 && found.end <= file.size())
            return found;
    }
    return {};
}

// Where the archive of an end record begins, as its offsets count. A program stub may stand before
// it (a self-extracting file): packers that join the two either move every offset on by the stub's
// length (the archive then begins, as its offsets count, at 0) or leave them counting from the
// archive's own start (it begins after the stub). The central directory lies just before the end
// record, so where it lies against where the end record says it lies gives the stub's length. 0
// when there is nothing to skip, or the end record does not tell consistently where to begin (what
// is wrong with such a file is left to the unpacking to report).
qint64 archiveStart(QFile &file, const ArchiveEnd &end)
{
    // A large archive's sizes are in an end record of its own: no extract is that large, and such
    // an archive is left to the unpacking as it stands.
    if (end.at < 0 || end.directorySize == 0xFFFFFFFF || end.directoryOffset == 0xFFFFFFFF)
        return 0;
    const qint64 start = end.at - end.directorySize - end.directoryOffset;
    if (start <= 0)
        return 0;
    // The directory must begin where its offset, moved on, leads, unless it is empty.
    return end.directorySize == 0 || bytesAt(file, start + end.directoryOffset, 4) == kDirectoryEntry ? start : 0;
}

qint64 archiveStart(const QString &path)
{
    QFile file;
    return dao::OpenForReading(file, path).isEmpty() ? archiveStart(file, lastArchiveEnd(file)) : 0;
}

// The file opened as the one opener opens it (a pipe at a name the user chose is refused, never
// waited on), as the stream libzip reads; null when it cannot be.
FILE *openedStream(const QString &path)
{
    QFile file;
    if (!dao::OpenForReading(file, path).isEmpty())
        return nullptr;
    const int fd = ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
    FILE *stream = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!stream && fd >= 0)
        ::close(fd);
    return stream;
}

// Opens read-only the archive that lies in the file from start, length bytes long (-1: to the
// file's end); null with error set when it cannot be opened.
zip_t *openArchiveIn(const QString &path, qint64 start, qint64 length, int &error)
{
    FILE *stream = openedStream(path);
    if (!stream) {
        error = ZIP_ER_OPEN;
        return nullptr;
    }
    zip_error_t opened;
    zip_error_init(&opened);
    zip_t *archive = nullptr;
    // The source closes the stream when it is freed.
    if (zip_source_t *source = zip_source_filep_create(stream, static_cast<zip_uint64_t>(start), length, &opened)) {
        archive = zip_open_from_source(source, ZIP_RDONLY, &opened);
        if (!archive)
            zip_source_free(source);
    } else {
        std::fclose(stream);
    }
    error = archive ? 0 : zip_error_code_zip(&opened);
    zip_error_fini(&opened);
    return archive;
}

// Opens the archive that ends the file read-only, skipping what stands before it; null with error
// set when it cannot be opened.
zip_t *openArchive(const QString &path, int &error) { return openArchiveIn(path, archiveStart(path), -1, error); }

// The names of the extracts (".DAT" members) of an archive that ends at a place in the file.
QStringList extractsOfArchiveEndingAt(const QString &path, QFile &file, const ArchiveEnd &end)
{
    const qint64 start = archiveStart(file, end);
    int error = 0;
    zip_t *archive = openArchiveIn(path, start, end.end - start, error);
    QStringList extracts;
    for (zip_int64_t i = 0, count = archive ? zip_get_num_entries(archive, 0) : 0; i < count; ++i) {
        const char *raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        const QString name = QFileInfo(QString::fromUtf8(raw ? raw : "").replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        if (name.endsWith(QLatin1String(".DAT"), Qt::CaseInsensitive))
            extracts << name;
    }
    if (archive)
        zip_discard(archive);
    return extracts;
}

// The end records of archives that stand in the file before the one that ends it (last): a second
// archive joined behind a first (behind a program stub or not). An end record counts only where a
// central directory stands just before it, as it does in an archive; the bytes of a program stub or
// of a packed member seldom look so.
std::vector<ArchiveEnd> earlierArchiveEnds(QFile &file, const ArchiveEnd &last)
{
    const qint64 lastDirectory = last.at - last.directorySize;
    std::vector<ArchiveEnd> ends;
    constexpr qint64 kBlock = 1 << 20;
    for (qint64 from = 0; from < lastDirectory && from <= kLargestJvrExtract; from += kBlock) {
        const QByteArray block = bytesAt(file, from, std::min(kBlock + kEndMark.size() - 1, lastDirectory - from));
        for (qsizetype at = block.indexOf(kEndMark); at >= 0 && at < kBlock; at = block.indexOf(kEndMark, at + 1)) {
            const ArchiveEnd end = archiveEndAt(file, from + at);
            if (end.at >= 0 && end.entries > 0 && end.directorySize > 0 && end.end <= lastDirectory &&
                bytesAt(file, end.at - end.directorySize, 4) == kDirectoryEntry)
                ends.push_back(end);
        }
    }
    return ends;
}

// The extracts of the archives before the one that ends the file, whose own are the only ones
// unpacked.
QStringList extractsOfEarlierArchives(const QString &path)
{
    QFile file;
    if (!dao::OpenForReading(file, path).isEmpty())
        return {};
    QStringList extracts;
    for (const ArchiveEnd &end : earlierArchiveEnds(file, lastArchiveEnd(file)))
        extracts << extractsOfArchiveEndingAt(path, file, end);
    return extracts;
}

// Where the first member of the archive of an end record stands in the file, as its directory says
// (the directory itself when it has no member). A directory that cannot be followed (an archive too
// large for its first end record) says nothing: the archive's start then stands for it.
qint64 firstMemberAt(QFile &file, const ArchiveEnd &end, qint64 start)
{
    constexpr qsizetype kEntry = 46;
    const qint64 directoryAt = end.at - end.directorySize;
    if (end.directorySize == 0xFFFFFFFF || end.directoryOffset == 0xFFFFFFFF || directoryAt < 0)
        return start;
    const QByteArray directory = bytesAt(file, directoryAt, end.directorySize);
    qint64 first = directoryAt;
    for (qsizetype at = 0; at + kEntry <= directory.size() && directory.mid(at, 4) == kDirectoryEntry;
         at += kEntry + littleEndian16(directory, at + 28) + littleEndian16(directory, at + 30) +
               littleEndian16(directory, at + 32)) {
        const quint32 offset = littleEndian32(directory, at + 42);
        if (offset == 0xFFFFFFFF)
            return start;
        first = std::min(first, start + offset);
    }
    return first;
}

// True when a member's header stands whole at a place of the file, before limit: the mark, a
// version the format knows and a name of text. A program stub's code may hold the mark, seldom
// followed so.
bool memberHeaderAt(QFile &file, qint64 at, qint64 limit)
{
    constexpr qint64 kHeader = 30, kLongestName = 1024;
    constexpr quint32 kLatestVersion = 63;
    const QByteArray header = bytesAt(file, at, kHeader);
    if (header.size() < kHeader || !header.startsWith(kMemberHeader) || (littleEndian16(header, 4) & 0xFF) > kLatestVersion)
        return false;
    const qint64 nameLength = littleEndian16(header, 26);
    if (nameLength == 0 || nameLength > kLongestName || at + kHeader + nameLength > limit)
        return false;
    const QByteArray name = bytesAt(file, at + kHeader, nameLength);
    return name.size() == nameLength && std::none_of(name.begin(), name.end(), [](char c) {
               return static_cast<uchar>(c) < 0x20 || static_cast<uchar>(c) == 0x7F;
           });
}

// True when the file holds parts of an archive that is not read whole: the archive that ends it is
// the one unpacked, so another whose end is lost or cut short shows only by its parts. Behind the
// unpacked archive's end nothing of an archive may stand; in front of its first member, a member's
// header may stand only inside an archive whose own end was found.
bool holdsArchivePartsNotRead(const QString &path)
{
    QFile file;
    if (!dao::OpenForReading(file, path).isEmpty())
        return false;
    const ArchiveEnd last = lastArchiveEnd(file);
    if (last.at < 0)
        return false; // no archive: the unpacking reports it
    const QByteArray behind = bytesAt(file, last.end, file.size() - last.end);
    for (const QByteArray &mark : {kMemberHeader, kDirectoryEntry, kEndMark}) {
        if (behind.contains(mark))
            return true;
    }
    const qint64 front = std::min(firstMemberAt(file, last, archiveStart(file, last)), kLargestJvrExtract);
    std::optional<std::vector<ArchiveEnd>> earlier; // looked for at the first header found
    const auto inEarlierArchive = [&file, &last, &earlier](qint64 at) {
        if (!earlier)
            earlier = earlierArchiveEnds(file, last);
        return std::any_of(earlier->begin(), earlier->end(), [&file, at](const ArchiveEnd &end) {
            return archiveStart(file, end) <= at && at < end.end;
        });
    };
    constexpr qint64 kBlock = 1 << 20;
    for (qint64 from = 0; from < front; from += kBlock) {
        const QByteArray block = bytesAt(file, from, std::min(kBlock + kMemberHeader.size() - 1, front - from));
        for (qsizetype at = block.indexOf(kMemberHeader); at >= 0 && at < kBlock; at = block.indexOf(kMemberHeader, at + 1)) {
            if (memberHeaderAt(file, from + at, front) && !inEarlierArchive(from + at))
                return true;
        }
    }
    return false;
}

// The errors of an archive's bytes (a CRC that does not match, packed data that does not unpack,
// an end that comes too soon), as against what the program does not read (a packing method, a
// password) or the system refuses.
bool isDamage(int zipError)
{
    switch (zipError) {
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_EOF:
    case ZIP_ER_INCONS:
    case ZIP_ER_NOZIP:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return true;
    default:
        return false;
    }
}

// The refusal for a member that could not be read out of the archive.
QString unreadableMember(zip_error_t *error, const QString &shownName)
{
    if (isDamage(zip_error_code_zip(error)))
        return kIsDamaged;
    return QStringLiteral("%1 cannot be unpacked (%2)").arg(shownName, QString::fromUtf8(zip_error_strerror(error)));
}

// A member is written up to its declared size and no further: one that runs on is refused, so a
// small archive cannot fill the disk.
// Empty when written, else why not.
QString extractMember(zip_t *archive, zip_uint64_t index, qint64 declared, const QString &target,
                      const QString &shownName)
{
    zip_file_t *member = zip_fopen_index(archive, index, 0);
    if (!member)
        return unreadableMember(zip_get_error(archive), shownName);
    // Made for this account alone, whole before it takes its name, through no link.
    vey::WholeFileCopy out;
    QString why, damage;
    out.open(target, vey::WholeFileCopy::Target::PrivateFile, why);
    std::vector<char> buffer(1 << 16);
    qint64 total = 0;
    while (why.isEmpty() && damage.isEmpty()) {
        const zip_int64_t n = zip_fread(member, buffer.data(), buffer.size());
        total += std::max<zip_int64_t>(n, 0);
        if (n < 0)
            damage = unreadableMember(zip_file_get_error(member), shownName);
        else if (total > declared)
            damage = QStringLiteral("%1 holds more than the archive says").arg(shownName);
        else if (n == 0)
            break;
        else if (out.device().write(buffer.data(), n) != n)
            why = out.device().errorString();
    }
    zip_fclose(member);
    if (!damage.isEmpty())
        return damage;
    if (why.isEmpty())
        out.commit(why);
    return why.isEmpty() ? QString() : QStringLiteral("'%1' could not be written: %2").arg(QDir::toNativeSeparators(target), why);
}

} // namespace

FreeSpaceProbe setFreeSpaceProbe(FreeSpaceProbe probe)
{
    return std::exchange(freeSpaceProbe(), std::move(probe));
}

QString SpoolFolder()
{
    return vey::FileAndPath::WritableFolder() + QStringLiteral("/Spool");
}

namespace {

// Spool as this copy holds it open, this account's own folder in it (where the Load works), and the
// unpacked extract's folder in that.
struct HeldSpool {
    dao::HeldFolder spool;
    dao::HeldFolder own;
    dao::HeldFolder extract;
    // Spool folders held before, let go only once nothing can name a file through them any more (a
    // dataset opened through one may still be open): their numbers are not given to another file.
    std::vector<dao::HeldFolder> earlier;
};

HeldSpool &heldSpool()
{
    static HeldSpool h;
    return h;
}

// True while Spool's path leads to the folder held.
bool heldIsSpool()
{
    // Spool's name is asked in the program folder, held open as the opener walks to it, never by path.
    struct stat held {}, named {};
    return heldSpool().spool && ::fstat(heldSpool().spool.get(), &held) == 0 &&
           dao::ChosenStatus(SpoolFolder(), named, false) && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void letSpoolGo()
{
    HeldSpool &h = heldSpool();
    h.extract = dao::HeldFolder();
    h.own = dao::HeldFolder();
    h.spool = dao::HeldFolder();
    h.earlier.clear();
}

// The name of this account's own folder in Spool: its user number, which no other account shares.
QByteArray accountFolderName() { return QByteArray::number(::geteuid()); }

// Why what stands at this account's folder's name in Spool (its status, a link taken as a link) is
// not a folder the Load may work in, as the words after "it": only a folder of this account's that
// no other account may enter keeps out whatever another account could put at a name the Load
// opens (the working dataset, its journal, its lock, its compacted copy). Empty when it is one. Who
// made it is asked of the one owner rule (dao/OtherAccounts): root's too is not this account's own.
QString whyNotOwnFolder(const struct stat &entry)
{
    const QString only = QStringLiteral(", and the program works only in a folder of this account's that no other "
                                        "account may enter");
    const QString kind = S_ISLNK(entry.st_mode)  ? QStringLiteral("a link")
                         : S_ISDIR(entry.st_mode) ? QStringLiteral("a folder")
                                                  : QStringLiteral("a file");
    if (const dao::OthersHand owner = dao::OwnedByOtherThanThisAccount(entry))
        return QStringLiteral("is %1 that %2%3")
                   .arg(kind, owner.words(), S_ISDIR(entry.st_mode) ? QString() : QStringLiteral(", not a folder")) +
               only;
    if (!S_ISDIR(entry.st_mode))
        return QStringLiteral("is %1 of this account's, not a folder").arg(kind) + only;
    if (entry.st_mode & 077)
        return QStringLiteral("is a folder that other accounts may enter (mode %1)")
                   .arg(entry.st_mode & 07777, 4, 8, QLatin1Char('0')) +
               only;
    return {};
}

// This account's own folder in Spool, made where missing (for this account alone, mode 0700) and
// opened through the Spool held, no link at its name followed, and judged on the folder opened
// (whyNotOwnFolder). Holds nothing, with why (the words after "it") and the owner of what stands
// there, else.
dao::HeldFolder holdAccountFolder(int spool, QString &why, uid_t &owner)
{
    const QByteArray name = accountFolderName();
    owner = ::geteuid();
    const bool made = ::mkdirat(spool, name.constData(), 0700) == 0;
    if (!made && errno != EEXIST) {
        why = QStringLiteral("it cannot be made: ") + vey::SystemReason(errno);
        return {};
    }
    vey::Descriptor folder(::openat(spool, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int opened = errno;
    struct stat status {};
    if (folder ? ::fstat(folder.get(), &status) != 0 : ::fstatat(spool, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        why = QStringLiteral("it cannot be opened: ") + vey::SystemReason(folder ? errno : opened);
        return {};
    }
    owner = status.st_uid;
    why = whyNotOwnFolder(status);
    if (!why.isEmpty()) {
        why = QStringLiteral("it ") + why;
        return {};
    }
    if (!folder) {
        why = QStringLiteral("it cannot be opened: ") + vey::SystemReason(opened);
        return {};
    }
    // Made just now, it may have lost rights of its owner to the account's file-creation mask.
    if ((status.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0) {
        why = QStringLiteral("it cannot be given its rights: ") + vey::SystemReason(errno);
        return {};
    }
    return dao::HeldFolder(folder.release(), AccountSpoolFolder());
}

// One of the folders the Load works in (Spool, its extract folder), made where missing and held open
// (vey::MakeOwnFolder), only where this account or root made it and no other account could put its
// own file in place of one of the Load's there (vey::WhyNotTrusted, asked of the folder held): the
// working dataset in another account's folder, or in one any account may rename into, would be that
// account's to change. Holds nothing, with why, else (distrusted set where that is who made it or
// may write it: "it belongs to ...").
dao::HeldFolder holdOwnFolder(const QString &path, const QString &shown, QString &why, bool &distrusted)
{
    distrusted = false;
    vey::Descriptor folder = vey::MakeOwnFolder(path, why);
    struct stat status {};
    if (folder && ::fstat(folder.get(), &status) != 0) {
        why = vey::SystemReason(errno);
        return {};
    }
    if (folder) {
        why = vey::WhyNotTrusted(status);
        if (!why.isEmpty()) {
            why = QStringLiteral("it ") + why;
            distrusted = true;
            return {};
        }
    }
    return dao::HeldFolder(folder.release(), shown);
}

} // namespace

QString HoldSpoolFolder()
{
    HeldSpool &h = heldSpool();
    if (heldIsSpool() && h.own)
        return {};
    for (dao::HeldFolder *held : {&h.spool, &h.own}) {
        if (*held)
            h.earlier.push_back(std::move(*held));
    }
    h.extract = dao::HeldFolder(); // nothing is unpacked before a Load holds Spool
    QString why;
    bool distrusted = false;
    h.spool = holdOwnFolder(SpoolFolder(), SpoolFolder(), why, distrusted);
    const auto refusal = [&why](const QString &folder, const QString &remedy) {
        return QStringLiteral("Sorry - ") + app::ProgramName() + QStringLiteral(" cannot use its working folder '") +
               QDir::toNativeSeparators(folder) + QStringLiteral("' (") + why + QStringLiteral(").\r\n\r\n") + remedy;
    };
    if (!h.spool)
        return refusal(SpoolFolder(),
                       distrusted ? QStringLiteral("Please ask that account, or this computer's administrator, to remove the folder '") +
                                        QDir::toNativeSeparators(SpoolFolder()) + QStringLiteral("', and try again.")
                                  : QStringLiteral("Please check that you may write to the folder '") +
                                        QDir::toNativeSeparators(vey::FileAndPath::WritableFolder()) +
                                        QStringLiteral("', and try again."));
    uid_t owner = ::geteuid();
    h.own = holdAccountFolder(h.spool.get(), why, owner);
    if (h.own)
        return {};
    const QString shown = QDir::toNativeSeparators(AccountSpoolFolder());
    return refusal(AccountSpoolFolder(),
                   owner == ::geteuid()
                       ? QStringLiteral("Please remove '") + shown + QStringLiteral("', and try again.")
                       : QStringLiteral("Please ask that account, '") + dao::AccountName(owner) +
                             QStringLiteral("', or this computer's administrator, to remove '") + shown +
                             QStringLiteral("', and try again."));
}

QString AccountSpoolFolder() { return SpoolFolder() + QLatin1Char('/') + QFile::decodeName(accountFolderName()); }

QString SpoolWorkingFolder()
{
    return heldSpool().own ? heldSpool().own.name() : AccountSpoolFolder();
}

QString ShownSpoolText(QString text) { return dao::ShownHeldPaths(std::move(text)); }

namespace {

// What stands at Spool's name (a link as a link), asked in the program folder held open as the
// opener walks to it: Spool's path is never looked up by its name. False when nothing stands there.
bool spoolStatus(const QString &spool, struct stat &status) { return dao::ChosenStatus(spool, status, false); }

// Removes Spool once it is empty, through the folder above it, as it stands (a link there is no
// Spool of the program's, and is not followed). True when it went.
bool removeEmptySpool(const QString &spool)
{
    QString why;
    return dao::RemoveEmptyFolder(spool, why);
}

// Deletes the files of the spool folder (links as links) and the unpacked extract, where the
// folders allow; nothing through a link is touched.
void removeSpoolFiles(const QString &spool)
{
    vey::RemoveOwnFilesIn(spool);
    // The unpacked JVR extract is the Load's own and goes with the rest.
    heldSpool().extract = dao::HeldFolder();
    vey::RemoveOwn(spool + QStringLiteral("/JVR"));
}

// A Spool that is a link is no folder of the program's: the link goes, and what it leads to stays
// as it is. Empty when it went; else the refusal to show, naming it and why it stays.
QString removeSpoolLink(const QString &spool)
{
    QString why;
    if (vey::RemoveOwn(spool, &why))
        return {};
    const QString shown = QDir::toNativeSeparators(spool);
    return QStringLiteral("Sorry - the working folder '") + shown + QStringLiteral("' of ") + app::ProgramName() +
           QStringLiteral(" is a link to another folder, which it does not use, and this account may not remove the "
                          "link (") +
           why + QStringLiteral(").\r\n\r\nPlease ask the account that made it, or this computer's administrator, to "
                                "remove '") +
           shown + QStringLiteral("', and try again.");
}

// True when Spool (a folder, not through a link) is one the Load may work in (vey::WhyNotTrusted).
bool spoolTrusted(const QString &spool)
{
    struct stat status {};
    return !spoolStatus(spool, status) || vey::WhyNotTrusted(status).isEmpty();
}

// What keeps this account from working in Spool once it has been cleared, and the account that owns
// it (-1 for none).
struct SpoolBlocker {
    QString path; // empty when nothing does
    uid_t owner = static_cast<uid_t>(-1);
};

// The account that owns what stands at the name in the folder (a link itself, not what it leads
// to), or the folder's own for no name; -1 for none.
uid_t ownerIn(int folder, const QByteArray &name = {})
{
    struct stat standing {};
    return ::fstatat(folder, name.constData(), &standing, name.isEmpty() ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW) == 0
               ? standing.st_uid
               : static_cast<uid_t>(-1);
}

// What keeps this account from working in Spool once it has been cleared: Spool itself when this
// account may not write it (its own folder cannot be made there), or what stands at the name of
// this account's own folder that it could not remove (another account's). Nothing else in Spool is
// any concern of the Load's: it works in its own folder alone. Spool is not held yet (the Load holds
// it later: HoldSpoolFolder): it is opened once here, through no link, and what stands in it is
// judged in the folder opened.
SpoolBlocker spoolBlocker(const QString &spool)
{
    QString name;
    QString why;
    const vey::Descriptor above = vey::OpenFolderOfOwnFile(spool, name, why);
    const vey::Descriptor folder(above ? ::openat(above.get(), QFile::encodeName(name).constData(),
                                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                       : -1);
    if (!folder) // gone meanwhile, or a link put in its place: nothing here can be worked in
        return {spool, static_cast<uid_t>(-1)};
    if (::faccessat(folder.get(), ".", W_OK | X_OK, 0) != 0)
        return {spool, ownerIn(folder.get())};
    const QByteArray own = accountFolderName();
    if (vey::WhatStandsIn(folder.get(), QFile::decodeName(own)) == vey::Standing::Nothing)
        return {};
    return {spool + QLatin1Char('/') + QFile::decodeName(own), ownerIn(folder.get(), own)};
}

// Spool as this copy holds it, cleared through the folder held and let go. Moved aside, or something
// put in its place, while this copy held it, what it made is cleared where it now is, and nothing
// through the path is touched but a link; else Spool itself goes once it is empty, unless another
// running copy owns it (what is in it is that copy's).
void clearHeldSpool(const QString &spool)
{
    const bool moved = !heldIsSpool();
    const bool others = !moved && SpoolLockHeldByOther();
    if (!others) {
        removeSpoolFiles(heldSpool().spool.name());
        // This account's own folder goes with all it holds, from Spool as held.
        heldSpool().own = dao::HeldFolder();
        vey::RemoveOwn(heldSpool().spool.name() + QLatin1Char('/') + QFile::decodeName(accountFolderName()));
    }
    letSpoolGo();
    if (moved && vey::WhatStandsAt(spool) == vey::Standing::Link)
        vey::RemoveOwn(spool);
    else if (!moved && !others)
        removeEmptySpool(spool);
}

} // namespace

void ClearSpoolFolder()
{
    const QString spool = SpoolFolder();
    if (heldSpool().spool) {
        clearHeldSpool(spool);
        return;
    }
    // Spool is not held: its own name, in the program folder, is looked at where it stands.
    letSpoolGo();
    // Another running copy owns Spool: what is in it is that copy's.
    if (vey::WhatStandsAt(spool) == vey::Standing::Nothing || SpoolLockHeldByOther())
        return;
    if (vey::WhatStandsAt(spool) == vey::Standing::Link) {
        vey::RemoveOwn(spool);
        return;
    }
    removeSpoolFiles(spool);
    vey::RemoveOwn(AccountSpoolFolder());
    // Left empty, Spool goes too: a folder made by this account could keep another out of it.
    removeEmptySpool(spool);
}

QString TakeOverSpoolFolder()
{
    const QString spool = SpoolFolder();
    struct stat status {};
    if (!spoolStatus(spool, status))
        return {};
    if (S_ISLNK(status.st_mode))
        return removeSpoolLink(spool);
    if (!S_ISDIR(status.st_mode))
        return {};
    removeSpoolFiles(spool);
    // What a copy of this account left in its own folder, or whatever stands at that folder's name.
    vey::RemoveOwn(AccountSpoolFolder());
    // One put in place meanwhile went untouched.
    if (spoolStatus(spool, status) && S_ISLNK(status.st_mode))
        return removeSpoolLink(spool);
    vey::FileAndPath::ShareLikeItsFolder(spool); // one of this account's, made before it was shared
    // Another account's, or one where any account may put its file in place of another's, is not
    // worked in (HoldSpoolFolder): emptied, it goes, and the Load makes its own.
    if (!spoolTrusted(spool) && removeEmptySpool(spool))
        return {};
    const SpoolBlocker blocked = spoolBlocker(spool);
    const QString &blocker = blocked.path;
    if (blocker.isEmpty())
        return {};
    const uid_t owner = blocked.owner;
    // Nothing of another account's stays in an empty Spool once it is gone: the Load makes its own.
    if (owner == ::geteuid() || removeEmptySpool(spool))
        return {};
    const QString name = app::ProgramName();
    const QString shown = QDir::toNativeSeparators(spool);
    return QStringLiteral("Sorry - the working folder '") + shown + QStringLiteral("' was left by a copy of ") + name +
           QStringLiteral(" run by another account, '") + dao::AccountName(owner) +
           QStringLiteral("', and this account may not clear it (") +
           (blocker == spool ? QStringLiteral("it may not write in it")
                             : QStringLiteral("it may not remove '") + QDir::toNativeSeparators(blocker) +
                                   QStringLiteral("'")) +
           QStringLiteral(").\r\n\r\nNo copy of ") + name + QStringLiteral(" uses it now: please ask that account, or this "
                                                                    "computer's administrator, to remove ") +
           (blocker == spool ? QStringLiteral("the folder '") + shown : QLatin1Char('\'') + QDir::toNativeSeparators(blocker)) +
           QStringLiteral("', and try again.");
}

namespace {

bool unzip(const QString &archivePath, const QString &folder, bool overwrite, const UnzipRules &rules,
           QStringList *writtenFiles, QString *reason)
{
    QString why;
    int error = 0;
    zip_t *archive = openArchive(archivePath, error);
    if (!archive) {
        if (reason) {
            zip_error_t opened;
            zip_error_init_with_code(&opened, error);
            // A file that holds an archive's members but cannot be opened as one was cut short or
            // spoilt.
            *reason = (error != ZIP_ER_NOZIP || startsLikeZip(archivePath) || holdsMemberHeader(archivePath)) &&
                              isDamage(error)
                          ? kIsDamaged
                          : QStringLiteral("it cannot be opened as an archive (%1)")
                                .arg(QString::fromUtf8(zip_error_strerror(&opened)));
            zip_error_fini(&opened);
        }
        return false;
    }

    // The archive that ends the file is the one read: parts of another that cannot be read whole
    // (its end lost or cut short) would otherwise be passed over without a word.
    if (holdsArchivePartsNotRead(archivePath)) {
        zip_discard(archive);
        if (reason)
            *reason = kIsDamaged;
        return false;
    }

    struct Member {
        zip_uint64_t index;
        QString target;
        qint64 size;
        QString shown;
    };
    std::vector<Member> members;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    const QDir target(folder);
    for (zip_int64_t i = 0; why.isEmpty() && i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char *raw = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        const QString shown = QLatin1Char('\'') + QString(name).replace(QChar(0), QStringLiteral("\\x00")) + QLatin1Char('\'');
        const MemberPath where = memberPath(name);
        if (where == MemberPath::Outside) {
            why = QStringLiteral("it holds %1, which points outside the folder it would be unpacked into").arg(shown);
            break;
        }
        if (where != MemberPath::Plain && !rules.fromFolders) {
            why = QStringLiteral("it holds %1 in a folder of its own; only files at the top of an archive are taken").arg(shown);
            break;
        }
        if (where == MemberPath::FolderEntry)
            continue;
        if (isLink(archive, index)) {
            why = QStringLiteral("it holds %1 as a link to another file").arg(shown);
            break;
        }
        const QString path = target.absoluteFilePath(QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName());
        const qint64 size = declaredSize(archive, index);
        // The resolved path must still lie directly in the folder.
        if (QFileInfo(path).absolutePath() != QFileInfo(target.absolutePath()).absoluteFilePath())
            why = QStringLiteral("it holds %1, which points outside the folder it would be unpacked into").arg(shown);
        else if (!overwrite && QFileInfo::exists(path))
            why = QStringLiteral("'%1' is there already").arg(QDir::toNativeSeparators(path));
        else if (size < 0)
            why = QStringLiteral("it does not say how large %1 is").arg(shown);
        else if (size > rules.largestMember)
            why = QStringLiteral("%1 would unpack to %2 MB, far more than %3 (%4 MB at most)")
                      .arg(shown)
                      .arg(size >> 20)
                      .arg(rules.largestFor)
                      .arg(rules.largestMember >> 20);
        else if (std::any_of(members.begin(), members.end(), [&path](const Member &m) { return m.target == path; }))
            why = QStringLiteral("it holds two files named '%1'").arg(QFileInfo(path).fileName());
        members.push_back({index, path, size, shown});
    }
    // What the members declare must fit in the folder's free space before a byte is written.
    qint64 needed = 0;
    for (const Member &member : members)
        needed = member.size > std::numeric_limits<qint64>::max() - needed ? std::numeric_limits<qint64>::max()
                                                                            : needed + std::max<qint64>(member.size, 0);
    if (why.isEmpty() && needed > freeSpaceOf(target.absolutePath()))
        why = QStringLiteral("its files need %1 bytes, more than the free space in '%2'")
                  .arg(needed)
                  .arg(QDir::toNativeSeparators(target.absolutePath()));
    std::vector<QString> written;
    for (size_t i = 0; why.isEmpty() && i < members.size(); ++i) {
        why = extractMember(archive, members[i].index, members[i].size, members[i].target, members[i].shown);
        if (why.isEmpty())
            written.push_back(members[i].target);
    }
    zip_discard(archive);
    if (!why.isEmpty()) {
        for (const QString &file : written)
            vey::RemoveOwn(file);
        if (reason)
            *reason = why;
        return false;
    }
    if (writtenFiles) {
        for (const QString &file : written)
            *writtenFiles << file;
    }
    return true;
}

// True unless the file is plainly no zip archive: one that cannot be opened for another reason,
// or that holds an archive's members but no end, is left to the unpacking to report.
bool isZipArchive(const QString &path)
{
    int error = 0;
    zip_t *archive = openArchive(path, error);
    if (!archive)
        return error != ZIP_ER_NOZIP || holdsMemberHeader(path);
    zip_discard(archive);
    return true;
}

} // namespace

bool UnZipFile(const QString &archivePath, const QString &folder, bool overwrite, QStringList *writtenFiles,
               QString *reason)
{
    return unzip(archivePath, folder, overwrite, UnzipRules{}, writtenFiles, reason);
}

void RemoveJVRExtract()
{
    // Once it is gone nothing is read through the folder held for it: it is let go with it.
    heldSpool().extract = dao::HeldFolder();
    vey::RemoveOwn(SpoolWorkingFolder() + QStringLiteral("/JVR"));
}

bool ExtractJVRFile(const QString &file, QString &extractedFile, QString &message)
{
    extractedFile.clear();
    const QFileInfo info(file);
    const auto refuse = [&message, &info](const QString &why) {
        message = QStringLiteral("The JVR file ") + info.fileName() + QLatin1Char(' ') + ShownSpoolText(why) + QLatin1Char('.');
        return false;
    };
    // Asked in the folder that holds it, held open, never by its path (links followed as the
    // system follows them, as a file chosen is).
    struct stat status {};
    if (!dao::ChosenStatus(file, status) || !S_ISREG(status.st_mode))
        return refuse(QStringLiteral("could not be found"));
    // An extract is told by what it holds, not by its name: an archive renamed ".DAT" is unpacked,
    // a data file under another name ("herd.txt") is read as one, and its check says whether it is.
    const bool archive = startsLikeZip(file) ||
                         (info.suffix().compare(QLatin1String("DAT"), Qt::CaseInsensitive) != 0 && isZipArchive(file));
    if (!archive) {
        if (status.st_size > kLargestJvrExtract)
            return refuse(QStringLiteral("is %1 MB, far more than any herd's extract (%2 MB at most)")
                              .arg(qint64(status.st_size) >> 20)
                              .arg(kLargestJvrExtract >> 20));
        extractedFile = info.absoluteFilePath();
        return true;
    }
    RemoveJVRExtract();
    // Made as the Load makes Spool (another account's copy may have to clear it after this one),
    // and held open as Spool is.
    QString unusable;
    bool distrusted = false;
    heldSpool().extract = holdOwnFolder(SpoolWorkingFolder() + QStringLiteral("/JVR"), AccountSpoolFolder() + QStringLiteral("/JVR"), unusable,
                                        distrusted);
    if (!heldSpool().extract)
        return refuse(QStringLiteral("could not be extracted: its folder '%1' cannot be used (%2)")
                          .arg(QDir::toNativeSeparators(AccountSpoolFolder() + QStringLiteral("/JVR")), ShownSpoolText(unusable)));
    const QString folder = heldSpool().extract.name();
    // The extract may lie in a folder of the archive: it is taken under its own name.
    UnzipRules rules;
    rules.fromFolders = true;
    rules.largestMember = kLargestJvrExtract;
    rules.largestFor = QStringLiteral("any herd's extract");
    QString reason;
    QStringList written;
    if (!unzip(file, folder, true, rules, &written, &reason)) {
        // Named as the user knows the folder while it is still held.
        const QString why = reason == kIsDamaged ? QStringLiteral("is ") + kDamagedArchive
                                                 : QStringLiteral("could not be extracted: ") + ShownSpoolText(reason);
        RemoveJVRExtract();
        return refuse(why);
    }
    QStringList data = QDir(folder).entryList({QStringLiteral("*.DAT")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Only the archive that ends the file is unpacked: an extract in another before it is a second.
    const QStringList earlier = extractsOfEarlierArchives(file);
    data = earlier + data;
    if (data.size() == 1 && earlier.isEmpty()) {
        const QString unpacked = folder + QLatin1Char('/') + data.first();
        if (QFileInfo(unpacked).size() == 0) {
            RemoveJVRExtract();
            return refuse(QStringLiteral("holds an empty extract: copy or download it again"));
        }
        // The extract takes the name of the file chosen, so that whatever the Load says of it
        // names the file the user knows.
        extractedFile = folder + QLatin1Char('/') + info.fileName();
        if (unpacked != extractedFile)
            vey::RemoveOwn(extractedFile); // another member of that name is none of the Load's
        if (unpacked == extractedFile ||
            ::renameat(heldSpool().extract.get(), QFile::encodeName(data.first()).constData(), heldSpool().extract.get(),
                       QFile::encodeName(info.fileName()).constData()) == 0)
            return true;
        const QString why = vey::SystemReason(errno);
        const QString shownFile = ShownSpoolText(extractedFile);
        extractedFile.clear();
        RemoveJVRExtract();
        return refuse(QStringLiteral("could not be extracted: its extract could not be put in '%1' (%2)")
                          .arg(QDir::toNativeSeparators(shownFile), why));
    }
    RemoveJVRExtract();
    // An extract is one herd's: which of several the user meant is not for the Load to guess.
    if (data.size() > 1)
        return refuse(QStringLiteral("holds more than one extract (") + data.join(QStringLiteral(", ")) +
                      QStringLiteral("); it must hold the .DAT file of one herd"));
    if (!earlier.isEmpty())
        return refuse(QStringLiteral("holds its extract (") + earlier.first() +
                      QStringLiteral(") in an archive that another follows; it must hold one archive with the .DAT "
                                     "file of one herd"));
    QStringList names;
    for (const QString &path : std::as_const(written))
        names << QFileInfo(path).fileName();
    return refuse(QStringLiteral("holds no JVR extract: there is no .DAT file in it") +
                  (names.isEmpty() ? QStringLiteral(" (it is empty)")
                                   : QStringLiteral(" (it holds ") + names.join(QStringLiteral(", ")) + QLatin1Char(')')));
}

} // namespace datasets
