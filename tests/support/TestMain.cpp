// main() of the test suites: a Qt application object for the suite, the time zone
// and locale pinned, then GoogleTest.
#include <gtest/gtest.h>

#include <QLocale>

#ifdef TAMLO_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <cstdlib>
#include <ctime>

int main(int argc, char **argv)
{
    // ctest sets these too; a suite started by hand gets the same world.
    setenv("TZ", "Europe/Berlin", 0);
    tzset();
#ifdef TAMLO_TEST_GUI
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
