#pragma once

#include <QString>
#include <cstdint>

namespace herd {

// The named column of the Breed row of the numeric breed code (BrdJVREqu) when that is not 0,
// else of the breed code (BrdCode), of the live type when one is given. No row: "????" when
// quiet, else 34410; several rows: 34411. Every error ends the program through ShowFatalDBError.
QString GetBreedField(const QString &breedCode, const QString &column, const QString &liveType, bool quiet,
                      std::int32_t jvrCode);

} // namespace herd
