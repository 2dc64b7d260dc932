/*
 * Checks how a Variant converts between numbers, texts and dates, and how a VbError builds its
 * source text as it is passed up through callers. Conversions round halves to the even neighbour,
 * and a Null refuses to become a number.
 */
#include "vb/Variant.h"
#include "vb/VbError.h"

#include <gtest/gtest.h>

using vb::Variant;

TEST(Variant, WholeNumberConversionsRoundHalvesToEven)
{
    EXPECT_EQ(Variant(2.5).toLong(), 2);
    EXPECT_EQ(Variant(3.5).toLong(), 4);
    EXPECT_EQ(Variant(-2.5).toInt(), -2);
    // The blanks around the number are ignored, and 7.5 lies between 7 and 8, so the even 8 is
    // taken.
    EXPECT_EQ(Variant(QStringLiteral(" 7.5 ")).toLong(), 8);
}

TEST(Variant, EmptyAndNullCoerceAsTheLanguageDoes)
{
    EXPECT_EQ(Variant().toLong(), 0);
    EXPECT_EQ(Variant().toString(), QString());
    EXPECT_THROW(Variant::null().toLong(), vb::VbError);
    // True counts as -1, not 1.
    EXPECT_TRUE(Variant(true).toDouble() == -1.0);
}

TEST(Variant, DatesPrintDayFirst)
{
    EXPECT_EQ(Variant(vb::Date{0}).toString(), QStringLiteral("30/12/1899"));
    EXPECT_EQ(Variant(QStringLiteral("31/05/2015")).toDate().serial, 42155);
    EXPECT_EQ(Variant(QStringLiteral("2015-05-31")).toDate().serial, 42155);
}

TEST(VbError, SourceChainForms)
{
    const vb::VbError inner(2051, QStringLiteral("Key not known: X"), QStringLiteral("bad"));
    EXPECT_EQ(inner.chained(QStringLiteral("RegistryAccess"), QStringLiteral("RegGetData")).source(),
              QStringLiteral("<3>RegistryAccess: RegGetData|Key not known: X"));
    EXPECT_EQ(inner.chained(QStringLiteral("AmendLSRecord")).source(), QStringLiteral("<3> AmendLSRecord|Key not known: X"));
    // Here the earlier text goes into the description, ahead of the original "bad", and the source
    // keeps just the new place.
    const auto moved = inner.chainedIntoDescription(QStringLiteral("RegistryAccess"), QStringLiteral("SetKeyData"));
    EXPECT_EQ(moved.source(), QStringLiteral("<3>RegistryAccess: SetKeyData"));
    EXPECT_EQ(moved.description(), QStringLiteral("<3>RegistryAccess: SetKeyData|Key not known: X|bad"));
}
