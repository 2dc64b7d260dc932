#pragma once

// The program-folder fixture with the application object a window needs.

#include "support/ProgramFolderFixture.h"
#include "support/WidgetApplication.h"

class MainWindowFixture : public ProgramFolderFixture {
protected:
    void SetUp() override
    {
        ensureApplication();
        ProgramFolderFixture::SetUp();
    }
};
