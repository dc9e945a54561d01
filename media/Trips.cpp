/*
 * Groups recordings into trips by time alone and answers questions about the result. FromName
 * reads kind and start from a name; ComputeTrips sorts the driving recordings, joins neighbours
 * into runs and then lays the event and manual recordings over them as marks. The remaining
 * functions look up names in finished trips, name their files and place members on the joined time
 * line. They rely on the order ComputeTrips leaves the members in.
 */
#include "media/Trips.h"

#include <algorithm>
#include <strings.h>

#include "media/CivilTime.h"
#include "platform/CardLib.h"

namespace {

// The end of a member as trips count it: its start plus its length, or plus the cut length
// when its length is not known.
int64_t EndOf(const TripRecording& r, int64_t cutMs) { return r.startMs + (r.lengthKnown ? r.lengthMs : cutMs); }

// Equal starts are ordered by name, because std::sort may otherwise leave ties in any order and
// the result would depend on the listing.
bool Earlier(const TripRecording& a, const TripRecording& b)
{
    return a.startMs != b.startMs ? a.startMs < b.startMs : a.name < b.name;
}

}  // namespace

TripRecording TripRecording::FromName(const std::string& name)
{
    TripRecording r;
    r.name = name;
    static const struct {
        const char* word;
        int kind;
    } kWords[] = {{"REC", CARD_KIND_REGULAR}, {"EVENT", CARD_KIND_EVENT}, {"PARKING", CARD_KIND_PARKING},
                  {"MANUAL", CARD_KIND_MANUAL}};
    const size_t us = name.find('_');
    if (us == std::string::npos)
        return r;
    const std::string word = name.substr(0, us);
    for (const auto& w : kWords) {
        if (strcasecmp(word.c_str(), w.word) == 0)
            r.kind = w.kind;
    }
    CivilTime t;
    // The length is tested before the stamp is cut out. In "REC_20261225_091500.avi" the
    // underscore is at 3, the stamp fills 4 to 18, and the character at 19 must be '_', '.' or the
    // name's end, so a longer run of digits is refused.
    if (name.size() >= us + 16 && CivilTime::FromStamp(name.substr(us + 1, 15), &t) &&
        (name.size() == us + 16 || name[us + 16] == '_' || name[us + 16] == '.')) {
        r.startMs = t.ToSeconds() * 1000;
        r.hasStart = true;
    }
    return r;
}

size_t Trip::DamagedMembers() const
{
    return static_cast<size_t>(
        std::count_if(members.begin(), members.end(), [](const TripRecording& r) { return !r.failure.empty(); }));
}

bool Trip::HasMember(const std::string& name) const
{
    return std::any_of(members.begin(), members.end(), [&](const TripRecording& r) { return r.name == name; });
}

std::vector<Trip> ComputeTrips(const std::vector<TripRecording>& recordings)
{
    std::vector<TripRecording> driving, marks;
    int64_t cutMs = 0;
    for (const TripRecording& r : recordings) {
        if (!r.hasStart)
            continue;
        if (r.kind == CARD_KIND_REGULAR) {
            driving.push_back(r);
            if (r.lengthKnown)
                cutMs = std::max(cutMs, r.lengthMs);
        } else if (r.kind == CARD_KIND_EVENT || r.kind == CARD_KIND_MANUAL) {
            marks.push_back(r);
        }
    }
    // Also covers known lengths that are all 0.
    if (cutMs <= 0)
        cutMs = kDefaultCutMs;
    std::sort(driving.begin(), driving.end(), Earlier);
    std::sort(marks.begin(), marks.end(), Earlier);

    std::vector<Trip> trips;
    for (TripRecording& r : driving) {
        const int64_t end = EndOf(r, cutMs);
        // With the run ending at 60000, a start at 63000 still joins and one at 63001 opens a new
        // trip.
        if (trips.empty() || r.startMs > trips.back().endMs + kTripJoinMs) {
            Trip t;
            t.startMs = r.startMs;
            t.endMs = end;
            trips.push_back(std::move(t));
        } else {
            // A recording that lies wholly inside the run must not pull its end back.
            trips.back().endMs = std::max(trips.back().endMs, end);
        }
        trips.back().members.push_back(std::move(r));
    }

    // Both lists are in time order: one pass places every mark.
    size_t t = 0;
    for (const TripRecording& m : marks) {
        // The index never moves back: marks come in time order, and a trip that ended before this
        // mark also ended before the later ones. A mark exactly at the end stays in.
        while (t < trips.size() && trips[t].endMs < m.startMs)
            ++t;
        if (t == trips.size())
            break;
        // A mark in the gap before this trip is dropped, but the trip is kept for the next mark.
        // With trips 0-60000 and 100000-160000, a mark at 80000 belongs to neither.
        if (m.startMs >= trips[t].startMs)
            trips[t].marks.push_back(TripMark{m.name, m.kind, m.startMs - trips[t].startMs});
    }
    return trips;
}

int TripIndexOf(const std::vector<Trip>& trips, const std::string& name)
{
    for (size_t i = 0; i < trips.size(); ++i) {
        if (trips[i].HasMember(name) ||
            std::any_of(trips[i].marks.begin(), trips[i].marks.end(), [&](const TripMark& m) { return m.name == name; }))
            return static_cast<int>(i);
    }
    return -1;
}

std::string TripFileStem(const Trip& trip) { return "TRIP_" + CivilTime::FromSeconds(trip.startMs / 1000).Stamp(); }

std::string TripFileName(const Trip& trip, const std::string& extension)
{
    const std::string end = CivilTime::FromSeconds(trip.endMs / 1000).Stamp();
    // Skips the date and its underscore, so "20261225_092003" leaves "092003".
    return TripFileStem(trip) + "-" + end.substr(9) + extension;
}

std::vector<int64_t> TripMemberOffsets(const Trip& trip)
{
    std::vector<int64_t> out;
    // Pauses and overlaps are left out where lengths are known: after a first member of 60000 ms,
    // the second begins at 60000 even if its name puts it 62000 after the first.
    int64_t at = 0;
    for (size_t i = 0; i < trip.members.size(); ++i) {
        out.push_back(at);
        const TripRecording& m = trip.members[i];
        if (m.lengthKnown)
            at += m.lengthMs;
        else if (i + 1 < trip.members.size())
            at += std::max<int64_t>(0, trip.members[i + 1].startMs - m.startMs);
    }
    return out;
}
