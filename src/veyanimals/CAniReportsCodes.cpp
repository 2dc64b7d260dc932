// The mastitis severity and lameness lesion lists of the animal reports.
#include "veyanimals/CAniReports.h"

#include <utility>
#include <vector>

namespace veyanimals {

namespace {

using CodeList = std::vector<std::pair<int, const char *>>;

// Fills both outputs from one table, so the list and the dictionary cannot disagree. The code is
// text in the list but a number in the dictionary.
dao::Recordset codeList(const CodeList &entries, vb::Dictionary<> &codes)
{
    dao::Recordset list = dao::Recordset::inMemory();
    list.appendField(QStringLiteral("Code"), dao::ColumnKind::Text, 10);
    list.appendField(QStringLiteral("FullDescription"), dao::ColumnKind::Text, 50);
    // Entries from an earlier call would otherwise remain, such as cattle lesions among those of
    // sheep.
    codes.removeAll();
    for (const auto &[code, description] : entries) {
        list.addNew();
        list.setValue(QStringLiteral("Code"), QString::number(code));
        list.setValue(QStringLiteral("FullDescription"), QString::fromLatin1(description));
        list.update();
        // Keys are upper case, so a caller must look up "FOOT ROT", not "Foot Rot", to get 6.
        codes.setItem(QString::fromLatin1(description).toUpper(), code);
    }
    list.moveFirst();
    return list;
}

} // namespace

dao::Recordset CAniReports::GetMastitisSeverityRS(vb::Dictionary<> &codes) const
{
    static const CodeList severities = {{0, "Unknown"}, {1, "Mild"}, {2, "Moderate"}, {3, "Severe"}, {4, "Toxic"}};
    return codeList(severities, codes);
}

dao::Recordset CAniReports::GetLameLesionTypeRS(const QString &family, vb::Dictionary<> &codes) const
{
    static const CodeList cattle = {{0, "Other"}, {1, "Digital Dermatitis"}, {2, "Foul"}, {3, "Solar Ulcer"},
                                    {4, "White Line Lesion"}};
    // Apart from the shared 0, these codes do not overlap those of cattle, so a stored code from 1
    // to 8 names one lesion.
    static const CodeList sheep = {{0, "Other"}, {5, "Claw Lesion"}, {6, "Foot Rot"}, {7, "Scald"},
                                   {8, "Strawberry Foot Rot"}};
    // Only the first character counts and it is not trimmed: "sheep" gives the sheep list, while "
    // S" or an empty text gives the cattle one.
    return codeList(family.left(1).toUpper() == QLatin1String("S") ? sheep : cattle, codes);
}

} // namespace veyanimals
