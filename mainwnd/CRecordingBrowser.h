#pragma once
// Reading the card's recording list for the window's list view and for `--list`: asks the card
// library for the names of one kind, drops the ones too small to be recordings, and turns each
// name into the texts of its row, newest first. No Qt; called on the UI thread. The listing uses
// the caller's handle only to list (its lock keeps that apart from the reader thread's frames);
// entries of unknown size are probed on a handle of their own, so a listing while a recording
// plays never closes or replaces the recording open on the caller's handle.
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

    // The rows of kind 0 to 3, or of kKindAll (0, 1, 2, 3 in this order), sorted newest first.
    // Any other kind gives no rows.
    static std::vector<RecordingRow> BuildRows(HCARDLIB h, char card, int kind);
};
