#include "veyanimals/MovementsTaken.h"

#include "veyanimals/HerdObjects.h"
#include "veyanimals/MovementDay.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace veyanimals {

namespace {

double takenDay(const CMovement *move) { return std::floor(move->MoveDate.serial); }
QChar takenLetter(const CMovement *move) { return move->MoveType.size() == 1 ? move->MoveType.front() : QChar(); }

// Where she is after the movements taken before the day (after all of them for none).
bool onFarmBefore(const CMovements &movements, std::optional<double> day)
{
    bool onFarm = false;
    for (const CMovement *move : MovementsAsTaken(movements)) {
        if (day && takenDay(move) >= *day)
            break;
        onFarm = OnFarmAfter(takenLetter(move), onFarm);
    }
    return onFarm;
}

} // namespace

std::vector<const CMovement *> MovementsAsTaken(const CMovements &movements)
{
    std::vector<const CMovement *> moves;
    moves.reserve(static_cast<std::size_t>(movements.Movements.count()));
    for (const CMovement &move : movements.Movements)
        moves.push_back(&move);
    // Key order first (the day, then the type), as the collection's keys sort.
    std::sort(moves.begin(), moves.end(), [](const CMovement *a, const CMovement *b) {
        const double dayA = takenDay(a), dayB = takenDay(b);
        return dayA != dayB ? dayA < dayB : a->MoveType < b->MoveType;
    });
    OrderMovementDays(moves.begin(), moves.end(), false, takenDay, takenLetter);
    return moves;
}

bool OnFarmAsDayBegins(const CMovements &movements, const vb::Date &date)
{
    return onFarmBefore(movements, std::floor(date.serial));
}

bool OnFarmAtEnd(const CMovements &movements) { return onFarmBefore(movements, std::nullopt); }

} // namespace veyanimals
