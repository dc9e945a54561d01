#include "output/ClipExport.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <vector>

#include "device/ClockOffset.h"
#include "media/CMorvParser.h"
#include "media/CTelemetryScan.h"
#include "media/ClipTelemetry.h"
#include "media/GpxWriter.h"
#include "media/MediaTypes.h"
#include "media/TelemetryRecords.h"
#include "media/Trips.h"
#include "output/CClipComposer.h"
#include "output/CMp4ClipMuxer.h"
#include "platform/CPartFile.h"

namespace {

// Half a frame at any rate the camera writes: times closer than this are the same moment.
constexpr double kSameMoment = 0.0005;

// The clock of a request's name put right by its offset, as civil seconds; false when the name
// holds no clock.
bool ShownClockStart(const ClipRequest& request, int64_t* clockSeconds)
{
    if (!RecordingClockStart(request.name, clockSeconds))
        return false;
    *clockSeconds += int64_t(request.clockOffsetMinutes) * 60;
    return true;
}

// A civil time taken as this machine's local time (the clock put right is the local one), as a
// moment (seconds since 1970, UTC).
bool LocalMoment(int64_t civilSeconds, int64_t* utcSeconds)
{
    std::tm t = CivilFields(civilSeconds);
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    if (when == static_cast<std::time_t>(-1))
        return false;
    *utcSeconds = static_cast<int64_t>(when);
    return true;
}

// The NAL unit types of an Annex B access unit, each with its payload's place.
template <typename Visit>
void ForEachNal(const uint8_t* p, int n, Visit visit)
{
    const auto next = [&](int from) {
        for (int i = from; i + 2 < n; ++i)
            if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1)
                return i;
        return n;
    };
    int sc = next(0);
    while (sc < n) {
        const int begin = sc + 3;
        const int following = next(begin);
        int end = following;
        while (end > begin && p[end - 1] == 0)
            --end;
        if (end > begin)
            visit(p[begin] & 0x1F, p + begin, end - begin);
        sc = following;
    }
}

bool IsKeyUnit(const uint8_t* p, int n)
{
    bool key = false;
    ForEachNal(p, n, [&](int type, const uint8_t*, int) { key = key || type == 5; });
    return key;
}

std::vector<uint8_t> ParameterSets(const std::vector<uint8_t>& unit)
{
    std::vector<uint8_t> out;
    ForEachNal(unit.data(), static_cast<int>(unit.size()), [&](int type, const uint8_t* nal, int size) {
        if (type == 7 || type == 8) {
            static const uint8_t kStart[4] = {0, 0, 0, 1};
            out.insert(out.end(), kStart, kStart + 4);
            out.insert(out.end(), nal, nal + size);
        }
    });
    return out;
}

std::string Seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    std::string t = text;
    while (t.size() > 1 && t.back() == '0')
        t.pop_back();
    if (!t.empty() && t.back() == '.')
        t.pop_back();
    return t + " s";
}

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && ::strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// The GPX beside an MP4 path: the same name with .gpx.
std::string GpxPathFor(const std::string& mp4)
{
    return (EndsWith(mp4, ".mp4") ? mp4.substr(0, mp4.size() - 4) : mp4) + ".gpx";
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string b = slash == std::string::npos ? path : path.substr(slash + 1);
    return EndsWith(b, ".mp4") ? b.substr(0, b.size() - 4) : b;
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error, int* errorNumber)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *errorNumber = errno;
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    errno = 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    const int written = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        *errorNumber = written ? written : errno;
        *error = "cannot write " + path + ": " + std::strerror(*errorNumber ? *errorNumber : EIO);
    }
    return ok;
}

// One export: the recording's packets in file order through the clip's cut into the muxer.
class ClipRun {
public:
    ClipRun(const ClipRequest& request, ClipOutcome* out) : m_req(request), m_out(out) {}

    ClipOutcome::Kind Run(CMorvParser& parser, std::atomic<int>& run, void* user, ClipProgress progress,
                          CPartFile* mp4);
    // The recording's telemetry as Run read it (empty when the clip needs none).
    const TelemetryScanResult& Telemetry() const { return m_scan; }

private:
    struct Unit {
        int channel = 0;
        int64_t index = 0;
        std::vector<uint8_t> data;
        bool key = false;
    };
    struct Queued {
        int track = 0;
        std::vector<uint8_t> data;
        int64_t pts = 0;
        bool key = false;
    };

    // A recording the clip reads: the one asked for, or each member of a trip.
    struct Source {
        std::string name;
        std::string failure;  // why it is left out ("" when it is read)
        int frames = 0;       // front frames its open announced
        bool rear = false;    // it has rear pictures
        int64_t first = 0;    // its first front frame on the clip's time line
        double offset = 0;    // where it begins on the time line, in seconds
        double End(double fps) const { return offset + frames / fps; }
    };

