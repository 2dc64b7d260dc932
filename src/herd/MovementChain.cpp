/*
 * Rebuilds the derived columns of Movements rows by walking an animal's history from its first day
 * to its last. The constructor of ChainRebuild reads the animals, their movements and the stock
 * nominal codes, and run() then walks one animal at a time, merging movements with group moves by
 * ChainKey. The Walk holds what earlier rows leave for later ones, such as the animal's location
 * and stock type, so the rows must be visited in date order. Rule methods change only the copy in
 * memory; writeChanged sends the differing rows to the dataset when the animal's walk ends or
 * fails.
 */
#include "herd/MovementChain.h"

#include "appcore/TextHelpers.h"
#include "dao/Database.h"
#include "dao/PreparedStatement.h"
#include "dao/RowReader.h"
#include "herd/GroupMoveRebuild.h"
#include "herd/UpdateAnimalDaysForAnimal.h"
#include "vb/BlankValues.h"
#include "vb/Like.h"
#include "vb/VbError.h"
#include "veyanimals/MovementDay.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace herd {

namespace {

constexpr long kUnknownSubType = 2134223;

using vb::blank::text;
using vb::blank::whole;
using vb::blank::dateOf;

// One of the farm's own holdings: the home farm ("^") or a holding marked "@".
bool isOwnHolding(const vb::Variant &recType) { return vb::Like(text(recType), QStringLiteral("*[@^]*")); }

struct Animal {
    std::int32_t id = 0;
    QString type;
    vb::Variant dob;
    vb::Variant sex;
    std::int32_t group = 0;
};

// The columns the rebuild writes, as the row holds them now.
struct DerivedColumns {
    // readMovements fills these by position, so their order must match the list there: result
    // columns 10 to 16, then column 4 for the destination.
    vb::Variant prevId, lastType, idType, subType, lsidType, docNo, source, destination;
    bool operator==(const DerivedColumns &) const = default;
};

struct MoveRow {
    std::int32_t id = 0;
    std::int32_t animal = 0;
    vb::Variant date;
    QString type;
    std::int32_t destinationId = 0;
    vb::Variant invType, invNom, invSorDestID, sourceRecType, destRecType;
    DerivedColumns now, stored;
    ChainKey key;
};

// The pattern of the valid type letters, worked out again only when their list changes.
const QString &validTypesPattern()
{
    // A list "B,S" gives the pattern "[BS]*", matching a type that begins with one of the letters.
    // Even an empty list gives "[]*", so isEmpty() is true only on the first call on a thread.
    thread_local QString list, pattern;
    const QString &now = vey::program().g->g_cnstValidAniLSTypes;
    if (pattern.isEmpty() || list != now) {
        list = now;
        pattern = QStringLiteral("[") + app::ReplaceText(now, QStringLiteral(","), QString()) + QStringLiteral("]*");
    }
    return pattern;
}

std::vector<Animal> readAnimals(dao::Database &db, std::int32_t animal, const QString &typeFilter)
{
    // Types beginning with B qualify without a StockTypes row, hence the LEFT JOIN; others need a
    // listed letter and a non-zero STBNoFlag. The conditions added below must push their
    // parameters in the order of their question marks: pattern, type, animal.
    QString sql = QStringLiteral(
        "SELECT Livestock.LSIDNo, Livestock.LSIDType, Livestock.LSDOB, Livestock.LSSex, Livestock.LSGroup "
        "FROM Livestock LEFT JOIN StockTypes ON Livestock.LSIDType = StockTypes.STType "
        "WHERE (JETLIKE(Livestock.LSIDType, 'B*') "
        "OR (JETLIKE(Livestock.LSIDType, ?) AND StockTypes.STBNoFlag <> 0)) ");
    dao::Params params{validTypesPattern()};
    if (typeFilter.size() == 1) {
        sql += QStringLiteral("AND JETLIKE(Livestock.LSIDType, ?) ");
        params.push_back(typeFilter + QLatin1Char('*'));
    } else if (typeFilter.size() > 1) {
        sql += QStringLiteral("AND Livestock.LSIDType = ? ");
        params.push_back(typeFilter);
    }
    if (animal > 0) {
        sql += QStringLiteral("AND Livestock.LSIDNo = ? ");
        params.push_back(animal);
    }
    // walkAnimal only moves forward through the movements, so the animals must come in the same
    // rising order as MoveLSID.
    sql += QStringLiteral("ORDER BY Livestock.LSIDNo");
    std::vector<Animal> animals;
    dao::RowReader reader(db, sql, params);
    while (reader.next())
        animals.push_back({reader.value(0).toLong(), text(reader.value(1)), reader.value(2), reader.value(3),
                           whole(reader.value(4))});
    return animals;
}

// The rank reads the MoveIDType stored before this rebuild: on one date, N entries first, then
// births and purchases, ageings, other moves, exits, and N exits last (orderAsTaken then moves the
// exits of one who leaves and comes back that day to its front). Made once for one animal
// and once for all: the text is asked for every movement added.
const QString &movementsText(bool oneAnimal)
{
    // readMovements takes the columns by position, so a new one belongs at the end. Within a rank
    // and type the stored sub-type decides, so the letters A, B, C given by the last rebuild keep
    // moves of one day in that order; ageings go by MoveID instead.
    const auto make = [](bool one) {
        return QStringLiteral(
                   "SELECT Movements.MoveID, Movements.MoveLSID, Movements.MoveDate, Movements.MoveType, "
                   "Movements.MoveDestination, Invoice.InvType, Invoice.InvNom, Invoice.InvSorDestID, "
                   "CustSrc.NARecType AS SourceNARecType, CustDest.NARecType AS DestNARecType, "
                   "Movements.MovePrevID, Movements.MoveLastType, Movements.MoveIDType, Movements.MoveSubType, "
                   "Movements.MoveLSIDType, Movements.MoveDocNo, Movements.MoveSource "
                   "FROM ((Movements LEFT JOIN Invoice ON Movements.MoveInvID = Invoice.InvID) "
                   "LEFT JOIN Customers AS CustSrc ON Invoice.InvSorDestID = CustSrc.NAID) "
                   "LEFT JOIN Customers AS CustDest ON Movements.MoveDestination = CustDest.NAID "
                   "WHERE JETLIKE(Movements.MoveType, '[YMN]') ") +
               (one ? QStringLiteral("AND Movements.MoveLSID = ? ") : QString()) +
               QStringLiteral(
                   "ORDER BY Movements.MoveLSID, Movements.MoveDate, "
                   "iif(Movements.MoveType = 'N', iif(Movements.MoveSubType = 'S', 6, 1), "
                   "iif(JETLIKE(Movements.MoveIDType, '[BP]*'), 2, iif(Movements.MoveType = 'Y', 3, "
                   "iif(JETLIKE(Movements.MoveIDType, '[XYZ]*'), 5, 4)))), "
                   "Movements.MoveType, iif(Movements.MoveType = 'Y', Movements.MoveID, Movements.MoveSubType), "
                   "Movements.MoveID");
    };
    thread_local const QString all = make(false), one = make(true);
    return oneAnimal ? one : all;
}

// A row's type letter as the Load's walk knows it: P an M entry (an invoice of a purchase or a
// return), X, Y or Z an M exit; null for every other row.
QChar moveTypeOf(const MoveRow &row)
{
    if (row.type != QLatin1String("M"))
        return {};
    if (vb::Like(text(row.invType), QStringLiteral("[PR]")))
        return u'P';
    const QString subType = text(row.now.subType);
    // The length test comes first because contains() is also true for an empty string, which has
    // no front().
    return subType.size() == 1 && QStringLiteral("XYZ").contains(subType) ? subType.front() : QChar();
}

// Each animal's movements of one day in the order the Load takes them (veyanimals/MovementDay.h):
// the rank gives a day's entries before its exits, but one on the farm who leaves and comes back
// that day leaves first.
void orderAsTaken(std::vector<MoveRow> &rows)
{
    for (auto first = rows.begin(); first != rows.end();) {
        const auto last =
            std::find_if(first, rows.end(), [&](const MoveRow &row) { return row.animal != first->animal; });
        veyanimals::OrderMovementDays(first, last, false, [](const MoveRow &row) { return row.key.day; },
                                      moveTypeOf);
        first = last;
    }
}

std::vector<MoveRow> readMovements(dao::Database &db, std::int32_t animal)
{
    // With no single animal asked for, this reads the movements of all animals, including those
    // readAnimals left out; walkAnimal steps over them.
    dao::Params params;
    if (animal > 0)
        params.push_back(animal);
    const QString &sql = movementsText(animal > 0);
    std::vector<MoveRow> rows;
    dao::RowReader reader(db, sql, params);
    while (reader.next()) {
        MoveRow row;
        row.id = reader.value(0).toLong();
        row.animal = whole(reader.value(1));
        row.date = reader.value(2);
        row.type = text(reader.value(3));
        row.destinationId = whole(reader.value(4));
        row.invType = reader.value(5);
        row.invNom = reader.value(6);
        row.invSorDestID = reader.value(7);
        row.sourceRecType = reader.value(8);
        row.destRecType = reader.value(9);
        row.now = {reader.value(10), reader.value(11), reader.value(12), reader.value(13),
                   reader.value(14), reader.value(15), reader.value(16), reader.value(4)};
        row.stored = row.now;
        row.key = ChainKey::of(row.animal, row.date);
        rows.push_back(std::move(row));
    }
    orderAsTaken(rows);
    return rows;
}

// Code (NomType followed by NomNo) -> NomStkType of the stock nominal codes; the dataset's
// comparison ignores letter case, so the keys are upper-cased.
QHash<QString, QString> readStockNominals(dao::Database &db)
{
    QHash<QString, QString> codes;
    dao::RowReader reader(db, QStringLiteral("SELECT NomType || CSTR(NomNo) AS Code, NomStkType FROM NominalCodes "
                                             "WHERE NomType = 'S'"));
    while (reader.next())
        if (!reader.isNull(0))
            codes.insert(text(reader.value(0)).toUpper(), text(reader.value(1)));
    return codes;
}

// Walk state of one animal.
struct Walk {
    // An animal starts outside ("E"); after a move to one of the farm's own holdings it is inside
    // ("I").
    QString location = QStringLiteral("E");
    std::int32_t lastChained = 0;
    // The latest entry and the exit that followed it. A new entry sets exit back to 0, so an
    // animal that came back has no open exit for markLastTypes to mark.
    std::int32_t entry = 0;
    std::int32_t exit = 0;
    std::int32_t lastDestination = 0;
    // Blank means not known: rows then keep the MoveLSIDType they hold.
    QString stockType;
    QString sequenceLetter;
    vb::Date sequenceDate;
    QString previousAgeingSex;
    // Shared with GroupMoveRebuild: the rules set the arrival and exit dates, visit() is handed
    // them along with the current key, and walkAnimal and run() read currentGroup and
    // groupMovesChanged afterwards.
    OnFarmState onFarm;
};

class ChainRebuild {
public:
    ChainRebuild(dao::Database &db, std::int32_t animal, const QString &typeFilter)
        : m_db(db), m_animals(readAnimals(db, animal, typeFilter)), m_moves(readMovements(db, animal)),
          m_nominals(readStockNominals(db)),
          m_update(db, QStringLiteral("UPDATE Movements SET MovePrevID = ?, MoveLastType = ?, MoveIDType = ?, "
                                      "MoveSubType = ?, MoveLSIDType = ?, MoveDocNo = ?, MoveSource = ?, "
                                      "MoveDestination = ? WHERE MoveID = ?"))
    {
        if (datasetHoldsGroupMoves(db))
            m_groupMoves.emplace(db, animal);
        markLastAgeings();
    }

