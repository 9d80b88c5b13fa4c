#include "platform/system/Reachability.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {
std::mutex probeMutex;
Reachability::Probe installedProbe;

bool interfaceIsUp(const std::string& name) {
    std::ifstream state("/sys/class/net/" + name + "/operstate");
    std::string text;
    state >> text;
    // "unknown" is what many virtual and point-to-point links report while they carry traffic.
    return text == "up" || text == "unknown";
}

bool isMobile(const std::string& name) { return name.rfind("wwan", 0) == 0 || name.rfind("ppp", 0) == 0; }

// The interfaces that carry a default route, from the kernel's routing tables.
std::vector<std::string> defaultRouteInterfaces() {
    std::vector<std::string> names;
    std::ifstream ipv4("/proc/net/route");
    std::string line;
    std::getline(ipv4, line); // header
    while (std::getline(ipv4, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, referenceCount, use, metric, mask;
        fields >> name >> destination >> gateway >> flags >> referenceCount >> use >> metric >> mask;
        const unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
        if (destination == "00000000" && mask == "00000000" && (flagBits & 0x1) != 0) names.push_back(name);
    }
    std::ifstream ipv6("/proc/net/ipv6_route");
    while (std::getline(ipv6, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, referenceCount, use, flags, name;
        fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> referenceCount >> use >> flags >> name;
        if (destination == std::string(32, '0') && prefix == "00" && name != "lo") names.push_back(name);
    }
    return names;
}

std::optional<Reachability::Flags> machineFlags() {
    std::error_code error;
    if (!std::filesystem::exists("/proc/net/route", error)) return std::nullopt;
    Reachability::Flags flags;
    for (const auto& name : defaultRouteInterfaces()) {
        if (!interfaceIsUp(name)) continue;
        flags.reachable = true;
        flags.isWWAN = isMobile(name);
        if (!flags.isWWAN) break; // a local network is preferred over a mobile one
    }
    return flags;
}
} // namespace

std::optional<Reachability::Flags> Reachability::flagsForDefaultRoute() {
    Probe probe;
    {
        std::lock_guard lock(probeMutex);
        probe = installedProbe;
    }
    return probe ? probe() : machineFlags();
}

void Reachability::setProbe(Probe probe) {
    std::lock_guard lock(probeMutex);
    installedProbe = std::move(probe);
}

NetworkStatus Reachability::currentReachabilityStatus() const {
    auto flags = flagsForDefaultRoute();
    if (!flags || !flags->reachable) return NetworkStatus::NotReachable;
    return flags->isWWAN ? NetworkStatus::ReachableViaWWAN : NetworkStatus::ReachableViaWiFi;
}

bool Reachability::connectionRequired() const {
    auto flags = flagsForDefaultRoute();
    return flags && flags->connectionRequired;
}
