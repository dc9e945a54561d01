#pragma once
// Texts of the main window that the string table does not hold: control tooltips, the frame
// capture's questions and failure reports, the magnifier's notice. Korean for the Korean
// primary language id (0x12), English otherwise, like the string table's pairs.
#include <QString>
#include <cstdint>

enum class WindowText {
    CaptureReplace,      // %1: the existing files, one per line
    CaptureFailed,       // %1: the file, %2: the reason
    ReasonNoPicture,
    ReasonNoFolder,
    ReasonIsFolder,
    ReasonNoPermission,
    ReasonWriteFailed,
    CaptureCaption,
};

QString LoadWindowText(WindowText text, uint16_t langId);

// The tooltip of the main window's control with this id; empty when it has none.
QString ControlTip(int controlId, uint16_t langId);