    void run()
    {
        for (const Animal &animal : m_animals) {
            walkAnimal(animal);
            if (m_walk.onFarm.groupMovesChanged)
                UpdateAnimalDaysForAnimal(animal.id);
        }
    }

private:
    // ChainKey::end() stands in when the movements run out, so that nextKey() falls to the group
    // moves and, with those done too, the loop in walkAnimal stops.
    ChainKey movementKey() const { return m_pos < m_moves.size() ? m_moves[m_pos].key : ChainKey::end(); }
    ChainKey nextKey() const
    {
        const ChainKey moves = movementKey();
        return m_groupMoves ? std::min(moves, m_groupMoves->key()) : moves;
    }

    void walkAnimal(const Animal &animal)
    {
        // Passes over movements of animals that were not selected: with animals 5 and 9, the rows
        // of 7 are skipped here before 9 is walked.
        while (m_pos < m_moves.size() && m_moves[m_pos].animal < animal.id)
            ++m_pos;
        if (m_groupMoves)
            m_groupMoves->skipTo(animal.id);
        const std::size_t first = m_pos;
        m_walk = Walk{};
        const ChainKey end = ChainKey::animalEnd(animal.id);
        try {
            for (ChainKey current = nextKey(); current <= end; current = nextKey()) {
                // Movements up to the current key are applied before the group moves at that key,
                // so visit() already knows of an arrival or exit on the same day.
                for (; m_pos < m_moves.size() && movementKey() <= current; ++m_pos)
                    applyRules(m_moves[m_pos], animal);
                if (m_groupMoves)
                    m_groupMoves->visit(animal.id, current, m_walk.onFarm);
            }
        } catch (...) {
            // The rows walked before the fault are left as the walk had them.
            writeChanged(first, animal.id);
            throw;
        }
        // Which row is the last entry, exit or chained move is known only now, and the marks must
        // be set before the rows are written.
        markLastTypes(first, animal.id);
        writeChanged(first, animal.id);
        if (m_walk.onFarm.currentGroup > 0 && m_walk.onFarm.currentGroup != animal.group)
            m_db.execute(QStringLiteral("UPDATE Livestock SET LSGroup = ? WHERE LSIDNo = ?"),
                         {m_walk.onFarm.currentGroup, animal.id});
    }

