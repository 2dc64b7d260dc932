// The number of the next temporary ear tag: all-digit suffixes of the prefix only, in 64 bits.
#include "ImportRunFixture.h"

#include "import/TemporaryTagNumbers.h"

namespace {

class TemporaryTagNumbersTest : public importtest::ImportRunFixture {};

TEST_F(TemporaryTagNumbersTest, HighestDigitSuffixPlusOne)
{
    // The match ignores case, so gallagher12 counts and gives 13, while a suffix such as X, 1E5, "
    // 99" or "-40" is passed over whole. The last case ends on the largest 64-bit value; its
    // twenty-digit suffix does not fit and is skipped.
    const struct {
        std::vector<const char *> tags;
        std::int64_t next;
    } cases[] = {
        {{}, 1},
        {{"GALLAGHER7", "gallagher12", "GALLAGHERX", "GALLAGHER1E5", "GALLAGHER 99", "GALLAGHER-40", "ICONIX50"}, 13},
        {{"GALLAGHER", "GALLAGHER0"}, 1},
        {{"GALLAGHER99999999999"}, 100000000000},
        {{"GALLAGHER9223372036854775806", "GALLAGHER99999999999999999999"}, 9223372036854775807},
    };
    for (const auto &c : cases) {
        // Rows left by an earlier case would raise the number: GALLAGHER0 would give 13, not 1.
        db().execute(QStringLiteral("DELETE FROM Livestock"));
        std::int32_t id = 900;
        for (const char *tag : c.tags)
            db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSDeleteInd) VALUES (?, 'B1', ?, 'D')"),
                         {id++, QString::fromLatin1(tag)});
        EXPECT_EQ(import::nextTemporaryTagNumber(db(), QStringLiteral("GALLAGHER")), c.next) << c.tags.size();
    }
}

} // namespace
