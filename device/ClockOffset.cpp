/*
 * Converts clock offsets between text and minutes, takes the time out of a recording's name, and
 * works out from a GPS fix which offset would put the camera's clock right. Civil times pass
 * between the functions as plain second counts, which timegm and gmtime_r convert without applying
 * a zone. The local zone comes in where a time is written with its zone or compared with a fix. A
 * parser that returns false leaves its output as it was.
 */
#include "device/ClockOffset.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// The length is checked first, so a short string fails instead of being read past its end.
bool Digits(const std::string& s, size_t pos, size_t n, int* value)
{
    if (pos + n > s.size())
        return false;
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
        v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
}

// Field n of a name between '_' separators.
std::string NameField(const std::string& name, int n)
{
    size_t begin = 0;
    for (int i = 0; i < n; ++i) {
        const size_t us = name.find('_', begin);
        if (us == std::string::npos)
            return std::string();
        begin = us + 1;
    }
    const size_t end = name.find('_', begin);
    return name.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

bool ParseClockOffset(const std::string& text, int* minutes)
{
    // The hours take one or two digits: "+9:00" and "+09:00".
    const size_t colon = text.find(':');
    // The colon must stand at index 2 or 3 with two characters after it: "+9:00" has it at 2 with
    // length 5, "+09:00" at 3 with length 6.
    if (text.size() < 5 || (text[0] != '+' && text[0] != '-') || colon == std::string::npos || colon < 2 ||
        colon > 3 || text.size() != colon + 3)
        return false;
    int h = 0, m = 0;
    if (!Digits(text, 1, colon - 1, &h) || !Digits(text, colon + 1, 2, &m) || m > 59)
        return false;
    const int total = h * 60 + m;
    // The limit applies to the sum, so "+48:00" (2880) passes and "+48:01" does not.
    if (total > kMaxClockOffsetMinutes)
        return false;
    *minutes = text[0] == '-' ? -total : total;
    return true;
}

std::string FormatClockOffset(int minutes)
{
    // The sign comes from the whole value, since the hours alone would lose it: -30 gives
    // "-00:30".
    const int a = std::abs(minutes);
    char out[16];
    std::snprintf(out, sizeof out, "%c%02d:%02d", minutes < 0 ? '-' : '+', a / 60, a % 60);
    return out;
}

bool NameCivilTime(const std::string& name, int64_t* civilSeconds)
{
    const std::string date = NameField(name, 1);
    const std::string time = NameField(name, 2);
    std::tm t{};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The date must be exactly eight digits, while the time may carry a suffix after its six.
    if (date.size() != 8 || time.size() < 6 || !Digits(date, 0, 4, &y) || !Digits(date, 4, 2, &mo) ||
        !Digits(date, 6, 2, &d) || !Digits(time, 0, 2, &h) || !Digits(time, 2, 2, &mi) || !Digits(time, 4, 2, &s))
        return false;
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    const int64_t seconds = ::timegm(&t);
    // timegm normalises: a date that does not exist comes back as another one.
    if (mo < 1 || mo > 12 || h > 23 || mi > 59 || s > 59 || t.tm_mday != d || t.tm_mon != mo - 1)
        return false;
    *civilSeconds = seconds;
    return true;
}

std::tm CivilFields(int64_t civilSeconds)
{
    const std::time_t t = static_cast<std::time_t>(civilSeconds);
    std::tm out{};
    ::gmtime_r(&t, &out);
    // gmtime_r leaves 0 here, which mktime would take as standard time; -1 lets it decide whether
    // daylight saving applies.
    out.tm_isdst = -1;
    return out;
}

std::string ListDateText(int64_t civilSeconds)
{
    const std::tm t = CivilFields(civilSeconds);
    char out[64];
    std::snprintf(out, sizeof out, "%04d.%02d.%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return out;
}

std::string LocalDateTimeWithZone(int64_t civilSeconds)
{
    std::tm fields = CivilFields(civilSeconds);
    const std::time_t instant = std::mktime(&fields);
    std::tm local{};
    ::localtime_r(&instant, &local);
    const long zone = local.tm_gmtoff;
    const long a = zone < 0 ? -zone : zone;
    char out[96];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, zone < 0 ? '-' : '+',
                  a / 3600, a % 3600 / 60);
    return out;
}

int LocalZoneOffsetSeconds(int64_t utcSeconds)
{
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    ::localtime_r(&t, &local);
    return static_cast<int>(local.tm_gmtoff);
}

ClockProposal ProposeClockOffset(int64_t nameCivil, int64_t fixOffsetMs, int64_t fixUtcMs)
{
    ClockProposal p;
    // Floor division: a fix before 1970 (a receiver that lost its date) still rounds one way.
    const int64_t utc = fixUtcMs >= 0 ? fixUtcMs / 1000 : -((-fixUtcMs + 999) / 1000);
    const int zone = LocalZoneOffsetSeconds(utc);
    p.zoneMinutes = zone / 60;
    const int64_t camera = nameCivil + (fixOffsetMs + 500) / 1000;
    p.differenceSeconds = camera - (utc + zone);
    constexpr int64_t kQuarter = 15 * 60;
    const int64_t d = p.differenceSeconds;
    // Adding half a quarter away from zero before the truncating division rounds to the nearest
    // quarter hour. A camera 3640 s ahead gives (3640 + 450) / 900 = 4 quarters, a rest of 40 s
    // and an offset of -60 minutes. One 500 s ahead gives 1 quarter with a rest of -400 s, beyond
    // the slack, so nothing is proposed.
    const int64_t quarters = (d >= 0 ? d + kQuarter / 2 : d - kQuarter / 2) / kQuarter;
    const int64_t rest = d - quarters * kQuarter;
    const int64_t minutes = -quarters * 15;
    if (quarters != 0 && rest >= -kClockProposalSlackSeconds && rest <= kClockProposalSlackSeconds &&
        minutes >= -kMaxClockOffsetMinutes && minutes <= kMaxClockOffsetMinutes) {
        p.proposed = true;
        p.offsetMinutes = static_cast<int>(minutes);
    }
    return p;
}
