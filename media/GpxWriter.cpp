/*
 * Builds the GPX text of a recording's track in one pass over its records. MakeGpx writes the
 * head, then for each usable fix decides whether a new segment starts and has AppendPoint write
 * the point, while oddities go to the problem list. Names pass through XmlText, which checks them
 * character by character with XmlCharLength. The previous usable fix carries the state: gaps are
 * measured from it, and it tells whether a segment is open.
 */
#include "media/GpxWriter.h"

#include <cmath>

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at s[i] of a character XML 1.0 allows, or 0.
size_t XmlCharLength(const std::string& s, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
    size_t n = 0;
    uint32_t cp = 0;
    // C0 and C1 could only start overlong forms, and F5 upwards lies beyond U+10FFFF, so none of
    // them is accepted as a lead byte.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is refused before its missing bytes are read.
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (t & 0x3F);
    }
    // Refuses a character spelled with more bytes than it needs: E0 80 AF decodes to 0x2F, below
    // 0x800. Two-byte forms need no test, as their lead byte starts at C2.
    const bool shortest = (n == 3 && cp >= 0x800) || (n == 4 && cp >= 0x10000) || n == 2;
    // Surrogates, U+FFFE and U+FFFF can be encoded but are not XML characters.
    const bool allowed = (cp < 0xD800 || cp > 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF && cp <= 0x10FFFF;
    return shortest && allowed ? n : 0;
}

void AppendPoint(std::string& out, const TelemetryRecord& r)
{
    // GPX 1.1 wants -180 <= lon < 180: the meridian 180 E (also one that only rounds to it) is
    // written as 180 W, the same place.
    std::string lon = FixedNumber(r.fix.GetLongitudeDegrees(), 8);
    if (lon == "180.00000000")
        lon = "-180.00000000";
    out += "      <trkpt lat=\"" + FixedNumber(r.fix.GetLatitudeDegrees(), 8) + "\" lon=\"" + lon + "\">";
    // A fix without a time that can be written is still a point of the track; it just lacks the
    // time element.
    if (r.sentence.hasTime && !r.sentence.leapSecond)
        out += "<time>" + FormatUtcTime(r.sentence.utcMs) + "</time>";
    const double kmh = r.fix.GetSpeed();
    if (r.sentence.hasSpeed && std::isfinite(kmh) && kmh >= 0)
        out += "<extensions><bbv:speed>" + FixedNumber(kmh, 2) + "</bbv:speed></extensions>";
    out += "</trkpt>\n";
}

}  // namespace

std::string XmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = XmlCharLength(text, i);
        if (n == 0) {
            out += kReplacement;
            // Moves on a single byte, so that a sound character right after a bad byte is kept: FF
            // 26 gives U+FFFD and then the escaped ampersand.
            ++i;
            continue;
        }
        // Looking at the first byte is enough: in a longer sequence it is C2 or above and matches
        // no case.
        switch (text[i]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.append(text, i, n);
        }
        i += n;
    }
    return out;
}

std::string MakeGpx(const std::string& recordingName, const TelemetryRecords& records, GpxSummary* summary,
                    std::vector<TelemetryProblem>* problems, const std::string& startTime)
{
    GpxSummary sum;
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<gpx version=\"1.1\" creator=\"blackbox-viewer\" xmlns=\"http://www.topografix.com/GPX/1/1\"\n";
    out += "     xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n";
    out += "     xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\"\n";
    out += std::string("     xmlns:bbv=\"") + kGpxExtensionNamespace + "\">\n";
    const std::string name = XmlText(recordingName);
    // GPX 1.1 keeps the metadata's time after its description.
    out += "  <metadata><name>" + name + "</name><desc>GPS track; bbv:speed is the ground speed in km/h</desc>" +
           (startTime.empty() ? std::string() : "<time>" + XmlText(startTime) + "</time>") + "</metadata>\n";
    out += "  <trk>\n    <name>" + name + "</name>\n";

    const TelemetryRecord* previous = nullptr;  // the last usable fix written
    for (const TelemetryRecord& r : records.records) {
        if (r.kind != TelemetryRecord::Kind::Gps)
            continue;
        if (!r.usable) {
            // An empty reason means the fix is left out without a problem being listed.
            const std::string why = UnusableFixReason(r);
            if (!why.empty())
                problems->push_back({r.ms, why,
                                     r.sentence.fault.empty() ? TelemetryProblem::Effect::LeftOutOfTrack
                                                              : TelemetryProblem::Effect::Damaged});
            continue;
        }
        if (!r.sentence.hasTime)
            problems->push_back({r.ms, r.sentence.timeProblem, TelemetryProblem::Effect::WithoutTime});
        else if (r.sentence.leapSecond)
            problems->push_back({r.ms,
                                 "its time " + FormatSentenceTime(r.sentence) +
                                     " is a leap second, which a GPX time (XML Schema's dateTime) cannot hold",
                                 TelemetryProblem::Effect::TimeNotInGpx});
        bool newSegment = previous == nullptr;
        if (previous) {
            if (previous->sentence.hasTime && r.sentence.hasTime) {
                const int64_t gap = r.sentence.utcMs - previous->sentence.utcMs;
                if (gap < 0)
                    problems->push_back({r.ms, "the clock goes back from " + FormatSentenceTime(previous->sentence) +
                                                   " to " + FormatSentenceTime(r.sentence),
                                         TelemetryProblem::Effect::NewSegment});
                // A gap of exactly kTrackSegmentGapMs stays in the segment.
                newSegment = gap < 0 || gap > kTrackSegmentGapMs;
            } else {
                // Without both times the gap in the recording stands for the gap between them.
                newSegment = r.ms - previous->ms > kTrackSegmentGapMs;
            }
        }
        if (newSegment) {
            if (previous)
                out += "    </trkseg>\n";
            out += "    <trkseg>\n";
            ++sum.segments;
        }
        AppendPoint(out, r);
        ++sum.points;
        // Only usable fixes get here, so a stretch of unusable ones counts toward the gap between
        // its neighbours. The pointer stays good because records is not changed during the loop.
        previous = &r;
    }
    // Null when no usable fix was met: then no segment was opened.
    if (previous)
        out += "    </trkseg>\n";
    out += "  </trk>\n</gpx>\n";
    if (summary)
        *summary = sum;
    return out;
}
