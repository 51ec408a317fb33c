// main() of the test suites: a Qt application object for the suite, the locale
// pinned, then GoogleTest. The time zone stays the caller's: a test whose figures
// depend on it sets its own (ScopedTimeZone.h).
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

int main(int argc, char **argv)
{
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TAMLO_SOURCE_DIR", TAMLO_SOURCE_DIR, 0);
    setenv("TAMLO_BUILD_DIR", TAMLO_BUILD_DIR, 0);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
