// A failed comparison of the engine's and the window's named states names the values, so that
// the message says which state was found and which was wanted.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/mainwnd/WindowFixture.h"

namespace {

using ::testing::PrintToString;

// Google Test builds a failure message with PrintToString, so checking that function's result
// checks what a failed comparison would show. A value without a name, such as 7 for PlayerStatus,
// must still print its type and number.
TEST(StatePrint, EveryNamedStatePrintsByNameAndAnUnnamedValueByNumber)
{
    using Dlg = CSamplePlayerDlg;
    // The left side is printed while the table is built. The enums nested in the dialog class
    // print without the class name: Dlg::DownloadPhase::Idle gives "DownloadPhase::Idle".
    const std::vector<std::pair<std::string, const char*>> cases = {
        {PrintToString(PlayerStatus::Playing), "PlayerStatus::Playing"},
        {PrintToString(PlayerStatus::Standing), "PlayerStatus::Standing"},
        {PrintToString(PlayerStatus::Stopped), "PlayerStatus::Stopped"},
        {PrintToString(static_cast<PlayerStatus>(7)), "PlayerStatus(7)"},
        {PrintToString(WindowLayout::Normal), "WindowLayout::Normal"},
        {PrintToString(WindowLayout::FullScreen), "WindowLayout::FullScreen"},
        {PrintToString(PaneSlot::Hidden), "PaneSlot::Hidden"},
        {PrintToString(PaneSlot::Large), "PaneSlot::Large"},
        {PrintToString(PaneSlot::Small), "PaneSlot::Small"},
        {PrintToString(Dlg::DownloadPhase::Idle), "DownloadPhase::Idle"},
        {PrintToString(Dlg::DownloadPhase::Running), "DownloadPhase::Running"},
        {PrintToString(Dlg::DownloadPhase::Ending), "DownloadPhase::Ending"},
        {PrintToString(Dlg::PositionReadout::Seconds), "PositionReadout::Seconds"},
        {PrintToString(Dlg::PositionReadout::Frame), "PositionReadout::Frame"},
    };
    // The std::string on the left makes this a comparison of contents. EXPECT continues after a
    // mismatch, so one run reports each wrong name.
    for (const auto& [printed, expected] : cases)
        EXPECT_EQ(printed, expected);
}

}  // namespace
