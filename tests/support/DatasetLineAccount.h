#pragma once

// The line account carried through the commit. A whole import (the run the program makes: check,
// read, checks of the herd, commit) of a file into a dataset that already holds a herd with
// events, test days, moves, sales with their weights and calvings; then every line the read
// counted kept is held to what the dataset holds after it: each value the line gives is stored, or
// the line is named (by the reader, by the commit in the run's log, or as a line of an animal the
// run's checks leave out, which their report names). A line counted kept whose value the dataset does not hold is a value lost
// in silence. The readers' fuzz targets and the saved-shapes test share it: header alone, for the
// fuzz targets link no test library.

#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "import/CImportFile.h"
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "import/readers/LineAccount.h"
#include "support/HeldRows.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lineaccount {

// The animal a value belongs to, as a line names her.
struct Animal {
    enum class By { EarTag, Eid, MgtCode, Any };
    By by = By::EarTag;
    QString id;
    QString alsoEid; // By::Any: an EID the line gives beside its tag, which may find her first

    static Animal tag(const QString &id) { return {By::EarTag, id, {}}; }
    static Animal eid(const QString &id) { return {By::Eid, id, {}}; }
    static Animal mgtCode(const QString &id) { return {By::MgtCode, id, {}}; }
    // An ear tag, an EID or a management code, as a weigh file's one identity column gives.
    static Animal any(const QString &id) { return {By::Any, id, {}}; }
    // The form the dataset's column is compared in: a tag without its blanks, upper case; a
    // management code as the matching of animals compares it, its last six characters padded
    // with zeros. The checks store each separator of a tag ("/", "\", "-", ".") as a blank, and
    // the ear-tag checker a tab, so a tag is compared without those too: UK3. is held as "UK3 ".
    QString key() const
    {
        switch (by) {
        case By::MgtCode:
            return (QStringLiteral("000000") + id.trimmed().toUpper()).right(6);
        case By::Eid:
            return id.trimmed();
        case By::EarTag:
        case By::Any:
            break;
        }
        QString tag = id;
        for (const char16_t separator : {u'/', u'\\', u'-', u'.', u'\t', u' '})
            tag.remove(QChar(separator));
        return tag.toUpper();
    }
    // The LSIDNo of the herd's animals of that name.
    QString ids() const
    {
        switch (by) {
        case By::Eid:
            return QStringLiteral("(SELECT LSIDNo FROM Livestock WHERE LSEID = ? OR LSEID2 = ?)");
        case By::MgtCode:
            return QStringLiteral("(SELECT LSIDNo FROM Livestock WHERE substr('000000' || upper(trim(LSMgtCode)), -6) = ? "
                                  "AND LSDeleteInd = '')");
        case By::Any:
            return QStringLiteral("(SELECT LSIDNo FROM Livestock WHERE upper(replace(LSEarTag, ' ', '')) = ? OR LSEID = ? OR "
                                  "LSEID2 = ? OR (substr('000000' || upper(trim(LSMgtCode)), -6) = ? AND LSDeleteInd = '') OR "
                                  "LSEID = ? OR LSEID2 = ?)");
        case By::EarTag:
            break;
        }
        return QStringLiteral("(SELECT LSIDNo FROM Livestock WHERE upper(replace(LSEarTag, ' ', '')) = ?)");
    }
    std::vector<vb::Variant> idParams() const
    {
        if (by == By::Any)
        {
            const QString also = eid(alsoEid.isEmpty() ? id : alsoEid).key();
            return {key(), eid(id).key(), eid(id).key(), mgtCode(id).key(), also, also};
        }
        return by == By::Eid ? std::vector<vb::Variant>{key(), key()} : std::vector<vb::Variant>{key()};
    }
    QString text() const
    {
        static const char *const names[] = {"ear tag", "EID", "management code", "identity"};
        return QLatin1String(names[static_cast<int>(by)]) + u' ' + id;
    }
};

// One value a line gives, as the dataset holds it after the commit: a query counting the rows
// that hold it, none where it is lost.
struct LineValue {
    std::int32_t line = 0;
    Animal animal;
    QString what; // for the report
    QString sql;
    std::vector<vb::Variant> params;
    // The line whose note names this one too, where the format says so (a Quarnel animal line,
    // whose note names the lines after it up to the next animal line); 0 for none.
    std::int32_t namedWith = 0;
};
using LineValues = std::vector<LineValue>;

