#pragma once

// An animal's movements in the extract, walked as the Load walks them: the verdict on each
// movement line and the days she is away from the farm.

#include "import/readers/JvrExtractLookAhead.h"
#include "vb/Variant.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace import::readers::jvrextract {

// An animal's movements taken as the Load's livestock stage takes them (veyanimals/MovementDay.h),
// which gives each movement line its verdict and, from the movements taken, the days she is away.
// The stage passes over a move-in while she is on the farm, and a move-out or a death while she
// is off it; the reader rejects each such line with its reason instead. She comes in with her
// first move-in; one with none is born in the herd on her birth date (the checks make her that
// movement), and so is one whose move-ins all come after her death. A move-out before her first
// move-in is one the stage would pass over. Records other than movements may be dated before her
// first move-in (her history from another herd), and are held only to her days away: after a
// move-out until the move-in that brings her back (that day she is home again), and after her
// death. The day she leaves is still a day on the farm.
class StaysAway {
public:
    void add(const AheadMove &move) { m_moves.push_back(move); }
    bool empty() const { return m_moves.empty(); }

    // Takes the movements added, in the stage's order.
    void settle(const vb::Date &birth);
    // For a movement line the stage's walk took: empty when it is taken, else why not. Nothing for
    // a line it did not see.
    std::optional<QString> verdict(std::int32_t fileLine) const;
    // Why an animal cannot have a record on date; empty when it can.
    QString offFarm(const vb::Date &date) const;

private:
    // Not yet come in: on the farm for her records, and, with no move-in to come, born in the herd.
    enum class Where { NotYetIn, On, Off, Dead };
    struct State {
        Where where = Where::NotYetIn;
        vb::Date since; // the move-in, move-out or death that put her there
    };
    struct Step {
        double day = 0;
        char16_t type = 0;
        State after;
    };

    static double dayOf(const vb::Date &date) { return std::floor(date.serial); }
    // A second movement of one type on one day is no movement (the reading refuses it as given
    // already), whatever the walk makes of the first.
    void dropRepeats();
    // The movements of one day, in the stage's order, each taken.
    void takeDay(std::vector<AheadMove>::iterator day, std::vector<AheadMove>::iterator end);
    void take(const AheadMove &move);
    QString entry(const AheadMove &move);
    QString exit(const AheadMove &move);
    // Her first move-in after the day of move, if any.
    const AheadMove *laterEntry(const AheadMove &move) const;

    std::vector<AheadMove> m_moves;
    State m_state;
    bool m_enteredOnce = false;
    std::vector<Step> m_taken; // in the walk's order
    std::vector<std::int32_t> m_refusedEntries;                // their file lines
    std::vector<std::pair<std::int32_t, QString>> m_verdicts; // file line, reason (empty: taken)
};

} // namespace import::readers::jvrextract
