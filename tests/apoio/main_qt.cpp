// The window and journey tests need one application object for the whole
// run: the program's own, so that a failure escaping a handler meets the same
// safety net as in the program. CTest sets QT_QPA_PLATFORM=offscreen, and a
// run by hand gets it too.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/aplicacao.hpp"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    quenvar::TAplicacao app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
