// The cleaned events lines keyed by animal, day and event, each text shared, and a line of a
// key filed already amalgamated into it, twins' births noted.
#include "import/readers/EventsCsvCleaner.h"
#include "import/readers/EventsCsvValues.h"

namespace import::readers {

namespace eventscsv {

namespace {

// The whole-number value of a quarter cell as the merge compares them (not a number: 0).
std::int64_t quarterValue(const QStringList &cells, int position)
{
    return position < 0 ? 0 : wholeOrZero(cells.value(position));
}

} // namespace

// The first birth's key is kept under the dam, day and event without the running number that ends
// each birth's own key. A later birth finds it there and adds only a note; the entry is not
// replaced, so a third birth is noted against the first as well.
void Cleaner::twins(const QString &birth, const QString &key, const QStringList &cells, const QString &event)
{
    const auto first = m_firstBirths.constFind(birth);
    if (first == m_firstBirths.constEnd()) {
        m_firstBirths.insert(birth, key);
        return;
    }
    const CleanLine *filed = m_out.lines.find(*first);
    if (!filed)
        return;
    m_out.amalgamated << FormatEventLineText(cells, m_headings, m_settings.severities, m_settings.lesions) +
                             QStringLiteral(" amalgamated into ") +
                             FormatEventLineText(filed->cells, m_headings, m_settings.severities, m_settings.lesions) +
                             (event == QLatin1String("CALVED") ? QStringLiteral(" (twins: one calving; no calf is stored)")
                                                               : QStringLiteral(" (twins: one lambing; no lamb is stored)"));
}

void Cleaner::shareCells(QStringList &cells)
{
    for (QString &cell : cells) {
        if (cell.isEmpty())
            continue;
        // Assigning the held text makes the cell share its buffer, and the cell's own copy can be
        // freed. Blank cells are passed over, having no text worth sharing.
        const auto held = m_cellTexts.constFind(cell);
        if (held == m_cellTexts.constEnd())
            m_cellTexts.insert(cell);
        else
            cell = *held;
    }
    dropTrailingBlanks(cells);
}

void Cleaner::dropTrailingBlanks(QStringList &cells)
{
    while (!cells.isEmpty() && cells.constLast().isEmpty())
        cells.removeLast();
    // Removing cells keeps the list's capacity, so it is given back here; this matters when many
    // lines are held at once.
    cells.squeeze();
}

bool Cleaner::covers(const QStringList &filed, const QStringList &fresh) const
{
    // Compared quarter by quarter: a filed 1,1,0,0 covers a new 1,0,0,0 but not 0,0,1,0. A quarter
    // the file has no column for is left out of the comparison.
    for (const QString &quarter : kQuarters) {
        const int pos = m_headings.position(quarter);
        if (pos >= 0 && quarterValue(filed, pos) < quarterValue(fresh, pos))
            return false;
    }
    return true;
}

QString Cleaner::mastitisKey(const QString &base, const Mastitis &mastitis, const QStringList &cells) const
{
    // The key ends in the sub-clinical flag and the severity, so a clinical case of severity 2
    // ends in |0|2 and one of unknown severity in |0|0.
    const QString stem = base + QLatin1Char('|') + QString::number(mastitis.subClinical) + QLatin1Char('|');
    const auto coveringAt = [&](int v) {
        const CleanLine *filed = m_out.lines.find(stem + QString::number(v));
        return filed && covers(filed->cells, cells);
    };
    // A known severity joins its own key first, whatever the quarters. Failing that it takes the
    // key of an unknown case that covers it, and file() then moves that line to the known
    // severity.
    if (mastitis.severity != 0) {
        if (m_out.lines.exists(stem + QString::number(mastitis.severity)))
            return stem + QString::number(mastitis.severity);
        return stem + (coveringAt(0) ? QStringLiteral("0") : QString::number(mastitis.severity));
    }
    // Counting down from 4 finds the most severe covering case first: with 3 and 1 both filed and
    // covering, the new line joins 3.
    for (int v = 4; v >= 1; --v)
        if (coveringAt(v))
            return stem + QString::number(v);
    return stem + QStringLiteral("0");
}

// Files a line under a new key, or folds it into the line already there. The note is written
// before any cell is merged, so it shows both lines as they were.
void Cleaner::file(const QString &key, CleanLine fresh, const QString &event, const Mastitis &mastitis)
{
    CleanLine *filed = m_out.lines.find(key);
    if (!filed) {
        m_out.lines.add(key, std::move(fresh));
        return;
    }
    namedLine(m_settings.account, fresh.lineNumber); // merged into the line filed first, and noted
    m_out.amalgamated << FormatEventLineText(fresh.cells, m_headings, m_settings.severities, m_settings.lesions) +
                             QStringLiteral(" amalgamated into ") +
                             FormatEventLineText(filed->cells, m_headings, m_settings.severities,
                                                 m_settings.lesions);
    QStringList &merged = filed->cells;
    // Both lines come here without their trailing blanks, so at(pos) could run past the end of
    // either; they are widened to all the headings first.
    for (QStringList *cells : {&merged, &fresh.cells})
        while (cells->size() < m_headings.width())
            cells->append(QString());
    QString refileAs;
    const bool scored = event == kMobility || event == kCondition;
    // Only a clinical case takes over a severity, and only where the filed one is 0 or no number.
    // A severity 2 meeting key ...|0|0 fills the cell and asks for the key ...|0|2.
    if (const int pos = at("SEVERITY"); event == kMastitis && mastitis.subClinical == 0 && pos >= 0) {
        if (numberOf(merged.at(pos)).value_or(0) == 0) {
            merged[pos] = fresh.cells.at(pos);
            refileAs = key.section(QLatin1Char('|'), 0, -2) + QLatin1Char('|') + QString::number(mastitis.severity);
        }
    }
    // The higher score wins, and a cell that is no number counts as 0: a filed 2 and a new 3 give
    // 3.
    if (const int pos = at("SCORE"); scored && pos >= 0 &&
                                     numberOf(merged.at(pos)).value_or(0) < numberOf(fresh.cells.at(pos)).value_or(0))
        merged[pos] = fresh.cells.at(pos);
    // Each quarter keeps the larger value, so 1,0,0,0 and 0,1,0,0 become 1,1,0,0.
    if (!scored) {
        for (const QString &quarter : kQuarters) {
            const int pos = m_headings.position(quarter);
            if (pos >= 0 && quarterValue(fresh.cells, pos) > quarterValue(merged, pos))
                merged[pos] = fresh.cells.at(pos);
        }
    }
    if (const int pos = at("COMMENT"); pos >= 0) {
        const QString comment = fresh.cells.at(pos);
        // A comment the filed line already contains is not added again, so repeated lines do not
        // lengthen it.
        if (!comment.isEmpty() && !merged.at(pos).contains(comment))
            merged[pos] = QLatin1Char(' ') + merged.at(pos).trimmed() + comment;
    }
    dropTrailingBlanks(merged);
    if (!refileAs.isEmpty()) {
        // The line is moved out before its key is removed, because filed points into the
        // dictionary. A known severity's new key is free at this point: had it been in use,
        // mastitisKey would have chosen it.
        CleanLine moved = std::move(*filed);
        m_out.lines.remove(key);
        m_out.lines.add(refileAs, std::move(moved));
    }
}

} // namespace eventscsv

} // namespace import::readers
