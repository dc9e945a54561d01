#pragma once
// The window's view of the camera clock of the card it shows: the card's identity, the offset
// the viewer keeps for it (device/ClockOffsetStore.h), and whether the proposal from a
// recording's GPS time was already made for it in this run (once per card, and never while an
// offset is kept: "+00:00" kept is the user's word that the clock is right).
//
// Threads: UI thread only (the window's). Follow and Set read and write the viewer's profile
// and look at the card folder with a few stat calls; nothing else touches a file.
#include <set>
#include <string>

#include "device/ClockOffsetStore.h"
#include "device/RecordingClock.h"

class CCardClock {
public:
    // Takes the card at root (its identity and kept offset) when it is not the one held.
    void Follow(const std::string& root);
    // Reads the card's kept offset again (after another program or window changed it).
    void Reload();

    const std::string& Root() const { return m_root; }
    const std::string& Identity() const { return m_identity; }
    // The offset applied wherever a time is shown: the kept one, else 0.
    int OffsetMinutes() const { return m_stored == StoredClockOffset::Set ? m_minutes : 0; }
    StoredClockOffset Stored() const { return m_stored; }
    // Why a kept value is not taken (StoredClockOffset::Invalid), else "".
    const std::string& Problem() const { return m_problem; }

    // Keeps minutes for the card. False and *problem when the profile could not be written.
    bool Set(int minutes, std::string* problem);

    // The check of a scanned recording of this card, when it proposes an offset that is to be
    // shown now: no offset kept, and none proposed for this card before in this run.
    bool TakeProposal(const TelemetryScanResult& scan, RecordingClockCheck* out);
    // The last proposal made for this card ("proposed" false when none).
    const ClockProposal& LastProposal() const { return m_proposal; }

private:
    std::string m_root, m_identity;
    StoredClockOffset m_stored = StoredClockOffset::None;
    int m_minutes = 0;
    std::string m_problem;
    ClockProposal m_proposal;
    std::set<std::string> m_proposedFor;  // identities proposed for in this run
};
