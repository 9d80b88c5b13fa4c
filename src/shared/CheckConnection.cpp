/*
 * Checks the default route for reachability in two ways: a one-shot read of its flags, and a
 * monitored check that records its verdict in isInternetAvailable.
 */
#include "shared/CheckConnection.h"

void CheckConnection::start() {
    (void)connectedToNetwork();
}

bool CheckConnection::connectedToNetwork() const {
    auto flags = Reachability::flagsForDefaultRoute();
    return flags && flags->reachable && !flags->connectionRequired;
}

bool CheckConnection::checkIntenetRechable() {
    internetReach = Reachability::reachabilityForInternetConnection();
    internetReach->startNotifier();
    const NetworkStatus status = internetReach->currentReachabilityStatus();
    const bool required = internetReach->connectionRequired();
    if (status == NetworkStatus::ReachableViaWiFi || status == NetworkStatus::ReachableViaWWAN)
        isInternetAvailable = true;
    else if (status == NetworkStatus::NotReachable)
        isInternetAvailable = false;
    // This runs after the status check, so a reachable route that still needs a connection brought
    // up answers false. Any status other than the three named leaves the earlier value.
    if (required) {
        isInternetAvailable = false;
        return false;
    }
    return isInternetAvailable;
}
