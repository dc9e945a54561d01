/*
 * Joins the lines of a telemetry scan with the fixes and samples already parsed from them into one
 * list in file order, and words what is wrong with a fix or a skipped chunk. Collecting stores
 * each fix's sentence and usability in its record, and the reason for an unusable fix is later
 * worked out from that record alone.
 */
#include "media/TelemetryRecords.h"

#include <cmath>
#include <charconv>

#include "media/GpsFix.h"
#include "media/TextLineHandler.h"

namespace {

std::string RangeProblem(const char* what, double v, double limit, const char* beyond)
{
    // Tested before the range, because a NaN compares false with every limit and would pass as
    // being in range.
    if (!std::isfinite(v))
        return std::string("its ") + what + " is not a number";
    if (std::fabs(v) > limit)
        return std::string("its ") + what + " " + FixedNumber(v, 6) + " lies " + beyond;
    return std::string();
}

}  // namespace

std::string FixedNumber(double v, int decimals)
{
    if (!std::isfinite(v))
        return std::string();
    if (v == 0)
        v = 0;  // an empty hemisphere field negates the 0 of an empty coordinate: no "-0.000"
    char text[400];  // the longest double in fixed notation with a few decimals fits
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(text, r.ptr) : std::string();
}

TelemetryRecords CollectTelemetryRecords(const TelemetryScanResult& scan)
{
    TelemetryRecords out;
    out.records.reserve(scan.gps.size() + scan.gsensor.size());
    // The next unused fix and sample. Each moves on only when a line of its kind is met, so the
    // line tests here must agree with the scan's, or records would pair with the wrong lines.
    size_t g = 0, s = 0;
    for (const TelemetryLine& line : scan.lines) {
        // The scan keeps the fixes and samples in the order of their lines: take the next one.
        if (IsGpsTextLine(line.text.data(), line.text.size()) && g < scan.gps.size()) {
            TelemetryRecord r;
            r.kind = TelemetryRecord::Kind::Gps;
            r.ms = scan.gps[g].ms;
            r.fix = scan.gps[g].fix;
            r.sentence = ReadRmcSentence(line.text.data(), line.text.size());
            r.usable = IsValidFix(r.fix);
            ++g;
            ++out.fixes;
            out.usableFixes += r.usable;
            out.damagedFixes += !r.sentence.fault.empty();
            // The move comes last, since the counts above still read the record.
            out.records.push_back(std::move(r));
        } else if (IsGSensorTextLine(line.text.data(), line.text.size()) && s < scan.gsensor.size()) {
            TelemetryRecord r;
            r.kind = TelemetryRecord::Kind::GSensor;
            r.ms = scan.gsensor[s].ms;
            r.x = scan.gsensor[s].x;
            r.y = scan.gsensor[s].y;
            r.z = scan.gsensor[s].z;
            ++s;
            ++out.samples;
            out.records.push_back(r);
        } else {
            // A GPS or G-sensor line also lands here once its list is used up, which keeps both
            // indexes in range.
            ++out.otherLines;
        }
    }
    return out;
}

std::string UnusableFixReason(const TelemetryRecord& r)
{
    if (r.kind != TelemetryRecord::Kind::Gps || r.usable)
        return std::string();
    if (!r.sentence.fault.empty())
        return r.sentence.fault;
    // A sound sentence that claims no fix has nothing to explain. Damage is reported before this,
    // whatever the status says.
    if (!r.fix.m_bValid)
        return std::string();
    std::string why = RangeProblem("latitude", r.fix.GetLatitudeDegrees(), 90.0, "outside -90..90");
    // Longitude is looked at only when the latitude is in range, so one reason is given: 180.5
    // reads "its longitude 180.500000 lies past the date line".
    if (why.empty())
        why = RangeProblem("longitude", r.fix.GetLongitudeDegrees(), 180.0, "past the date line (outside -180..180)");
    return "its status says valid but " + why;
}

std::vector<TelemetryProblem> PassedOverProblems(const TelemetryScanResult& scan)
{
    std::vector<TelemetryProblem> out;
    for (const TelemetryPassedOver& p : scan.passedOver)
        out.push_back({p.ms,
                       "longer than " + std::to_string(kMaxTelemetryLineBytes) +
                           " bytes, the most a telemetry line may be, or damaged",
                       TelemetryProblem::Effect::PassedOver});
    return out;
}
