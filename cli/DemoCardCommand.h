#pragma once
// `--make-demo-card DIR [--small]`: writes the demo card (demo/DemoCard.h) into DIR, one line per
// recording and the total time on standard output. Runs on the calling thread; the recordings
// are encoded on MakeDemoCard's workers.
#include <string>
#include <vector>

// args: the program's arguments without the program name. Returns the exit code: 0 made, 1 the
// card could not be made (the reason on standard error), 2 a usage error.
int RunMakeDemoCardCommand(const std::vector<std::string>& args);
