/*
 * Settles how many minutes a listing's times are moved by, from the command line or from what is
 * kept for the card, before any row is printed.
 */
#include "cli/ListClockOffset.h"

#include <cstdio>
#include <string>

#include "cli/CommandGrammar.h"
#include "device/CardIdentity.h"
#include "device/ClockOffset.h"
#include "device/ClockOffsetStore.h"

bool ListClockOffset(const ParsedCommand& p, int* minutes)
{
    *minutes = 0;
    if (p.Has("--clock-offset"))
        ParseClockOffset(p.Value("--clock-offset"), minutes);  // checked by the form
    if (!p.Has("--corrected-times"))
        return true;
    const std::string& card = p.Value("--card");
    const std::string identity = CardIdentityOf(card);
    std::string problem;
    // An empty identity gives nothing to look up, so the store is not asked and minutes keeps its
    // 0.
    switch (identity.empty() ? StoredClockOffset::None : ReadCardClockOffset(identity, minutes, &problem)) {
    case StoredClockOffset::Set: return true;
    case StoredClockOffset::None:
        std::fprintf(stderr, "no camera clock offset is kept for %s: the times are the camera's own\n", card.c_str());
        return true;
    // False makes ListWithOffset return 1 before it opens the card.
    case StoredClockOffset::Invalid: std::fprintf(stderr, "%s\n", problem.c_str()); return false;
    }
    return true;
}