    double Time(int channel, int64_t index) const { return static_cast<double>(index) / m_fps[channel]; }
    bool Setup(CMorvParser& parser);
    void ScanTelemetry();                   // m_scan: every source's telemetry on the time line
    void Release();                         // the pre-roll is over: hand it on
    bool Video(Unit&& unit);                // a picture of a shown channel, in or after the clip
    void Audio(int64_t first, const int16_t* samples, int count);
    void Cues(int64_t uptoMs);              // queues the cues that begin before uptoMs
    bool Drain(bool last);                  // opens the muxer when it can, writes what is queued
    void PrimeRear(CMorvParser& parser, std::vector<unsigned char>& buffer);
    bool Fail(ClipOutcome::Kind kind, const std::string& why);

    const ClipRequest& m_req;
    ClipOutcome* m_out;
    std::string m_error;

    // From the open.
    std::vector<Source> m_sources;
    double m_fps[2] = {30, 30};
    int m_rate = 8000, m_bits = 16;
    bool m_dual = false;
    int m_size[2][2] = {};
    bool m_shown[2] = {false, false};  // channels the clip reads pictures of
    int m_primary = 0;                 // the channel whose pictures count (and drive one picture)
    bool m_reencode = false;
    double m_from = 0, m_until = 0;

    // Telemetry.
    TelemetryScanResult m_scan;
    int64_t m_clockStart = -1;

    // Reading.
    bool m_released = false;
    std::deque<Unit> m_preroll[2];
    std::deque<std::pair<int64_t, std::vector<int16_t>>> m_prerollSound;
    bool m_soundSeen = false;
    int64_t m_soundNext = -1;
    std::string m_reading;     // a trip: the member being read (messages name it)  // the time line's sample that m_sound's next sample is (-1: none yet)
    double m_zero = 0;  // the recording's time of the clip's start
    int64_t m_outFrames = 0;
    bool m_damaged = false;
    std::string m_damage;
    bool m_started[2] = {false, false};  // a copied channel's first key frame was written

    // Output.
    std::unique_ptr<CClipComposer> m_composer;
    CMp4ClipMuxer m_muxer;
    bool m_open = false;
    int m_tracks = 0;
    std::vector<std::vector<uint8_t>> m_firstUnit;  // per track, for its parameter sets
    bool m_awaitRear = true;  // the muxer opens once the rear track's first unit is known
    std::deque<Queued> m_video;
    std::vector<int16_t> m_sound;
    struct Cue {
        int64_t start, duration;
        std::string text;
    };
    std::deque<Cue> m_cues;
    int64_t m_nextCue = 0;  // index of the next cue to make
    int64_t m_clipMs = 0;   // the clip's length
    std::string m_path;
};

bool ClipRun::Fail(ClipOutcome::Kind kind, const std::string& why)
{
    m_out->kind = kind;
    m_out->reason = why;
    return false;
}

