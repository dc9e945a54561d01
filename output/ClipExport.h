#pragma once
// A clip of one recording of the card as an MP4 file that common players take, with the clip's
// GPX beside it. Two ways:
//  - stream copy (layouts Tracks, Front, Rear without overlay): the channels' H.264 access units
//    as the card holds them, from each channel's key frame at or before the start up to the last
//    picture before the end, the front the first (default) track;
//  - one picture (SideBySide, PictureInPicture, or Front/Rear with overlay): decoded, laid out,
//    the telemetry drawn in and encoded again with libx264 (output/CClipComposer.h), exactly the
//    front pictures from the start to the end.
// Both carry the sound as AAC, a mov_text track with one cue a second (the clock, the speed and
// the position: media/ClipTelemetry.h) and a creation time from the recording's name; the GPX's
// metadata time is the clip's start in the local zone. Every clock shown is the camera's put
// right by the request's clock offset.
//
// A clip of a trip reads its members in turn; their pictures and sound must be alike (the
// first readable member's sizes and rates; one without a rear camera shows none, or the last
// rear picture in one picture). A member that cannot be read, or one that differs, is left out
// and makes a clip that spans its place partial. When the trip's rear camera begins only in a
// later member, the rear track's parameter sets are read ahead from that member's first rear key
// picture, so the file is written as the clip is read: memory does not grow with the trip.
//
// Files go through the temporary-file scheme (platform/CPartFile.h): a clip with a damaged stretch
// inside (a picture passed over, a read that failed, a recording shorter than it said) is kept
// as NAME.partial.mp4 (its GPX as NAME.partial.gpx); a cancelled clip, a failed write or a clip
// that cannot be read leaves no file.
//
// Threads: runs on the calling thread (the export worker); `run` is the flag another thread
// clears to cancel, polled before every packet. The card parser must not be used by anyone else
// meanwhile; the telemetry is read through a card handle of its own. FFmpeg's own notes (the
// index moved to the front, the encoders' figures) go to its log at its info level: the caller
// chooses the level (av_log_set_level) for the process.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CMorvParser;
struct Trip;

enum class ClipLayout {
    Tracks,            // both channels as two video tracks (one when the recording has one)
    Front,             // the front channel only
    Rear,              // the rear channel only
    SideBySide,        // one picture: front and rear side by side (re-encoded)
    PictureInPicture,  // one picture: the rear inset in the front (re-encoded)
};

// "tracks", "front", "rear", "side-by-side", "pip"; false for any other word.
bool ParseClipLayout(const std::string& word, ClipLayout* layout);

struct ClipRequest {
    std::string name;       // the recording, as the card lists it; for a trip, the stem of its
                            // files' names ("TRIP_YYYYMMDD_HHMMSS": the clock and creation time)
    // A trip: its recordings in order, read one after the other as one recording whose time line
    // runs on from each to the next (from and until count on it). Empty: the recording `name`.
    std::vector<std::string> members;
    std::string finalPath;  // where the MP4 goes (ends in .mp4)
    double from = 0;        // seconds into the recording
    double until = -1;      // seconds into the recording; negative: its end
    ClipLayout layout = ClipLayout::Tracks;
    bool overlay = false;   // draw the telemetry into the picture (re-encodes)
    bool subtitles = true;  // the mov_text track
    bool gpx = true;        // the clip's GPX beside the MP4
    // The card's camera clock offset (device/ClockOffset.h), added to the clock the cues and
    // the overlay show, to the creation time and to the GPX's start time; the file's name keeps
    // the camera's own clock.
    int clockOffsetMinutes = 0;
};

// The clip of a trip, as the command line and the window ask for it: named after the trip's
// files' stem (TripFileStem: its clock and creation time), its recordings in their order; from,
// until, the layout and the path are the caller's. Such a request wants a parser that reads on
// the calling thread (CMorvParser::SetCallerReads), since its members are opened one after the
// other.
ClipRequest TripClipRequest(const Trip& trip);

// Whether a request re-encodes (one picture) rather than copies the H.264.
bool ClipReencodes(const ClipRequest& request);

// The proposed file name: the recording's name without its extension, then the clock times of
// the clip's start and end, "REC_20140301_120000_D_120005-120045.mp4". Without a clock in the
// name, the offsets in seconds ("NAME_5-45.mp4").
std::string ClipFileName(const std::string& recordingName, double from, double until);

struct ClipOutcome {
    enum Kind {
        Saved,        // the whole clip at `path` (and its GPX at `gpxPath`)
        KeptPartial,  // a clip with a damaged stretch, at `path` (NAME.partial.mp4); see reason
        NotReadable,  // the recording cannot be read: no file
        BadRequest,   // the start or end lies outside the recording, the end is not after the
                      // start, the layout needs a channel the recording lacks, the path is
                      // not usable: no file
        WriteFailed,  // a file could not be created, written or renamed: no file
        Cancelled,    // `run` was cleared: no file
    };
    Kind kind = BadRequest;
    std::string path;        // the MP4 kept; "" when none
    std::string gpxPath;     // its GPX; "" when none
    std::string reason;      // English: why the outcome is not Saved ("" when it is)
    int errorNumber = 0;     // WriteFailed: the system's error number when one is known
    bool reencoded = false;
    int frames = 0;          // pictures of the first video track written
    double start = 0;        // seconds of the recording where the clip begins (the key frame at
                             // or before the start, when copied)
    double end = 0;          // seconds of the recording where it ends
    double duration = 0;     // the recording's length in seconds (front frames over their rate)
};

// Progress: pictures of the first video track done and the clip's total; false cancels.
using ClipProgress = bool (*)(void* user, int done, int total);

// The parser must be started (CMorvParser::Start) or read on the calling thread
// (CMorvParser::SetCallerReads: what a clip of a trip, which opens one member after another,
// wants); the card library set to the card.
ClipOutcome ExportClip(CMorvParser& parser, const ClipRequest& request, std::atomic<int>& run, void* user,
                       ClipProgress progress);
