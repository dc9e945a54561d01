#pragma once
// Texts of the main window that the string table does not hold: control tooltips, the frame
// capture's questions and failure reports, the clip's, the list's and the status line's words for
// recordings that cannot be played. One table per language (mainwnd/WindowTexts.cpp), a row per
// text in the enum's order: Korean for the Korean primary language id (0x12), English otherwise.
// A new text is one enumerator and one row in each table (checked when they are compiled).
#include <QString>
#include <cstdint>
#include <initializer_list>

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
    FolderUnusable,         // %1: folder, %2: the reason (the clip's and the download's)
    ClipReplace,            // %1: the existing files, one per line
    FolderNotKept,          // %1: the reason (the clip's and the download's)
    ClipCancelTip,
    ClipSaved,              // %1: the MP4, %2: its GPX's file name, %3 start, %4 end
    ClipBeganEarlier,       // %1: seconds before the start mark
    ClipPartial,            // %1: the reason, %2: the MP4 kept, %3 start, %4 end
    ClipFailed,             // %1: the reason
    ClipCancelled,
    // The clip of a trip: what it is cut from, the note on its time line, its summaries.
    ClipTripShown,          // %1: the trip's start, %2: its recordings
    ClipNoteTrip,
    ClipMarksClearedTrip,
    ClipSavedTrip,          // as ClipSaved
    ClipPartialTrip,        // as ClipPartial
    // Recordings that cannot be played: the empty list's text, the status line, a row's tooltip.
    ListNoCard,  // the empty list: no card
    ListReadingCard,
    ListNoneOfKind,
    ListTheOneNotPlayable,  // %1: files of the kind (here 1)
    ListTheOneTooSmall,  // %1: files, %2: too small of them, %3: the least recording in KiB
    ListNonePlayable,  // %1: files of the kind
    ListNonePlayableOneTooSmall,  // as ListTheOneTooSmall
    ListNonePlayableTooSmall,  // as ListTheOneTooSmall
    Opening,  // the status line while an open waits; %1: the recording
    NameRefused,  // %1: the name check's own English reason
    NotOpened,  // %1: the recording, %2: why
    NoCardReason,
    PlaybackStopped,  // %1: why
    Skipped,  // %1: the recording, %2: why it cannot be played
    NothingPlayableTheOne,  // %1: the recordings skipped (here 1)
    NothingPlayable,  // %1: the recordings skipped
    RowStoppedAt,  // a row's tooltip; %1: the time, %2: why
    PlaybackStoppedAt,  // %1: the recording, %2: the time, %3: why
    PlayedWithGapOne,  // %1: the recording, %2: frames passed over (here 1)
    PlayedWithGaps,  // %1: the recording, %2: frames passed over
    // The download of ticked recordings: refusals, outcomes, the summary.
    DownloadCancelledKept,  // %1: recording, %2 of %3 front frames, %4: the file kept
    DownloadPartialKept,  // %1: recording, %2: why, %3 of %4 front frames, %5: the file kept
    DownloadNotReadable,  // %1: recording, %2: why
    DownloadWriteFailed,  // %1: recording, %2: why
    DownloadNotSaved,  // %1: recording, %2: why
    DownloadCancelTip,
    DownloadNameRefused,
    DownloadPathTooLong,  // %1: the longest path
    DownloadIsTheRecording,
    DownloadReplace,  // %1: folder, %2: the files, one per line
    DownloadFolderGone,  // %1: folder
    DownloadNotStarted,  // %1: the recordings
    DownloadSummary,  // %1: recordings asked for, %2: saved, %3: folder
    // A folder opened as the card; the camera clock's button, menu and failure.
    CardFolderIsFile,  // the folder chosen as the card
    CardFolderNoCameraFolders,
    CardFolderCaption,
    CardFolderRefused,  // %1: folder, %2: why
    CardFolderKept,
    ClockProposal,  // the camera clock: %1: hours and minutes, %2: ClockAhead or ClockBehind, %3: the zone
    ClockAhead,
    ClockBehind,
    ClockProposed,  // %1: the offset
    ClockNotSet,
    ClockMenu,  // %1: the offset, ClockProposed or ClockNotSet
    ClockButton,
    ClockShownWith,  // %1: the offset
    ClockNotKept,  // %1: why
    ListShowTrips,  // the list's context menu, with its key
    ListShowRecordings,
    Count,  // not a text: how many there are
};

QString LoadWindowText(WindowText text, uint16_t langId);
// The text with %1 to %9 replaced by args[0] to args[8] in one pass: a placeholder a language's
// text leaves out takes its argument with it, and what an argument holds (a '%' in a file name)
// is never read as a placeholder.
QString LoadWindowText(WindowText text, uint16_t langId, std::initializer_list<QString> args);

// The tooltip of the main window's control with this id; empty when it has none.
QString ControlTip(int controlId, uint16_t langId);
