#pragma once
// `--card DIR --list trips`: one line per trip of the card (media/Trips.h), newest first,
// tab-separated: start, end (the camera's clock, "YYYY.MM.DD HH:MM:SS" as --list writes dates;
// moved by --corrected-times or --clock-offset as --list's are), length (HH:MM:SS), number of
// recordings, distance from its GPS ("12.34 km" with --distance, else "-"), then the names of its
// recordings in order, one column each. A damaged member is named on standard error with its
// reason.
//
// Threads: the headers and the GPS lines are read on worker threads, each with a card library
// handle of its own (media/TripScan.h); printing is on the calling thread.
#include <string>
#include <vector>

// Exit code 0 when every member could be read, 3 when the trips were listed but a member is
// damaged, 1 without a card, 2 for bad arguments.
int RunListTripsCommand(const std::vector<std::string>& args);
