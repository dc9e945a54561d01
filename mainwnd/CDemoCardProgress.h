#pragma once
// The first start's demo card, made with a progress window: a person who starts the viewer from
// the desktop menu sees no terminal, and making the card takes several seconds.
//
// Threads: Ensure runs on the UI thread and spins a local event loop; the card is encoded on a
// worker thread of its own, whose progress lines reach the window only through queued calls.
#include <string>

class CDemoCardProgress {
public:
    // Returns the demo card folder, making it first when it is not complete (a window shows one
    // step per finished recording, each line also goes to stderr). "" with *error on failure.
    // small: the quick low-resolution card of the tests.
    static std::string Ensure(std::string* error, bool small = false);
};
