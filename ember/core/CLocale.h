#pragma once

#include <locale.h>

namespace ember {

// The "C" locale, made once for the process. Number text that the engine reads and writes (file
// formats, descriptions, file names) must not follow whatever locale the process has set.
// Null only when the C library cannot make it, in which case callers fall back to the current locale.
locale_t cLocale();

// Switches the calling thread to the "C" locale for the lifetime of the object.
class ScopedCLocale {
public:
    ScopedCLocale();
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t _previous;
};

}  // namespace ember
