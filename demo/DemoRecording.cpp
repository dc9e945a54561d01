// One generated recording: pictures, sound and telemetry encoded and interleaved by time into
// an AVI file of the camera's layout.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "media/CAVIWriter.h"
#include "media/CivilTime.h"
#include "demo/DemoCard.h"
#include "demo/DemoDrive.h"
#include "demo/DemoScene.h"
#include "demo/DemoSound.h"
#include "output/H264Encoder.h"

namespace {

constexpr int kKeyInterval = 24;
// 240 ms, 3840 bytes: the size of the player's sound slots and device blocks, so that every
// packet fills one block.
constexpr int kAudioPacketSamples = 1920;
constexpr double kDefaultBitsPerPixel = 0.07;

uint32_t SeedOfText(const std::string& text, uint32_t salt)
{
    uint32_t h = 2166136261U ^ salt;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619U;
    }
    return h ? h : 1;
}

// Pictures and sound vary with the recording; the drive with the drive it belongs to.
// The seed of the pictures and the sound: a recording that goes on with a drive takes the
// drive's first (driving) recording's, so that the cars on the road and the noise of the sound
// run on across the cut.
uint32_t SeedOf(const DemoRecordingSpec& spec)
{
    if (!spec.driveStart.empty())
        return SeedOfText(spec.driveStart, 1u * 0x9E3779B9U);
    return SeedOfText(spec.stamp, static_cast<uint32_t>(spec.kind) * 0x9E3779B9U);
}

uint32_t DriveSeedOf(const DemoRecordingSpec& spec)
{
    return SeedOfText(spec.driveStart.empty() ? spec.stamp : spec.driveStart, 0x5EED);
}

bool Fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
    return false;
}

bool ValidSize(int w, int h)
{
    return w >= 16 && h >= 16 && w <= 4096 && h <= 4096 && w % 2 == 0 && h % 2 == 0;
}

