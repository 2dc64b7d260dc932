#pragma once

// Widgets need an application object: made once, on first use, by the test programs that show
// windows (they link the widgets library themselves).

#include <QApplication>

inline void ensureApplication()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "tests";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}
