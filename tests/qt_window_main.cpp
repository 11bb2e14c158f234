// The window tests share one application object, as the program does, on the
// toolkit's offscreen platform so they need no display.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui-qt/toolkit.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication toolkit(argc, argv);
    qtui::SpanishTexts texts;
    qtui::UseSpanishTexts(toolkit, texts);
    return RUN_ALL_TESTS();
}
