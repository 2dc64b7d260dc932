#include "support/TestFolders.h"

#include <gtest/gtest.h>

// The main of every test program: GoogleTest's, with folders of its own for each test.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::giveEachTestItsOwnFolders();
    return RUN_ALL_TESTS();
}
