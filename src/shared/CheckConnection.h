#pragma once

#include "platform/system/Reachability.h"

#include <memory>
#include <optional>

class UIAlertController;

// The network check behind every connectedToNetwork: make one, start() it, then ask
// checkIntenetRechable(). Each check has its own monitor; checks share nothing.
class CheckConnection {
  public:
    void start();
    // The default route's flags could be read, it is reachable and needs no connection brought up.
    bool connectedToNetwork() const;
    // A new monitor of the default route: reachable (Wi-Fi or WWAN) makes isInternetAvailable true, not
    // reachable false; a required connection makes the answer (and isInternetAvailable) false.
    bool checkIntenetRechable();
    void reachabilityChanged() { checkIntenetRechable(); }

    // Never set: only the default route is watched, and nothing shows an alert from here.
    std::optional<Reachability> hostReach;
    std::optional<Reachability> internetReach;
    std::optional<Reachability> wifiReach;
    bool isInternetAvailable = false;
    std::shared_ptr<UIAlertController> internetAlert;
};
