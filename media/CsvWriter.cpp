/*
 * Writes telemetry records as CSV rows of ten columns. MakeTelemetryCsv appends the rows to one
 * string; both kinds of row must put out nine commas, with empty fields where a value is missing,
 * or the columns shift against kHeader.
 */
#include "media/CsvWriter.h"

namespace {

const char kHeader[] = "offset_ms,kind,utc_time,latitude,longitude,speed_kmh,valid,x,y,z\r\n";

}  // namespace

std::string CsvField(const std::string& field)
{
    // A plain field goes out unchanged; a"b becomes "a""b".
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string out = "\"";
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string MakeTelemetryCsv(const TelemetryRecords& records)
{
    std::string out = kHeader;
    out.reserve(out.size() + records.records.size() * 64);
    for (const TelemetryRecord& r : records.records) {
        out += std::to_string(r.ms);
        if (r.kind == TelemetryRecord::Kind::Gps) {
            // A damaged sentence's values cannot be believed: its row says only that it was there.
            const bool sound = r.sentence.fault.empty();
            out += ",gps,";
            if (sound && r.sentence.hasTime)
                out += CsvField(FormatSentenceTime(r.sentence));  // the one text field
            out += ',';
            // An unusable fix keeps its coordinates when its sentence is sound and has a position;
            // the 0 in the valid column tells it apart.
            if (sound && (r.sentence.hasPosition || r.usable)) {
                out += FixedNumber(r.fix.GetLatitudeDegrees(), 8);
                out += ',';
                out += FixedNumber(r.fix.GetLongitudeDegrees(), 8);
            } else {
                // The comma between the two empty coordinates.
                out += ',';
            }
            out += ',';
            if (sound && r.sentence.hasSpeed)
                out += FixedNumber(r.fix.GetSpeed(), 2);
            out += r.usable ? ",1,,,\r\n" : ",0,,,\r\n";
        } else {
            out += ",gsensor,,,,,,";
            out += std::to_string(r.x);
            out += ',';
            out += std::to_string(r.y);
            out += ',';
            out += std::to_string(r.z);
            out += "\r\n";
        }
    }
    return out;
}
