#include "device/RecordingClock.h"

#include "media/GpsFix.h"
#include "media/RmcSentence.h"

RecordingClockCheck CheckRecordingClock(const TelemetryScanResult& scan)
{
    RecordingClockCheck check;
    int64_t nameCivil = 0;
    if (!NameCivilTime(scan.name, &nameCivil))
        return check;
    // The scan keeps the fixes and, apart, every text line in file order: a fix's sentence is
    // the next GPS line at the fix's offset.
    size_t line = 0;
    for (const TelemetryGpsFix& f : scan.gps) {
        while (line < scan.lines.size() && scan.lines[line].ms < f.ms)
            ++line;
        if (!IsValidFix(f.fix))
            continue;
        for (size_t i = line; i < scan.lines.size() && scan.lines[i].ms == f.ms; ++i) {
            const std::string& text = scan.lines[i].text;
            if (text.empty() || text[0] != 'G')
                continue;
            const RmcSentence s = ReadRmcSentence(text.data(), text.size());
            if (!s.fault.empty() || !s.hasTime || s.leapSecond)
                continue;
            check.compared = true;
            check.fixMs = f.ms;
            check.fixUtcMs = s.utcMs;
            check.proposal = ProposeClockOffset(nameCivil, f.ms, s.utcMs);
            return check;
        }
    }
    return check;
}
