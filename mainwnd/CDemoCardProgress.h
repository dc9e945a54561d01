#pragma once
// The first start's demo card, made with a progress window: a person who starts the viewer from
// the desktop menu sees no terminal, and making the card takes several seconds. The window
// (object name "DemoCardProgress") holds a heading, a progress bar of the recordings made, and
// one plain sentence on the recording made last; its layout sizes it to what it holds, in
// either language. The engine's progress lines go to stderr only.
//
// Threads: Ensure runs on the UI thread and spins a local event loop; the card is encoded on a
// worker thread of its own, whose steps reach the window only through queued calls.
#include <QString>
#include <string>

struct DemoCardStep;

class CDemoCardProgress {
public:
    // Returns the demo card folder, making it first when it is not complete (a window shows one
    // step per finished recording, each line also goes to stderr). "" with *error on failure.
    // small: the quick low-resolution card of the tests.
    static std::string Ensure(std::string* error, bool small = false);

    // The sentence the window shows for a finished recording, e.g. "Recording 3 of 10 is
    // ready: 20 seconds of driving, front and rear camera, with GPS."
    static QString StepSentence(const DemoCardStep& step, bool korean);
};
