#pragma once
// CSV text (RFC 4180: CRLF line ends, a field in double quotes when it holds a comma, a double
// quote, CR or LF, its quotes doubled) of a recording's telemetry: a header row, then one row per
// record in file order:
//   offset_ms, kind (gps | gsensor), utc_time (the fix's own, when it has one; a leap second
//   as 23:59:60),
//   latitude, longitude (decimal degrees), speed_kmh, valid (1 | 0), x, y, z (raw sensor steps)
// A field that does not apply to the kind, a value the sentence does not hold, or one that is
// not finite, is empty; so is every value of a damaged sentence (valid 0). A valid fix always has
// the position the GPX gives it (but 180 E as 180, where the GPX writes -180). Numbers are
// written with a '.' whatever the locale. Pure computation; any thread.
#include <string>

#include "media/TelemetryRecords.h"

std::string MakeTelemetryCsv(const TelemetryRecords& records);

// One field as RFC 4180 writes it.
std::string CsvField(const std::string& field);
