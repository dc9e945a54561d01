// Demo card generator: writes a memory card folder as the camera would, with recordings of
// all four kinds (H.264 front/rear video, PCM audio, G-sensor and GPS text lines) and the
// camera's settings store. Used by --make-demo-card and by tests/benchmarks for fixtures.
//
// Threads: every function is reentrant; WriteDemoRecording may run on several threads at once
// (each call owns its writer and encoder). MakeDemoCard encodes recordings on a pool of
// std::thread::hardware_concurrency() workers and calls `progress` from those workers, one
// call at a time (serialised internally).
#pragma once

#include <functional>
#include <string>
#include <vector>

struct DemoRecordingSpec {
    int kind = 1;            // 0 event, 1 regular, 2 parking, 3 manual
    std::string stamp;       // "YYYYMMDD_HHMMSS", the camera's clock at the start
    bool dual = true;        // front + rear channels
    int seconds = 20;
    int fps = 30;
    int frontWidth = 1280, frontHeight = 720, rearWidth = 640, rearHeight = 360;
    bool gps = true;                 // false: no GPS lines at all (a camera without a receiver)
    bool invalidGpsAtStart = false;  // a few 'V' fixes in the first seconds
    bool hardBraking = false;        // G-sensor spike in the middle
    // A white border on the first picture of every whole second and a beep in the sound at the
    // same instant: the marks headless play's A/V trace sets against each other. Off on what a
    // person watches and hears (the demo card): in the window they are a picture flashing in a
    // white frame and a beep, once a second.
    bool syncFlash = false;
    int minBytes = 512 * 1024;       // pad picture detail/bitrate until the file reaches this size
    // "YYYYMMDD_HHMMSS" start of an earlier recording whose drive this one continues (same
    // route, speed and position carried on, up to an hour later); empty: a drive of its own.
    std::string driveStart;
    // How far the camera's clock (the stamp) runs ahead of UTC, in minutes: the GPS sentences
    // carry the stamp's time less this. The demo camera is set to UTC+9.
    int cameraZoneMinutes = 9 * 60;
};

// File name as the camera writes it, e.g. "REC_20140301_120000_D.avi" ("_D": two channels).
std::string DemoRecordingFileName(const DemoRecordingSpec& spec);
// Folder of a kind on the card: "EVENT", "REC", "PARKING", "MANUAL".
std::string DemoKindFolder(int kind);
// Writes one recording to `path`. On failure returns false and sets *error (if given).
bool WriteDemoRecording(const std::string& path, const DemoRecordingSpec& spec, std::string* error);
// One finished recording of MakeDemoCard: what it is, and the progress line that names it.
struct DemoCardStep {
    int done = 0, total = 0;  // recordings finished (this one included) and to make
    DemoRecordingSpec spec;
    std::string name;         // file name, e.g. "REC_20261226_083000_D.avi"
    long long bytes = 0;
    double elapsedSeconds = 0;
    std::string line;         // "[3/10] REC/REC_..._D.avi 20 s 2ch 6930830 bytes (2.9 s)"
};
// Creates REC/ EVENT/ PARKING/ MANUAL/ SETTING/ under `dir` and fills them. `small` makes a
// quick low-resolution card for tests. `progress` gets one step per finished recording.
// Called on the encoding threads, one at a time.
using DemoCardProgress = std::function<void(const DemoCardStep& step)>;
bool MakeDemoCard(const std::string& dir, bool small, std::string* error,
                  const DemoCardProgress& progress = {});
// The recordings MakeDemoCard writes, in no particular order.
std::vector<DemoRecordingSpec> DemoCardSpecs(bool small);
// The number of recordings MakeDemoCard writes (one progress line each).
int DemoCardRecordingCount(bool small);
