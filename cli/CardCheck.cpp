#include "cli/CardCheck.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/CommandCard.h"
#include "cli/ViewerModes.h"
#include "media/CCardRecordingReader.h"
#include "media/CMorvParser.h"
#include "media/RecordingName.h"
#include "platform/CardLib.h"

namespace {

constexpr int kFrameBuffer = 1 << 20;  // the largest frame the player's queue can take

// The window's list shows a file of 512 KiB or more, or one whose size the library does not
// know (0) when a probe of it leaves the info text empty; smaller ones (and sizes that read as
// negative) are no recordings to it. The check takes the list's view, so that both name the
// same recordings; the files left out are said.
constexpr int32_t kListedRecordingBytes = 0x80000;

struct LeftOut {
    std::string name;
    int64_t size;
};

// Every recording name of a kind (4: all) that the window lists, in list order; the others
// into *leftOut.
std::vector<std::string> ListNames(HCARDLIB h, char card, int kind, std::vector<LeftOut>* leftOut)
{
    std::vector<std::string> names;
    for (int k = 0; k < 4; ++k) {
        if (kind != 4 && k != kind)
            continue;
        const unsigned count = CardLib_GetCount(h, card, k);
        if (count == 0)
            continue;
        std::vector<char> text(size_t(count) * kCardNameSize, 0);
        std::vector<uint64_t> sizes(count + 1, 0);
        std::vector<uint32_t> indexes(count + 2, 0);
        const int n = CardLib_GetList(h, card, k, count, text.data(), sizes.data(), indexes.data());
        for (int i = 0; i < n; ++i) {
            const char* slot = text.data() + size_t(i) * kCardNameSize;
            std::string name(slot, strnlen(slot, kCardNameSize));
            const int32_t size = static_cast<int32_t>(static_cast<uint32_t>(sizes[size_t(i)] & 0xFFFFFFFFu));
            bool listed = size >= kListedRecordingBytes;
            if (size == 0) {
                CCardRecordingReader probe;
                probe.OpenAt(name, i);
                listed = probe.Info()[0] == '\0';
            }
            if (listed)
                names.push_back(std::move(name));
            else
                leftOut->push_back({std::move(name), static_cast<int64_t>(sizes[size_t(i)])});
        }
    }
    return names;
}

}  // namespace

CardCheckResult CheckRecording(const std::string& name)
{
    CardCheckResult r;
    r.name = name;
    std::string why;
    if (!RecordingNameIsPassable(name, &why)) {
        r.reason = why;
        return r;
    }
    CCardRecordingReader reader;
    CardLib_SetCountTextLines(reader.Handle(), false);  // the check reports no telemetry counts
    const RecordingFailure failure = reader.Open(name);
    if (failure != RecordingFailure::None) {
        r.reason = RecordingFailureText(failure, FailureWording::Check);
        return r;
    }
    r.fps = reader.HeaderFps();
    const int listed = reader.InfoCount("cntVideo0=", reader.Count(0));
    const int announced = reader.InfoCount("hdrVideo0=", 0);
    r.expectedFront = std::max(listed, announced);
    r.listedFront = listed;
    const int rear = reader.InfoCount("cntVideo1=", reader.Count(1));
    r.channels = rear > 0 ? 2 : 1;

    // One buffer per worker thread, kept between recordings, for the frames the library reads by
    // themselves; the others are looked at where the library's window holds them, uncopied.
    thread_local std::unique_ptr<uint8_t[]> frame(new uint8_t[kFrameBuffer]);
    CardReadResult end = CARD_READ_END;
    for (;;) {
        const CardFrame f = reader.View(frame.get(), kFrameBuffer);
        if (f.IsFrame()) {
            if (f.IsPassedOver())
                ++r.passedOver;  // larger than any packet the player takes, or damaged
            else if (f.IsPicture() && f.channel == 0 && f.size > 0)
                ++r.frontFrames;  // an empty chunk holds no picture: the export counts none
            continue;
        }
        if (f.result == CARD_READ_NOTHING)
            continue;
        end = f.result;
        break;
    }
    r.unreadable = CardLib_GetUnreadableRanges(reader.Handle());

    // Every reason that applies, the failure of the read first.
    const auto add = [&](const std::string& part) { r.reason += (r.reason.empty() ? "" : "; ") + part; };
    char text[160];
    if (const RecordingFailure stopped = RecordingFailureOfRead(end); stopped != RecordingFailure::None) {
        std::snprintf(text, sizeof text, "%s after %d of %d front pictures",
                      RecordingFailureText(stopped, FailureWording::Check), r.frontFrames, r.expectedFront);
        add(text);
    }
    if (!r.unreadable.empty())
        add(CMorvParser::RangesText(r.unreadable));
    if (announced > listed && r.unreadable.empty()) {  // lost in a region that failed otherwise
        std::snprintf(text, sizeof text, "cut short: %d of %d front frames", listed, announced);
        add(text);
    }
    if (r.reason.empty() && r.frontFrames < r.expectedFront) {
        std::snprintf(text, sizeof text, "%d of %d front pictures readable", r.frontFrames, r.expectedFront);
        add(text);
    } else if (r.reason.empty() && r.passedOver > 0) {
        std::snprintf(text, sizeof text, "%d frame%s passed over (too large to be played, or damaged)", r.passedOver,
                      r.passedOver == 1 ? "" : "s");
        add(text);
    } else if (!r.unreadable.empty() && r.frontFrames < r.expectedFront) {
        std::snprintf(text, sizeof text, "%d of %d front pictures readable", r.frontFrames, r.expectedFront);
        add(text);
    }
    r.state = r.reason.empty() ? CardCheckResult::OK : CardCheckResult::PARTIAL;
    return r;
}

