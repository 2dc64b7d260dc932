#include "veyanimals/CZarvoVetAnimalLoad.h"

#include "veyanimals/HerdHistory.h"

namespace veyanimals {

QString CZarvoVetAnimalLoad::LoadAnimalsMovementsSQL(std::int32_t animal, const QString &stockType) const
{
    // The stock type and the animal reach the text only after checking: a letter (and a letter
    // or digit), and a whole number.
    checkStockType(stockType);
    const QString family = stockType.trimmed().left(1).toUpper();
    QString sql = QStringLiteral(
                      "SELECT Movements.MoveLSID, Movements.MoveDate, Movements.MoveLSIDType "
                      "FROM Movements INNER JOIN Livestock ON Movements.MoveLSID = Livestock.LSIDNo "
                      "WHERE substr(Livestock.LSIDType, 1, 1) = '%1'")
                      .arg(family);
    if (animal > 0)
        sql += QStringLiteral(" AND Movements.MoveLSID = %1").arg(animal);
    sql += QStringLiteral(" ORDER BY Movements.MoveLSID, Movements.MoveDate");
    return sql;
}

} // namespace veyanimals
