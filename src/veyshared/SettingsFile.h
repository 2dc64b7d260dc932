#pragma once

#include "dao/PlainFiles.h"
#include "veyshared/IniSettings.h"

#include <QByteArray>
#include <QString>

// One reading for every settings file of the program (the settings store's files, the remembered
// export folders), with the same checks: a file edited by hand or damaged keeps the settings that
// read (veyshared/SettingsText.h), what is passed over is told once per run with the lines where it
// stands, and the file as it stood is kept beside it before the first save leaves the damage out;
// a file from which no setting reads is moved aside whole as "<file>.damaged-<time>" (with "-2",
// "-3", ... after it when that name is taken) and its settings start afresh. How the file is opened
// is each caller's: this takes its bytes.
namespace vey {

// A file's settings, as read and as changed in memory: the file itself is only ever read whole,
// and written whole in its place.
struct SettingsFile {
    QString file;
    // The reading passed over damage: the file as it stands is kept aside at the next save.
    bool damaged = false;
    IniSettings values;
};

struct SettingsReading {
    enum class Outcome {
        Read,     // settings: what reads (none when the file is empty or missing)
        SetAside, // nothing read; the file was moved aside (told), and its settings start afresh
        Unusable, // nothing read, and the file is damaged where it could not be moved aside: why
    };
    Outcome outcome = Outcome::Read;
    SettingsFile settings;
    QString why;
};

// Opens a file of settings put in place by this account or the computer's administrator to be read
// (the settings store's files, and the files at fixed names in the program folder): a plain file
// only, a link at its name followed only where no other account could have put it there.
dao::OpenedFile OpenSettingsToRead(const QString &file);

// The settings in a settings file's bytes (content, null or empty when there is none). A text
// read before, unchanged, is not parsed again.
SettingsReading ReadSettingsFile(const QString &file, const QByteArray &content);

// A file that holds something other than settings (damage: "it is 42949672960 bytes, ...")
// is moved aside as a file from which no setting reads is, and its settings start afresh.
SettingsReading SetAsideSettingsFile(const QString &file, const QString &damage);

// How many texts of settings files this run has parsed.
int SettingsTextsParsed();

// Before the first save of a file read past its damage, the file as it stands is kept beside it
// whole (once for the same bytes: an earlier save that failed after keeping it kept it already).
// False with why when no copy could be made; the file must not be written then.
bool KeepDamagedFileOnce(const SettingsFile &settings, QString &why);

// What a run meets of a settings file, each once per run and file (the file named as given; an empty
// one stands for the user's settings where the account has no home folder): a file whose save
// then fails is told both.
enum class SettingsMark {
    Told,           // something of its reading was told
    Unreadable,     // read no more, nor written over
    Unwritable,     // written no more, told
    NotRemembering, // a folder just used was not remembered in it, told
};
// True where the file was not marked so yet; it is now.
bool MarkSettingsFile(const QString &file, SettingsMark mark);
bool SettingsFileMarked(const QString &file, SettingsMark mark);

// Says it once per run and file, for what the mark stands for.
void TellOnceOfSettings(const QString &file, const QString &prompt, SettingsMark mark = SettingsMark::Told);
// A settings file this run reads no more, nor writes over, told once.
void StopReadingSettings(const QString &file, const QString &prompt);
// The same for a file that cannot be read: why, and what follows from it (consequence, after a
// blank line).
void CannotReadSettings(const QString &file, const QString &why, const QString &consequence);
bool SettingsUnreadable(const QString &file);
// The program's name as the settings messages give it, also before the program has named itself.
QString SettingsProgramName();

} // namespace vey
