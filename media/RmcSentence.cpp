#include "media/RmcSentence.h"

#include <cstdio>
#include <vector>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int TwoDigits(const std::string& s, size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); }

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int* y, int* m, int* d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

}  // namespace

RmcSentence ReadRmcSentence(const char* line, size_t length)
{
    RmcSentence r;
    std::vector<std::string> field(1);
    for (size_t i = 0; i < length && line[i] != '\0'; ++i) {
        if (line[i] == ',')
            field.emplace_back();
        else
            field.back() += line[i];
    }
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
        r.timeProblem = t.empty() ? "it has no time" : "its time \"" + t + "\" is not of the form hhmmss";
        return r;
    }
    const std::string& d = field[9];
    if (d.size() != 6 || !IsDigit(d[0]) || !IsDigit(d[1]) || !IsDigit(d[2]) || !IsDigit(d[3]) || !IsDigit(d[4]) ||
        !IsDigit(d[5])) {
        r.timeProblem = d.empty() ? "it has no date" : "its date \"" + d + "\" is not of the form ddmmyy";
        return r;
    }
    const int hour = TwoDigits(t, 0), minute = TwoDigits(t, 2), second = TwoDigits(t, 4);
    if (hour > 23 || minute > 59 || second > 59) {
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
    r.utcMs = ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000 + second * 1000 + fractionMs;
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