    void applyRules(MoveRow &row, const Animal &animal)
    {
        if (row.type == QLatin1String("M"))
            applyMoveRules(row, animal);
        else if (row.type == QLatin1String("N"))
            applyBatchRules(row);
        else if (row.type == QLatin1String("Y"))
            applyAgeingRules(row, animal);
    }

    QString nominalStockType(const vb::Variant &code) const
    {
        // A missing, blank or unknown code gives "", which leaves the rows' MoveLSIDType alone.
        return code.isNull() || code.isEmpty() ? QString() : m_nominals.value(text(code).toUpper());
    }

    // Entries and ordinary moves share one run of letters per day: three on one date get A, B and
    // C, and a new date starts at A again. The 23rd gets W, and so does each one after it that
    // day.
    QString nextSequenceLetter(const vb::Date &date)
    {
        QString &letter = m_walk.sequenceLetter;
        if (!(date == m_walk.sequenceDate) || letter.isEmpty())
            letter = QStringLiteral("A");
        else if (letter != QLatin1String("W")) // X, Y and Z belong to exits
            letter = QChar(letter.at(0).unicode() + 1);
        m_walk.sequenceDate = date;
        return letter;
    }

    // Called last by the M and N rules: they still need lastChained and location as the previous
    // row left them, and this replaces both with the present row's.
    void chain(MoveRow &row)
    {
        if (!m_walk.stockType.isEmpty())
            row.now.lsidType = m_walk.stockType;
        m_walk.lastChained = row.id;
        m_walk.location = isOwnHolding(row.destRecType) ? QStringLiteral("I") : QStringLiteral("E");
    }

