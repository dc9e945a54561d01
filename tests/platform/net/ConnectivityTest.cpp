// Connectivity: the override, and the default-route reading of the kernel's route tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/net/Connectivity.h"

namespace {

// Rows below follow the kernel's IPv4 route table: tab-separated, with addresses and masks as hex
// of the little-endian word, so a 24-bit mask reads 00FFFFFF.
const char kRouteHeader[] = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// The name becomes part of the test's name, so within one suite it must be unique and hold only
// letters, digits and underscores. The table is the text itself, not a path.
struct RouteCase {
    const char* name;
    std::string table;
    bool defaultRoute;
};

class Ipv4Routes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Ipv4Routes, FindsAnUpDefaultRoute)
{
    EXPECT_EQ(HasDefaultRouteV4(GetParam().table), GetParam().defaultRoute);
}

// A default route has a zero destination and mask. Bit 1 of Flags means up and bit 2 means
// gateway, so 0003 counts and 0002, a gateway that is not up, does not. The loopback row is up
// with a zero destination and still must not count. The garbage rows, cut short or with empty
// columns, must give false.
INSTANTIATE_TEST_SUITE_P(
    Tables, Ipv4Routes,
    ::testing::Values(
        RouteCase{"Default", std::string(kRouteHeader) +
                                 "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                                 "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
                  true},
        RouteCase{"OnlyLocalNetwork", std::string(kRouteHeader) +
                                          "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
                  false},
        RouteCase{"DefaultDown", std::string(kRouteHeader) +
                                     "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n",
                  false},
        RouteCase{"Loopback", std::string(kRouteHeader) + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
                  false},
        RouteCase{"Empty", "", false}, RouteCase{"HeaderOnly", kRouteHeader, false},
        RouteCase{"Garbage", std::string(kRouteHeader) + "eth0 zz\n\t\t\n", false}),
    [](const ::testing::TestParamInfo<RouteCase>& i) { return std::string(i.param.name); });

// A class of its own lets the case names and the Tables prefix be used again without clashing with
// the IPv4 suite.
class Ipv6Routes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Ipv6Routes, FindsAnUpDefaultRouteThatIsNotAReject)
{
    EXPECT_EQ(HasDefaultRouteV6(GetParam().table), GetParam().defaultRoute);
}

// An all-zero IPv6 address as the kernel's table writes it: 32 hex digits without colons.
const std::string kZero(32, '0');

// The IPv6 table has no header; flags are the last number before the device. 00000003 is up with a
// gateway. 00000201 is up but has the reject bit 200, so it must not count even on eth0. 00200200
// has the reject bit and is not up. The link-local row has a prefix length of hex 40, which is 64
// bits, so it is no default.
INSTANTIATE_TEST_SUITE_P(
    Tables, Ipv6Routes,
    ::testing::Values(
        RouteCase{"Default",
                  kZero + " 00 " + kZero + " 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 eth0\n",
                  true},
        RouteCase{"KernelUnreachable", kZero + " 00 " + kZero + " 00 " + kZero + " ffffffff 00000001 00000000 00200200 lo\n",
                  false},
        RouteCase{"RejectOnDevice", kZero + " 00 " + kZero + " 00 " + kZero + " ffffffff 00000001 00000000 00000201 eth0\n",
                  false},
        RouteCase{"LinkLocalOnly",
                  "fe800000000000000000000000000000 40 " + kZero + " 00 " + kZero + " 00000100 00000001 00000000 00000001 eth0\n",
                  false},
        RouteCase{"Empty", "", false}),
    [](const ::testing::TestParamInfo<RouteCase>& i) { return std::string(i.param.name); });

TEST(Connectivity, OverrideDecides)
{
    struct Case {
        const char* value;
        int override;
    };
    // Only exactly "0" or "1" decides; "10" gives -1 although it begins with a 1.
    for (const Case c : {Case{"0", 0}, Case{"1", 1}, Case{"yes", -1}, Case{"", -1}, Case{"10", -1}}) {
        setenv("BLACKBOX_ONLINE", c.value, 1);
        EXPECT_EQ(OnlineOverride(), c.override) << c.value;
        // With -1 the variable settles nothing, so there is no fixed answer to expect here.
        if (c.override >= 0)
            EXPECT_EQ(InternetConnectionAvailable(), c.override == 1) << c.value;
    }
    // Keeps the last value from reaching later tests in this process, and sets up the check of the
    // unset variable.
    unsetenv("BLACKBOX_ONLINE");
    EXPECT_EQ(OnlineOverride(), -1);
}

}  // namespace
