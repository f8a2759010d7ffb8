/*
 * Names the five notifications that the application posts to the default centre, each right after
 * the matching delegate call and with the shared Application as its object. Observers must
 * register under these same strings to be reached.
 */
#pragma once

namespace ember::host {

// Names of the application's life-cycle notifications on the default notification centre.
inline constexpr const char* kApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

}  // namespace ember::host
