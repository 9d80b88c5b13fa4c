#pragma once

#include <functional>
#include <optional>

enum class NetworkStatus { NotReachable, ReachableViaWiFi, ReachableViaWWAN };

// What the network can reach: flags of the default route. On this machine: reachable when a default
// route (IPv4 or IPv6) goes out through an interface that is up; through WWAN when that interface is a
// mobile one (wwan*, ppp*), else through Wi-Fi (any local network counts as Wi-Fi); a connection is never
// "required" here, since Linux brings nothing up on demand. Tests replace the probe.
//
// Each monitor reads the flags when asked; startNotifier() only records that changes were asked for
// (nothing on this machine posts changes).
class Reachability {
  public:
    struct Flags {
        bool reachable = false;
        bool connectionRequired = false;
        bool isWWAN = false;
    };
    // Reads the flags; none when they cannot be read.
    using Probe = std::function<std::optional<Flags>()>;

    static Reachability reachabilityForInternetConnection() { return Reachability(); }
    // The flags for the all-zero address (the default route).
    static std::optional<Flags> flagsForDefaultRoute();
    // Replaces the probe; an empty probe restores this machine's.
    static void setProbe(Probe probe);

    bool startNotifier() {
        notifying_ = true;
        return true;
    }
    bool isNotifying() const { return notifying_; }
    NetworkStatus currentReachabilityStatus() const;
    bool connectionRequired() const;

  private:
    bool notifying_ = false;
};
