#include "cli/ClipCommand.h"

#include <sys/stat.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

#include "media/CMorvParser.h"
#include "media/RecordingName.h"
#include "output/ClipExport.h"
#include "platform/CPartFile.h"
#include "platform/CardLib.h"
#include "cli/CStdoutMuffle.h"
#include "cli/CommandCard.h"

namespace {

struct ClipArgs {
    std::string card;
    bool haveCard = false;
    std::vector<std::string> names;
    std::string target;
    bool haveTarget = false;
    double from = 0;
    bool haveFrom = false;
    double until = -1;
    bool haveUntil = false;
    std::string fromText, untilText;  // as given, for messages
    ClipLayout layout = ClipLayout::Tracks;
    bool haveLayout = false;
    bool overlay = false;
};

// Seconds into a recording: a plain decimal number, 0 or more ("12", "4.5").
bool TakeSeconds(const std::string& option, const std::string& text, double* out, std::string* error)
{
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v, std::chars_format::fixed);
    if (text.empty() || ec != std::errc() || p != end || !std::isfinite(v) || v < 0) {
        *error = option + " needs a number of seconds (0 or more), not " + EscapeNameForOutput(text);
        return false;
    }
    *out = v;
    return true;
}

// The mp4 form's options, in the order its usage line shows them; each may be given once.
struct ClipOption {
    enum Takes {
        Flag,   // nothing follows it
        Value,  // the next word
        Words,  // every following word up to the next option (the recording names)
    };
    const char* word;
    Takes takes;
    const char* value;  // what follows the word in the usage line
    const char* needs;  // what the value is, for the message when it is missing
    bool bracketed;     // shown in brackets: the command has a meaning without it
    bool (*take)(ClipArgs* a, const std::string& value, std::string* error);
};

const ClipOption kClipOptions[] = {
    {"--card", ClipOption::Value, "DIR", "a folder", false,
     [](ClipArgs* a, const std::string& v, std::string*) {
         a->card = v;
         a->haveCard = true;
         return true;
     }},
    {"--export", ClipOption::Words, "NAME...", "recording names", false,
     [](ClipArgs* a, const std::string& v, std::string*) {
         a->names.push_back(v);
         return true;
     }},
    {"--format", ClipOption::Value, "mp4", "mp4", false,
     [](ClipArgs*, const std::string& v, std::string* error) {
         if (v == "mp4")
             return true;
         *error = "--format " + EscapeNameForOutput(v) + ": this form writes mp4 (avi is --export's default)";
         return false;
     }},
    {"--from", ClipOption::Value, "S", "seconds", true,
     [](ClipArgs* a, const std::string& v, std::string* error) {
         a->fromText = v;
         return a->haveFrom = TakeSeconds("--from", v, &a->from, error);
     }},
    {"--until", ClipOption::Value, "S", "seconds", true,
     [](ClipArgs* a, const std::string& v, std::string* error) {
         a->untilText = v;
         return a->haveUntil = TakeSeconds("--until", v, &a->until, error);
     }},
    {"--layout", ClipOption::Value, "tracks|front|rear|side-by-side|pip", "a layout", true,
     [](ClipArgs* a, const std::string& v, std::string* error) {
         if (ParseClipLayout(v, &a->layout))
             return a->haveLayout = true;
         *error = "--layout " + EscapeNameForOutput(v) + " is none of tracks, front, rear, side-by-side, pip";
         return false;
     }},
    {"--overlay", ClipOption::Flag, nullptr, nullptr, true,
     [](ClipArgs* a, const std::string&, std::string*) { return a->overlay = true; }},
    {"--to", ClipOption::Value, "OUTDIR", "a folder", false,
     [](ClipArgs* a, const std::string& v, std::string*) {
         a->target = v;
         a->haveTarget = true;
         return true;
     }},
};

bool IsOptionWord(const std::string& s) { return s.compare(0, 2, "--") == 0; }

bool ParseArgs(const std::vector<std::string>& args, ClipArgs* out, std::string* error)
{
    bool seen[sizeof kClipOptions / sizeof kClipOptions[0]] = {};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        size_t row = 0;
        while (row < sizeof kClipOptions / sizeof kClipOptions[0] && a != kClipOptions[row].word)
            ++row;
        if (row == sizeof kClipOptions / sizeof kClipOptions[0]) {
            *error = "unexpected argument " + EscapeNameForOutput(a);
            return false;
        }
        const ClipOption& o = kClipOptions[row];
        if (seen[row]) {
            *error = a + " is given twice";
            return false;
        }
        seen[row] = true;
        if (o.takes == ClipOption::Flag) {
            if (!o.take(out, std::string(), error))
                return false;
        } else if (o.takes == ClipOption::Words) {
            while (i + 1 < args.size() && !IsOptionWord(args[i + 1]))
                if (!o.take(out, args[++i], error))
                    return false;
        } else {
            if (i + 1 >= args.size() || IsOptionWord(args[i + 1])) {
                *error = a + " needs " + o.needs;
                return false;
            }
            if (!o.take(out, args[++i], error))
                return false;
        }
    }
    if (out->names.empty()) {
        *error = "--export needs at least one recording name";
        return false;
    }
    if (!out->haveTarget || out->target.empty()) {
        *error = "--to OUTDIR is missing";
        return false;
    }
    if (out->haveFrom && out->haveUntil && out->from >= out->until) {
        *error = "--from " + out->fromText + " must come before --until " + out->untilText;
        return false;
    }
    if (out->overlay && out->layout == ClipLayout::Tracks) {
        *error = std::string("--overlay is drawn into one picture: it needs --layout front, rear, side-by-side or pip") +
                 (out->haveLayout ? ", not tracks" : "");
        return false;
    }
    return true;
}

