// The import-herd keys of the registry readers: one key per identity, and the animal number
// pointing back at the key its animal record gave.
#include "veylinks/CImportFileHandling.h"

#include <gtest/gtest.h>

namespace {

using veylinks::CImportFileHandling;

// Each row fills some of the five arguments and gives the key expected. An identity wins over the
// jumbo and is upper-cased with its blanks removed, so "ie 123 4" with jumbo "J9" gives
// "E|IE1234". A blank identity counts as none. The letter or the second value alone identifies
// nothing and gives ten question marks.
TEST(AnimalKeysTest, KeysComeFromTheFirstIdentityGiven)
{
    CImportFileHandling handling;
    const struct {
        const char *number, *second, *identity, *letter, *jumbo, *key;
    } cases[] = {
        {"", "", "ie 123 4", "1", "J9", "E|IE1234"},
        {"", "", " ie1234 ", "", "", "E|IE1234"},
        {"", "", "", "", "j 9", "J|J9"},
        {"77", "", "", "1", "", "N|77"},
        {"", "", "  ", "1", " ", "??????????"},
        {"", "1", "", "", "", "??????????"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(handling.GetJVRAnimalKey(QLatin1String(c.number), QLatin1String(c.second), QLatin1String(c.identity),
                                           QLatin1String(c.letter), QLatin1String(c.jumbo)),
                  QLatin1String(c.key))
            << c.identity;
}

// The calls must stay in this order on one handling, since each later lookup relies on what an
// earlier call stored.
TEST(AnimalKeysTest, TheAnimalNumberAloneFindsTheKeyItsRecordGave)
{
    CImportFileHandling handling;
    // No record has tied 501 to an identity yet, so the key falls back to the number itself.
    EXPECT_EQ(handling.GetJVRAnimalKey(QStringLiteral("501"), QStringLiteral("1"), {}, {}, {}), QStringLiteral("N|501"));
    // The identity outranks both the number and jumbo "J1", and 501 now points at "E|IE55" instead
    // of "N|501".
    EXPECT_EQ(handling.GetJVRAnimalKey(QStringLiteral("501"), QStringLiteral("1"), QStringLiteral("IE55"),
                                       QStringLiteral("1"), QStringLiteral("J1")),
              QStringLiteral("E|IE55"));
    // The leading blank is ignored, so " 501" finds the entry stored for "501".
    EXPECT_EQ(handling.GetJVRAnimalKey(QStringLiteral(" 501"), QStringLiteral("1"), {}, {}, {}), QStringLiteral("E|IE55"));
    EXPECT_EQ(handling.GetJVRAnimalKey(QStringLiteral("502"), QStringLiteral("1"), {}, QStringLiteral("1"),
                                       QStringLiteral("J2")),
              QStringLiteral("J|J2"));
    EXPECT_EQ(handling.GetJVRAnimalKey(QStringLiteral("502"), QStringLiteral("1"), {}, {}, {}), QStringLiteral("J|J2"));
    // An animal whose identity happens to read like the placeholder text must not share the
    // placeholder's key.
    EXPECT_NE(handling.UnspecifiedSire(), handling.GetJVRAnimalKey({}, {}, QStringLiteral("UNSPECIFIED SIRE"), {}, {}));
}

} // namespace