inline QString dayText(vb::Date day) { return vb::toQDate(day).toString(QStringLiteral("yyyy-MM-dd")); }
inline QString dayShown(vb::Date day) { return vb::toQDate(day).toString(QStringLiteral("dd/MM/yyyy")); }

// The values, by kind: each the rows of the animal that hold it.
class LineValueMaker {
public:
    LineValueMaker(std::int32_t line, Animal animal) : m_line(line), m_animal(std::move(animal)) {}

    // The animal herself is in the dataset.
    LineValue animal() const
    {
        return make(QStringLiteral("the animal"), QStringLiteral("SELECT Count(*) FROM Livestock WHERE LSIDNo IN ") + m_animal.ids(), {});
    }
    // A column of her record holds the value (compared without case, as the column's collation does).
    LineValue field(const char *column, const QString &value) const
    {
        return make(QLatin1String(column) + QStringLiteral(" = ") + value,
                    QStringLiteral("SELECT Count(*) FROM Livestock WHERE LSIDNo IN ") + m_animal.ids() + QStringLiteral(" AND ") +
                        QLatin1String(column) + QStringLiteral(" = ?"),
                    {value});
    }
    // An event of the fixed item (Deadstock.DSFixed) on the day, of that quantity where given.
    LineValue event(const QString &fixed, vb::Date day, std::optional<double> quantity = std::nullopt,
                    const QString &subType = {}, std::optional<QString> description = std::nullopt) const
    {
        QString sql = QStringLiteral("SELECT Count(*) FROM Usage JOIN Deadstock ON Deadstock.DSIDNo = Usage.UseDSID "
                                     "WHERE UseLSID IN ") +
                      m_animal.ids() + QStringLiteral(" AND Deadstock.DSFixed = ? AND substr(UseDate, 1, 10) = ?");
        std::vector<vb::Variant> params{fixed, dayText(day)};
        QString what = QStringLiteral("event ") + fixed + QStringLiteral(" of ") + dayShown(day);
        if (quantity) {
            sql += QStringLiteral(" AND abs(coalesce(UseQtyPerDay, 0) - ?) < 0.005");
            params.emplace_back(*quantity);
            what += QStringLiteral(" quantity ") + QString::number(*quantity);
        }
        if (!subType.isEmpty()) {
            sql += QStringLiteral(" AND UseSubType = ?");
            params.emplace_back(subType);
            what += QStringLiteral(" sub type ") + subType;
        }
        if (description) {
            sql += QStringLiteral(" AND coalesce(UseDesc, '') = ?");
            params.emplace_back(*description);
            what += QStringLiteral(" described \"") + *description + u'"';
        }
        return make(what, sql, params);
    }
    // Any event of the day, whichever item.
    LineValue anyEvent(vb::Date day) const
    {
        return make(QStringLiteral("an event of ") + dayShown(day),
                    QStringLiteral("SELECT Count(*) FROM Usage WHERE UseLSID IN ") + m_animal.ids() +
                        QStringLiteral(" AND substr(UseDate, 1, 10) = ?"),
                    {dayText(day)});
    }
    // A weighing of the day of that many kilograms (live or dead as subType says, L or D; either
    // where empty): a sale's weight is one too.
    LineValue weight(vb::Date day, double kg, const QString &subType = {}) const
    {
        return event(QStringLiteral("V"), day, kg, subType);
    }
    // A test day of the day whose milkings add up to the yield (within within: a format that
    // keeps one decimal of a yield given with two).
    LineValue recording(vb::Date day, double yield, double within = 0.015) const
    {
        return make(QStringLiteral("test day of ") + dayShown(day) + QStringLiteral(" yield ") + QString::number(yield),
                    QStringLiteral("SELECT Count(*) FROM MilkAn WHERE MALSID IN ") + m_animal.ids() +
                        QStringLiteral(" AND substr(MADate, 1, 10) = ? AND abs(max(coalesce(MAQty1, 0), 0) + "
                                       "max(coalesce(MAQty2, 0), 0) + max(coalesce(MAQty3, 0), 0) - ?) < ?"),
                    {dayText(day), yield, within});
    }
    // A movement of the day of the kind (the first letter of Movements.MoveIDType: B birth,
    // P purchase, Y/X/Z exits).
    LineValue move(vb::Date day, const QString &kinds) const
    {
        return make(QStringLiteral("move ") + kinds + QStringLiteral(" of ") + dayShown(day),
                    QStringLiteral("SELECT Count(*) FROM Movements WHERE MoveLSID IN ") + m_animal.ids() +
                        QStringLiteral(" AND substr(MoveDate, 1, 10) = ? AND instr(?, substr(MoveIDType, 1, 1)) > 0"),
                    {dayText(day), kinds});
    }

private:
    LineValue make(const QString &what, const QString &sql, std::vector<vb::Variant> extra) const
    {
        LineValue value{m_line, m_animal, what, sql, m_animal.idParams()};
        for (vb::Variant &v : extra)
            value.params.push_back(std::move(v));
        return value;
    }
    std::int32_t m_line;
    Animal m_animal;
};

