#pragma once
// Reading the card's recording list for the window's list view and for `--list`: asks the card
// library for the names of one kind, drops the ones too small to be recordings, and turns each
// name into the texts of its row, newest first. No Qt. The listing uses the caller's handle only
// to list (directory reads and stats, no read of a recording); entries of unknown size are
// probed (opened) on a handle of their own, so a listing while a recording plays never closes or
// replaces the recording open on the caller's handle. The window lists with ListWithoutReads on
// a worker of its own (a directory read of a card may stall) and leaves the probes to another
// (CRecordingProbe); BuildRows does both on the calling thread.
#include <string>
#include <vector>

#include "platform/CardLib.h"

// Texts of one list row.
struct RecordingRow {
    std::string type;  // column 0: "REC", "EVT", "PAK", "MAN" or the kind word as it stands
    std::string name;  // column 1 (hidden): the whole recording name, opened by the player
    std::string date;  // column 2: "YYYY.MM.DD HH:MM:SS"
    std::string rear;  // column 3: "0" when the recording has a rear channel
};

// The browser's extra kind: all four kinds together.
constexpr int kKindAll = 4;
// Entries smaller than this are not recordings (a size of 0 is probed instead).
constexpr int kMinRecordingBytes = 0x80000;

// A listing of one kind (or all) made without reading any recording.
struct RecordingListing {
    struct Unknown {
        std::string name;
        int index = 0;  // in its kind's listing
    };
    std::vector<RecordingRow> rows;     // the entries of a recording's size, newest first
    std::vector<Unknown> unknownSize;   // entries of size 0: shown only when ProbeUnknownSize says so
    int entries = 0;                    // the files the kind folders list
    int tooSmall = 0;                   // left out: smaller than any recording (and not 0)
};

class CRecordingBrowser {
public:
    // Field n of a name: the text between the n-th and the (n+1)-th '_' (or the end); empty when
    // the name has fewer fields.
    static std::string NameField(const std::string& name, int n);
    static std::string TypeText(const std::string& name);
    static std::string DateText(const std::string& name);
    static std::string RearMark(const std::string& name);
    static RecordingRow MakeRow(const std::string& name);

    // Sort predicate: true when a comes first (its date text is greater, byte-wise).
    static bool CompareRecordingNames(const std::string& a, const std::string& b);

    // Appends the names of one kind (0 to 3) that pass the size filter. Nothing when card is 0.
    // h is used for the listing only; the probes of size-0 entries open them on their own handle.
    static void CollectRecordings(HCARDLIB h, char card, int kind, std::vector<std::string>& names);

    // The listing of kind 0 to 3 or kKindAll (as BuildRows), with no read of a recording.
    static RecordingListing ListWithoutReads(HCARDLIB h, char card, int kind);
    // Whether an entry of unknown size is listed: opens it on `probe` (a handle of the caller's,
    // never the playback handle). Reads the recording.
    static bool ProbeUnknownSize(HCARDLIB probe, const std::string& name, int index);
    static void SortNewestFirst(std::vector<RecordingRow>& rows);

    // The rows of kind 0 to 3, or of kKindAll (0, 1, 2, 3 in this order), sorted newest first.
    // Any other kind gives no rows.
    static std::vector<RecordingRow> BuildRows(HCARDLIB h, char card, int kind);

    // The date column of each row whose name holds a time, moved by the camera's clock offset
    // (device/ClockOffset.h); names, and rows whose names hold no time, stay as they are. The
    // order stays: one card's offset moves every time alike.
    static void CorrectDates(std::vector<RecordingRow>& rows, int offsetMinutes);
};