    void applyMoveRules(MoveRow &row, const Animal &animal)
    {
        Walk &w = m_walk;
        const vb::Date date = dateOf(row.date);
        w.lastDestination = row.destinationId;
        row.now.prevId = w.lastChained;
        row.now.lastType = QString();
        const QString subType = text(row.now.subType);
        if (vb::Like(text(row.invType), QStringLiteral("[PR]"))) {
            const bool cattle = animal.type.startsWith(QLatin1Char('B'));
            // An entry on the date of birth counts as a birth if the animal did not come from
            // elsewhere: cattle need an own holding as the invoice's party, other stock the same
            // party as the destination. Any other entry is "P" with the place before it, "PE" from
            // outside or "PI" from within.
            const bool bornHere = !animal.dob.isNull() && dateOf(animal.dob) == date &&
                                  (cattle ? isOwnHolding(row.sourceRecType)
                                          : whole(row.invSorDestID) == row.destinationId && !row.invSorDestID.isNull());
            row.now.idType = bornHere ? QStringLiteral("B") : QStringLiteral("P") + w.location;
            row.now.subType = nextSequenceLetter(date);
            w.entry = row.id;
            w.exit = 0;
            w.stockType = nominalStockType(row.invNom);
            w.onFarm.arrival = date;
            w.onFarm.pendingExit = w.onFarm.exitBound = vb::Date{};
        } else if (vb::Like(subType, QStringLiteral("[XYZ]"))) {
            row.now.idType = subType + w.location;
            w.exit = row.id;
            w.stockType = nominalStockType(row.invNom);
            w.onFarm.pendingExit = w.onFarm.exitBound = date;
        } else {
            // From outside to an own holding is "RE", between own holdings "I", from an own
            // holding to outside "TE" and between outside places "EE".
            const bool local = isOwnHolding(row.destRecType);
            const bool outside = w.location == QLatin1String("E");
            row.now.idType = local ? (outside ? QStringLiteral("RE") : QStringLiteral("I"))
                                   : (outside ? QStringLiteral("EE") : QStringLiteral("TE"));
            // A type change is written as "**B1 To B2**" in the document number.
            const QString family = animal.type.left(1);
            // Counted from 0, the new type stands at positions 8 and 9 of such a number, so mid(8,
            // 2) takes "B2" from the example above.
            const QString docNo = text(row.now.docNo);
            // A family letter that is itself a wildcard can name no type change.
            if (!(family.size() == 1 && QStringLiteral("[]*?#!-").contains(family)) &&
                vb::Like(docNo, QStringLiteral("[*][*]") + family + QStringLiteral("[1-9] To ") + family +
                                    QStringLiteral("[1-9][*][*]")))
                w.stockType = docNo.mid(8, 2);
            row.now.subType = nextSequenceLetter(date);
        }
        chain(row);
    }

