/*
 * Decides whether the machine is online by asking three sources in turn: the environment override,
 * Qt's reachability, then the kernel's routing tables. A later source is consulted only when the
 * earlier ones give no verdict. The route parsers work on plain text and stop at the first line
 * that qualifies.
 */
#include "platform/net/Connectivity.h"

#include <QNetworkInformation>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// A file that can't be opened yields an empty string, which both parsers take as no default route.
std::string ReadFile(const char* path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int OnlineOverride()
{
    const char* v = std::getenv("BLACKBOX_ONLINE");
    if (!v)
        return -1;
    if (std::strcmp(v, "0") == 0)
        return 0;
    if (std::strcmp(v, "1") == 0)
        return 1;
    return -1;
}

bool HasDefaultRouteV4(const std::string& text)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; hexadecimal fields.
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
        // Blank or short lines are skipped; columns after the mask are ignored.
        if (!(f >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask))
            continue;
        const unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        if (iface != "lo" && dest == "00000000" && mask == "00000000" && (fl & 0x1))  // RTF_UP
            return true;
    }
    return false;
}

bool HasDefaultRouteV6(const std::string& text)
{
    // dest prefixlen src srcprefixlen nexthop metric refcnt use flags iface
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string dest, plen, src, splen, hop, metric, refcnt, use, flags, iface;
        if (!(f >> dest >> plen >> src >> splen >> hop >> metric >> refcnt >> use >> flags >> iface))
            continue;
        const unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        const bool reject = fl & 0x0200;  // RTF_REJECT: the kernel's "unreachable" entries
        // Flags 00000003 pass; 00000201 has the up bit but is refused for 0x0200.
        if (iface != "lo" && dest == std::string(32, '0') && plen == "00" && (fl & 0x1) && !reject)
            return true;
    }
    return false;
}

bool InternetConnectionAvailable()
{
    if (const int o = OnlineOverride(); o >= 0)
        return o == 1;
    static bool tried = false;
    if (!tried) {
        // Set before the load, so a failed load is not tried again on later calls.
        tried = true;
        QNetworkInformation::load(QNetworkInformation::Feature::Reachability);
    }
    if (QNetworkInformation* info = QNetworkInformation::instance()) {
        const auto r = info->reachability();
        // A known state short of Online, such as Local or Site, means no, whatever the routes say.
        if (r != QNetworkInformation::Reachability::Unknown)
            return r == QNetworkInformation::Reachability::Online;
    }
    return HasDefaultRouteV4(ReadFile("/proc/net/route")) || HasDefaultRouteV6(ReadFile("/proc/net/ipv6_route"));
}
