#pragma once
// "Is an internet connection available": BLACKBOX_ONLINE=0/1 decides when set; else the
// network information backend's reachability when it reports one (Online only); else whether
// the machine has a default route (IPv4 or IPv6).
//
// Threads: UI thread (the network information backend lives there); needs a QCoreApplication.
#include <string>

bool InternetConnectionAvailable();

// The parts, for tests.
// -1 when BLACKBOX_ONLINE is unset or neither 0 nor 1, else its value.
int OnlineOverride();
// Whether /proc/net/route (IPv4) or /proc/net/ipv6_route (IPv6) text holds a default route
// that is up and not on the loopback device.
bool HasDefaultRouteV4(const std::string& procNetRoute);
bool HasDefaultRouteV6(const std::string& procNetIpv6Route);
