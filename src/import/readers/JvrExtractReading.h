#pragma once

// The extract's records read into the herd object model, one line at a time: an animal record
// files an animal, every other record an event, a test day or a movement of the animal whose line
// number it gives. What each record is checked for, and why a line is rejected, is decided here.

#include "import/readers/JvrExtractLookAhead.h"
#include "import/readers/JvrExtractRecordKinds.h"
#include "import/readers/JvrExtractReader.h"
#include "import/readers/JvrExtractStaysAway.h"
#include "import/readers/JvrExtractValues.h"
#include "vb/TextHash.h"
#include "veyanimals/HerdObjects.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <unordered_set>

namespace import::readers::jvrextract {

class ExtractReading {
public:
    ExtractReading(const JvrExtractReader::Target &target, LookAhead ahead, const FileWidth &width);

    // Empty when the record was taken, else why not. fileLine: where it is, from 1.
    QString take(const Fields &fields, QStringView line, std::int32_t fileLine);

    // A line taken that reads a second way, a number cut at a decimal comma (twoWayNote) or an
    // animal's breed typed with its comma (movedDamNote): loaded as its commas split it, and
    // noted. Decided from the line alone and the file's ear tags, as it is read: only the lines
    // noted are kept.
    void noteIfTwoWay(const Fields &fields, std::int32_t fileLine);
    // The lines noted (noteIfTwoWay), in file order.
    ReaderRejects takeNotes() { return std::move(m_notes); }

    // A rejected animal line takes the records naming its line number with it: a number held
    // already is then given twice. Its number is read from the line itself, so that a line refused
    // before it is split, or for its fields, counts too.
    void rejected(QStringView line, std::int32_t fileLine);
    // A line number given again takes the calvings after it with it. A first holder left so with
    // none is one the Load leaves out, as it loads calved cows only: she leaves the herd read here,
    // and her animal line the rejects, so that the user is told why.
    void leaveOutUncalvedHolders(ReaderRejects &rejects);

    qsizetype animalsRead() const { return m_byLine.size(); }

    // The first line whose date is one only when read month first (0: none), and that date.
    std::int32_t monthFirstLine() const { return m_monthFirstLine; }
    const QString &monthFirstDate() const { return m_monthFirstDate; }

    // The herd header's fields into the herd.
    static void header(const QStringList &fields, veyanimals::CHerdDetails &herd);

private:
    // What every kind of record is checked for before it is read: its tag, its count of fields, a
    // text typed with its comma, a second herd header, a field too long, an end record before the
    // last line. Empty where the line is of a kind the reading takes.
    QString formFault(char16_t tag, const Fields &fields, QStringView line) const;
    // A record of an animal read before it: an event, a test day or a movement.
    QString animalsRecord(char16_t tag, const Fields &fields, std::int32_t fileLine);
    DateField dated(QStringView text, std::int32_t fileLine);
    veyanimals::CLivestock *animalOf(QStringView lineNumber, std::int32_t &number, QString &reason) const;

    // The animal records (JvrExtractAnimals.cpp).
    QString animal(const Fields &f, std::int32_t fileLine);
    QString newAnimal(const Fields &f, std::int32_t number, std::int32_t fileLine);
    void staysAway(std::int32_t number, std::int32_t fileLine, const vb::Date &dob);
    QString repeatedEarTag(const QString &earTag, const veyanimals::CLivestock &holder) const;
    bool damOfNoAnimal(QStringView dam) const;
    QString movedDamNote(const Fields &fields) const;

    // The events (JvrExtractEvents.cpp).
    QString event(char16_t tag, const Fields &f, veyanimals::CLivestock &cow, const vb::Date &date,
                  std::int32_t fileLine);
    QString service(const Fields &f, veyanimals::CLivestock &cow, const vb::Date &date, std::int32_t fileLine);
    std::int32_t fixedItem(const QString &letter) const;
    std::int32_t sireItem(const QString &name) const;
    QString newSireKey(const QString &code, const QString &name);
    const QString &shared(QStringView text);

    const JvrExtractReader::Target &m_target;
    veyanimals::cImport_Functions m_functions;
    struct PoolHash {
        using is_transparent = void;
        std::size_t operator()(QStringView text) const noexcept { return vb::textHash(text); }
    };
    struct PoolEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    std::unordered_set<QString, PoolHash, PoolEqual> m_texts;
    QHash<std::int32_t, veyanimals::CLivestock *> m_byLine;
    QHash<std::int32_t, std::int32_t> m_fileLines; // an animal's line number -> its line in the file
    QHash<std::int32_t, std::int32_t> m_repeatedAt; // a line number -> the file line giving it again
    QHash<std::int32_t, std::int32_t> m_rejectedAt; // a line number -> the file line of its rejected animal
    QSet<std::int32_t> m_overlongAnimals;            // file lines of animals rejected as too long
    QHash<std::int32_t, std::int32_t> m_lostCalvings; // a line number given twice -> its first calving after
    QHash<std::int32_t, QString> m_holderTexts;       // a line number given twice -> its first holder's line
    QStringView m_line;                               // the line being taken
    ReaderRejects m_notes;                            // the lines taken that read two ways
    QHash<std::int32_t, StaysAway> m_away;           // by line number, animals that ever leave
    const LookAhead m_ahead;
    const FileWidth &m_width;
    std::int32_t m_monthFirstLine = 0;
    QString m_monthFirstDate;
    std::int32_t m_calvingItem = 0, m_dryOffItem = 0, m_pdItem = 0;
};

} // namespace import::readers::jvrextract