bool ClipRun::Setup(CMorvParser& parser)
{
    const std::vector<std::string> names = m_req.members.empty() ? std::vector<std::string>{m_req.name} : m_req.members;
    const bool trip = !m_req.members.empty();
    bool first = true;
    double duration = 0;
    int64_t frames = 0;
    for (const std::string& name : names) {
        Source src;
        src.name = name;
        _tagMediaInfo info;
        if (!parser.Open(name.c_str(), &info) || parser.OpenFailure() != RecordingFailure::None) {
            const std::string why = parser.FailureText();
            parser.Close();
            if (!trip)
                return Fail(ClipOutcome::NotReadable, why.empty() ? RecordingFailureText(RecordingFailure::NotOpened) : why);
            src.failure = why.empty() ? RecordingFailureText(RecordingFailure::NotOpened) : why;
            src.offset = duration;
            src.first = frames;
            m_sources.push_back(std::move(src));
            continue;
        }
        const double fps0 = info.nFps0 > 0 ? info.nFps0 : (parser.GetFps(0) > 0 ? parser.GetFps(0) : 30);
        const bool dual = info.nFps1 != 0 || info.nFrameCount1 != 0;
        int size[2][2] = {};
        parser.GetVideoSize(size[0], 0);
        parser.GetVideoSize(size[1], 1);
        int bits = 16, rate = 8000;
        parser.GetAudioFormat(&bits, &rate);
        if (rate <= 0)
            rate = 8000;
        src.frames = parser.ExpectedFrontFrames();
        src.rear = dual;
        if (trip)
            parser.Close();  // each is opened again when its turn comes; a recording stays open
        if (first) {
            m_fps[0] = fps0;
            m_size[0][0] = size[0][0];
            m_size[0][1] = size[0][1];
            m_bits = bits;
            m_rate = rate;
            first = false;
        } else if (fps0 != m_fps[0] || size[0][0] != m_size[0][0] || size[0][1] != m_size[0][1] || rate != m_rate ||
                   bits != m_bits) {
            src.failure = "its pictures or sound differ from the trip's first recording's";
            src.frames = 0;
        }
        if (dual && src.failure.empty()) {
            if (!m_dual) {
                m_fps[1] = info.nFps1 > 0 ? info.nFps1 : fps0;
                m_size[1][0] = size[1][0];
                m_size[1][1] = size[1][1];
                m_dual = true;
            } else if (size[1][0] != m_size[1][0] || size[1][1] != m_size[1][1]) {
                src.failure = "its rear pictures differ from the trip's";
                src.frames = 0;
            }
        }
        src.offset = duration;
        src.first = frames;
        frames += src.frames;
        duration += src.frames / m_fps[0];
        m_sources.push_back(std::move(src));
    }
    if (first)
        return Fail(ClipOutcome::NotReadable, "none of the trip's recordings can be read");
    if (!m_dual)
        m_fps[1] = m_fps[0];

    m_out->duration = duration;
    m_from = m_req.from;
    m_until = m_req.until < 0 ? m_out->duration : m_req.until;
    const std::string range = "0 to " + Seconds(m_out->duration);
    const std::string what = trip ? "trip" : "recording";
    if (!std::isfinite(m_from) || m_from < 0 || m_from >= m_out->duration)
        return Fail(ClipOutcome::BadRequest, "the start " + Seconds(m_from) + " lies outside the " + what + " (" + range + ")");
    if (!std::isfinite(m_until) || m_until > m_out->duration + kSameMoment)
        return Fail(ClipOutcome::BadRequest, "the end " + Seconds(m_until) + " lies outside the " + what + " (" + range + ")");
    if (m_until <= m_from + kSameMoment)
        return Fail(ClipOutcome::BadRequest, "the end " + Seconds(m_until) + " does not come after the start " + Seconds(m_from));

    const ClipLayout l = m_req.layout;
    if ((l == ClipLayout::Rear || l == ClipLayout::SideBySide || l == ClipLayout::PictureInPicture) && !m_dual)
        return Fail(ClipOutcome::BadRequest, trip ? "the trip has no rear camera" : "the recording has no rear camera");
    if (l == ClipLayout::Tracks && m_req.overlay)
        return Fail(ClipOutcome::BadRequest,
                    "the overlay is drawn into one picture: choose front, rear, side-by-side or pip");
    m_reencode = ClipReencodes(m_req);
    m_shown[0] = l != ClipLayout::Rear;
    m_shown[1] = m_dual && l != ClipLayout::Front;
    m_primary = l == ClipLayout::Rear ? 1 : 0;
    return true;
}

void ClipRun::ScanTelemetry()
{
    if (m_req.members.empty()) {
        m_scan = CTelemetryScan::Scan(m_req.name);
        return;
    }
    m_scan = TelemetryScanResult();
    m_scan.name = m_req.name;
    m_scan.complete = true;
    for (const Source& src : m_sources) {
        if (!src.failure.empty())
            continue;
        TelemetryScanResult one = CTelemetryScan::Scan(src.name);
        const int64_t shift = std::llround(src.offset * 1000);
        m_scan.opened = m_scan.opened || one.opened;
        m_scan.complete = m_scan.complete && one.complete;
        m_scan.fps = m_scan.fps ? m_scan.fps : one.fps;
        for (TelemetryLine& l : one.lines) {
            l.ms += shift;
            m_scan.lines.push_back(std::move(l));
        }
        for (GSensorSample& g : one.gsensor) {
            g.ms += shift;
            m_scan.gsensor.push_back(g);
        }
        for (TelemetryGpsFix& g : one.gps) {
            g.ms += shift;
            m_scan.gps.push_back(std::move(g));
        }
        for (TelemetryPassedOver& p : one.passedOver) {
            p.ms += shift;
            m_scan.passedOver.push_back(p);
        }
    }
}