// The recording's length in seconds as the clip export counts it (the front frames its open
// announces over their rate), for the file name of a clip that runs to the recording's end.
bool RecordingLength(CMorvParser& parser, const std::string& name, double* seconds, std::string* why)
{
    _tagMediaInfo info;
    const bool opened = parser.Open(name.c_str(), &info) && parser.OpenFailure() == CMorvParser::ReadFailure::None;
    if (!opened) {
        *why = parser.FailureText();
        if (why->empty())
            *why = "the card reader cannot open it";
    } else {
        const double fps = info.nFps0 > 0 ? info.nFps0 : (parser.GetFps(0) > 0 ? parser.GetFps(0) : 30);
        *seconds = parser.ExpectedFrontFrames() / fps;
    }
    parser.Close();
    return opened;
}

std::string FileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SecondsText(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    std::string t = text;
    while (t.back() == '0')
        t.pop_back();
    if (t.back() == '.')
        t.pop_back();
    return t + " s";
}

long long FileBytes(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

bool NoProgress(void*, int, int) { return true; }

// Makes one clip and says how it went; false when it was not written whole.
bool MakeClip(CMorvParser& parser, const ClipArgs& a, const std::string& name, size_t index, size_t total,
              CStdoutMuffle& out)
{
    const std::string shown = EscapeNameForOutput(name);
    ClipRequest request;
    request.name = name;
    request.from = a.from;
    request.until = a.haveUntil ? a.until : -1;
    request.layout = a.layout;
    request.overlay = a.overlay;
    double end = a.until;
    if (!a.haveUntil) {
        std::string why;
        if (!RecordingLength(parser, name, &end, &why)) {
            std::fprintf(stderr, "export: %s cannot be read: %s\n", shown.c_str(), why.c_str());
            return false;
        }
    }
    request.finalPath = a.target + "/" + ClipFileName(name, a.from, end);

    std::atomic<int> run{1};
    const ClipOutcome o = ExportClip(parser, request, run, nullptr, &NoProgress);
    switch (o.kind) {
    case ClipOutcome::Saved: {
        char line[1024];
        std::snprintf(line, sizeof line, "export %zu/%zu %s: %s, %d frames from %s to %s, %.1f MB", index + 1, total,
                      shown.c_str(), FileName(o.path).c_str(), o.frames, SecondsText(o.start).c_str(),
                      SecondsText(o.end).c_str(), static_cast<double>(FileBytes(o.path)) / 1e6);
        out.Line(line);
        return true;
    }
    case ClipOutcome::KeptPartial:
        std::fprintf(stderr, "export: %s is incomplete: %d frames written (%s); kept as %s\n", shown.c_str(), o.frames,
                     o.reason.c_str(), o.path.c_str());
        return false;
    case ClipOutcome::NotReadable:
        std::fprintf(stderr, "export: %s cannot be read: %s\n", shown.c_str(), o.reason.c_str());
        return false;
    case ClipOutcome::BadRequest:
        std::fprintf(stderr, "export: %s: no clip: %s\n", shown.c_str(), o.reason.c_str());
        return false;
    case ClipOutcome::WriteFailed: {
        // The muxer's reasons name the step, not the file; the system's reason when one is known.
        std::string why = o.reason;
        if (o.errorNumber != 0 && why.find(std::strerror(o.errorNumber)) == std::string::npos)
            why += std::string(" (") + std::strerror(o.errorNumber) + ")";
        std::fprintf(stderr, "export: writing %s failed: %s; nothing was kept\n", request.finalPath.c_str(),
                     why.c_str());
        return false;
    }
    case ClipOutcome::Cancelled:
        break;
    }
    std::fprintf(stderr, "export: the clip of %s was stopped; nothing was kept\n", shown.c_str());
    return false;
}

}  // namespace

std::string ClipCommandUsage()
{
    std::string line = "blackbox-viewer";
    for (const ClipOption& o : kClipOptions) {
        std::string part = o.word;
        if (o.takes != ClipOption::Flag)
            part += std::string(" ") + o.value;
        line += " " + (o.bracketed ? "[" + part + "]" : part);
    }
    return line;
}

int RunClipCommand(const std::vector<std::string>& args)
{
    ClipArgs a;
    std::string error;
    if (!ParseArgs(args, &a, &error)) {
        std::fprintf(stderr, "export: %s\nusage: %s\n", error.c_str(), ClipCommandUsage().c_str());
        return 2;
    }
    if (!std::getenv("BBV_DIAGNOSTICS"))
        av_log_set_level(AV_LOG_ERROR);  // the muxer's and encoders' notes are not the user's

    HCARDLIB h = OpenCardToWrite("export", a.haveCard, a.card, a.names, a.target);
    if (!h)
        return 1;

    CardLib_SetCurrentHandle(h);
    CMorvParser parser;
    parser.Start();
    int status = 0;
    {
        CStdoutMuffle out;
        CPartFile::SweepStale(a.target);  // left by killed exports; files others still write stay
        for (size_t i = 0; i < a.names.size(); ++i)
            if (!MakeClip(parser, a, a.names[i], i, a.names.size(), out))
                status = 1;
    }
    parser.Stop();
    CardLib_SetCurrentHandle(nullptr);
    CardLib_Destroy(h);
    return status;
}
