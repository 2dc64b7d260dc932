#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The settings of one INI file, read from its text and written back as text, all in memory: the
// program's settings files (the settings store's, the remembered export folders) are read whole
// from the file itself and written whole in its place, with no other file worked on in between.
//
// The layout is the one these files have always had (Qt's INI settings format), so files written
// before read the same and files written now read in earlier versions:
// - a key "Section/Sub/Name" is the line "Sub\Name=value" under "[Section]"; a key with no "/" is
//   under "[General]" (a section that is itself named "general" is written "[%General]");
// - in keys and section names every character but letters, digits, "_", "-" and "." is written
//   percent-encoded ("%20" for a space, "%FC" for "ü", "%U263A" beyond Latin-1), and read in
//   UTF-8 ("Größe" typed by hand reads as "Größe", and is written "Gr%F6%DFe");
// - a value is written in UTF-8, control characters, "\" and '"' escaped ("\n", "\\", "\x1"),
//   in quotes when it holds ";", "," or "=" or starts or ends with a space; one starting with
//   "@" is written with a second "@" before it;
// - sections in order of their names, keys in order of their names within each, a blank line
//   between sections, lines ending in LF.
// What is read: a line ends at LF, at CR LF or at CR alone (SettingsLines); remarks (";" at the
// start of a line, or after a value outside quotes) are passed over, and so are lines with no "=";
// quotes may hold line ends, and a "\" just before a line's end joins the next line to it; a value with commas outside quotes
// is a list, and reads as its items joined by commas; "@@..." reads as "@...", "@String(...)" and
// "@ByteArray(...)" as what the brackets hold, "@Invalid()" as no value; a section named twice holds
// the keys of both, and a key named twice the last value.
namespace vey {

// The lines of a settings text, without their ends, as the reading below ends them: at LF, at CR LF
// and at CR alone (as an old editor, or another system, saves a file). The checks of a file's lines
// (SettingsText.h) count and judge the very lines the reading reads.
QList<QByteArray> SettingsLines(const QByteArray &text);

// How one of those lines ends, as the reading below takes it: a "\" keeps the character after it
// from opening or closing a quote, and one at the line's very end joins the next line to it; a ";"
// outside quotes starts a remark, which ends the line. Nothing the layout above writes leaves a line
// open: it writes a line end in a value as "\n", and a "\" as "\\".
enum class LineEnding { Closed, QuoteOpen, JoinsNext };

// One of those lines as the reading below scans it: where the "=" that ends a setting's name stands
// (the first outside quotes that no "\" takes as part of the name; -1 when there is none), and how
// the line ends.
struct ScannedLine {
    qsizetype equals = -1;
    LineEnding ending = LineEnding::Closed;
};
ScannedLine ScanSettingLine(const QByteArray &line);

class IniSettings {
public:
    IniSettings() = default;
    // The settings the text holds (a byte-order mark before it is read past).
    explicit IniSettings(const QByteArray &text);

    // The text of the settings as they stand now, laid out as above; empty when there are none.
    QByteArray text() const;

    // Keys are taken as Qt's settings take them: "/" at either end or twice in a row counts once.
    bool contains(const QString &key) const;
    // The value; empty when the key is not there.
    QString value(const QString &key) const;
    void setValue(const QString &key, const QString &value);

    // Every key that names a setting, in the order written.
    QStringList keys() const;
    bool isEmpty() const { return m_values.isEmpty(); }
    // The reading met lines "=value" (a value with no name, "" in [General] or "Section/" in
    // another): they name nothing that can be read, and are left out of text().
    bool heldNameless() const { return m_heldNameless; }

private:
    void readSection(const QString &section, const QByteArray &data);

    QMap<QString, QString> m_values; // by key, its section the part before the first "/"
    bool m_heldNameless = false;
};

} // namespace vey