bool ClipRun::Video(Unit&& u)
{
    const double t = Time(u.channel, u.index);
    if (t >= m_until - kSameMoment)
        return true;
    const bool counts = u.channel == m_primary;
    if (u.data.empty() && t >= m_zero - kSameMoment) {
        // A picture the card reader passed over (damaged or too large) inside the clip.
        if (!m_damaged)
            m_damage = m_reading.empty() ? CMorvParser::PassedOverText(1) + " at " + Seconds(t)
                                         : m_reading + ": " + CMorvParser::PassedOverText(1) + " at " + Seconds(t) +
                                               " of the trip";
        m_damaged = true;
    }
    if (!m_reencode) {
        if (u.data.empty())
            return true;  // its place stays empty: the pictures after it keep their times
        // A copied track begins with a key frame: what comes before its first one cannot be shown.
        if (!m_started[u.channel] && !u.key)
            return true;
        m_started[u.channel] = true;
        Queued q;
        q.track = m_req.layout == ClipLayout::Tracks ? u.channel : 0;
        q.pts = std::llround((t - m_zero) * CMp4ClipMuxer::kVideoClock);
        q.key = u.key;
        q.data = std::move(u.data);
        if (m_firstUnit[static_cast<size_t>(q.track)].empty())
            m_firstUnit[static_cast<size_t>(q.track)] = q.data;
        m_video.push_back(std::move(q));
        if (counts) {
            ++m_outFrames;
            Cues(std::llround((t - m_zero) * 1000) + 1);
        }
        return true;
    }
    m_composer->Feed(u.channel, u.data.data(), static_cast<int>(u.data.size()));
    if (!counts || t < m_from - kSameMoment)
        return true;  // decoded for the pictures after it, not shown
    const int64_t ms = std::llround(t * 1000);
    const ClipTelemetryText tele = TelemetryAt(m_scan, m_clockStart, ms);
    const std::string second = tele.speed.empty() && tele.position.empty()
                                   ? std::string("no GPS fix")
                                   : tele.speed + (tele.speed.empty() ? "" : "  ") + tele.position;
    std::vector<std::vector<uint8_t>> units;
    std::vector<bool> keys;
    if (!m_composer->Emit(tele.clock + "\n" + second, &units, &keys, &m_error))
        return Fail(ClipOutcome::WriteFailed, m_error);
    for (size_t i = 0; i < units.size(); ++i) {
        Queued q;
        q.pts = static_cast<int64_t>(m_out->frames) * CMp4ClipMuxer::kVideoClock / static_cast<int64_t>(m_fps[m_primary]);
        ++m_out->frames;
        q.key = keys[i];
        q.data = std::move(units[i]);
        if (m_firstUnit[0].empty())
            m_firstUnit[0] = q.data;
        m_video.push_back(std::move(q));
    }
    ++m_outFrames;
    Cues(std::llround((t - m_zero) * 1000) + 1);
    return true;
}

void ClipRun::Audio(int64_t first, const int16_t* samples, int count)
{
    const int64_t a0 = std::llround(m_zero * m_rate), a1 = std::llround(m_until * m_rate);
    int64_t from = std::max(first, a0);
    const int64_t to = std::min(first + count, a1);
    if (m_soundNext >= 0) {
        // The next recording of a trip: its sound goes on at its own place on the time line,
        // after silence where the one before ended early, without what overlaps. The silence
        // ends at the clip's end, and is put in once: sound read past the end adds nothing.
        const int64_t gapEnd = std::min(from, a1);
        if (gapEnd > m_soundNext) {
            m_sound.insert(m_sound.end(), static_cast<size_t>(gapEnd - m_soundNext), int16_t{0});
            m_soundNext = gapEnd;
        }
        from = std::max(from, m_soundNext);
    }
    if (to > from) {
        m_sound.insert(m_sound.end(), samples + (from - first), samples + (to - first));
        m_soundNext = to;
    }
}

void ClipRun::Cues(int64_t uptoMs)
{
    if (!m_req.subtitles)
        return;
    const int64_t zeroMs = std::llround(m_zero * 1000);
    while (m_nextCue * 1000 < std::min(uptoMs, m_clipMs)) {
        Cue c;
        c.start = m_nextCue * 1000;
        c.duration = std::min<int64_t>(1000, m_clipMs - c.start);
        c.text = TelemetryAt(m_scan, m_clockStart, zeroMs + c.start).Line();
        m_cues.push_back(std::move(c));
        ++m_nextCue;
    }
}

void ClipRun::Release()
{
    m_released = true;
    if (m_reencode) {
        m_zero = m_from;
    } else {
        m_zero = m_from;
        for (int c = 0; c < 2; ++c)
            if (m_shown[c] && !m_preroll[c].empty())
                m_zero = std::min(m_zero, Time(c, m_preroll[c].front().index));
    }
    m_out->start = m_zero;
    m_clipMs = std::llround((m_until - m_zero) * 1000);
    for (int c = 0; c < 2; ++c) {
        for (Unit& u : m_preroll[c])
            Video(std::move(u));
        m_preroll[c].clear();
    }
    for (auto& chunk : m_prerollSound)
        Audio(chunk.first, chunk.second.data(), static_cast<int>(chunk.second.size()));
    m_prerollSound.clear();
}

