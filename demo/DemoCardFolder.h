#pragma once
// Where the built-in demo card lives and how it is made once: the window's first start (with
// its progress window, mainwnd/CDemoCardProgress.h) and the command line's window mode both
// take it from here.
//
// Threads: plain functions, on the calling thread; EnsureDemoCard encodes on MakeDemoCard's
// workers and calls `progress` from them, one call at a time. Two processes that make the card
// at once each write a folder of their own; the first to finish is kept.
#include <string>

#include "demo/DemoCard.h"

// The built-in demo card: ($XDG_CACHE_HOME or ~/.cache)/blackbox-viewer/demo-card.
std::string DemoCardFolder();
// Whether DemoCardFolder() holds a finished card.
bool DemoCardIsComplete();
// Makes the demo card once (into a temporary folder renamed into place when complete), handing a
// progress line per recording to `progress` (default: stderr). Returns the folder, or "" with
// *error set. small: the quick low-resolution card of the tests.
std::string EnsureDemoCard(std::string* error, const DemoCardProgress& progress = {}, bool small = false);
