// The settings files' text read and written in memory, against what Qt's INI settings read and
// write for the same keys and values: files written before read the same, and files written now
// read the same in Qt (and so in earlier versions of the program).
#include "support/TestSupport.h"

#include "veyshared/IniSettings.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Each file read by Qt once under a name of its own (Qt keeps what it read of a name).
class QtSettingsFiles {
public:
    QString next() { return m_folder.path(QStringLiteral("settings%1.ini").arg(++m_count)); }

private:
    testsupport::ScratchDir m_folder;
    int m_count = 0;
};

QString textOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
}

bool isNameless(const QString &key) { return key.isEmpty() || key.endsWith(QLatin1Char('/')); }

// What Qt reads of the text: every key that names a setting, with its value as the store reads it.
QMap<QString, QString> readByQt(QtSettingsFiles &files, const QByteArray &text)
{
    const QString path = files.next();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();
    QMap<QString, QString> read;
    const QSettings settings(path, QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        if (!isNameless(key))
            read.insert(key, textOf(settings.value(key)));
    return read;
}

QMap<QString, QString> readByModel(const QByteArray &text)
{
    const vey::IniSettings settings(text);
    QMap<QString, QString> read;
    for (const QString &key : settings.keys())
        read.insert(key, settings.value(key));
    return read;
}

TEST(IniSettingsTest, WritesTheTextQtWrites)
{
    const QString control = QStringLiteral("a") + QChar(1) + QStringLiteral("5") + QChar(0x130);
    const struct {
        const char *name;
        QList<std::pair<QString, QString>> values;
    } cases[] = {
        {"the settings store's keys",
         {{QStringLiteral("SOFTWARE/Veyro/Zarvo/.key"), QStringLiteral("1")},
          {QStringLiteral("SOFTWARE/Veyro/JVR to PLQ Converter/ResizeT"), QStringLiteral("12")},
          {QStringLiteral("SOFTWARE/Veyro/JVR to PLQ Converter/HKLM/UUID"), QStringLiteral("{7a-1}")},
          {QStringLiteral("SOFTWARE/Veyro/JVR to PLQ Converter/Autoload Data"), QStringLiteral("-7")}}},
        {"remembered folders", {{QStringLiteral("ExportLocations/MastitisCSV"), QStringLiteral("/home/ann/Herd 2026")}}},
        {"sections and keys in order of name, the general section first",
         {{QStringLiteral("zz/b"), QStringLiteral("1")}, {QStringLiteral("a b/c"), QStringLiteral("2")},
          {QStringLiteral("a/b"), QStringLiteral("3")}, {QStringLiteral("top"), QStringLiteral("4")},
          {QStringLiteral("a/A"), QStringLiteral("5")}, {QStringLiteral("general/x"), QStringLiteral("6")}}},
        {"keys percent-encoded",
         {{QStringLiteral("V/key with space/sub"), QStringLiteral("1")}, {QStringLiteral("V/Müller%~!.-_"), QStringLiteral("2")},
          {QStringLiteral("V/") + QChar(0x263A) + QStringLiteral("\\"), QStringLiteral("3")}}},
        {"values quoted or escaped",
         {{QStringLiteral("V/comma"), QStringLiteral("a,b")}, {QStringLiteral("V/lead"), QStringLiteral(" lead")},
          {QStringLiteral("V/trail"), QStringLiteral("trail ")}, {QStringLiteral("V/quote"), QStringLiteral("q\"x")},
          {QStringLiteral("V/backslash"), QStringLiteral("C:\\Data\\Live 1.CDF")},
          {QStringLiteral("V/controls"), QStringLiteral("tab\tnl\ncr\r")}, {QStringLiteral("V/control"), control},
          {QStringLiteral("V/equals"), QStringLiteral("x=y")}, {QStringLiteral("V/semicolon"), QStringLiteral("a;b")},
          {QStringLiteral("V/empty"), QString()}, {QStringLiteral("V/text"), QStringLiteral("Müller = \"x\" \U0001D11E")},
          {QStringLiteral("V/percent"), QStringLiteral("%20")}}},
        {"values starting with @",
         {{QStringLiteral("V/at"), QStringLiteral("@at")}, {QStringLiteral("V/atat"), QStringLiteral("@@x")},
          {QStringLiteral("V/typed"), QStringLiteral("@String(x)")}, {QStringLiteral("V/invalid"), QStringLiteral("@Invalid()")},
          {QStringLiteral("V/zero"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")}}},
    };
    QtSettingsFiles files;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.next();
        {
            QSettings qt(path, QSettings::IniFormat);
            for (const auto &[key, value] : c.values)
                qt.setValue(key, value);
        }
        vey::IniSettings model;
        for (const auto &[key, value] : c.values)
            model.setValue(key, value);
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray qtText = written.readAll();
        EXPECT_EQ(model.text(), qtText);
        // And reads back as Qt reads it ("general/x" as "General/x", as Qt has it).
        EXPECT_EQ(readByModel(qtText), readByQt(files, qtText));
    }
}

TEST(IniSettingsTest, ReadsWhatQtReads)
{
    const struct {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"remarks", "[S]\na=1\n;b=2\nc = 3 ; a remark\nd=\"x;y\"\n"},
        {"the general section", "a=1\n[General]\nb=2\n[general]\nc=3\n[%General]\nd=4\n"},
        {"a section named twice", "[S]\na=1\nb=1\n[T]\nb=2\n[S]\na=3\n"},
        {"a key named twice", "[S]\na=1\na=2\n"},
        {"spaces around keys, values and sections", "[ S ]\n  a b = c d  \n"},
        {"quotes that hold a line end", "[S]\na=\"two\nlines\"\nb=2\n"},
        {"a quote left open", "[S]\na=\"open\nb=2\n"},
        {"a line joined by a backslash", "[S]\na=x\\\ny\nb=2\n"},
        {"lists", "[S]\na=1,2, 3 ,\"4,5\"\nb=,\nc=@@x,y\n"},
        {"escapes", "[S]\na=\\x41\\101\\q\\t\\\"\nb=\\x\nc=x\\\nd=\\101  \ne=\\x4"},
        {"quoted spaces", "[S]\na= \"  q  \"  \nb=\"a\" b \"c\" \n"},
        {"typed values", "[S]\na=@ByteArray(abc)\nb=@String(x)\nc=@@d\nd=@Other(x)\n"},
        {"a byte-order mark and CR LF", "\xEF\xBB\xBF[S]\r\na=1\r\nb=2\r\n"},
        {"percent-encoded keys", "[S%20T]\nA%20b%U263A%zz%2=1\na\\b\\c=2\n[S%2FT]\nd=3\n"},
        {"values with no name and keys with none", "[S]\n=x\nb=1\n\\=2\na\\=3\n"},
        {"equals signs in values", "[S]\na==b\nb=c=d\n"},
        {"a section line left open", "[S\nx=1\n[a]b]\ny=2\n"},
        {"UTF-8 values", "[S]\na=Müller \xF0\x9D\x84\x9E\n"},
        {"keys and sections typed in UTF-8", "[Größe]\nGröße=1\n\xE2\x98\xBA%FC=2\n"},
        {"a key typed in Latin-1", "[S]\nM\xFCller=1\n"},
    };
    QtSettingsFiles files;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readByModel(c.text), readByQt(files, c.text)) << c.text.toStdString();
    }
}

// A value written as "@Invalid()" is no value; lines "=value" name nothing, and are said to be there.
TEST(IniSettingsTest, ValuesWithNoNameAreToldAndLeftOut)
{
    const vey::IniSettings settings(QByteArray("[S]\n=x\nb=1\nc=@Invalid()\n"));
    EXPECT_TRUE(settings.heldNameless());
    EXPECT_EQ(settings.keys(), QStringList{QStringLiteral("S/b")});
    EXPECT_EQ(settings.text(), QByteArray("[S]\nb=1\n"));
    EXPECT_FALSE(vey::IniSettings(QByteArray("[S]\nb=1\n")).heldNameless());
    EXPECT_TRUE(vey::IniSettings(QByteArray("; nothing\n")).isEmpty());
}

// One line scanned as the reading takes it: where the "=" that ends the name stands, and whether
// the line leaves a quote open or joins the next line to it, which a file's checks pass over.
TEST(IniSettingsTest, ALineIsScannedAsTheReadingTakesIt)
{
    const struct {
        const char *line;
        qsizetype equals;
        vey::LineEnding ending;
    } cases[] = {
        {"a=1", 1, vey::LineEnding::Closed},
        {"  a = 1", 4, vey::LineEnding::Closed},
        {"no setting", -1, vey::LineEnding::Closed},
        {"a\\=b=1", 4, vey::LineEnding::Closed},      // an escaped "=" is part of the name
        {"\"a=b\"=1", 5, vey::LineEnding::Closed},     // so is one in quotes
        {"a=\"x;y\"", 1, vey::LineEnding::Closed},     // a ";" in quotes starts no remark
        {"a=x ; \"remark", 1, vey::LineEnding::Closed}, // nor does a quote in a remark open one
        {"a=\"x;y", 1, vey::LineEnding::QuoteOpen},
        {"[sec\"tion]", -1, vey::LineEnding::QuoteOpen},
        {"a=\\\"x", 1, vey::LineEnding::Closed},      // an escaped quote opens none
        {"a=C:\\out\\", 1, vey::LineEnding::JoinsNext},
        {"a=\"C:\\out\\", 1, vey::LineEnding::QuoteOpen},
        {"a=x\\\\", 1, vey::LineEnding::Closed},     // an escaped "\\" at the end joins nothing
        {"; a=\"x", -1, vey::LineEnding::Closed},
        {"", -1, vey::LineEnding::Closed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const vey::ScannedLine scanned = vey::ScanSettingLine(QByteArray(c.line));
        EXPECT_EQ(scanned.equals, c.equals);
        EXPECT_EQ(scanned.ending, c.ending);
    }
}

} // namespace
