// Sets the null sound device for every test of the binary (see NullAudio.h).
#include "tests/support/NullAudio.h"

#include <gtest/gtest.h>

namespace {

class NullAudio : public ::testing::Environment {
public:
    void SetUp() override { setenv("BLACKBOX_AUDIO", "null", 1); }
};

::testing::Environment* const kRegistered = ::testing::AddGlobalTestEnvironment(new NullAudio);

}  // namespace
