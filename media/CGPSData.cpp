#include "media/CGPSData.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include <locale.h>

#include "media/RmcSentence.h"

namespace {

// strtod in the C locale: the process locale may use a decimal comma.
double ToDouble(const char* s)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c ? strtod_l(s, nullptr, c) : std::strtod(s, nullptr);
}

// Two-character group k of a field as a decimal integer; 0 when it does not begin with a digit
// or lies past the field's end.
int Group(const char* field, int k)
{
    const size_t len = std::strlen(field);
    const size_t at = static_cast<size_t>(k) * 2;
    if (at >= len)
        return 0;
    const char a = field[at];
    if (a < '0' || a > '9')
        return 0;
    int v = a - '0';
    if (at + 1 < len && field[at + 1] >= '0' && field[at + 1] <= '9')
        v = v * 10 + (field[at + 1] - '0');
    return v;
}

// Rounds to single precision; values beyond its range become infinite instead of undefined.
double ToFloat(double v)
{
    if (v > FLT_MAX)
        return HUGE_VALF;
    if (v < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<double>(static_cast<float>(v));
}

double ToDegrees(double v)
{
    const double x = v * 0.01;
    const double whole = std::trunc(x);
    return whole + (x - whole) * 100.0 / 60.0;
}

}  // namespace

CGPSData::CGPSData(const char* line, int reserved)
{
    Parse(line, reserved);
}

bool CGPSData::Parse(const char* line, int reserved)
{
    *this = CGPSData();
    m_nReserved = reserved;
    if (!line)
        return false;

    char work[kLineBufferSize];
    const size_t n = strnlen(line, kLineBufferSize - 1);
    std::memcpy(work, line, n);
    work[n] = '\0';
    m_bSoundSentence = IsSoundRmcSentence(line, n, nullptr) ? 1 : 0;

    // Fields 0..9 split at every comma; consecutive commas give empty fields.
    const char* field[10] = {};
    int count = 0;
    char* p = work;
    field[count++] = p;
    while (count < 10) {
        char* comma = std::strchr(p, ',');
        if (!comma)
            break;
        *comma = '\0';
        p = comma + 1;
        field[count++] = p;
    }
    if (count > 9) {
        // The date field runs to the next comma (already cut) or to the end of the line.
        char* comma = std::strchr(p, ',');
        if (comma)
            *comma = '\0';
    }

    for (int i = 1; i < count; ++i) {
        const char* f = field[i];
        switch (i) {
        case 1:
            m_nHour = Group(f, 0) + 9;
            m_nMinute = Group(f, 1);
            m_nSecond = Group(f, 2);
            break;
        case 2:
            m_bValid = f[0] == 'A' ? 1 : 0;
            break;
        case 3:
            m_dLatitude = ToDouble(f);
            break;
        case 4:
            if (f[0] != 'N')
                m_dLatitude = -m_dLatitude;
            break;
        case 5:
            m_dLongitude = ToDouble(f);
            break;
        case 6:
            if (f[0] != 'E')
                m_dLongitude = -m_dLongitude;
            break;
        case 7:
            m_dSpeed = ToFloat(ToDouble(f) * 1.852);
            break;
        case 8:
            m_dCourse = ToFloat(ToDouble(f));
            break;
        case 9:
            m_nDay = Group(f, 0);
            m_nMonth = Group(f, 1);
            m_nYear = Group(f, 2);
            break;
        }
    }
    if (count < 10)
        return false;

    std::tm t{};
    t.tm_sec = m_nSecond;
    t.tm_min = m_nMinute;
    t.tm_hour = m_nHour;  // 24 and more roll over into the next day
    t.tm_mday = m_nDay;
    t.tm_mon = m_nMonth - 1;
    t.tm_year = (m_nYear + 30) % 100 + 70;
    t.tm_isdst = -1;  // whatever the zone says for that date
    {
        // mktime reads the time zone again at each call and replaces the C library's copy of
        // its name, under a lock of the library's own that the thread checker cannot see: the
        // playback thread and the telemetry scans (a cancelled one may still be finishing) call
        // it at once, so a lock of ours orders the calls.
        static std::mutex zoneLock;
        std::lock_guard<std::mutex> g(zoneLock);
        m_tTime = static_cast<int64_t>(std::mktime(&t));
    }
    return true;
}

double CGPSData::GetLatitudeDegrees() const
{
    return ToDegrees(m_dLatitude);
}

double CGPSData::GetLongitudeDegrees() const
{
    return ToDegrees(m_dLongitude);
}
