#pragma once
// What trips need of each recording on the card, read cheaply enough for a card of 100,000
// recordings: the kind and start time come from the name; the length and the channels of a
// driving recording from its header list alone (the front stream's declared frames and rate):
// one lookup in the card library's listing and a few small reads at the file's start, never its
// index. Only when the header's length cannot stand (the camera never finished the file, it is
// cut short, or the header has no length) is the recording opened whole by the card reader and
// its front frames counted; such a member is named damaged with that reason. One that cannot be
// opened is named with the card reader's reason and has no known length. Event, user and parking
// recordings are not read at all.
//
// Frames damaged inside a file whose header is sound are not seen here (that takes reading every
// frame: --check); playback and export name them when they reach them.
//
// Threads: ReadTripRecordings reads on up to `workers` threads, each with a card library handle
// of its own (never the process-wide handle of the window), and returns on the calling thread.
// The card folder is the one set with CardLib_SetCardFolder.
#include <string>
#include <vector>

#include "media/Trips.h"
#include "platform/CardLib.h"

// The names trips are made of (driving recordings) and marked by (event and user recordings) on
// `card`, as the card library lists them through h: a listing only, no recording is read.
std::vector<std::string> ListTripNames(HCARDLIB h, char card);

// One recording, through handle h (used by one thread at a time). path: where the card's
// listing has it (CardLib_ListedPaths), or "" to look it up by name.
TripRecording ReadTripRecording(HCARDLIB h, const std::string& name, const std::string& path = std::string());

// The recordings of `names` in the same order.
std::vector<TripRecording> ReadTripRecordings(const std::vector<std::string>& names, unsigned workers);

// ComputeTrips over ReadTripRecordings.
std::vector<Trip> ScanTrips(const std::vector<std::string>& names, unsigned workers);

// The distance of each trip from its GPS, in metres: the great-circle steps between consecutive
// valid fixes (media/GpsFix.h) over all its members in order, the step across each cut
// included. Every member's text lines are read (media/CTelemetryScan.h), on up to `workers`
// threads; a member that cannot be read adds nothing. Unlike the trips themselves this reads
// the whole of every member's index.
std::vector<double> TripDistances(const std::vector<Trip>& trips, unsigned workers);

// The great-circle distance between two positions in degrees, in metres (mean Earth radius).
double GreatCircleMetres(double lat1, double lon1, double lat2, double lon2);