    // A takes the place of an entry and S of an exit, with no letter used up and no place in
    // MoveIDType. The stock type carried from earlier rows is kept.
    void applyBatchRules(MoveRow &row)
    {
        Walk &w = m_walk;
        const QString subType = text(row.now.subType);
        if (subType == QLatin1String("A")) {
            row.now.idType = QStringLiteral("A");
            w.entry = row.id;
            w.exit = 0;
        } else if (subType == QLatin1String("S")) {
            row.now.idType = QStringLiteral("L");
            w.exit = row.id;
            w.onFarm.pendingExit = dateOf(row.date);
        } else {
            throw vb::VbError(kUnknownSubType, QStringLiteral("Update Movements"),
                              QStringLiteral("Unknown SubType of No EarTag Movement"));
        }
        row.now.prevId = w.lastChained;
        row.now.lastType = QString();
        chain(row);
    }

    // An ageing row holds the sex before in MoveDocNo and the sex after in MoveSubType, and each
    // row starts where the one before it ended. With rows M to C and then X to Y, and a current
    // sex of F, the second becomes C to F and its MoveIDType "CF". These rows are not chained:
    // MovePrevID, MoveLastType and the walk's location stay as they are.
    void applyAgeingRules(MoveRow &row, const Animal &animal)
    {
        Walk &w = m_walk;
        if (m_lastAgeing.value(animal.id, -1) == row.id)
            row.now.subType = animal.sex;
        if (!w.previousAgeingSex.isEmpty())
            row.now.docNo = w.previousAgeingSex;
        row.now.idType = text(row.now.docNo) + text(row.now.subType);
        if (!w.stockType.isEmpty())
            row.now.lsidType = w.stockType;
        // Ageing is not a journey, so both ends are the destination of the animal's last M row, or
        // 0 before the first.
        row.now.source = w.lastDestination;
        row.now.destination = w.lastDestination;
        w.previousAgeingSex = text(row.now.subType);
    }