long long FileSize(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Checks an access unit as the camera writes it: four-byte start code first; a key frame
// starts with SPS and PPS before its IDR slice; any other picture is one reference P slice
// (NAL header 0x41).
bool CheckAccessUnit(const std::vector<uint8_t>& au, bool key, std::string* why)
{
    if (au.size() < 6 || au[0] != 0 || au[1] != 0 || au[2] != 0 || au[3] != 1) {
        *why = "access unit without a four-byte start code";
        return false;
    }
    if (key && (au[4] & 0x1F) != 7) {
        *why = "key frame without SPS in front";
        return false;
    }
    if (!key && au[4] != 0x41) {
        *why = "P picture whose NAL header is not 0x41";
        return false;
    }
    return true;
}

bool IsNight(const CivilTime& local)
{
    return local.hour < 6 || local.hour >= 19;
}

struct Rates {
    int64_t front, rear;
    int grainFront, grainRear;
};

Rates ChooseRates(const DemoRecordingSpec& spec, double boost)
{
    // Enough bits for the minimum file size with a margin, and never less than a camera's
    // usual rate for the picture size.
    const double seconds = spec.seconds;
    const double pixFront = static_cast<double>(spec.frontWidth) * spec.frontHeight;
    const double pixRear = spec.dual ? static_cast<double>(spec.rearWidth) * spec.rearHeight : 0.0;
    const double audioBytes = seconds * DemoSound::kSampleRate * 2;
    const double needVideoBits = std::max(0.0, spec.minBytes * 1.3 - audioBytes) * 8.0 / seconds;
    double total = std::max((pixFront + pixRear) * spec.fps * kDefaultBitsPerPixel, needVideoBits) * boost;
    Rates r;
    r.front = static_cast<int64_t>(total * pixFront / (pixFront + pixRear));
    r.rear = static_cast<int64_t>(total - r.front);
    // Sensor-like grain only where the picture must carry more bits than the plain scene
    // yields (small pictures that still have to reach the minimum size).
    auto grain = [&](int64_t rate, double pix) {
        if (pix <= 0)
            return 0;
        double bpp = rate / (pix * spec.fps);
        if (bpp <= kDefaultBitsPerPixel * 1.5 && boost <= 1.0)
            return 0;
        return static_cast<int>(std::clamp(std::lround(bpp * 45.0 * boost), 2L, 60L));
    };
    r.grainFront = grain(r.front, pixFront);
    r.grainRear = grain(r.rear, pixRear);
    return r;
}

class RecordingJob {
public:
    RecordingJob(const DemoRecordingSpec& spec, const CivilTime& start, int driveOffset, const Rates& rates)
        : m_spec(spec), m_start(start), m_rates(rates), m_seed(SeedOf(spec)),
          m_drive(DemoDrive::Params{spec.kind, spec.seconds, DriveSeedOf(spec), spec.hardBraking,
                                    spec.invalidGpsAtStart, start, driveOffset, spec.cameraZoneMinutes}),
          m_sound(m_drive, m_seed ^ 0xA5A5A5A5U, spec.syncFlash),
          m_frontScene(spec.frontWidth, spec.frontHeight, false, IsNight(start), spec.kind, m_seed, rates.grainFront),
          m_rearScene(spec.rearWidth, spec.rearHeight, true, IsNight(start), spec.kind, m_seed + 1, rates.grainRear)
    {
    }

    bool Run(const std::string& path, std::string* error);

private:
    bool EncodeFrame(H264Encoder& enc, const DemoScene& scene, int w, int h, int i,
                     std::deque<std::vector<uint8_t>>* out, std::deque<bool>* keys, std::string* error);
    // Writes every audio packet and text line that starts before `micros`.
    bool WriteSideChunksBefore(int64_t micros);
    bool WriteReadyFrames(bool final, std::string* error);

    const DemoRecordingSpec& m_spec;
    CivilTime m_start;
    Rates m_rates;
    uint32_t m_seed;
    DemoDrive m_drive;
    DemoSound m_sound;
    DemoScene m_frontScene, m_rearScene;
    CAVIWriter m_writer;

    std::deque<std::vector<uint8_t>> m_frontUnits, m_rearUnits;
    std::deque<bool> m_frontKeys, m_rearKeys;
    int m_nWritten = 0;        // frames (front, and rear with it) written
    int64_t m_nAudioNext = 0;  // next audio sample to write
    int m_nGpsNext = 0;
    int m_nGNext = 0;
    std::vector<int16_t> m_pcm;
};

bool RecordingJob::EncodeFrame(H264Encoder& enc, const DemoScene& scene, int w, int h, int i,
                               std::deque<std::vector<uint8_t>>* out, std::deque<bool>* keys,
                               std::string* error)
{
    const double t = static_cast<double>(i) / m_spec.fps;
    DemoScene::State st;
    st.t = t + m_drive.OffsetSeconds();
    st.distanceM = m_drive.DistanceM(t);
    st.turnRate = m_drive.TurnRateDegPerSec(t);
    st.headingDeg = m_drive.HeadingDeg(t);
    st.speedKmh = m_drive.SpeedKmh(t);
    st.clock = m_start.Plus(i / m_spec.fps).Display();
    st.flash = m_spec.syncFlash && i % m_spec.fps == 0;
    YuvPicture pic(enc.Plane(0), enc.Stride(0), enc.Plane(1), enc.Stride(1), enc.Plane(2), enc.Stride(2), w, h);
    scene.Render(pic, st);
    std::vector<std::vector<uint8_t>> units;
    std::vector<bool> k;
    if (!enc.Encode(&units, &k, error))
        return false;
    for (size_t j = 0; j < units.size(); ++j) {
        out->push_back(std::move(units[j]));
        keys->push_back(k[j]);
    }
    return true;
}

bool RecordingJob::WriteSideChunksBefore(int64_t micros)
{
    const int64_t totalSamples = static_cast<int64_t>(m_spec.seconds) * DemoSound::kSampleRate;
    for (;;) {
        // The earliest pending item; at equal times sound first, then the fix, then the sensor.
        int64_t tAudio = m_nAudioNext < totalSamples ? m_nAudioNext * 1000000 / DemoSound::kSampleRate : INT64_MAX;
        int64_t tGps = m_spec.gps && m_nGpsNext < m_spec.seconds ? static_cast<int64_t>(m_nGpsNext) * 1000000 : INT64_MAX;
        int64_t tG = m_nGNext < m_drive.GLineCount()
                         ? static_cast<int64_t>(std::llround(DemoDrive::GLineTime(m_nGNext) * 1e6))
                         : INT64_MAX;
        int64_t tMin = std::min({tAudio, tGps, tG});
        if (tMin == INT64_MAX || tMin >= micros)
            return true;
        bool ok;
        if (tAudio == tMin) {
            int n = static_cast<int>(std::min<int64_t>(kAudioPacketSamples, totalSamples - m_nAudioNext));
            m_pcm.clear();
            m_sound.Generate(m_nAudioNext, n, &m_pcm);
            ok = m_writer.AddData(m_pcm.data(), n * 2, CAVIWriter::SLOT_AUDIO);
            m_nAudioNext += n;
        } else if (tGps == tMin) {
            std::string line = m_drive.GpsLine(m_nGpsNext++);
            ok = m_writer.AddData(line.data(), static_cast<int>(line.size()), CAVIWriter::SLOT_TEXT);
        } else {
            std::string line = m_drive.GLine(m_nGNext++);
            ok = m_writer.AddData(line.data(), static_cast<int>(line.size()), CAVIWriter::SLOT_TEXT);
        }
        if (!ok)
            return false;
    }
}

bool RecordingJob::WriteReadyFrames(bool final, std::string* error)
{
    while (!m_frontUnits.empty() && (!m_spec.dual || !m_rearUnits.empty())) {
        const int i = m_nWritten;
        const bool wantKey = i % kKeyInterval == 0;
        std::string why;
        if (m_frontKeys.front() != wantKey || (m_spec.dual && m_rearKeys.front() != wantKey))
            return Fail(error, "encoder key frames are not every " + std::to_string(kKeyInterval) +
                                   " frames (frame " + std::to_string(i) + ")");
        if (!CheckAccessUnit(m_frontUnits.front(), wantKey, &why) ||
            (m_spec.dual && !CheckAccessUnit(m_rearUnits.front(), wantKey, &why)))
            return Fail(error, why + " (frame " + std::to_string(i) + ")");
        // The pictures of an instant come before its sound and text, as the camera writes
        // them: a player that starts at a key frame then drops nothing of that instant.
        if (!WriteSideChunksBefore(static_cast<int64_t>(i) * 1000000 / m_spec.fps))
            return Fail(error, "write failed");
        const auto& f = m_frontUnits.front();
        if (!m_writer.AddData(f.data(), static_cast<int>(f.size()), CAVIWriter::SLOT_FRONT))
            return Fail(error, "write failed");
        m_frontUnits.pop_front();
        m_frontKeys.pop_front();
        if (m_spec.dual) {
            const auto& r = m_rearUnits.front();
            if (!m_writer.AddData(r.data(), static_cast<int>(r.size()), CAVIWriter::SLOT_REAR))
                return Fail(error, "write failed");
            m_rearUnits.pop_front();
            m_rearKeys.pop_front();
        }
        ++m_nWritten;
    }
    if (final && !WriteSideChunksBefore(INT64_MAX))
        return Fail(error, "write failed");
    return true;
}

bool RecordingJob::Run(const std::string& path, std::string* error)
{
    m_writer.SetDualChannel(m_spec.dual);
    m_writer.SetVideoSize(0, m_spec.frontWidth, m_spec.frontHeight);
    m_writer.SetFps(0, m_spec.fps);
    m_writer.SetVideoSize(1, m_spec.dual ? m_spec.rearWidth : 0, m_spec.dual ? m_spec.rearHeight : 0);
    m_writer.SetFps(1, m_spec.dual ? m_spec.fps : 0);
    m_writer.SetSampleRate(DemoSound::kSampleRate);
    if (!m_writer.Open(path.c_str()))
        return Fail(error, "cannot create " + path);
    H264Encoder front, rear;
    H264Encoder::Settings fs;
    fs.width = m_spec.frontWidth;
    fs.height = m_spec.frontHeight;
    fs.fps = m_spec.fps;
    fs.keyInterval = kKeyInterval;
    fs.bitRate = m_rates.front;
    bool ok = front.Open(fs, error);
    if (ok && m_spec.dual) {
        H264Encoder::Settings rs = fs;
        rs.width = m_spec.rearWidth;
        rs.height = m_spec.rearHeight;
        rs.bitRate = m_rates.rear;
        ok = rear.Open(rs, error);
    }
    const int frames = m_spec.seconds * m_spec.fps;
    for (int i = 0; ok && i < frames; ++i) {
        ok = EncodeFrame(front, m_frontScene, m_spec.frontWidth, m_spec.frontHeight, i, &m_frontUnits,
                         &m_frontKeys, error) &&
             (!m_spec.dual || EncodeFrame(rear, m_rearScene, m_spec.rearWidth, m_spec.rearHeight, i,
                                          &m_rearUnits, &m_rearKeys, error)) &&
             WriteReadyFrames(false, error);
    }
    if (ok) {
        std::vector<std::vector<uint8_t>> units;
        std::vector<bool> keys;
        ok = front.Flush(&units, &keys, error);
        for (size_t j = 0; ok && j < units.size(); ++j) {
            m_frontUnits.push_back(std::move(units[j]));
            m_frontKeys.push_back(keys[j]);
        }
        units.clear();
        keys.clear();
        if (ok && m_spec.dual)
            ok = rear.Flush(&units, &keys, error);
        for (size_t j = 0; ok && j < units.size(); ++j) {
            m_rearUnits.push_back(std::move(units[j]));
            m_rearKeys.push_back(keys[j]);
        }
        ok = ok && WriteReadyFrames(true, error);
        if (ok && m_nWritten != frames)
            ok = Fail(error, "encoder returned " + std::to_string(m_nWritten) + " of " + std::to_string(frames) +
                                 " frames");
    }
    const int riff = m_writer.Close();
    if (ok && (riff == 0 || m_writer.HadWriteError()))
        ok = Fail(error, "write failed: " + path);
    return ok;
}

}  // namespace

