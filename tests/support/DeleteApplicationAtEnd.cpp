// The window suites make one QApplication for the whole process and keep it across tests. It is
// deleted here, after the last test and before exit: deleting it shuts the map's web engine
// down in order. Left to exit, the web engine's threads ran on while the process's static
// objects were destroyed and now and then corrupted the heap after every test had passed.
#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

class DeleteApplicationAtEnd : public ::testing::Environment {
public:
    void TearDown() override { delete QCoreApplication::instance(); }
};

::testing::Environment* const kRegistered = ::testing::AddGlobalTestEnvironment(new DeleteApplicationAtEnd);

}  // namespace
