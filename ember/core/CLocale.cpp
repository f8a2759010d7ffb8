#include "ember/core/CLocale.h"

namespace ember {

locale_t cLocale() {
    // Kept for the life of the process; made on first use so no static initialiser depends on it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

ScopedCLocale::ScopedCLocale() : _previous(nullptr) {
    if (locale_t c = cLocale()) _previous = uselocale(c);
}

ScopedCLocale::~ScopedCLocale() {
    if (_previous) uselocale(_previous);
}

}  // namespace ember
