// An animal's movements in the extract, walked as the Load walks them.
#include "import/readers/JvrExtractStaysAway.h"
#include "import/readers/JvrExtractValues.h"

#include "veyanimals/MovementDay.h"

#include <QSet>
#include <algorithm>

namespace import::readers::jvrextract {

// Call it once, after the last add and before verdict or offFarm, which answer from what this walk
// leaves. Repeats go first, then the rest is grouped by day and taken one day at a time, each move
// judged by the state the earlier ones left.
void StaysAway::settle(const vb::Date &birth)
{
    dropRepeats();
    std::stable_sort(m_moves.begin(), m_moves.end(),
                     [](const AheadMove &a, const AheadMove &b) { return dayOf(a.date) < dayOf(b.date); });
    // The first move of a group always matches its own day, so end lies past day and the loop
    // moves on each turn.
    for (auto day = m_moves.begin(); day != m_moves.end();) {
        const auto end = std::find_if(day, m_moves.end(),
                                      [&](const AheadMove &move) { return dayOf(move.date) != dayOf(day->date); });
        takeDay(day, end);
        day = end;
    }
    // This waits for the end of the walk, since only then is it known that no move-in was taken.
    // Without one she was never On, so the move-ins refused here are those dated after her death.
    if (!m_enteredOnce)
        for (auto &[line, reason] : m_verdicts)
            if (std::find(m_refusedEntries.begin(), m_refusedEntries.end(), line) != m_refusedEntries.end())
                reason += QStringLiteral("; with no other move-in she is loaded as born in the herd on ") +
                          shownDay(birth);
    // Held for each animal of the herd while it is read: only what the records need is kept.
    m_moves = {};
    // Both lists served only the walk; verdict and offFarm read m_verdicts and m_taken. From here
    // on empty() answers true.
    m_refusedEntries = {};
    m_taken.shrink_to_fit();
    m_verdicts.shrink_to_fit();
}

void StaysAway::takeDay(std::vector<AheadMove>::iterator day, std::vector<AheadMove>::iterator end)
{
    // In key order first: entries B and P, then X and Z.
    std::sort(day, end, [](const AheadMove &a, const AheadMove &b) { return a.type < b.type; });
    // dropRepeats left no two moves of one type on a day, so the unstable sort above still gives a
    // single order. Whether she is on the farm is read before the day's first move is taken, as
    // taking it changes the state.
    veyanimals::OrderMovementDay(day, end, m_state.where == Where::On,
                                 [](const AheadMove &move) { return QChar(move.type); });
    for (; day != end; ++day)
        take(*day);
}

std::optional<QString> StaysAway::verdict(std::int32_t fileLine) const
{
    for (const auto &[line, reason] : m_verdicts)
        if (line == fileLine)
            return reason;
    return std::nullopt;
}

QString StaysAway::offFarm(const vb::Date &date) const
{
    // m_taken runs in day order, so the last step before the date gives her state as that day
    // began. If she left on 10 March, a record of the 10th passes and one of the 11th does not; if
    // she is back on the 20th, a record of the 20th passes.
    const double day = dayOf(date);
    const State *before = nullptr;
    bool comesBack = false;
    for (const Step &step : m_taken) {
        if (step.day < day)
            before = &step.after;
        else if (step.day == day && veyanimals::IsEntryType(QChar(step.type)))
            comesBack = true;
    }
    // No movement was taken on an earlier day, so there is nothing to hold the record to.
    if (!before)
        return {};
    if (before->where == Where::Dead)
        return QStringLiteral("the date is after the animal died on ") + shownDay(before->since);
    if (before->where == Where::Off && !comesBack)
        return QStringLiteral("the date is after the animal left the herd on ") + shownDay(before->since);
    return {};
}

void StaysAway::dropRepeats()
{
    QSet<std::pair<double, char16_t>> seen;
    std::vector<AheadMove> kept;
    kept.reserve(m_moves.size());
    for (const AheadMove &move : m_moves) {
        // The first line added keeps its place and later ones are refused. A B and a P on one day
        // differ in type, so both stay for the walk to judge.
        if (seen.contains({dayOf(move.date), move.type})) {
            m_verdicts.emplace_back(move.fileLine, QStringLiteral("this movement on this day is already given"));
        } else {
            seen.insert({dayOf(move.date), move.type});
            kept.push_back(move);
        }
    }
    m_moves = std::move(kept);
}

void StaysAway::take(const AheadMove &move)
{
    const bool entering = veyanimals::IsEntryType(QChar(move.type));
    const QString reason = entering ? entry(move) : exit(move);
    m_verdicts.emplace_back(move.fileLine, reason);
    // entry and exit change m_state only when they accept the move, so the step stores the state
    // after it, and a refused move leaves no trace in the state.
    if (reason.isEmpty())
        m_taken.push_back({dayOf(move.date), move.type, m_state});
    else if (entering)
        m_refusedEntries.push_back(move.fileLine);
}

QString StaysAway::entry(const AheadMove &move)
{
    switch (m_state.where) {
    case Where::Dead:
        return QStringLiteral("the date is after the animal died on ") + shownDay(m_state.since);
    case Where::On:
        return QStringLiteral("the animal is already on the farm: she came in on %1 and has not left")
            .arg(shownDay(m_state.since));
    // Not yet in, or off the farm: either way the move-in is taken, so an animal may leave and
    // return many times.
    default:
        m_state = {Where::On, move.date};
        m_enteredOnce = true;
        return {};
    }
}

QString StaysAway::exit(const AheadMove &move)
{
    switch (m_state.where) {
    case Where::Dead:
        return QStringLiteral("the date is after the animal died on ") + shownDay(m_state.since);
    case Where::Off:
        return QStringLiteral("the date is after the animal left the herd on ") + shownDay(m_state.since);
    // Only a move-out is refused for a later move-in. With none to come she counts as born in the
    // herd and may leave. A death is taken either way, and move-ins after it are then refused.
    case Where::NotYetIn:
        if (move.type == u'X')
            if (const AheadMove *in = laterEntry(move); in)
                return QStringLiteral("the animal has not come in yet: the extract moves her in on ") +
                       shownDay(in->date);
        break;
    case Where::On:
        break;
    }
    m_state = {move.type == u'Z' ? Where::Dead : Where::Off, move.date};
    return {};
}

const AheadMove *StaysAway::laterEntry(const AheadMove &move) const
{
    // settle has sorted m_moves by day, so the first match is the earliest. A move-in on the same
    // day does not count as later.
    for (const AheadMove &other : m_moves)
        if (dayOf(other.date) > dayOf(move.date) && veyanimals::IsEntryType(QChar(other.type)))
            return &other;
    return nullptr;
}

} // namespace import::readers::jvrextract
