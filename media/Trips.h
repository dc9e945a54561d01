#pragma once
// A drive, not a file: the camera cuts a drive into recordings of a minute or so, and a trip
// puts them back together. A trip is a run of driving recordings (REC) in which each starts no
// later than kTripJoinMs after the run so far ends (start from the recording's name, end = start
// plus its length); recordings that overlap the run join it too. Event and user recordings whose
// name's time falls inside a trip (its start to its end, both included) belong to it as marks.
// Parking recordings never join a trip, nor do names without a start time.
//
// A damaged member stays a member with its failure named. When its length is not known (it
// cannot be opened), it is taken to last the longest length known among the driving recordings
// given (the camera's cut length; kDefaultCutMs when none is known), so that one bad file neither
// breaks a drive in two nor joins drives more than one cut apart.
//
// ComputeTrips is a pure function of the listing it is given (no I/O; any thread). Where the
// lengths come from is TripScan's (media/TripScan.h).
#include <cstdint>
#include <string>
#include <vector>

// The longest pause between two recordings of one trip.
constexpr int64_t kTripJoinMs = 3000;
// The length taken for a member of unknown length when the listing gives none to go by.
constexpr int64_t kDefaultCutMs = 60000;

// One recording of a card listing as trips see it.
struct TripRecording {
    std::string name;
    int kind = -1;            // CardKind of the name's first word (-1: none)
    int64_t startMs = 0;      // the name's local time, ms since 1970-01-01 of the camera's clock
    bool hasStart = false;    // the name carries a valid "YYYYMMDD_HHMMSS"
    int64_t lengthMs = 0;     // when lengthKnown
    bool lengthKnown = false;
    int channels = 0;         // 1 front only, 2 front and rear; 0 unknown
    std::string failure;      // why it is damaged or cannot be read; "" when it reads

    // The kind and start time of a name "KIND_YYYYMMDD_HHMMSS[_...]" (KIND one of REC, EVENT,
    // PARKING, MANUAL, any case); the rest stays unknown.
    static TripRecording FromName(const std::string& name);
};

struct TripMark {
    std::string name;
    int kind = -1;        // CARD_KIND_EVENT or CARD_KIND_MANUAL
    int64_t atMs = 0;     // from the trip's start
};

struct Trip {
    int64_t startMs = 0;               // the first member's start
    int64_t endMs = 0;                 // the latest end of a member
    std::vector<TripRecording> members;  // in order of start (then name)
    std::vector<TripMark> marks;         // in order of time (then name)

    int64_t LengthMs() const { return endMs - startMs; }
    // Members that are damaged (failure not empty).
    size_t DamagedMembers() const;
    // Whether a recording of this name is a member.
    bool HasMember(const std::string& name) const;
};

// The trips of a listing, oldest first. The order of `recordings` does not matter.
std::vector<Trip> ComputeTrips(const std::vector<TripRecording>& recordings);

// The trip a recording belongs to, as a member or as a mark: its index in `trips`, or -1.
int TripIndexOf(const std::vector<Trip>& trips, const std::string& name);

// "TRIP_YYYYMMDD_HHMMSS": the trip's start by the camera's clock, the stem of its files' names.
std::string TripFileStem(const Trip& trip);

// The name of a file of the whole trip: the stem, the time of day of its end and the extension,
// "TRIP_20261225_091500-092003.avi" (the end as --list trips shows it).
std::string TripFileName(const Trip& trip, const std::string& extension);

// Where each member begins on the trip's joined time line (the one its exported files have:
// every member right after the one before), in ms from the trip's start: the lengths of the
// members before it, where a member's length is not known the time from its start to the next
// member's start.
std::vector<int64_t> TripMemberOffsets(const Trip& trip);
