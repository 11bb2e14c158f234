// The window tests share one application object, as the program does, on the
// toolkit's offscreen platform so they need no display.
#include <gtest/gtest.h>

#include "app/aplicacion.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app::Aplicacion application(argc, argv);
    return RUN_ALL_TESTS();
}
