/*
 * Holds two matchers, Like and JetLike, to one table of texts and patterns. Each row carries an
 * expected answer for either matcher, so rows whose two flags differ show where letter case
 * decides. Two further tests cover malformed patterns, which must raise a VbError, and a
 * LikePattern that is built once and matched more than once.
 */
#include "vb/Like.h"
#include "vb/VbError.h"

#include "support/CaseNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

struct LikeCase {
    const char *text;
    const char *pattern;
    bool binary;    // exact comparison
    bool textMode;  // letter case ignored, as the dataset's LIKE does
};
// GoogleTest finds this by argument-dependent look-up, so it has to stay in the namespace of
// LikeCase.
void PrintTo(const LikeCase &c, std::ostream *os) { testsupport::printCase(os, {c.text, c.pattern}); }

class LikeCases : public testing::TestWithParam<LikeCase> {};

TEST_P(LikeCases, Match)
{
    const LikeCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const QString pattern = QString::fromUtf8(c.pattern);
    EXPECT_EQ(Like(text, pattern), c.binary) << c.text << " Like " << c.pattern;
    EXPECT_EQ(JetLike(text, pattern), c.textMode) << c.text << " LIKE " << c.pattern;
}

// A set takes exactly one character, so "AB" fails "[!XYZ]". "x" passes it only when case counts,
// since x otherwise folds into the set. An empty "[]" takes no character, and a "]" without an
// opening bracket stands for itself.
INSTANTIATE_TEST_SUITE_P(
    Patterns, LikeCases,
    testing::Values(LikeCase{"BHeifer", "B*", true, true}, LikeCase{"bheifer", "B*", false, true},
                    LikeCase{"", "*", true, true}, LikeCase{"", "?", false, false}, LikeCase{"abc", "a?c", true, true},
                    LikeCase{"ac", "a?c", false, false}, LikeCase{"a1c", "a#c", true, true},
                    LikeCase{"abc", "a#c", false, false}, LikeCase{"B", "[BPITRXYZ]*", true, true},
                    LikeCase{"Move", "[BPITRXYZ]*", false, false}, LikeCase{"X", "[!XYZ]", false, false},
                    LikeCase{"A", "[!XYZ]", true, true}, LikeCase{"AB", "[!XYZ]", false, false},
                    LikeCase{"x", "[!XYZ]", true, false}, LikeCase{"F^C", "*[^]*", true, true},
                    LikeCase{"FC", "*[^]*", false, false}, LikeCase{"C@", "*[@^]*", true, true},
                    LikeCase{"NV", "*V*", true, true}, LikeCase{"nv", "*V*", false, true},
                    LikeCase{"m", "[a-z]", true, true}, LikeCase{"M", "[a-z]", false, true},
                    LikeCase{"-", "[a-]", true, true}, LikeCase{"*", "[*]", true, true}, LikeCase{"x", "[*]", false, false},
                    LikeCase{"ab", "a[]b", true, true}, LikeCase{"a]", "a]", true, true},
                    LikeCase{"abcabd", "*ab?", true, true}, LikeCase{"aXbXc", "*X*X*", true, true},
                    LikeCase{"aXb", "*X*X*", false, false}, LikeCase{"mississippi", "*sip*i", true, true},
                    LikeCase{"12", "12", true, true}, LikeCase{"123", "12", false, false}),
    testsupport::PrintedCaseName());

TEST(Like, BadPatternsRaise93)
{
    // One bracket is not closed, the other range runs backwards. In "a[z-a]" the leading a uses up
    // the whole text, yet the error is still due.
    for (const char *pattern : {"[abc", "a[z-a]"}) {
        try {
            Like(QStringLiteral("a"), QString::fromLatin1(pattern));
            // Reached only when Like returned without raising.
            ADD_FAILURE() << pattern;
        } catch (const VbError &error) {
            EXPECT_EQ(error.number(), err::InvalidPattern) << pattern;
        }
    }
}

TEST(Like, CompiledPatternIsReusable)
{
    const LikePattern pattern(QStringLiteral("'*v*'"), Qt::CaseInsensitive);
    EXPECT_TRUE(pattern.matches(u"'NV'"));
    EXPECT_FALSE(pattern.matches(u"'NA'"));
}

} // namespace