// What one import did with a file's lines, judged against the dataset after it.
struct Outcome {
    bool imported = false;        // the run ended as a success
    QString error;                // the error that ended it, where one did
    import::readers::LineAccount account;
    QSet<QString> leftOutNames;   // the animals the run's checks left out, by each name they had
    QSet<std::int32_t> namedByRun; // the lines the run's log names (a note of the commit, a reject)
    std::vector<LineValue> lost;  // values of lines counted kept that the dataset does not hold

    // The run's checks left the animal out (by any name she may go by, for an identity of many).
    bool leftOut(const Animal &animal) const
    {
        if (animal.by != Animal::By::Any)
            return leftOutNames.contains(animal.key());
        return leftOutNames.contains(animal.key()) || leftOutNames.contains(Animal::eid(animal.id).key()) ||
               leftOutNames.contains(Animal::mgtCode(animal.id).key()) ||
               (!animal.alsoEid.isEmpty() && leftOutNames.contains(Animal::eid(animal.alsoEid).key()));
    }

    QString report() const
    {
        QStringList text;
        for (const LineValue &value : lost)
            text << QStringLiteral("line %1 (%2): %3 not held").arg(value.line).arg(value.animal.text(), value.what);
        return text.join(u'\n');
    }
};

// A fuzz target's verdict on a whole import: every value of a line counted kept is held, and a
// run that ended as a success left no line without a fate.
inline void requireValuesHeld(const Outcome &outcome)
{
    if (!outcome.lost.empty()) {
        fprintf(stderr, "%s\n", qPrintable(outcome.report()));
        __builtin_trap(); // a line counted kept whose value the dataset does not hold
    }
    if (outcome.imported && (outcome.account.firstUnaccounted() || outcome.account.markedOutside()))
        __builtin_trap(); // a line of a whole import dropped without a word
}

