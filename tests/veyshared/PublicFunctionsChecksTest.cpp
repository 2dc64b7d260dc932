// What the import's checks ask of pf about numbers, ear tags and sex codes.
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <gtest/gtest.h>

namespace {

// pf is bound to an object owned by program, so program must stay declared first: members are
// built in declaration order.
class PublicFunctionsChecksTest : public ::testing::Test {
protected:
    vey::ScopedProgramObjects program;
    vey::PublicFunctions &pf = *program->pf;
};

TEST_F(PublicFunctionsChecksTest, NumbersAndTags)
{
    // NumbersOnly looks at characters and numericCode at the trimmed value: " 12 " fails the first
    // and passes the second, while 2147483648 is digits only but one past the 32-bit signed
    // maximum. The ear tag keeps just letters and digits, so "-5" becomes "5"; fhNo loses spaces
    // but keeps punctuation. Both are upper-cased.
    const struct {
        const char *text;
        bool numbersOnly, numericCode;
        const char *eartag, *fhNo;
    } cases[] = {
        {"0123", true, true, "0123", "0123"},
        {"", false, false, "", ""},
        {" 12 ", false, true, "12", "12"},
        {"12a", false, false, "12A", "12A"},
        {"-5", false, false, "5", "-5"},
        {"2147483647", true, true, "2147483647", "2147483647"},
        {"2147483648", true, false, "2147483648", "2147483648"},
        {"uk 123-456/78.9\\0", false, false, "UK1234567890", "UK123-456/78.9\\0"},
        {" hol 2 34 ", false, false, "HOL234", "HOL234"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(pf.IsNumbersOnly(text), c.numbersOnly) << c.text;
        EXPECT_EQ(pf.NumericMgtCode(text), c.numericCode) << c.text;
        EXPECT_EQ(pf.FormatEartag(text), QString::fromLatin1(c.eartag)) << c.text;
        EXPECT_EQ(pf.FormatFHNo(text), QString::fromLatin1(c.fhNo)) << c.text;
    }
}

TEST_F(PublicFunctionsChecksTest, SexCodesOfAFamily)
{
    EXPECT_EQ(pf.GetSteerSex(QStringLiteral("B"), true), QStringLiteral("S"));
    // With true, a steer has no further steer code and the answer is empty; without it, the next
    // line shows the answer falls back to the sire code.
    EXPECT_EQ(pf.GetSteerSex(QStringLiteral("S"), true), QString());
    EXPECT_EQ(pf.GetSteerSex(QStringLiteral("S")), pf.GetSireSex(QStringLiteral("S")));
    EXPECT_EQ(pf.GetLact0Sex(QStringLiteral("b")), QStringLiteral("H"));
    EXPECT_EQ(pf.GetLact0Sex(QStringLiteral("S")), pf.GetDamSex(QStringLiteral("S")));
}

} // namespace