bool ClipRun::Drain(bool last)
{
    if (!m_open) {
        for (int t = 0; t < m_tracks; ++t)
            if (m_firstUnit[static_cast<size_t>(t)].empty() && !last && (t == 0 || m_awaitRear))
                return true;  // its parameter sets come with its first unit
        if (!m_soundSeen && !last && m_outFrames < static_cast<int64_t>(m_fps[m_primary]))
            return true;  // a second of pictures without sound: the recording has none
        CMp4ClipMuxer::Layout layout;
        for (int t = 0; t < m_tracks; ++t) {
            CMp4ClipMuxer::VideoTrack v;
            const int c = m_reencode ? m_primary : (m_req.layout == ClipLayout::Tracks ? t : m_primary);
            v.width = m_reencode ? m_composer->Width() : m_size[c][0];
            v.height = m_reencode ? m_composer->Height() : m_size[c][1];
            v.fps = static_cast<int>(std::lround(m_fps[c]));
            v.parameterSets = ParameterSets(m_firstUnit[static_cast<size_t>(t)]);
            v.title = m_reencode ? (m_req.layout == ClipLayout::SideBySide         ? "front and rear"
                                    : m_req.layout == ClipLayout::PictureInPicture ? "front with rear inset"
                                                                                   : (c == 0 ? "front" : "rear"))
                                 : (c == 0 ? "front" : "rear");
            layout.video.push_back(std::move(v));
        }
        layout.audioRate = m_soundSeen ? m_rate : 0;
        layout.subtitles = m_req.subtitles;
        int64_t clock = 0, start = 0;
        if (ShownClockStart(m_req, &clock) && LocalMoment(clock + static_cast<int64_t>(std::floor(m_zero)), &start))
            layout.creationTime = start;
        if (!m_muxer.Open(m_path, layout, &m_error)) {
            m_out->errorNumber = m_muxer.ErrorNumber();
            return Fail(ClipOutcome::WriteFailed, m_error);
        }
        m_open = true;
    }
    while (!m_video.empty()) {
        Queued& q = m_video.front();
        if (!m_muxer.WriteVideo(q.track, q.data.data(), static_cast<int>(q.data.size()), q.pts, q.key, &m_error)) {
            m_out->errorNumber = m_muxer.ErrorNumber();
            return Fail(ClipOutcome::WriteFailed, m_error);
        }
        m_video.pop_front();
    }
    if (!m_sound.empty()) {
        if (m_soundSeen && !m_muxer.WriteAudio(m_sound.data(), static_cast<int>(m_sound.size()), &m_error)) {
            m_out->errorNumber = m_muxer.ErrorNumber();
            return Fail(ClipOutcome::WriteFailed, m_error);
        }
        m_sound.clear();
    }
    while (!m_cues.empty()) {
        const Cue& c = m_cues.front();
        if (!m_muxer.WriteCue(c.start, c.duration, c.text, &m_error)) {
            m_out->errorNumber = m_muxer.ErrorNumber();
            return Fail(ClipOutcome::WriteFailed, m_error);
        }
        m_cues.pop_front();
    }
    return true;
}

// A trip's two-track clip whose first members have no rear camera: the rear track's parameter
// sets are read ahead from the first key picture of the member where the rear camera begins, so
// the muxer opens (and the front pictures go to the file) before the rear ones come rather than
// all of them waiting in memory. Within the clip no member with a rear camera: the rear track
// stays empty, nothing to wait for. A member that cannot be read ahead: waited for as before.
void ClipRun::PrimeRear(CMorvParser& parser, std::vector<unsigned char>& buffer)
{
    const Source* rear = nullptr;
    bool firstRead = true;
    for (const Source& src : m_sources) {
        if (src.offset >= m_until - kSameMoment)
            break;
        if (!src.failure.empty() || src.End(m_fps[0]) <= m_from + kSameMoment)
            continue;
        if (src.rear) {
            if (!firstRead)
                rear = &src;
            else
                return;  // its rear pictures come with the clip's first ones
            break;
        }
        firstRead = false;
    }
    if (!rear) {
        m_awaitRear = false;
        return;
    }
    _tagMediaInfo info;
    if (parser.Open(rear->name.c_str(), &info) && parser.OpenFailure() == RecordingFailure::None) {
        char tag[8] = {};
        for (;;) {
            int size = kPacketBufferSize;
            const int r = parser.ParseMedia(tag, buffer.data(), &size);
            if (r < 0)
                break;
            if (r > 0 && ClassifyTag(tag) == PT_VIDEO_REAR && size > 0 && IsKeyUnit(buffer.data(), size)) {
                // The same unit the rear track begins with when the member is read in turn.
                m_firstUnit[1].assign(buffer.data(), buffer.data() + size);
                break;
            }
        }
    }
    parser.Close();
}

