#include "cli/HeadlessPlay.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "media/CKWOMediaPlayer.h"
#include "media/CMorvParser.h"
#include "media/CTripParser.h"
#include "media/TripScan.h"
#include "media/RecordingName.h"
#include "output/CDecoder.h"
#include "output/CJpegWriter.h"
#include "output/CWaveBox.h"
#include "platform/CardLib.h"
#include "platform/VideoPane.h"
#include "cli/CObservedAudio.h"
#include "cli/CObservedDecoder.h"
#include "cli/CObservedParser.h"
#include "cli/CommandCard.h"
#include "cli/ViewerModes.h"

namespace {

struct PlayArgs {
    ParsedCommand cmd;
    std::string name, framesDir;
    bool trip = false;
    double seek = -1, pauseAt = -1;
    double speed = 1;
};

// Reads the arguments; false after a usage error was told.
bool ReadArgs(const std::vector<std::string>& args, PlayArgs* out)
{
    if (!ReadViewerCommand(ViewerMode::Play, args, &out->cmd))
        return false;
    const ParsedCommand& p = out->cmd;  // --headless is required by the form
    out->name = p.Value("--play");
    out->framesDir = p.Value("--save-frames");
    out->trip = p.Has("--trip");
    // The numbers are checked by the form. A day is longer than any recording: a seek or pause
    // past it is one at the end.
    if (p.Has("--seek") && ReadSeconds(p.Value("--seek"), &out->seek))
        out->seek = std::min(out->seek, 86400.0);
    if (p.Has("--pause-at") && ReadSeconds(p.Value("--pause-at"), &out->pauseAt))
        out->pauseAt = std::min(out->pauseAt, 86400.0);
    if (p.Has("--speed"))
        ReadSeconds(p.Value("--speed"), &out->speed);
    return true;
}

// What the playback thread observes; read by the calling thread after the engine has stopped.
struct PlayStats {
    int shownFront = 0, shownRear = 0;
    int offsets = 0;
    double offsetSum = 0, offsetMin = 0, offsetMax = 0, offsetLargest = 0;
    int saveErrors = 0;
    // With BBV_AV_TRACE=FILE: per front picture, wall ms since the open, picture ms, sound ms.
    std::vector<std::array<double, 3>> trace;
    // With BBV_AV_TRACE: bytes the device had played when a flashing front picture was shown.
    std::vector<uint64_t> flashPlayed;
    // With --seek: the first front and rear pictures shown after it, ms since the open (-1:
    // none), and the front one's frame.
    double seekFrontMs = -1, seekRearMs = -1;
    int seekFrontFrame = -1;
    // The pace: the first and last front pictures shown, wall ms since the open and media ms.
    double paceFirstWall = -1, paceFirstMedia = 0, paceLastWall = 0, paceLastMedia = 0;
};

// A demo recording's whole-second picture: a white border. Tested on a line a few pixels in.
bool IsFlash(const std::vector<uint8_t>& bgr, int w, int h)
{
    if (w < 16 || h < 16 || bgr.size() < static_cast<size_t>(w) * h * 3)
        return false;
    long long sum = 0, n = 0;
    auto add = [&](int x, int y) {
        const uint8_t* p = &bgr[(static_cast<size_t>(y) * w + x) * 3];
        sum += p[0] + p[1] + p[2];
        n += 3;
    };
    for (int x = 0; x < w; ++x) {
        add(x, 4);
        add(x, h - 5);
    }
    for (int y = 0; y < h; ++y) {
        add(4, y);
        add(w - 5, y);
    }
    return sum > 200 * n;
}

// The driving recordings of the card, as its library lists them: what a trip is made of.
std::vector<std::string> DrivingNames(HCARDLIB h, char card)
{
    std::vector<std::string> names;
    const unsigned count = CardLib_GetCount(h, card, CARD_KIND_REGULAR);
    if (count == 0)
        return names;
    std::vector<char> text(size_t(count) * kCardNameSize, 0);
    const int n = CardLib_GetList(h, card, CARD_KIND_REGULAR, count, text.data(), nullptr, nullptr);
    for (int i = 0; i < std::min<int>(n, int(count)); ++i) {
        const char* slot = text.data() + size_t(i) * kCardNameSize;
        names.emplace_back(slot, strnlen(slot, kCardNameSize));
    }
    return names;
}

// A trip's boundaries as play went through them (playback thread; read after the engine has
// stopped): the shown front picture at which each member began.
struct TripWatch {
    struct Boundary {
        int member = 0;
        size_t picture = 0;  // index into the pictures shown
        double wallMs = 0;   // when its notice came
    };
    std::atomic<int> pending{-1};  // a member began: its first picture is the next one shown
    std::vector<Boundary> boundaries;
    std::vector<double> pictureWall;  // every front picture shown, wall ms since the open
    std::vector<double> pictureOffset;  // and its A/V offset (NaN: no sound yet)
    std::vector<int> failedMembers;
    std::mutex lock;  // guards failedMembers (the callback may run while the caller reads)
};

struct EndNotice {
    std::atomic<bool> ended{false};
    static void OnStatus(void* user, int code, int, int)
    {
        if (code == 1)
            static_cast<EndNotice*>(user)->ended.store(true);
    }
};

void PrintUsage(rusage* ru)
{
    if (::getrusage(RUSAGE_SELF, ru) == 0)
        std::fprintf(stderr, "play: cpu_user_ms=%ld cpu_sys_ms=%ld max_rss_kb=%ld\n",
                     ru->ru_utime.tv_sec * 1000L + ru->ru_utime.tv_usec / 1000,
                     ru->ru_stime.tv_sec * 1000L + ru->ru_stime.tv_usec / 1000, ru->ru_maxrss);
}

// A trip's figures: one line per boundary, then the total line, both on standard output.
// picture_gap_ms: the longest wall time between two consecutive front pictures from a second
// before the boundary's first picture to three after it; sound_gap_ms: how far the device's
// played sound fell behind the wall clock over the same span (its time without sound); the A/V
// offset's range over the pictures from the boundary's first to three seconds after it.
int ReportTrip(const PlayArgs& a, const std::vector<std::string>& members, const PlayStats& stats,
               const TripWatch& watch, const std::vector<std::pair<double, uint64_t>>& soundSamples,
               double bytesPerMs, const std::string& problem, uint64_t playedBytes, int mediaMs, long long wallMs)
{
    constexpr double kBeforeMs = 1000, kAfterMs = 3000;
    // The device's lag behind the wall clock at wall time t: it grows only while no sound plays.
    const auto lagAt = [&](double t) {
        double lag = 0;
        bool have = false;
        double firstWall = 0;
        uint64_t firstPlayed = 0;
        for (const auto& sample : soundSamples) {
            if (sample.second == 0)
                continue;
            if (!have) {
                have = true;
                firstWall = sample.first;
                firstPlayed = sample.second;
            }
            if (sample.first > t)
                break;
            lag = (sample.first - firstWall) - (sample.second - firstPlayed) / bytesPerMs;
        }
        return lag;
    };
    const double lastSoundWall = soundSamples.empty() ? 0 : soundSamples.back().first;
    double worstGap = 0, worstSound = 0, avLow = 0, avHigh = 0;
    bool haveAv = false;
    std::string lines;
    for (size_t b = 0; b < watch.boundaries.size(); ++b) {
        const TripWatch::Boundary& at = watch.boundaries[b];
        if (at.picture == 0)
            continue;  // the trip's first picture: no boundary
        const double first = watch.pictureWall[at.picture];
        double gap = 0, low = 0, high = 0;
        bool have = false;
        for (size_t i = 1; i < watch.pictureWall.size(); ++i) {
            const double w = watch.pictureWall[i];
            if (w >= first - kBeforeMs && w <= first + kAfterMs)
                gap = std::max(gap, w - watch.pictureWall[i - 1]);
            if (i >= at.picture && w <= first + kAfterMs && !std::isnan(watch.pictureOffset[i])) {
                const double d = watch.pictureOffset[i];
                low = have ? std::min(low, d) : d;
                high = have ? std::max(high, d) : d;
                have = true;
            }
        }
        const double soundGap =
            std::max(0.0, lagAt(std::min(first + kAfterMs, lastSoundWall)) - lagAt(first - kBeforeMs));
        worstGap = std::max(worstGap, gap);
        worstSound = std::max(worstSound, soundGap);
        if (have) {
            avLow = haveAv ? std::min(avLow, low) : low;
            avHigh = haveAv ? std::max(avHigh, high) : high;
            haveAv = true;
        }
        char line[512];
        std::snprintf(line, sizeof line,
                      "boundary=%zu member=%s picture_gap_ms=%.1f sound_gap_ms=%.1f av_min_ms=%.1f av_max_ms=%.1f\n",
                      b, EscapeNameForOutput(members[static_cast<size_t>(at.member)]).c_str(), gap, soundGap, low, high);
        lines += line;
    }
    const double mean = stats.offsets ? stats.offsetSum / stats.offsets : 0;
    const double largest = std::fabs(stats.offsetMin) > std::fabs(stats.offsetMax) ? stats.offsetMin : stats.offsetMax;
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    std::printf("shown_front=%d shown_rear=%d audio_bytes=%llu media_ms=%d wall_ms=%lld av_offset_mean_ms=%.1f "
                "av_offset_max_ms=%.1f members=%zu boundaries=%zu boundary_picture_gap_max_ms=%.1f "
                "boundary_sound_gap_max_ms=%.1f boundary_av_min_ms=%.1f boundary_av_max_ms=%.1f\n",
                stats.shownFront, stats.shownRear, static_cast<unsigned long long>(playedBytes), mediaMs, wallMs, mean,
                largest, members.size(), watch.boundaries.empty() ? 0 : watch.boundaries.size() - 1, worstGap,
                worstSound, avLow, avHigh);
    std::fflush(stdout);
    std::fprintf(stderr, "play: av_offset_min_ms=%.1f av_offset_max_ms=%.1f\n", stats.offsetMin, stats.offsetMax);
    rusage ru{};
    PrintUsage(&ru);
    if (!problem.empty()) {
        std::fprintf(stderr, "play: the trip of %s was not played whole: %s\n", EscapeNameForOutput(a.name).c_str(),
                     problem.c_str());
        return 1;
    }
    return stats.saveErrors ? 1 : 0;
}

}  // namespace