// A dataset holding a herd (hold writes it), opened once as the program's; each import runs in a
// transaction of its own, rolled back after its lines are judged, so every file meets the same herd.
class HeldDataset {
public:
    explicit HeldDataset(const std::function<void(dao::Database &)> &hold, QDate today = QDate(2026, 12, 16))
        : m_today(today)
    {
        const QString root = m_folder.path();
        for (const char *name : {"tmp", "config", "data", "program", "logs"})
            QDir(root).mkpath(QLatin1String(name));
        qputenv("TMPDIR", QFile::encodeName(root + QStringLiteral("/tmp")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        qputenv("JVR_PROGRAM_FOLDER", QFile::encodeName(root + QStringLiteral("/program")));
        const QString built = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + u'/' +
                              QString::fromLatin1(dao::kDataTemplateFileName);
        const QString live = root + QStringLiteral("/Live.CDF");
        if (!QFile::copy(built, live))
            throw vb::VbError(53, QStringLiteral("HeldDataset"), QStringLiteral("no data template beside the program: ") + built);
        QFile::setPermissions(live, QFile::permissions(live) | QFileDevice::WriteOwner);
        vey::Declarations &g = *vey::program().g;
        g.DBDll = dao::Database::open(live);
        g.g_strProgName = QStringLiteral("JVR to PLQ Converter");
        g.g_dtmToday = vb::fromQDate(today);
        g.g_lngHomeNAID = 77;
        vey::setMessageService(m_messages);
        vey::setClock(std::make_shared<vey::FixedClock>(QDateTime(today, QTime(12, 0))));
        import::setDefaultImportStages(import::programImportStages());
        hold(*g.DBDll);
    }
    ~HeldDataset()
    {
        if (vey::program().g->DBDll)
            vey::program().g->DBDll->close();
        vey::program().g->DBDll.reset();
    }
    HeldDataset(const HeldDataset &) = delete;
    HeldDataset &operator=(const HeldDataset &) = delete;

    dao::Database &db() { return *vey::program().g->DBDll; }
    // The run names each line of an animal its checks leave out in its log (the ICBF and Quarnel
    // files, whose lines of an animal follow its animal record): such a line stands named only so.
    // Otherwise the run's report of the animals left out (unmatched, screened) names them.
    void setLeftOutLinesNamed(bool named) { m_leftOutLinesNamed = named; }
    vey::ScriptedMessageService &messages() { return *m_messages; }
    // Where the runs' logs go (logs/) and their files are written.
    QString folder() const { return m_folder.path(); }

    // The import of the bytes in the mode (settings sets the import object's options), every line
    // the read keeps held to values, the dataset then as it was before.
    Outcome import(std::int32_t mode, const QByteArray &bytes, const LineValues &values,
                   const std::function<void(import::CImportFile &)> &settings = {}, const QString &fileName = QStringLiteral("herd.csv"))
    {
        Outcome outcome;
        outcome.account = import::readers::LineAccount::forBytes(bytes);
        const QString path = m_folder.path() + u'/' + fileName;
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
                throw vb::VbError(75, QStringLiteral("HeldDataset"), QStringLiteral("cannot write ") + path);
        }
        m_messages->clear();
        db().beginTrans();
        try {
            import::CImportFile importer;
            importer.Init(mode);
            importer.Enterprise = QStringLiteral("B1");
            importer.SuppressMessages = true;
            importer.ErrorLogDirectory = m_folder.path() + QStringLiteral("/logs");
            if (settings)
                settings(importer);
            importer.setImportFile(path);
            importer.setLineAccount(&outcome.account);
            importer.setStage(QStringLiteral("PreImportChecks"), [&outcome](import::CImportFile &i, import::ImportRunData &r) {
                const bool answer = import::programImportStages().value(QStringLiteral("PreImportChecks"))(i, r);
                for (const veyanimals::CLivestock &animal : i.ImportAnimals()->Animals)
                    if (animal.LSIDNo == 0 && animal.LSDeleteInd == QLatin1String("X"))
                        for (const Animal &name : {Animal::tag(animal.EarTag()), Animal::eid(animal.EID()), Animal::mgtCode(animal.MgtCode)})
                            if (!name.id.trimmed().isEmpty())
                                outcome.leftOutNames.insert(name.key());
                return answer;
            });
            importer.setStage(QStringLiteral("EndOfRunReport"), [&outcome](import::CImportFile &i, import::ImportRunData &r) {
                for (const veylinks::JvrRejects *named : {&r.notedLines, &r.jvrRejects})
                    for (const import::readers::ReaderReject &line : *named)
                        outcome.namedByRun.insert(line.lineNumber);
                return import::programImportStages().value(QStringLiteral("EndOfRunReport"))(i, r);
            });
            bool quit = false;
            QString error;
            outcome.imported = importer.ImportFileData(false, quit, nullptr, 1, error, false);
        } catch (const vb::VbError &e) {
            outcome.error = QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
        }
        if (outcome.imported)
            for (const LineValue &value : values)
                if (outcome.account.fate(value.line) == import::readers::LineAccount::Fate::Kept &&
                    !(outcome.leftOut(value.animal) && !m_leftOutLinesNamed) && !outcome.namedByRun.contains(value.line) &&
                    !(value.namedWith && outcome.namedByRun.contains(value.namedWith)) &&
                    db().scalar(value.sql, value.params).toLong() == 0)
                    outcome.lost.push_back(value);
        while (db().transactionDepth() > 0)
            db().rollback();
        return outcome;
    }

private:
    vey::ScopedProgramObjects m_programs;
    QTemporaryDir m_folder;
    QDate m_today;
    bool m_leftOutLinesNamed = false;
    std::shared_ptr<vey::ScriptedMessageService> m_messages = std::make_shared<vey::ScriptedMessageService>();
};

} // namespace lineaccount