    // The ageing row after which the animal has no other: it takes the animal's current sex.
    void markLastAgeings()
    {
        // insert() replaces an earlier entry, so the last ageing in walk order remains.
        for (const MoveRow &row : m_moves)
            if (row.type.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0)
                m_lastAgeing.insert(row.animal, row.id);
    }

    // Bought, moved and sold gives "P" on the entry, blank on the move and "SM" on the exit; an
    // animal with its entry alone gets "PM". The rules have already blanked the column on M and N
    // rows, so marks of an earlier rebuild do not linger.
    void markLastTypes(std::size_t first, std::int32_t animal)
    {
        const Walk &w = m_walk;
        for (std::size_t i = first; i < m_moves.size() && m_moves[i].animal == animal; ++i) {
            MoveRow &row = m_moves[i];
            if (row.id != w.entry && row.id != w.exit && row.id != w.lastChained)
                continue;
            if (row.id == w.entry)
                row.now.lastType = QStringLiteral("P");
            else if (row.id == w.exit)
                row.now.lastType = QStringLiteral("S");
            if (row.id == w.lastChained)
                row.now.lastType = text(row.now.lastType) + QLatin1Char('M');
        }
    }

    // Each of the animal's rows is written once, with what the walk left in it, and only when
    // that differs from what the row holds. Nothing reads the animal's movements from the
    // dataset during its walk, so the rows end as they would if written at every step.
    void writeChanged(std::size_t first, std::int32_t animal)
    {
        for (std::size_t i = first; i < m_moves.size() && m_moves[i].animal == animal; ++i) {
            MoveRow &row = m_moves[i];
            if (row.now == row.stored)
                continue;
            const DerivedColumns &c = row.now;
            // The order follows the question marks of m_update, with the MoveID last.
            m_update.execute(
                {c.prevId, c.lastType, c.idType, c.subType, c.lsidType, c.docNo, c.source, c.destination, row.id});
            row.stored = row.now;
        }
    }

    dao::Database &m_db;
    std::vector<Animal> m_animals;
    std::vector<MoveRow> m_moves;
    QHash<QString, QString> m_nominals;
    QHash<std::int32_t, std::int32_t> m_lastAgeing;
    std::optional<GroupMoveRebuild> m_groupMoves;
    dao::PreparedStatement m_update;
    std::size_t m_pos = 0;
    Walk m_walk;
};

} // namespace

void UpdateMovementsNew(std::int32_t animal, std::int32_t, const QString &typeFilter)
{
    ChainRebuild rebuild(*vey::program().g->DBDll, animal, typeFilter);
    rebuild.run();
}

} // namespace herd