ClipOutcome::Kind ClipRun::Run(CMorvParser& parser, std::atomic<int>& run, void* user, ClipProgress progress,
                               CPartFile* mp4)
{
    m_path = mp4->PartPath();
    if (!Setup(parser)) {
        parser.Close();
        return m_out->kind;
    }
    if (m_req.subtitles || m_req.overlay || m_req.gpx) {
        ScanTelemetry();
        if (!ShownClockStart(m_req, &m_clockStart))
            m_clockStart = -1;
    }
    m_tracks = (!m_reencode && m_req.layout == ClipLayout::Tracks && m_dual) ? 2 : 1;
    m_firstUnit.assign(static_cast<size_t>(m_tracks), {});
    if (m_reencode) {
        CClipComposer::Settings s;
        s.picture = m_req.layout == ClipLayout::SideBySide         ? CClipComposer::Picture::SideBySide
                    : m_req.layout == ClipLayout::PictureInPicture ? CClipComposer::Picture::PictureInPicture
                    : m_req.layout == ClipLayout::Rear             ? CClipComposer::Picture::Rear
                                                                   : CClipComposer::Picture::Front;
        s.frontWidth = m_size[0][0];
        s.frontHeight = m_size[0][1];
        s.rearWidth = m_size[1][0];
        s.rearHeight = m_size[1][1];
        s.fps = static_cast<int>(std::lround(m_fps[m_primary]));
        s.keyInterval = s.fps;
        s.overlay = m_req.overlay;
        m_composer = std::make_unique<CClipComposer>();
        if (!m_composer->Open(s, &m_error))
            return Fail(ClipOutcome::WriteFailed, m_error), m_out->kind;
    }
    const int total = static_cast<int>(std::ceil((m_until - m_from) * m_fps[m_primary] - kSameMoment));

    std::vector<unsigned char> buffer(static_cast<size_t>(kPacketBufferSize));
    const bool trip = !m_req.members.empty();
    if (trip && m_tracks == 2)
        PrimeRear(parser, buffer);
    int64_t index[2] = {0, 0}, sample = 0;
    bool ended = false, failed = false, done = false;
    RecordingFailure endFailure = RecordingFailure::None;
    char tag[8] = {};
    // A part of the clip's time line is lost: the first such place is named.
    const auto lose = [&](const std::string& why) {
        if (!m_damaged)
            m_damage = why;
        m_damaged = true;
    };
    for (size_t si = 0; si < m_sources.size() && !done; ++si) {
        const Source& src = m_sources[si];
        const double srcEnd = src.End(m_fps[0]);
        if (src.offset >= m_until - kSameMoment)
            break;
        if (!src.failure.empty()) {
            if (src.offset > m_from + kSameMoment)
                lose(src.name + " is left out at " + Seconds(src.offset) + ": " + src.failure);
            continue;
        }
        if (trip && srcEnd <= m_from + kSameMoment)
            continue;  // wholly before the start; the next one begins with a key frame
        if (trip) {
            _tagMediaInfo info;
            if (!parser.Open(src.name.c_str(), &info) || parser.OpenFailure() != RecordingFailure::None) {
                lose(src.name + " is left out at " + Seconds(src.offset) + ": " + parser.FailureText());
                parser.Close();
                continue;
            }
            m_reading = src.name;
            index[0] = src.first;
            index[1] = std::llround(src.offset * m_fps[1]);
            sample = std::llround(src.offset * m_rate);
        }
        ended = false;
        for (;;) {
            if (!run.load(std::memory_order_relaxed))
                return Fail(ClipOutcome::Cancelled, "cancelled"), m_out->kind;
            int size = kPacketBufferSize;
            const int r = parser.ParseMedia(tag, buffer.data(), &size);
            if (r < 0) {
                ended = true;
                break;
            }
            if (r == 0)
                continue;
            const int type = ClassifyTag(tag);
            if (type == PT_VIDEO_FRONT || type == PT_VIDEO_REAR) {
                const int c = type == PT_VIDEO_FRONT ? 0 : 1;
                const int64_t i = index[c]++;
                if (!m_shown[c])
                    continue;
                Unit u;
                u.channel = c;
                u.index = i;
                u.data.assign(buffer.data(), buffer.data() + size);
                u.key = size > 0 && IsKeyUnit(u.data.data(), size);
                const double t = Time(c, i);
                if (!m_released) {
                    // Each channel's pictures from its last key frame at or before the start.
                    std::deque<Unit>& pre = m_preroll[c];
                    if (u.key && t <= m_from + kSameMoment)
                        pre.clear();
                    if (!pre.empty() || u.key)
                        pre.push_back(std::move(u));
                    if (c == m_primary && t >= m_from - kSameMoment)
                        Release();
                } else if (!Video(std::move(u))) {
                    failed = true;
                    break;
                }
                if (c == m_primary && m_released && progress && !progress(user, static_cast<int>(m_outFrames), total))
                    run.store(0, std::memory_order_relaxed);
            } else if (type == PT_AUDIO) {
                m_soundSeen = true;
                const int count = m_bits == 8 ? size : size / 2;
                std::vector<int16_t> pcm(static_cast<size_t>(count));
                if (m_bits == 8) {
                    for (int k = 0; k < count; ++k)
                        pcm[static_cast<size_t>(k)] = static_cast<int16_t>((buffer[static_cast<size_t>(k)] - 128) << 8);
                } else {
                    std::memcpy(pcm.data(), buffer.data(), static_cast<size_t>(count) * 2);
                }
                if (!m_released)
                    m_prerollSound.emplace_back(sample, std::move(pcm));
                else
                    Audio(sample, pcm.data(), count);
                sample += count;
            } else {
                continue;
            }
            if (m_released && !Drain(false)) {
                failed = true;
                break;
            }
            // Past the end in every channel shown and in the sound: the rest is not needed.
            // A trip's member without a rear camera has no rear picture to wait for.
            const bool videoDone = (!m_shown[0] || Time(0, index[0]) >= m_until - kSameMoment) &&
                                   (!m_shown[1] || !src.rear || Time(1, index[1]) >= m_until - kSameMoment);
            const bool soundDone = m_soundSeen ? static_cast<double>(sample) / m_rate >= m_until
                                               : Time(m_primary, index[m_primary]) >= m_until + 1.0;
            if (m_released && videoDone && soundDone) {
                done = true;
                break;
            }
        }
        endFailure = ended ? parser.EndFailure() : RecordingFailure::None;
        parser.Close();
        if (failed)
            break;
        const double got = Time(0, index[0]);
        if (trip && ended && got < srcEnd - kSameMoment && got < m_until - kSameMoment)
            lose(src.name + ": " +
                 (endFailure != RecordingFailure::None ? std::string(RecordingFailureText(endFailure))
                                                                : std::string("it ended early")) +
                 " at " + Seconds(got) + " of the trip");
    }
    if (failed)
        return m_out->kind;
    if (!m_released)
        Release();  // the recording ended before the start: what is there
    if (m_reencode) {
        std::vector<std::vector<uint8_t>> units;
        std::vector<bool> keys;
        if (!m_composer->Flush(&units, &keys, &m_error))
            return Fail(ClipOutcome::WriteFailed, m_error), m_out->kind;
        for (size_t i = 0; i < units.size(); ++i) {
            Queued q;
            q.pts = static_cast<int64_t>(m_out->frames) * CMp4ClipMuxer::kVideoClock / static_cast<int64_t>(m_fps[m_primary]);
            ++m_out->frames;
            q.key = keys[i];
            q.data = std::move(units[i]);
            if (m_firstUnit[0].empty())
                m_firstUnit[0] = q.data;
            m_video.push_back(std::move(q));
        }
    } else {
        m_out->frames = static_cast<int>(m_outFrames);
    }
    const double reached = Time(m_primary, index[m_primary]);
    m_out->end = std::min(m_until, reached);
    m_clipMs = std::min<int64_t>(m_clipMs, std::llround((m_out->end - m_zero) * 1000));
    Cues(std::llround((m_out->end - m_zero) * 1000));
    if (m_outFrames == 0)
        return Fail(ClipOutcome::NotReadable, "no picture of the clip could be read"), m_out->kind;
    if (!Drain(true))
        return m_out->kind;
    if (!m_muxer.Finish(&m_error)) {
        m_out->errorNumber = m_muxer.ErrorNumber();
        return Fail(ClipOutcome::WriteFailed, m_error), m_out->kind;
    }
    if (trip) {
        // Each member's early end was named as it came.
    } else if (endFailure != RecordingFailure::None && reached < m_until - kSameMoment) {
        m_damaged = true;
        m_damage = std::string(RecordingFailureText(endFailure)) + " at " + Seconds(reached);
    } else if (reached < m_until - kSameMoment) {
        m_damaged = true;
        m_damage = "the recording ended at " + Seconds(reached) + ", before the clip's end";
    }
    if (m_damaged) {
        m_out->reason = m_damage;
        return ClipOutcome::KeptPartial;
    }
    return ClipOutcome::Saved;
}

}  // namespace