std::string DemoKindFolder(int kind)
{
    switch (kind) {
    case 0: return "EVENT";
    case 1: return "REC";
    case 2: return "PARKING";
    case 3: return "MANUAL";
    default: return "";
    }
}

std::string DemoRecordingFileName(const DemoRecordingSpec& spec)
{
    return DemoKindFolder(spec.kind) + "_" + spec.stamp + (spec.dual ? "_D" : "_S") + ".avi";
}

bool WriteDemoRecording(const std::string& path, const DemoRecordingSpec& spec, std::string* error)
{
    CivilTime start;
    if (DemoKindFolder(spec.kind).empty())
        return Fail(error, "unknown recording kind " + std::to_string(spec.kind));
    if (!CivilTime::FromStamp(spec.stamp, &start))
        return Fail(error, "bad time stamp '" + spec.stamp + "' (want YYYYMMDD_HHMMSS)");
    if (spec.seconds < 1 || spec.seconds > 3600 || spec.fps < 1 || spec.fps > 60)
        return Fail(error, "length or frame rate out of range");
    if (!ValidSize(spec.frontWidth, spec.frontHeight) || (spec.dual && !ValidSize(spec.rearWidth, spec.rearHeight)))
        return Fail(error, "picture sizes must be even, 16 to 4096");
    if (spec.minBytes < 0 || spec.minBytes > 512 * 1024 * 1024)
        return Fail(error, "minimum size out of range");
    int driveOffset = 0;
    if (!spec.driveStart.empty()) {
        CivilTime driveStart;
        if (!CivilTime::FromStamp(spec.driveStart, &driveStart))
            return Fail(error, "bad drive start '" + spec.driveStart + "'");
        const int64_t offset = start.ToSeconds() - driveStart.ToSeconds();
        if (offset < 0 || offset > 3600)
            return Fail(error, "drive start must be up to an hour before the recording");
        driveOffset = static_cast<int>(offset);
    }

    // Written under a temporary name and renamed when complete, so that a half-written file is
    // never listed as a recording. Pictures that come out too small for the minimum size are
    // made again with more detail and bits.
    const std::string part = path + ".part";
    double boost = 1.0;
    for (int attempt = 0; attempt < 4; ++attempt, boost *= 1.7) {
        RecordingJob job(spec, start, driveOffset, ChooseRates(spec, boost));
        if (!job.Run(part, error)) {
            std::remove(part.c_str());
            return false;
        }
        if (FileSize(part) >= spec.minBytes) {
            if (std::rename(part.c_str(), path.c_str()) != 0) {
                std::remove(part.c_str());
                return Fail(error, "cannot rename " + part + " to " + path);
            }
            return true;
        }
    }
    std::remove(part.c_str());
    return Fail(error, "recording stays below " + std::to_string(spec.minBytes) + " bytes");
}
