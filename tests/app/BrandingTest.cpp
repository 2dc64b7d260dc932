/*
 * Runs branding keywords through ReadBrandingMode and checks the mode number each one stores in
 * the sandbox's globals and whether the user is warned.
 */
#include "app/Branding.h"
#include "support/StartUpSandbox.h"

#include <gtest/gtest.h>

TEST(Branding, KeywordsGiveTheirModeAndAnythingElseWarns)
{
    ProgramSandbox sandbox;
    struct Case {
        const char *keyword;
        int mode;
        bool warned;
    } cases[] = {
        {"NONE", 0, false}, {" lwrs ", 1, false}, {"Prellix", 2, false}, {"KVW", 3, false},
        {"hobrane", 4, false}, {"", 0, true}, {"ACME", 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyword);
        sandbox.messages->clear();
        // 9 is not the expected mode of a row, so a call that left the field untouched would fail
        // even where the fallback to 0 is expected.
        sandbox.g().g_BP_Mode = 9;
        app::ReadBrandingMode(QString::fromLatin1(c.keyword));
        EXPECT_EQ(sandbox.g().g_BP_Mode, c.mode);
        ASSERT_EQ(sandbox.messages->shown().size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(sandbox.messages->shown()[0].prompt, QStringLiteral("Error Reading Branding File - Revert to Veyro"));
            EXPECT_EQ(sandbox.messages->shown()[0].buttons, 48);
            EXPECT_EQ(sandbox.messages->shown()[0].title, QStringLiteral("JVR to PLQ Converter"));
        }
    }
}