int RunHeadlessPlay(const std::vector<std::string>& args)
{
    PlayArgs a;
    if (!ReadArgs(args, &a))
        return 2;

    HCARDLIB h = OpenCardWithRecordings(ViewerMode::Play, a.cmd, {a.name});
    if (!h)
        return 1;
    std::vector<std::string> members;
    if (a.trip) {
        char card = 0;
        CardLib_GetCard(h, &card);
        const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        for (const Trip& t : ScanTrips(DrivingNames(h, card), workers)) {
            if (t.HasMember(a.name)) {
                for (const TripRecording& m : t.members)
                    members.push_back(m.name);
                break;
            }
        }
        if (members.empty()) {
            std::fprintf(stderr, "play: %s belongs to no trip (trips are made of driving recordings)\n",
                         EscapeNameForOutput(a.name).c_str());
            CardLib_Destroy(h);
            return 1;
        }
    }
    CardLib_SetCurrentHandle(h);

    PlayStats stats;
    EndNotice end;
    TripWatch watch;
    VideoPane front(640, 360), rear(320, 180);
    CMorvParser cardParser;
    // A trip reads the member ahead through a second parser on a card handle of its own.
    CMorvParser aheadParser;
    HCARDLIB aheadCard = a.trip ? CardLib_Create() : nullptr;
    aheadParser.UseCardHandle(aheadCard);
    CTripParser tripParser(cardParser, &aheadParser);
    CObservedParser parser(a.trip ? static_cast<VMediaParser&>(tripParser) : static_cast<VMediaParser&>(cardParser));
    CDecoder renderer;
    CWaveBox sound;
    CObservedAudio observedSound(sound, parser);
    int status = 0;
    long long wallMs = 0;
    int mediaMs = 0;
    uint64_t playedBytes = 0;
    std::chrono::steady_clock::time_point soundFirst{}, soundLast{};
    uint64_t devicePlayed = 0;
    // The device's played count against the wall clock (ms since the open), for the sound's
    // gaps at a trip's boundaries.
    std::vector<std::pair<double, uint64_t>> soundSamples;
    const char* traceFile = std::getenv("BBV_AV_TRACE");
    const bool tracing = traceFile && *traceFile;
    auto t0 = std::chrono::steady_clock::now();
    {
        CKWOMediaPlayer engine;
        std::atomic<bool> seekAsked{false};
        CObservedDecoder decoder(renderer, engine, [&](int channel, int curFrame, VideoPane* pane) {
            if (seekAsked.load() && (channel == 0 ? stats.seekFrontMs : stats.seekRearMs) < 0) {
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                (channel == 0 ? stats.seekFrontMs : stats.seekRearMs) = ms;
                if (channel == 0)
                    stats.seekFrontFrame = curFrame - 1;
            }
            if (channel != 0) {
                ++stats.shownRear;
                return;
            }
            const int n = stats.shownFront++;
            const double shownWall =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            const int began = watch.pending.exchange(-1);
            if (began >= 0)
                watch.boundaries.push_back({began, watch.pictureWall.size(), shownWall});
            watch.pictureWall.push_back(shownWall);
            const int fps = engine.GetFps() ? engine.GetFps() : 30;
            const double pictureMs = (curFrame - 1) * 1000.0 / fps;
            const double soundMs = parser.SoundMediaMs(sound.MediaPlayedBytes());
            {
                const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                if (stats.paceFirstWall < 0) {
                    stats.paceFirstWall = wall;
                    stats.paceFirstMedia = pictureMs;
                }
                stats.paceLastWall = wall;
                stats.paceLastMedia = pictureMs;
            }
            if (tracing) {
                std::vector<uint8_t> bgr;
                int w = 0, hgt = 0;
                if (pane->CopyPicture(bgr, &w, &hgt) && IsFlash(bgr, w, hgt))
                    stats.flashPlayed.push_back(sound.PlayedBytes());
            }
            if (tracing)
                stats.trace.push_back({std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
                                       pictureMs, soundMs});
            watch.pictureOffset.push_back(soundMs >= 0 ? soundMs - pictureMs : std::nan(""));
            if (soundMs >= 0) {
                const double d = soundMs - pictureMs;
                stats.offsetMin = stats.offsets ? std::min(stats.offsetMin, d) : d;
                stats.offsetMax = stats.offsets ? std::max(stats.offsetMax, d) : d;
                stats.offsetSum += d;
                ++stats.offsets;
            }
            if (!a.framesDir.empty() && n % 30 == 0) {
                std::vector<uint8_t> bgr;
                int w = 0, hgt = 0;
                char path[4096];
                std::snprintf(path, sizeof path, "%s/front_%06d.jpg", a.framesDir.c_str(), n);
                if (!pane->CopyPicture(bgr, &w, &hgt) || !CJpegWriter::Save(path, bgr.data(), w * 3, w, hgt))
                    ++stats.saveErrors;
            }
        });
        engine.m_pParser = &parser;
        engine.m_pDecoder = &decoder;
        engine.m_pAudio = &observedSound;
        engine.SetStatusCallback(&EndNotice::OnStatus, &end);
        struct MemberNotice {
            TripWatch* watch;
            CKWOMediaPlayer* engine;
        } memberNotice{&watch, &engine};
        engine.SetMemberCallback(
            [](void* user, uint64_t, int index) {
                auto* m = static_cast<MemberNotice*>(user);
                if (!m->engine->GetMemberFailure(index).empty()) {
                    std::lock_guard<std::mutex> lk(m->watch->lock);
                    m->watch->failedMembers.push_back(index);
                } else {
                    m->watch->pending.store(index);
                }
            },
            &memberNotice);
        engine.Startup(&front, &rear);
        engine.SetSpeed(a.speed);

        t0 = std::chrono::steady_clock::now();
        if (a.trip)
            engine.OpenTrip(members);
        else
            engine.OpenFile(a.name.c_str());
        int seekFrame = -1;
        if (a.seek >= 0) {
            // The open has set the engine playing: the seek is a request that its first turn
            // carries out before it reads anything.
            const int seekMs = static_cast<int>(std::lround(a.seek * 1000));
            engine.SeekTo(seekMs);
            seekAsked.store(true);
            seekFrame = std::clamp(static_cast<int>(static_cast<long long>(seekMs) * engine.GetFps() / 1000), 0,
                                   std::max(0, engine.GetFrameCount() - 1));
        }
        bool paused = a.pauseAt < 0;
        // The device's sound from its first played byte to its last: continuous when its wall
        // time is the device time of the bytes played.
        uint64_t deviceLast = 0;
        auto watchSound = [&] {
            const uint64_t played = sound.PlayedBytes();
            const auto now = std::chrono::steady_clock::now();
            if (a.trip)
                soundSamples.emplace_back(std::chrono::duration<double, std::milli>(now - t0).count(), played);
            if (played != deviceLast) {
                if (deviceLast == 0 || played < deviceLast)
                    soundFirst = now;
                soundLast = now;
                deviceLast = played;
                devicePlayed = played;
            }
        };
        while (!end.ended.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            watchSound();
            if (!paused && engine.GetPlayTimeMs() >= a.pauseAt * 1000) {
                paused = true;
                engine.Pause();
                std::this_thread::sleep_for(std::chrono::seconds(1));
                engine.Play();
            }
        }
        wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
                     .count();
        if (a.seek >= 0)
            std::fprintf(stderr, "play: seek_frame=%d first_front_frame=%d first_front_ms=%.1f first_rear_ms=%.1f\n",
                         seekFrame, stats.seekFrontFrame, stats.seekFrontMs, stats.seekRearMs);
        mediaMs = engine.GetPlayTimeMs();  // the position reached, not the length announced
        // The device still plays what is queued: wait until the sound handed to it has been played.
        const auto drainEnd = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        uint64_t last = ~0ull;
        while (std::chrono::steady_clock::now() < drainEnd) {
            playedBytes = sound.MediaPlayedBytes();
            if (playedBytes >= parser.SoundBytesToDevice() || playedBytes == last)
                break;
            last = playedBytes;
            for (int i = 0; i < 60; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                watchSound();
            }
        }
        watchSound();
        engine.Shutdown();
    }
    tripParser.Stop();
    aheadParser.Stop();
    CardLib_SetCurrentHandle(nullptr);
    CardLib_Destroy(h);
    if (aheadCard)
        CardLib_Destroy(aheadCard);

    if (a.trip && tracing) {
        if (FILE* f = std::fopen(traceFile, "w")) {
            for (const auto& t : stats.trace)
                std::fprintf(f, "%.1f %.1f %.1f\n", t[0], t[1], t[2]);
            std::fclose(f);
        }
    }
    if (a.trip)
        return ReportTrip(a, members, stats, watch, soundSamples, observedSound.BytesPerMs(), tripParser.ReadProblem(),
                          playedBytes, mediaMs, wallMs);
    // The engine ends the same way for a recording played to its end and one it could not read:
    // the card parser says which.
    if (cardParser.OpenFailure() != RecordingFailure::None) {
        std::fprintf(stderr, "play: %s cannot be played: %s\n", a.name.c_str(), cardParser.FailureText().c_str());
        return 1;
    }
    // Read failures, unreadable ranges played past, frames passed over, a file cut short.
    const std::string stoppedEarly = cardParser.IncompleteText();

    const double mean = stats.offsets ? stats.offsetSum / stats.offsets : 0;
    const double largest = std::fabs(stats.offsetMin) > std::fabs(stats.offsetMax) ? stats.offsetMin : stats.offsetMax;
    const double paceWall = stats.paceLastWall - stats.paceFirstWall;
    const double pace = stats.paceFirstWall >= 0 && paceWall > 0 ? (stats.paceLastMedia - stats.paceFirstMedia) / paceWall : 0;
    std::printf("shown_front=%d shown_rear=%d audio_bytes=%llu media_ms=%d wall_ms=%lld av_offset_mean_ms=%.1f "
                "av_offset_max_ms=%.1f speed=%.3f pace=%.3f\n",
                stats.shownFront, stats.shownRear, static_cast<unsigned long long>(playedBytes), mediaMs, wallMs,
                mean, largest, a.speed, pace);
    std::fflush(stdout);
    std::fprintf(stderr, "play: av_offset_min_ms=%.1f av_offset_max_ms=%.1f sound_read_bytes=%llu sound_passed_bytes=%llu%s\n",
                 stats.offsetMin, stats.offsetMax, static_cast<unsigned long long>(parser.SoundBytesRead()),
                 static_cast<unsigned long long>(parser.SoundBytesPassed()),
                 stats.saveErrors ? " (some frames could not be saved)" : "");
    if (stats.saveErrors)
        status = 1;
    if (!stoppedEarly.empty()) {
        std::fprintf(stderr, "play: %s was not played whole: %s\n", a.name.c_str(), stoppedEarly.c_str());
        status = 1;
    }
    if (a.speed != 1.0) {
        const double soundWallMs =
            devicePlayed ? std::chrono::duration<double, std::milli>(soundLast - soundFirst).count() : 0;
        std::fprintf(stderr, "play: speed=%.3f pace=%.3f sound_wall_ms=%.0f sound_device_ms=%.0f\n", a.speed, pace,
                     soundWallMs, devicePlayed / observedSound.BytesPerMs());
    }
    rusage ru{};
    if (::getrusage(RUSAGE_SELF, &ru) == 0)
        std::fprintf(stderr, "play: cpu_user_ms=%ld cpu_sys_ms=%ld max_rss_kb=%ld\n",
                     ru.ru_utime.tv_sec * 1000L + ru.ru_utime.tv_usec / 1000,
                     ru.ru_stime.tv_sec * 1000L + ru.ru_stime.tv_usec / 1000, ru.ru_maxrss);
    if (tracing) {
        // Set against the content: each flash picture against the nearest beep the device played
        // (positive: the beep started before the picture was shown).
        const std::vector<uint64_t> beeps = observedSound.BeepOnsets();
        const double perMs = observedSound.BytesPerMs();
        int n = 0;
        double sum = 0, lo = 0, hi = 0;
        for (uint64_t played : stats.flashPlayed) {
            double best = 1e9;
            for (uint64_t b : beeps) {
                const double d = (static_cast<double>(played) - static_cast<double>(b)) / perMs;
                if (std::fabs(d) < std::fabs(best))
                    best = d;
            }
            if (std::fabs(best) > 500)
                continue;
            lo = n ? std::min(lo, best) : best;
            hi = n ? std::max(hi, best) : best;
            sum += best;
            ++n;
        }
        std::fprintf(stderr, "play: flash_beep_pairs=%d flash_beep_mean_ms=%.1f flash_beep_min_ms=%.1f flash_beep_max_ms=%.1f\n",
                     n, n ? sum / n : 0.0, lo, hi);
        if (FILE* f = std::fopen(traceFile, "w")) {
            for (const auto& t : stats.trace)
                std::fprintf(f, "%.1f %.1f %.1f\n", t[0], t[1], t[2]);
            std::fclose(f);
        }
    }
    return status;
}
