/*
 * Turns the records of a filled dataset back into two import files: an extract of comma-separated
 * records, the kind of each given by its leading letters, and an events CSV with fixed columns.
 * Each file's text is built whole in memory from database queries, and the two writers at the end
 * then put it on disk. Calvings and diagnoses are shared out between the files by
 * eventsFileOnlyCondition: the extract's event query negates it and the CSV's query accepts it, so
 * the two must stay in step or such an event would be lost or written twice. Both files tie a row
 * to its animal by LSMgtCode, so animals without one are left out of both.
 */
#include "herdsim/HerdSimulatorJvr.h"
#include "herdsim/HerdSimulatorRecords.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/Format.h"
#include "vb/VbError.h"
#include "veyshared/OwnFiles.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <zip.h>

namespace veyanimals {

namespace {

// Quotes a field only when it holds a comma or a quote mark or begins with a space; inner quote
// marks are doubled. So 5" cut, left becomes "5"" cut, left", while plain text passes unchanged.
QString csvField(const QString &value)
{
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.startsWith(QLatin1Char(' ')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A Null or Empty date gives an empty field, tested first so that toDate is called only on a real
// value.
QString dateText(const vb::Variant &value)
{
    return value.isNull() || value.isEmpty() ? QString() : vb::formatDate(value.toDate(), QStringLiteral("dd/mm/yyyy"));
}

// Null becomes empty text, which lets callers compare columns that an outer join left unfilled
// without testing them first.
QString text(const vb::Variant &value)
{
    return value.isNull() || value.isEmpty() ? QString() : value.toString();
}

// A missing figure stays an empty field, distinct from a recorded 0. Twelve significant digits
// without trailing zeros turn 27.50 into 27.5 and 4.0 into 4.
QString number(const vb::Variant &value)
{
    return value.isNull() || value.isEmpty() ? QString() : QString::number(value.toDouble(), 'g', 12);
}

// Gathers the extract's records and counts them as they are added, so that the end record can
// state how many came before it.
class Lines {
public:
    void add(std::initializer_list<QString> fields)
    {
        bool first = true;
        for (const QString &field : fields) {
            if (!first)
                m_text += QLatin1Char(',');
            m_text += csvField(field);
            first = false;
        }
        m_text += QLatin1String("\r\n");
        ++m_count;
    }
    // The end record reads this before it is itself added. With the version line, the herd header,
    // 3 animals and 4 other records the count is 9, and the end record says 7.
    qsizetype count() const { return m_count; }
    QByteArray bytes() const { return m_text.toUtf8(); }

private:
    QString m_text;
    qsizetype m_count = 0;
};

// Writes a file whole through the folders held open, as the program writes its own files.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // A failure is raised as error 75, VB's path/file access error, with the reason that
    // WriteOwnFile left in why; a failed zip raises the same number.
    QString why;
    if (!vey::WriteOwnFile(path, bytes, why))
        throw vb::VbError(75, QStringLiteral("writeSimulatedJvrExtract"),
                          QStringLiteral("Path/File access error: ") + path + QStringLiteral(" (") + why + QLatin1Char(')'));
}

// The bytes of a zip archive of one member, made in memory.
QByteArray zipOfOne(const QString &member, const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // A buffer source with no data yet, which libzip fills as the archive is written, so no
    // temporary file is needed.
    zip_source_t *archive = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *zip = archive ? zip_open_from_source(archive, ZIP_TRUNCATE, &error) : nullptr;
    QByteArray zipped;
    bool ok = zip != nullptr;
    if (!ok) {
        // A failed open leaves the source with the caller; after a successful one it belongs to
        // the archive.
        if (archive)
            zip_source_free(archive);
    } else {
        zip_source_keep(archive); // read after the archive is closed
        // The last argument, 0, leaves the data owned by the caller and not copied. libzip reads
        // it only in zip_close, so bytes must stay alive until then.
        zip_source_t *source = zip_source_buffer(zip, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        ok = source && zip_file_add(zip, member.toUtf8().constData(), source, ZIP_FL_OVERWRITE) >= 0;
        // zip_file_add takes over the source only when it succeeds.
        if (!ok && source)
            zip_source_free(source);
        ok = zip_close(zip) == 0 && ok;
        if (!ok)
            zip_discard(zip);
        // The finished size is asked of the source itself, and the valid mask confirms that it was
        // filled in before the buffer is sized from it.
        zip_stat_t made;
        zip_stat_init(&made);
        ok = ok && zip_source_stat(archive, &made) == 0 && (made.valid & ZIP_STAT_SIZE) && zip_source_open(archive) == 0;
        if (ok) {
            zipped.resize(static_cast<qsizetype>(made.size));
            // A short read, or the -1 of a failed one, differs from the size and so counts as
            // failure.
            ok = zip_source_read(archive, zipped.data(), made.size) == static_cast<zip_int64_t>(made.size);
            zip_source_close(archive);
        }
        // Gives up the extra reference taken by zip_source_keep.
        zip_source_free(archive);
    }
    zip_error_fini(&error);
    if (!ok)
        throw vb::VbError(75, QStringLiteral("writeSimulatedJvrExtract"), QStringLiteral("Cannot make the zip archive"));
    return zipped;
}

// One line of the events file for an event: its columns as the header names them. Lesions are
// written as farms name them, severities and results as codes.
QString eventLine(dao::Recordset &rs)
{
    const QString fixed = text(rs["DSFixed"]);
    // One cell for each of the header's 19 columns, in the same order; cells that an event doesn't
    // use stay empty. Adding or moving a column means changing the header, these indexes and
    // grazingLine together.
    QStringList cells(19);
    cells[0] = dateText(rs["UseDate"]);
    cells[1] = text(rs["LSMgtCode"]);
    // Any nonzero value is written as 1, so a VB True of -1 also comes out as 1.
    const auto flag = [&rs](const char *name) { return rs[QLatin1String(name)].toLong() != 0 ? QStringLiteral("1") : QStringLiteral("0"); };
    if (fixed == QLatin1String("Z")) {
        const bool subClinical = rs["UseAddInfo1"].toLong() != 0;
        cells[2] = QStringLiteral("MASTITIS");
        // A sub-clinical case has a blank severity and a 1 in the next column. A clinical case of
        // severity 2 gives 2 and 0.
        cells[3] = subClinical ? QString() : QString::number(rs["UseDSLoc"].toLong());
        cells[4] = subClinical ? QStringLiteral("1") : QStringLiteral("0");
        cells[5] = flag("UseQuarterFL");
        cells[6] = flag("UseQuarterFR");
        cells[7] = flag("UseQuarterBL");
        cells[8] = flag("UseQuarterBR");
    } else if (fixed == QLatin1String("L")) {
        // The empty first entry makes UseDSLoc the index itself: 3 gives Solar Ulcer. Zero or a
        // number outside the list gives an empty lesion.
        static const QStringList lesions = {QString(), QStringLiteral("Digital Dermatitis"), QStringLiteral("Foul"),
                                            QStringLiteral("Solar Ulcer"), QStringLiteral("White Line Lesion")};
        cells[2] = QStringLiteral("LAME");
        cells[9] = lesions.value(static_cast<int>(rs["UseDSLoc"].toLong()));
    } else if (fixed == QLatin1String("Q")) {
        cells[2] = QStringLiteral("CONDITION SCORE");
        cells[10] = number(rs["UseQtyPerDay"]);
    } else if (fixed == QLatin1String("P")) {
        cells[2] = QStringLiteral("PD");
        cells[11] = text(rs["UseSubType"]);
        // Days of zero or less are left blank.
        cells[12] = rs["UseDays"].toLong() > 0 ? QString::number(rs["UseDays"].toLong()) : QString();
    } else {
        // Whatever is not Z, L, Q or P is written as a calving, so the query must let no other
        // kind through. The calf's details are found from the event's UseID, which is why the
        // query selects it.
        const SimulatedCalf calf = calfOfCalving(rs["UseID"].toLong());
        cells[2] = QStringLiteral("CALVED");
        cells[13] = calf.earTag;
        cells[14] = calf.sex;
        cells[15] = calf.lineNumber;
    }
    return cells.join(QLatin1Char(','));
}

// A month's grazing figures, read back from the description the Merge writes for them.
QString grazingLine(dao::Recordset &rs)
{
    // The description puts cows before days, but the columns want days first, so captures 1 and 2
    // change places. "80 Cows Grazed 20 Days, 75 Cows In Milk" gives 20, 80, 75. Text that doesn't
    // match leaves the three cells empty. The line number stays blank because the row is about the
    // herd.
    static const QRegularExpression figures(QStringLiteral("(\\d+) Cows? Grazed (\\d+) Days?, (\\d+) Cows? In Milk"));
    const QRegularExpressionMatch match = figures.match(text(rs["SchDesc"]));
    QStringList cells(19);
    cells[0] = dateText(rs["SchDate"]);
    cells[2] = QStringLiteral("GRAZING POLICY");
    cells[16] = match.captured(2);
    cells[17] = match.captured(1);
    cells[18] = match.captured(3);
    return cells.join(QLatin1Char(','));
}

} // namespace

// The queries for events, recordings and movements repeat the animal filter of the A records, so
// every line number they write has been introduced by an A record. Keep the filters alike when
// changing one.
QByteArray simulatedJvrExtractText(dao::Database &db)
{
    Lines out;
    out.add({QStringLiteral("JVREXTRACT"), QStringLiteral("1")});
    const QString name = text(db.scalar(QStringLiteral("SELECT CFBusinessName FROM CONTROL")));
    out.add({QStringLiteral("H"), QStringLiteral("SIM/0001"), name, QString(), name, QStringLiteral("Simulated Farm"),
             QString(), QString(), QStringLiteral("SIM"), QStringLiteral("JVR"), QStringLiteral("0001")});

    const QString cows = QStringLiteral(" FROM Livestock WHERE LSIDType = 'B1' AND LSMgtCode <> ''");
    for (auto rs = db.openRecordset(QStringLiteral("SELECT *") + cows + QStringLiteral(" ORDER BY LSIDNo"),
                                    dao::RecordsetType::Snapshot);
         !rs.eof(); rs.moveNext())
        out.add({QStringLiteral("A"), text(rs["LSEarTag"]), text(rs["LSMgtCode"]), text(rs["LSName"]),
                 dateText(rs["LSDOB"]), text(rs["LSSex"]), text(rs["LSBreed"]), QString(), QString()});

    // The milk recorder's events (the rest come by the Merge), in date order per animal.
    for (auto rs = db.openRecordset(
             QStringLiteral("SELECT LSMgtCode, UseDate, UseSubType, UseDSIDType, DSFixed, DSUserRef, DSDesc "
                            "FROM (Usage INNER JOIN Livestock ON Usage.UseLSID = Livestock.LSIDNo) "
                            "LEFT JOIN Deadstock ON Usage.UseDSID = Deadstock.DSIDNo "
                            "WHERE LSIDType = 'B1' AND LSMgtCode <> '' AND NOT ") +
                 eventsFileOnlyCondition(QStringLiteral("Usage")) + QStringLiteral(" ORDER BY LSIDNo, UseDate, UseID"),
             dao::RecordsetType::Snapshot);
         !rs.eof(); rs.moveNext()) {
        const QString line = text(rs["LSMgtCode"]), date = dateText(rs["UseDate"]);
        const QString fixed = text(rs["DSFixed"]);
        // Services are recognised by the item type, before DSFixed is looked at. Rows that match
        // no branch, such as mastitis or a usage without a Deadstock item, write nothing here.
        if (text(rs["UseDSIDType"]) == QLatin1String("ZI"))
            out.add({QStringLiteral("S"), line, date, text(rs["DSUserRef"]), text(rs["DSDesc"])});
        else if (fixed == QLatin1String("B"))
            out.add({QStringLiteral("C"), line, date});
        else if (fixed == QLatin1String("D"))
            out.add({QStringLiteral("D"), line, date});
        else if (fixed == QLatin1String("P"))
            out.add({QStringLiteral("P"), line, date, text(rs["UseSubType"])});
    }

    for (auto rs = db.openRecordset(
             QStringLiteral("SELECT LSMgtCode, MilkAn.* FROM MilkAn INNER JOIN Livestock ON MilkAn.MALSID = Livestock.LSIDNo "
                            "WHERE LSIDType = 'B1' AND LSMgtCode <> '' ORDER BY LSIDNo, MADate"),
             dao::RecordsetType::Snapshot);
         !rs.eof(); rs.moveNext())
        out.add({QStringLiteral("T"), text(rs["LSMgtCode"]), dateText(rs["MADate"]), number(rs["MAQty1"]),
                 number(rs["MAQty2"]), number(rs["MAQty3"]), number(rs["MAFat"]), number(rs["MAProtein"]),
                 number(rs["MALactose"]), number(rs["MASCC"]), text(rs["MASampleID"])});

    for (auto rs = db.openRecordset(
             QStringLiteral("SELECT LSMgtCode, MoveDate, MoveIDType FROM Movements INNER JOIN Livestock "
                            "ON Movements.MoveLSID = Livestock.LSIDNo WHERE LSIDType = 'B1' AND LSMgtCode <> '' "
                            "AND MoveType = 'M' ORDER BY LSIDNo, MoveDate, MoveID"),
             dao::RecordsetType::Snapshot);
         !rs.eof(); rs.moveNext()) {
        const QString line = text(rs["LSMgtCode"]), date = dateText(rs["MoveDate"]);
        const QString kind = text(rs["MoveIDType"]).left(1).toUpper();
        if (kind == QLatin1String("B") || kind == QLatin1String("P"))
            out.add({QStringLiteral("I"), line, date, kind});
        else if (kind == QLatin1String("X"))
            out.add({QStringLiteral("O"), line, date});
        else if (kind == QLatin1String("Z"))
            out.add({QStringLiteral("Z"), line, date});
    }
    // The end record counts the records after the version line and the herd header.
    out.add({QStringLiteral("E"), QString::number(out.count() - 2)});
    return out.bytes();
}

QByteArray simulatedEventsCsvText(dao::Database &db)
{
    // Rows run by date across the whole herd, not animal by animal as in the extract. The brackets
    // around the OR in the query keep the animal filter in force for both of its sides.
    QString out = QStringLiteral("DATE,LINENO,EVENT,SEVERITY,SUB-CLINICAL,FRLEFT,FRRIGHT,BKLEFT,BKRIGHT,LESION,SCORE,"
                                 "RESULT,DAYS,CALFEARTAG,CALFSEX,CALFLINENO,NODAYSGRAZED,AVRNOCOWSGRAZED,"
                                 "AVRNOCOWSINMILK\r\n");
    // Mastitis, lameness, condition scores, and the calvings and diagnoses the extract leaves out.
    for (auto rs = db.openRecordset(
             QStringLiteral("SELECT UseID, LSMgtCode, UseDate, DSFixed, UseSubType, UseQtyPerDay, UseDays, UseDSLoc, "
                            "UseAddInfo1, UseQuarterFL, UseQuarterFR, UseQuarterBL, UseQuarterBR "
                            "FROM (Usage INNER JOIN Livestock ON Usage.UseLSID = Livestock.LSIDNo) "
                            "INNER JOIN Deadstock ON Usage.UseDSID = Deadstock.DSIDNo "
                            "WHERE LSIDType = 'B1' AND LSMgtCode <> '' AND (DSFixed IN ('Z', 'L', 'Q') OR ") +
                 eventsFileOnlyCondition(QStringLiteral("Usage")) + QStringLiteral(") ORDER BY UseDate, LSIDNo, UseID"),
             dao::RecordsetType::Snapshot);
         !rs.eof(); rs.moveNext())
        out += eventLine(rs) + QLatin1String("\r\n");
    // Grazing rows follow after all the animal events in their own date order; they are not merged
    // in by date.
    for (auto rs = db.openRecordset(QStringLiteral("SELECT SchDate, SchDesc FROM Schedule WHERE SchSysType = 'GRPOL' "
                                                   "ORDER BY SchDate"),
                                    dao::RecordsetType::Snapshot);
         !rs.eof(); rs.moveNext())
        out += grazingLine(rs) + QLatin1String("\r\n");
    return out.toUtf8();
}

// The suffix chooses the form: HERD1.EXE, in any letter case, receives a bare zip archive holding
// HERD1.DAT, and any other name receives the plain text. The text is built before the file is
// touched, so a failing query leaves an existing file as it was.
void writeSimulatedJvrExtract(dao::Database &db, const QString &path)
{
    const QByteArray bytes = simulatedJvrExtractText(db);
    const QFileInfo info(path);
    if (info.suffix().compare(QLatin1String("EXE"), Qt::CaseInsensitive) == 0)
        writeFile(path, zipOfOne(info.completeBaseName() + QStringLiteral(".DAT"), bytes));
    else
        writeFile(path, bytes);
}

void writeSimulatedEventsCsv(dao::Database &db, const QString &path)
{
    writeFile(path, simulatedEventsCsvText(db));
}

} // namespace veyanimals
