#include "media/RmcSentence.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "media/CivilTime.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int TwoDigits(const std::string& s, size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); }

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

constexpr int64_t kDayMs = 86400000;

bool IsHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A field's text for a message: printable ASCII as it is, any other byte as \xHH (the text came
// from a file and goes to a terminal), long fields cut.
std::string Shown(std::string_view f)
{
    constexpr size_t kMost = 24;
    std::string out = "\"";
    for (size_t i = 0; i < f.size() && i < kMost; ++i) {
        const unsigned char c = static_cast<unsigned char>(f[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (f.size() > kMost)
        out += "...";
    return out + "\"";
}

// `digits` digits, then nothing or a '.' and digits only.
bool IsFixedForm(std::string_view f, size_t digits)
{
    if (f.size() < digits)
        return false;
    for (size_t i = 0; i < digits; ++i)
        if (!IsDigit(f[i]))
            return false;
    if (f.size() == digits)
        return true;
    if (f[digits] != '.')
        return false;
    for (size_t i = digits + 1; i < f.size(); ++i)
        if (!IsDigit(f[i]))
            return false;
    return true;
}

// A plain decimal number: digits with at most one '.', at least one digit, nothing else (no
// sign, exponent, space, "nan" or "inf", which the C conversion would also take).
bool IsDecimal(std::string_view f)
{
    bool digit = false, point = false;
    for (const char c : f) {
        if (IsDigit(c))
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// The part of the line the sentence check sees: up to the first NUL, at most what a reader's
// working copy holds.
size_t SeenLength(const char* line, size_t length)
{
    const size_t most = static_cast<size_t>(kGpsLineBufferSize - 1);
    return strnlen(line, length < most ? length : most);
}

// The sentence's fields before its checksum, trailing white space left off; the checksum
// checked on the way. False (and *why) when the checksum is there and wrong.
bool SplitSentence(const char* line, size_t length, std::vector<std::string_view>* fields, std::string* why)
{
    const size_t seen = SeenLength(line, length);
    size_t end = seen;
    while (end > 0 && IsBlank(line[end - 1]))
        --end;
    // The NMEA sentence starts at byte 1 ('$'); its checksum covers what lies between the '$' and
    // the '*'.
    const void* star = end > 2 ? std::memchr(line + 2, '*', end - 2) : nullptr;
    size_t body = end;
    if (star) {
        body = static_cast<size_t>(static_cast<const char*>(star) - line);
        const std::string_view tail(line + body + 1, end - body - 1);
        if (tail.size() < 2 || !IsHex(tail[0]) || !IsHex(tail[1])) {
            if (why)
                *why = "its checksum " + Shown(tail) + " is not two hexadecimal digits";
            return false;
        }
        if (tail.size() > 2) {
            if (why)
                *why = "text follows its checksum: " + Shown(tail);
            return false;
        }
        unsigned sum = 0;
        for (size_t i = 2; i < body; ++i)
            sum ^= static_cast<unsigned char>(line[i]);
        const unsigned stated = static_cast<unsigned>(HexValue(tail[0]) * 16 + HexValue(tail[1]));
        if (sum != stated) {
            if (why) {
                char text[80];
                std::snprintf(text, sizeof text, "its checksum is %02X but its text gives %02X", stated, sum);
                *why = text;
            }
            return false;
        }
    }
    // Split at every comma from the line's start, as CGPSData::Parse splits it: the fields
    // judged are the fields it reads (a comma in byte 1 shifts them all).
    fields->assign(1, std::string_view(line, 0));
    for (size_t i = 0; i < body; ++i) {
        if (line[i] == ',')
            fields->emplace_back(line + i + 1, 0);
        else
            fields->back() = std::string_view(fields->back().data(), fields->back().size() + 1);
    }
    return true;
}

// One coordinate and its hemisphere: both empty (false only for a fix that says it is valid),
// or `digits` digits of degrees and minutes with minutes below 60 and one of the two letters.
bool CheckCoordinate(std::string_view value, std::string_view hemisphere, size_t digits, const char* what,
                     const char* form, char plus, char minus, bool required, std::string* why)
{
    const auto fail = [&](std::string text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    if (value.empty() && hemisphere.empty())
        return required ? fail(std::string("its status says valid but it has no ") + what) : true;
    if (value.empty())
        return fail(std::string("its ") + what + " is empty but its hemisphere is " + Shown(hemisphere));
    if (!IsFixedForm(value, digits))
        return fail(std::string("its ") + what + " " + Shown(value) + " is not of the form " + form);
    const int minutes = (value[digits - 2] - '0') * 10 + (value[digits - 1] - '0');
    if (minutes >= 60)
        return fail(std::string("its ") + what + " " + Shown(value) + " has " + std::to_string(minutes) +
                    " minutes");
    if (hemisphere.size() != 1 || (hemisphere[0] != plus && hemisphere[0] != minus))
        return fail(std::string("its ") + what + "'s hemisphere " + Shown(hemisphere) + " is neither " + plus +
                    " nor " + minus);
    return true;
}

bool CheckFields(const std::vector<std::string_view>& f, std::string* why)
{
    const auto fail = [&](std::string text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    if (f.size() < 10)
        return fail("it ends before its date (cut short after " + std::to_string(f.size()) + " fields)");
    if (!f[1].empty() && !IsFixedForm(f[1], 6))
        return fail("its time " + Shown(f[1]) + " is not of the form hhmmss");
    if (f[2] != "A" && f[2] != "V")
        return fail("its status " + Shown(f[2]) + " is neither A nor V");
    const bool valid = f[2] == "A";
    if (!CheckCoordinate(f[3], f[4], 4, "latitude", "ddmm.mmmm", 'N', 'S', valid, why) ||
        !CheckCoordinate(f[5], f[6], 5, "longitude", "dddmm.mmmm", 'E', 'W', valid, why))
        return false;
    if (!f[7].empty() && !IsDecimal(f[7]))
        return fail("its speed " + Shown(f[7]) + " is not a number");
    if (!f[8].empty() && !IsDecimal(f[8]))
        return fail("its course " + Shown(f[8]) + " is not a number");
    if (!f[9].empty() && (f[9].size() != 6 || !IsFixedForm(f[9], 6)))
        return fail("its date " + Shown(f[9]) + " is not of the form ddmmyy");
    return true;
}

}  // namespace

bool IsSoundRmcSentence(const char* line, size_t length, std::string* why)
{
    std::vector<std::string_view> fields;
    return SplitSentence(line, length, &fields, why) && CheckFields(fields, why);
}

RmcSentence ReadRmcSentence(const char* line, size_t length)
{
    RmcSentence r;
    std::vector<std::string_view> view;
    if (SplitSentence(line, length, &view, &r.fault))
        CheckFields(view, &r.fault);
    const std::vector<std::string> field(view.begin(), view.end());
    r.hasPosition = field.size() > 6 && !field[3].empty() && !field[4].empty() && !field[5].empty() &&
                    !field[6].empty();
    r.hasSpeed = field.size() > 7 && !field[7].empty();
    r.reachesDate = field.size() > 9;
    if (!r.reachesDate) {
        r.timeProblem = "the sentence ends before its date";
        return r;
    }

    // hhmmss with an optional fraction of a second.
    const std::string& t = field[1];
    size_t digits = 0;
    while (digits < t.size() && IsDigit(t[digits]))
        ++digits;
    bool timeForm = digits == 6 && (digits == t.size() || t[digits] == '.');
    int fractionMs = 0;
    if (timeForm && digits < t.size()) {
        int scale = 100;
        for (size_t i = digits + 1; i < t.size(); ++i) {
            if (!IsDigit(t[i])) {
                timeForm = false;
                break;
            }
            fractionMs += (t[i] - '0') * scale;
            scale /= 10;
        }
    }
    if (!timeForm) {
        r.timeProblem = t.empty() ? "it has no time" : "its time " + Shown(t) + " is not of the form hhmmss";
        return r;
    }
    const std::string& d = field[9];
    if (d.size() != 6 || !IsDigit(d[0]) || !IsDigit(d[1]) || !IsDigit(d[2]) || !IsDigit(d[3]) || !IsDigit(d[4]) ||
        !IsDigit(d[5])) {
        r.timeProblem = d.empty() ? "it has no date" : "its date " + Shown(d) + " is not of the form ddmmyy";
        return r;
    }
    const int hour = TwoDigits(t, 0), minute = TwoDigits(t, 2), second = TwoDigits(t, 4);
    // 23:59:60 is the leap second UTC inserts at the end of a day.
    const bool leap = hour == 23 && minute == 59 && second == 60;
    if (hour > 23 || minute > 59 || (second > 59 && !leap)) {
        r.timeProblem = "its time " + t.substr(0, 6) + " does not exist";
        return r;
    }
    const int day = TwoDigits(d, 0), month = TwoDigits(d, 2), year = (TwoDigits(d, 4) + 30) % 100 + 1970;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        r.timeProblem = "its date " + d + " does not exist";
        if (month >= 1 && month <= 12)
            r.timeProblem += std::string(" (") + std::to_string(day) + " " + kMonths[month - 1] + " " +
                             std::to_string(year) + ")";
        return r;
    }
    r.hasTime = true;
    r.leapSecond = leap;
    r.fractionMs = fractionMs;
    const int64_t dayStart = DaysFromCivil(year, month, day) * kDayMs;
    r.utcMs = leap ? dayStart + kDayMs - 1
                   : dayStart + ((hour * 60 + minute) * 60 + second) * int64_t(1000) + fractionMs;
    return r;
}

std::string FormatUtcTime(int64_t utcMs)
{
    int64_t days = utcMs / 86400000, inDay = utcMs % 86400000;
    if (inDay < 0) {
        inDay += 86400000;
        --days;
    }
    int y = 0, m = 0, d = 0;
    CivilFromDays(days, &y, &m, &d);
    const int ms = static_cast<int>(inDay % 1000);
    const int64_t s = inDay / 1000;
    char text[40];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, static_cast<int>(s / 3600),
                          static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    if (ms != 0)
        n += std::snprintf(text + n, sizeof text - n, ".%03d", ms);
    std::snprintf(text + n, sizeof text - n, "Z");
    return text;
}

std::string FormatSentenceTime(const RmcSentence& r)
{
    if (!r.leapSecond)
        return FormatUtcTime(r.utcMs);
    // The date of the day the second ends ("YYYY-MM-DD"), then the second itself.
    const int64_t dayStart = r.utcMs - (r.utcMs % kDayMs + kDayMs) % kDayMs;
    std::string text = FormatUtcTime(dayStart).substr(0, 10) + "T23:59:60";
    if (r.fractionMs != 0) {
        char ms[8];
        std::snprintf(ms, sizeof ms, ".%03d", r.fractionMs);
        text += ms;
    }
    return text + "Z";
}
