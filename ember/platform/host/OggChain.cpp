/*
 * Splits an Ogg file into its chained streams by hopping from page header to page header, without
 * decoding. Each hop works out the page's length from its segment table, and a run of
 * beginning-of-stream pages opens one new link.
 */
#include "ember/platform/host/OggChain.h"

#include <cstring>

namespace ember::host {

namespace {

constexpr std::size_t kPageHeader = 27;  // capture pattern to segment count
constexpr std::uint8_t kBeginningOfStream = 0x02;

}  // namespace

std::vector<OggChain::Link> OggChain::links(const SoundFileBytes& bytes) {
    std::vector<Link> links;
    const std::int64_t size = bytes.size();
    std::int64_t offset = 0;
    bool previousBegan = false;
    std::uint8_t page[kPageHeader + 255];
    while (offset + static_cast<std::int64_t>(kPageHeader) <= size) {
        const std::int64_t got = bytes.readAt(offset, page, sizeof page);
        if (got < static_cast<std::int64_t>(kPageHeader) || std::memcmp(page, "OggS", 4) != 0 || page[4] != 0)
            break;
        const std::size_t segments = page[26];
        if (got < static_cast<std::int64_t>(kPageHeader + segments)) break;
        std::int64_t body = 0;
        // Entries 255 and 10 make a body of 265 bytes, so the next page lies 27 + 2 + 265 = 294
        // bytes on.
        for (std::size_t i = 0; i < segments; ++i) body += page[kPageHeader + i];
        const bool begins = (page[5] & kBeginningOfStream) != 0;
        if (begins && !previousBegan) {
            if (!links.empty()) links.back().end = offset;
            // The end is provisional: a later link cuts it to its own offset.
            links.push_back(Link{offset, size});
        }
        if (links.empty()) break;  // no stream begins here: not Ogg as far as links go
        previousBegan = begins;
        offset += static_cast<std::int64_t>(kPageHeader + segments) + body;
    }
    if (links.empty()) links.push_back(Link{0, size});
    return links;
}

}  // namespace ember::host
