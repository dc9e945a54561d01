#pragma once
// How gtest prints the main window's named states in a failed comparison: by name
// ("WindowLayout::FullScreen"), not as the bytes of the value; the engine's status with them.
// Every test file that compares them includes this (through WindowFixture.h) so that one
// binary prints them one way.
#include <ostream>

#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/LayoutRects.h"
#include "tests/support/EngineStatePrint.h"

inline void PrintTo(WindowLayout layout, std::ostream* os)
{
    switch (layout) {
    case WindowLayout::Normal:
        *os << "WindowLayout::Normal";
        return;
    case WindowLayout::FullScreen:
        *os << "WindowLayout::FullScreen";
        return;
    }
    *os << "WindowLayout(" << static_cast<int>(layout) << ")";
}

inline void PrintTo(PaneSlot slot, std::ostream* os)
{
    switch (slot) {
    case PaneSlot::Hidden:
        *os << "PaneSlot::Hidden";
        return;
    case PaneSlot::Large:
        *os << "PaneSlot::Large";
        return;
    case PaneSlot::Small:
        *os << "PaneSlot::Small";
        return;
    }
    *os << "PaneSlot(" << static_cast<int>(slot) << ")";
}

inline void PrintTo(CSamplePlayerDlg::DownloadPhase phase, std::ostream* os)
{
    switch (phase) {
    case CSamplePlayerDlg::DownloadPhase::Idle:
        *os << "DownloadPhase::Idle";
        return;
    case CSamplePlayerDlg::DownloadPhase::Running:
        *os << "DownloadPhase::Running";
        return;
    case CSamplePlayerDlg::DownloadPhase::Ending:
        *os << "DownloadPhase::Ending";
        return;
    }
    *os << "DownloadPhase(" << static_cast<int>(phase) << ")";
}

inline void PrintTo(CSamplePlayerDlg::PositionReadout readout, std::ostream* os)
{
    switch (readout) {
    case CSamplePlayerDlg::PositionReadout::Seconds:
        *os << "PositionReadout::Seconds";
        return;
    case CSamplePlayerDlg::PositionReadout::Frame:
        *os << "PositionReadout::Frame";
        return;
    }
    *os << "PositionReadout(" << static_cast<int>(readout) << ")";
}
