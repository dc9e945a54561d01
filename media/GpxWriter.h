#pragma once
// GPX 1.1 text of a recording's GPS track: one track named after the recording, holding its
// valid fixes (TelemetryRecord::usable) in file order (latitude and longitude in decimal degrees,
// 180 E as -180; the sentence's own UTC time, but none for a leap second, which XML Schema's
// dateTime cannot hold; the ground speed in km/h as the extension element bbv:speed, since GPX
// 1.1 has no speed element). A fix more than kTrackSegmentGapMs after the previous usable one,
// or one whose clock goes back, starts a new track segment. A recording without usable fixes
// gives a track without segments. Pure computation; any thread.
#include <string>
#include <vector>

#include "media/TelemetryRecords.h"

// Namespace of the extension elements.
constexpr const char* kGpxExtensionNamespace = "urn:blackbox-viewer:gpx:1";

struct GpxSummary {
    size_t points = 0;
    size_t segments = 0;
};

// `recordingName` is any byte string: it is written as XML text (escaped, and bytes that are not
// UTF-8 or not allowed in XML replaced by U+FFFD). Problems met on the way (a damaged sentence, a
// fix that says valid but is not, one without a time or at a leap second, a clock going back)
// are appended to *problems in file order. `startTime`, when not empty, is the metadata's time:
// the recording's start as the viewer shows it (the name's time with the camera's clock put
// right, in XML Schema's dateTime form with its zone); the track's times are the fixes' own.
std::string MakeGpx(const std::string& recordingName, const TelemetryRecords& records, GpxSummary* summary,
                    std::vector<TelemetryProblem>* problems, const std::string& startTime = std::string());

// `text` as XML character data or attribute value: & < > " ' escaped; invalid UTF-8 and
// characters XML 1.0 does not allow replaced by U+FFFD.
std::string XmlText(const std::string& text);
