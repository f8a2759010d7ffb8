#pragma once

namespace ember::audio {

// Posted on the default notification centre with no object.
inline constexpr const char* kSEN_AudioManagerInitialised = "kSEN_AudioManagerInitialised";
inline constexpr const char* kSEN_BadAlContext = "kSEN_BadAlContext";
inline constexpr const char* kSEN_AsynchLoadComplete = "kSEN_AsynchLoadComplete";

// Effect ids that report a failure instead of a playing source.
inline constexpr unsigned int kSoundRefused = 0xFEEDBAB;     // cannot play this now
inline constexpr unsigned int kSoundPlayFailed = 0xFEEDFAC;  // no source could be had, or playing failed

}  // namespace ember::audio
