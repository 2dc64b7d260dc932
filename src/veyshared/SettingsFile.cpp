#include "veyshared/SettingsFile.h"

#include "dao/PlainFiles.h"
#include "dao/Shortcuts.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/OwnFiles.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/SettingsText.h"
#include "veyshared/WholeFileCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace vey {

namespace {

// The last text parsed of each file, with what it read: the store asks a file for each value, and
// the program's start asks it for many; the same bytes are not parsed again.
struct ParsedText {
    QByteArray content;
    SettingsText text;
    IniSettings values;
};

QHash<QString, ParsedText> &parsedTexts()
{
    static QHash<QString, ParsedText> parsed;
    return parsed;
}

int &parseCount()
{
    static int count = 0;
    return count;
}

const ParsedText &parsedText(const QString &file, const QByteArray &content)
{
    static const bool kept = dao::shortcutOn("settings-parsed-once"); // else every read parses its text
    ParsedText &parsed = parsedTexts()[file];
    if (kept && parsed.content == content)
        return parsed;
    ++parseCount();
    parsed.content = content;
    parsed.text = ReadSettingsText(content);
    parsed.values = IniSettings(parsed.text.readable);
    return parsed;
}

// What this run has met of each settings file, each kept once per file.
QSet<std::pair<int, QString>> &marks()
{
    static QSet<std::pair<int, QString>> marked;
    return marked;
}

// The name a copy of the file as it stood is kept under: "<file>.damaged-<time>", with "-2", "-3",
// ... after it when that name is taken (files set aside within one second each keep a name).
QString damagedCopyName(const QString &file, int n)
{
    static const QString stamp = QStringLiteral("yyyyMMdd-hhmmss");
    const QString stamped = file + QLatin1String(kDamagedCopyMark) + QDateTime::currentDateTime().toString(stamp);
    return n < 2 ? stamped : stamped + QLatin1Char('-') + QString::number(n);
}

// A file that holds no settings that can be read is moved aside, kept for a look, and its settings
// start afresh. False with why when it could not be moved (then it is not used at all this run).
// damage says what is wrong with it ("it is ..."), where that is more than damage that reads as none.
bool setAsideDamaged(const QString &file, const QString &damage, QString &why)
{
    // The system's rename alone, over no name that is taken, from the folder's descriptor: a file
    // this account may not rename (another account's, in a folder that keeps each account's files)
    // is refused at once, never copied whole first as a rename across folders would be (40 GB would
    // stall the run).
    QString copy = damagedCopyName(file, 1);
    QString refused;
    bool taken = false;
    for (int n = 2; !RenameOwn(file, copy, false, refused, &taken); ++n) {
        if (!taken) { // refused for another reason than the name
            why = (damage.isEmpty() ? QStringLiteral("it is damaged") : damage) +
                  QStringLiteral(", and could not be moved aside: ") + refused;
            return false;
        }
        copy = damagedCopyName(file, n);
    }
    const QString what = damage.isEmpty() ? QStringLiteral("is damaged and cannot be read")
                                          : QStringLiteral("cannot be read: ") + damage;
    TellOnceOfSettings(file, QStringLiteral("The settings file '%1' %4.\r\n\r\n%2 starts with "
                                            "its default settings; the damaged file is kept as '%3'.")
                                 .arg(QDir::toNativeSeparators(file), SettingsProgramName(),
                                      QDir::toNativeSeparators(copy), what));
    return true;
}

// A copy of the damaged file as it stands now is kept already (an earlier run's save failed after
// keeping it): the same bytes are not kept again.
bool damagedCopyKept(const QString &file)
{
    const dao::OpenedFile current = OpenSettingsToRead(file);
    QByteArray bytes;
    QString why;
    if (!current || !dao::ReadWhole(current.fd.get(), bytes, why))
        return false;
    const QFileInfo info(file);
    const QFileInfoList copies = info.dir().entryInfoList({info.fileName() + QStringLiteral(".damaged-*")},
                                                          QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    return std::any_of(copies.begin(), copies.end(), [&bytes](const QFileInfo &copy) {
        const dao::OpenedFile kept = dao::OpenPlainFile(copy.filePath(), {});
        QByteArray keptBytes;
        QString unread;
        return copy.size() == bytes.size() && kept && dao::ReadWhole(kept.fd.get(), keptBytes, unread) &&
               keptBytes == bytes;
    });
}

// The file as it stands, read as it was read for its settings, written to a new file beside it
// with its permissions: written whole under a name of its own first, then given the damaged copy's
// name where nothing took that name meanwhile, so that a stop midway leaves no empty or part copy
// under a name that says the damage is kept.
bool keepDamagedCopy(const QString &file, QString &why)
{
    const dao::OpenedFile damaged = OpenSettingsToRead(file);
    QByteArray bytes;
    struct stat status {};
    QString reason = damaged.refusal();
    if (damaged && (::fstat(damaged.fd.get(), &status) != 0 || !dao::ReadWhole(damaged.fd.get(), bytes, reason))) {
        if (reason.isEmpty())
            reason = SystemReason(errno);
    } else if (damaged) {
        for (int n = 1; n < 1000; ++n) {
            const QString copy = damagedCopyName(file, n);
            if (WhatStandsAt(copy) != Standing::Nothing)
                continue;
            WholeFileCopy whole;
            bool taken = false;
            if (!whole.open(copy, WholeFileCopy::Target::ChosenFile, reason))
                break;
            if (::fchmod(whole.device().handle(), status.st_mode & 0777) == 0 &&
                WriteAllBytes(whole.device().handle(), bytes, reason) &&
                whole.commit(reason, WholeFileCopy::Placing::New, &taken))
                return true;
            if (reason.isEmpty())
                reason = SystemReason(errno);
            if (!taken)
                break; // refused for another reason than the name
        }
    }
    why = QStringLiteral("a copy of it as it stands, damaged, could not be kept: ") + reason;
    return false;
}

} // namespace

dao::OpenedFile OpenSettingsToRead(const QString &file)
{
    return dao::OpenPlainFile(file, {O_RDONLY, 0666, dao::Links::WhereNoneCould, false});
}

SettingsReading ReadSettingsFile(const QString &file, const QByteArray &content)
{
    SettingsReading reading;
    reading.settings.file = file;
    if (content.isEmpty())
        return reading;
    const ParsedText &parsed = parsedText(file, content);
    const bool passedOver = parsed.text.passesOver() || parsed.values.heldNameless();
    if (passedOver && parsed.values.isEmpty()) {
        reading.outcome = setAsideDamaged(file, {}, reading.why) ? SettingsReading::Outcome::SetAside
                                                             : SettingsReading::Outcome::Unusable;
        return reading;
    }
    if (parsed.text.passesOver())
        TellOnceOfSettings(file, QStringLiteral("The settings file '%1' ").arg(QDir::toNativeSeparators(file)) +
                                     PassedOverText(parsed.text));
    reading.settings.damaged = parsed.text.damaged();
    reading.settings.values = parsed.values;
    return reading;
}

SettingsReading SetAsideSettingsFile(const QString &file, const QString &damage)
{
    SettingsReading reading;
    reading.settings.file = file;
    reading.outcome = setAsideDamaged(file, damage, reading.why) ? SettingsReading::Outcome::SetAside
                                                                 : SettingsReading::Outcome::Unusable;
    return reading;
}

int SettingsTextsParsed() { return parseCount(); }

bool KeepDamagedFileOnce(const SettingsFile &settings, QString &why)
{
    return !settings.damaged || !QFileInfo::exists(settings.file) || damagedCopyKept(settings.file) ||
           keepDamagedCopy(settings.file, why);
}

bool MarkSettingsFile(const QString &file, SettingsMark mark)
{
    const std::pair<int, QString> key{int(mark), file};
    if (marks().contains(key))
        return false;
    marks().insert(key);
    return true;
}

bool SettingsFileMarked(const QString &file, SettingsMark mark) { return marks().contains({int(mark), file}); }

void TellOnceOfSettings(const QString &file, const QString &prompt, SettingsMark mark)
{
    if (MarkSettingsFile(file, mark))
        messageService().show(prompt, mb::Exclamation, SettingsProgramName(), nullptr);
}

void StopReadingSettings(const QString &file, const QString &prompt)
{
    MarkSettingsFile(file, SettingsMark::Unreadable);
    TellOnceOfSettings(file, prompt);
}

void CannotReadSettings(const QString &file, const QString &why, const QString &consequence)
{
    StopReadingSettings(file, QStringLiteral("The settings file '%1' cannot be read (%2).\r\n\r\n%3")
                                 .arg(QDir::toNativeSeparators(file), why, consequence));
}

bool SettingsUnreadable(const QString &file) { return SettingsFileMarked(file, SettingsMark::Unreadable); }

QString SettingsProgramName()
{
    const auto &g = program().g;
    return g && !g->g_strProgName.isEmpty() ? g->g_strProgName : QStringLiteral("JVR to PLQ Converter");
}

} // namespace vey
