#pragma once

#include <cstdlib>

#include "ember/core/Log.h"

// Programmer errors: debug builds log the message and abort, release builds compile the check away
// (callers that must stay safe in release handle the case themselves after the assert).
#if defined(EMBER_DEBUG)
#define EMBER_ASSERT(condition, message)                                                            \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            ::ember::log("Assert failed: %s (%s, %s:%d)", message, #condition, __FILE__, __LINE__); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)
#else
#define EMBER_ASSERT(condition, message) \
    do {                                 \
    } while (0)
#endif
