/*
 * Turns dates into day counts and back by integer arithmetic, and builds second counts and
 * fixed-width texts on top. Both conversions count years from 1 March within 400-year eras, so the
 * leap day comes last and every era has the same 146097 days. FromSeconds and ToSeconds split and
 * join a count at 86400 seconds a day; FromStamp is the one place that checks its fields.
 */
#include "media/CivilTime.h"

#include <cctype>
#include <cstdio>

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

int64_t DaysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe in 0..399: y = -1 gives (-1 - 399) / 400
    // = -1 and yoe 399.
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
    // Takes out the leap days before dividing by 365. On an era's last day, doe 146096, it is
    // (146096 - 100 + 4 - 1) / 365 = 399; without the final term it would come to year 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

std::string FormatHms(int64_t v)
{
    if (v < 0)
        v = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(v / 3600),
                  static_cast<long long>((v % 3600) / 60), static_cast<long long>(v % 60));
    return text;
}

bool CivilTime::FromStamp(const std::string& s, CivilTime* out)
{
    if (s.size() != 15 || s[8] != '_')
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    }
    auto num = [&](size_t pos, size_t n) {
        int v = 0;
        for (size_t i = pos; i < pos + n; ++i)
            v = v * 10 + (s[i] - '0');
        return v;
    };
    CivilTime t;
    t.year = num(0, 4);
    t.month = num(4, 2);
    t.day = num(6, 2);
    t.hour = num(9, 2);
    t.minute = num(11, 2);
    t.second = num(13, 2);
    // The month test has to come first, since DaysInMonth uses the month as a table index. *out is
    // untouched on failure.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) ||
        t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    *out = t;
    return true;
}

CivilTime CivilTime::FromSeconds(int64_t s)
{
    // Rounds down, so rest stays in 0..86399: s = -1 gives day -1 and rest 86399, which is
    // 1969-12-31 23:59:59.
    int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    int64_t rest = s - days * 86400;
    CivilTime t;
    CivilFromDays(days, &t.year, &t.month, &t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

int64_t CivilTime::ToSeconds() const
{
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string CivilTime::Stamp() const
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d_%02d%02d%02d", year, month, day, hour, minute, second);
    return buf;
}

std::string CivilTime::Display() const
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}
