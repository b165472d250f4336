// The main() of the test programs that need the toolkit's application object: widgets, fonts and the
// event loop exist only while one lives. The offscreen platform unless the caller chose another, so
// that the tests run without a display.

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
