#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>

QApplication* TestApplication()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "mainwnd_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        new QApplication(argc, argv);
        // The toolkit's setlocale(LC_ALL, "") fails whole when one category names a locale that
        // is not installed (the fixtures' LANG=en_US.UTF-8 on a bare machine): the categories
        // that shape numbers and dates still follow their own variables, as on a desktop.
        std::setlocale(LC_NUMERIC, "");
        std::setlocale(LC_TIME, "");
    }
    return qobject_cast<QApplication*>(QApplication::instance());
}

namespace {

// Deleted after the last test and before exit: deleting it shuts the map's web engine down in
// order. Left to exit, the web engine's threads ran on while the process's static objects were
// destroyed and now and then corrupted the heap after every test had passed.
class DeleteApplicationAtEnd : public ::testing::Environment {
public:
    void TearDown() override { delete QCoreApplication::instance(); }
};

::testing::Environment* const kRegistered = ::testing::AddGlobalTestEnvironment(new DeleteApplicationAtEnd);

}  // namespace
