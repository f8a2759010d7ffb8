#pragma once

#include <cstdint>
#include <vector>

#include "ember/platform/host/SoundFileBytes.h"

namespace ember::host {

// The links of a chained Ogg stream: streams written one after the other into one file (a stream
// dump, or `cat a.ogg b.ogg`). libsndfile decodes only the first, so each link is handed to it alone.
class OggChain {
public:
    // A link's bytes, [begin, end).
    struct Link {
        std::int64_t begin = 0;
        std::int64_t end = 0;
    };

    // The links in order: a link starts at each beginning-of-stream page that follows a page of an
    // earlier stream (the pages opening streams multiplexed together belong to one link). A file that
    // is not Ogg gives one link of the whole file; what follows a page that cannot be read belongs to
    // the link before it.
    static std::vector<Link> links(const SoundFileBytes& bytes);
};

}  // namespace ember::host