bool ParseClipLayout(const std::string& word, ClipLayout* layout)
{
    static const struct {
        const char* word;
        ClipLayout layout;
    } kWords[] = {{"tracks", ClipLayout::Tracks},
                  {"front", ClipLayout::Front},
                  {"rear", ClipLayout::Rear},
                  {"side-by-side", ClipLayout::SideBySide},
                  {"pip", ClipLayout::PictureInPicture}};
    for (const auto& w : kWords) {
        if (word == w.word) {
            *layout = w.layout;
            return true;
        }
    }
    return false;
}

ClipRequest TripClipRequest(const Trip& trip)
{
    ClipRequest request;
    request.name = TripFileStem(trip);
    for (const TripRecording& m : trip.members)
        request.members.push_back(m.name);
    return request;
}

bool ClipReencodes(const ClipRequest& r)
{
    return r.layout == ClipLayout::SideBySide || r.layout == ClipLayout::PictureInPicture ||
           (r.overlay && (r.layout == ClipLayout::Front || r.layout == ClipLayout::Rear));
}

std::string ClipFileName(const std::string& recordingName, double from, double until)
{
    std::string base = recordingName;
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.resize(dot);
    int64_t clock = 0;
    char span[64];
    if (RecordingClockStart(recordingName, &clock)) {
        const std::string a = ClockText(clock + static_cast<int64_t>(std::floor(from)));
        const std::string b = ClockText(clock + static_cast<int64_t>(std::floor(until)));
        // "YYYY/MM/DD HH:MM:SS": the time of day without its colons.
        std::snprintf(span, sizeof span, "%c%c%c%c%c%c-%c%c%c%c%c%c", a[11], a[12], a[14], a[15], a[17], a[18], b[11],
                      b[12], b[14], b[15], b[17], b[18]);
    } else {
        std::snprintf(span, sizeof span, "%lld-%lld", static_cast<long long>(std::floor(from)),
                      static_cast<long long>(std::floor(until)));
    }
    return base + "_" + span + ".mp4";
}

