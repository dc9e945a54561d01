// The engine's notes are written in this binary as BBV_DIAGNOSTICS would have them: several
// cases read them from standard output.
#include <gtest/gtest.h>

#include "platform/DiagnosticLog.h"

namespace {

class EngineNotesOn : public testing::Environment {
public:
    void SetUp() override { SetDiagnosticsOn(true); }
};

const testing::Environment* const kNotesOn = testing::AddGlobalTestEnvironment(new EngineNotesOn);

}  // namespace