std::vector<CardCheckResult> CheckRecordings(const std::vector<std::string>& names, unsigned workers,
                                             void (*progress)(size_t, size_t))
{
    std::vector<CardCheckResult> results(names.size());
    std::atomic<size_t> next{0};
    std::mutex lock;  // guards done and the wake-up of the calling thread
    std::condition_variable finished;
    size_t done = 0;
    workers = std::max(1u, std::min<unsigned>(workers, unsigned(names.size())));
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            for (size_t i; (i = next.fetch_add(1)) < names.size();) {
                results[i] = CheckRecording(names[i]);
                std::lock_guard<std::mutex> g(lock);
                ++done;
                finished.notify_one();
            }
        });
    {
        std::unique_lock<std::mutex> g(lock);
        size_t shown = 0;
        while (shown < names.size()) {
            finished.wait(g, [&] { return done > shown; });
            shown = done;
            if (progress) {
                g.unlock();
                progress(shown, names.size());
                g.lock();
            }
        }
    }
    for (auto& t : pool)
        t.join();
    return results;
}

namespace {

void TerminalProgress(size_t done, size_t total)
{
    std::fprintf(stderr, "\rchecking %zu/%zu", done, total);
    if (done == total)
        std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

int CheckCard(const ParsedCommand& p)
{
    int kind = 4;
    if (!p.Value("--check").empty())
        ReadKind(p.Value("--check"), &kind);  // checked by the form
    char card = 0;
    HCARDLIB h = OpenCommandCard(ViewerMode::Check, p, &card);
    if (!h)
        return 1;
    std::vector<LeftOut> small;
    std::vector<std::string> names = ListNames(h, card, kind, &small);
    for (const LeftOut& l : small)
        std::fprintf(stderr, "left out: %s: %lld bytes, not listed as a recording (the list shows none under 512 KiB)\n",
                     EscapeNameForOutput(l.name).c_str(), static_cast<long long>(l.size));
    // Names the library cannot hand out are on the card all the same: report them.
    for (const std::string& longName : CardLib_NamesTooLong(h, kind))
        names.push_back(longName);
    CardLib_Destroy(h);

    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const bool tty = ::isatty(STDERR_FILENO) == 1;
    const std::vector<CardCheckResult> results = CheckRecordings(names, workers, tty ? TerminalProgress : nullptr);

    int ok = 0, partial = 0, unreadable = 0;
    for (const CardCheckResult& r : results) {
        const char* state = r.state == CardCheckResult::OK ? "ok" : r.state == CardCheckResult::PARTIAL ? "partial" : "unreadable";
        (r.state == CardCheckResult::OK ? ok : r.state == CardCheckResult::PARTIAL ? partial : unreadable)++;
        std::string line = EscapeNameForOutput(r.name) + "\t" + state;
        if (!r.reason.empty())
            line += " (" + r.reason + ")";
        char tail[64];
        if (r.state == CardCheckResult::UNREADABLE)
            std::snprintf(tail, sizeof tail, "\t-\t-");
        else
            std::snprintf(tail, sizeof tail, "\t%.1f s\t%d ch", r.Seconds(), r.channels);
        line += tail;
        std::printf("%s\n", line.c_str());
    }
    std::string leftOut;
    if (!small.empty())
        leftOut = "; " + std::to_string(small.size()) + (small.size() == 1 ? " file" : " files") +
                  " left out (not listed as a recording)";
    std::printf("%zu recording%s checked: %d ok, %d partial, %d unreadable%s\n", results.size(),
                results.size() == 1 ? "" : "s", ok, partial, unreadable, leftOut.c_str());
    return ok == int(results.size()) && small.empty() ? 0 : 1;
}

}  // namespace

int RunCheckCommand(const std::vector<std::string>& args) { return RunViewerCommand(ViewerMode::Check, args, &CheckCard); }