ClipOutcome ExportClip(CMorvParser& parser, const ClipRequest& request, std::atomic<int>& run, void* user,
                       ClipProgress progress)
{
    ClipOutcome out;
    out.reencoded = ClipReencodes(request);
    if (request.finalPath.empty() || !EndsWith(request.finalPath, ".mp4")) {
        out.reason = "the clip's file name must end in .mp4";
        return out;
    }
    CPartFile mp4, gpx;
    std::string why;
    errno = 0;
    if (!mp4.Create(request.finalPath, &why)) {
        out.kind = ClipOutcome::WriteFailed;
        out.errorNumber = errno;
        out.reason = why;
        return out;
    }
    ClipRun clip(request, &out);
    const ClipOutcome::Kind kind = clip.Run(parser, run, user, progress, &mp4);
    if (kind != ClipOutcome::Saved && kind != ClipOutcome::KeptPartial) {
        out.kind = kind;
        return out;  // the temporary file goes with `mp4`
    }
    const std::string keptMp4 = kind == ClipOutcome::Saved ? request.finalPath : mp4.PartialPathFor(request.finalPath);
    std::string gpxText;
    if (request.gpx) {
        // The clip's own stretch of the track, named after the clip.
        TelemetryRecords all = CollectTelemetryRecords(clip.Telemetry()), cut;
        cut.otherLines = 0;
        const int64_t a = std::llround(out.start * 1000), b = std::llround(out.end * 1000);
        for (const TelemetryRecord& r : all.records)
            if (r.ms >= a && r.ms < b)
                cut.records.push_back(r);
        GpxSummary summary;
        std::vector<TelemetryProblem> problems;
        // Its metadata time: the clip's start as the cues' first clock, in the local zone.
        int64_t clock = 0;
        const std::string startTime = ShownClockStart(request, &clock)
                                          ? LocalDateTimeWithZone(clock + static_cast<int64_t>(std::floor(out.start)))
                                          : std::string();
        gpxText = MakeGpx(BaseName(keptMp4), cut, &summary, &problems, startTime);
        const std::string gpxPath = GpxPathFor(keptMp4);
        errno = 0;
        if (!gpx.Create(gpxPath, &why) || !WriteWholeFile(gpx.PartPath(), gpxText, &why, &out.errorNumber)) {
            if (out.errorNumber == 0)
                out.errorNumber = errno;
            out.kind = ClipOutcome::WriteFailed;
            out.reason = why;
            return out;
        }
    }
    const CPartFile::Outcome moved = kind == ClipOutcome::Saved ? mp4.Commit(&why) : mp4.KeepAsPartial(&why);
    if (moved != CPartFile::Outcome::Done) {
        out.kind = ClipOutcome::WriteFailed;
        out.reason = why;
        return out;
    }
    out.kind = kind;
    out.path = keptMp4;
    if (request.gpx) {
        // The GPX has the clip's own name already (NAME.gpx or NAME.partial.gpx): a plain commit.
        if (gpx.Commit(&why) != CPartFile::Outcome::Done) {
            // The clip is there; its GPX is not. Say so rather than pass it for whole.
            out.kind = ClipOutcome::WriteFailed;
            out.reason = "the clip was written to " + keptMp4 + ", its GPX not: " + why;
            return out;
        }
        out.gpxPath = GpxPathFor(keptMp4);
    }
    return out;
}
