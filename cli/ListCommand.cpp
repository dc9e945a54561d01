#include "cli/ListCommand.h"

#include <cstdio>

#include "cli/CommandCard.h"
#include "cli/ListClockOffset.h"
#include "cli/TripListCommand.h"
#include "cli/ViewerModes.h"
#include "device/CardIdentity.h"
#include "device/ClockOffset.h"
#include "device/ClockOffsetStore.h"
#include "mainwnd/CRecordingBrowser.h"
#include "media/RecordingName.h"
#include "platform/CardLib.h"

namespace {

// Prints the rows the list would show for the kind (4 = all), one per line: type, date, rear
// mark, name, tab-separated, each name escaped (EscapeNameForOutput); names too long for the
// card library are reported on stderr as left out. The dates are the names' times moved by
// clockOffsetMinutes (the camera's clock put right). Returns the process exit code.
int ListCardRecordings(const ParsedCommand& cmd, int kind, int clockOffsetMinutes)
{
    char card = 0;
    HCARDLIB h = OpenCommandCard(ViewerMode::List, cmd, &card);
    if (!h)
        return 1;
    std::vector<RecordingRow> rows = CRecordingBrowser::BuildRows(h, card, kind);
    CRecordingBrowser::CorrectDates(rows, clockOffsetMinutes);
    std::string out;
    out.reserve(rows.size() * 64);
    // Every column comes from the name: escaped, so a tab or newline in a name cannot forge a row.
    for (const auto& r : rows) {
        out += EscapeNameForOutput(r.type);
        out += '\t';
        out += EscapeNameForOutput(r.date);
        out += '\t';
        out += r.rear;
        out += '\t';
        out += EscapeNameForOutput(r.name);
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // The card library cannot hand these out: said, not hidden.
    for (const std::string& name : CardLib_NamesTooLong(h, kind)) {
        std::string why;
        RecordingNameIsPassable(name, &why);
        std::fprintf(stderr, "left out: %s: %s\n", EscapeNameForOutput(name).c_str(), why.c_str());
    }
    CardLib_Destroy(h);
    return 0;
}

// The offset the command line asks for, then ListCardRecordings.
int ListWithOffset(const ParsedCommand& p)
{
    int kind = kKindAll;
    if (!p.Value("--list").empty())
        ReadKind(p.Value("--list"), &kind);  // checked by the form
    int minutes = 0;
    if (!ListClockOffset(p, &minutes))
        return 1;
    return ListCardRecordings(p, kind, minutes);
}

}  // namespace


int RunListCommand(const std::vector<std::string>& args)
{
    if (ViewerModeOf(args) == ViewerMode::ListTrips)
        return RunListTripsCommand(args);
    return RunViewerCommand(ViewerMode::List, args, &ListWithOffset);
}

