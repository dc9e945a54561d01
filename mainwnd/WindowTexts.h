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
    // The clip: marks, the export dialog, its progress and its summary.
    ClipMenuStart,          // the video's context menu; the key after a tab
    ClipMenuEnd,
    ClipMenuClear,
    ClipMenuExport,
    ClipStartSet,           // %1: the time of the mark
    ClipEndSet,
    ClipMarksCleared,
    ClipNoRecording,
    ClipStartNotBefore,     // %1: the clip's end (the end mark, else the recording's end)
    ClipEndNotAfter,        // %1: the clip's start (the start mark, else 00:00:00.0)
    ClipCaption,
    ClipRange,              // %1: recording, %2 start, %3 end, %4 length in seconds
    ClipPictureLabel,
    ClipLayoutTracks,
    ClipLayoutFront,
    ClipLayoutRear,
    ClipLayoutSideBySide,
    ClipLayoutPip,
    ClipOverlay,
    ClipNoteCopy,
    ClipNoteReencode,
    ClipNoteGpx,
    ClipFolderLabel,
    ClipBrowse,
    ClipFileLabel,
    ClipExportButton,
    ClipCancelButton,
    ClipBadName,
    ClipNoFolder,           // the folder field is empty or not a full path
    ClipFolderUnusable,     // %1: folder, %2: the reason
    ClipReplace,            // %1: the existing files, one per line
    ClipFolderNotKept,      // %1: the reason
    ClipCancelTip,
    ClipSaved,              // %1: the MP4, %2: its GPX's file name, %3 start, %4 end
    ClipBeganEarlier,       // %1: seconds before the start mark
    ClipPartial,            // %1: the reason, %2: the MP4 kept, %3 start, %4 end
    ClipFailed,             // %1: the reason
    ClipCancelled,
};

QString LoadWindowText(WindowText text, uint16_t langId);

// The tooltip of the main window's control with this id; empty when it has none.
QString ControlTip(int controlId, uint16_t langId);
