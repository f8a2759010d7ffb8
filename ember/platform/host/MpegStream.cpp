#include "ember/platform/host/MpegStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ember::host {

namespace {

constexpr std::int64_t kSearchBytes = 64 * 1024;

// Kilobits a second by [MPEG-1 or not][layer 1, 2, 3][index 1..14].
constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
// Hertz by [version bits 0 (2.5), 2 (2), 3 (1)][index].
constexpr int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// Bits that every frame of one stream shares: sync, version, layer and sample rate.
bool sameStream(const std::uint8_t* a, const std::uint8_t* b) {
    return a[0] == b[0] && (a[1] & 0xFE) == (b[1] & 0xFE) && (a[2] & 0x0C) == (b[2] & 0x0C);
}

// The size of an ID3v2 tag at the start, 0 when there is none.
std::int64_t id3Size(const SoundFileBytes& bytes) {
    std::uint8_t tag[10];
    if (bytes.readAt(0, tag, sizeof tag) != 10 || std::memcmp(tag, "ID3", 3) != 0) return 0;
    if ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) return 0;  // not a syncsafe size
    const std::int64_t body = (std::int64_t{tag[6]} << 21) | (tag[7] << 14) | (tag[8] << 7) | tag[9];
    return 10 + body + ((tag[5] & 0x10) ? 10 : 0);
}

}  // namespace

int MpegStream::frameLength(const std::uint8_t* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    const int version = (h[1] >> 3) & 3;    // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    const int layerBits = (h[1] >> 1) & 3;  // 3 layer 1, 2 layer 2, 1 layer 3
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    const int layer = 4 - layerBits;
    const bool mpeg1 = version == 3;
    const long bitrate = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000L;
    const long rate = kRates[version][rateIndex];
    const int padding = (h[2] >> 1) & 1;
    if (layer == 1) return static_cast<int>((12 * bitrate / rate + padding) * 4);
    if (layer == 3 && !mpeg1) return static_cast<int>(72 * bitrate / rate + padding);
    return static_cast<int>(144 * bitrate / rate + padding);
}

std::int64_t MpegStream::firstFrame(const SoundFileBytes& bytes) {
    const std::int64_t from = id3Size(bytes);
    if (from >= bytes.size()) return -1;
    // The search window and room for the next frame's header after the last candidate.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(kSearchBytes + 8192));
    const std::int64_t got = bytes.readAt(from, data.data(), data.size());
    if (got < 4) return -1;
    const std::int64_t candidates = std::min<std::int64_t>(got - 3, kSearchBytes);
    for (std::int64_t i = 0; i < candidates; ++i) {
        const int length = frameLength(&data[static_cast<std::size_t>(i)]);
        if (length < 4) continue;
        const std::int64_t next = i + length;
        if (from + next == bytes.size()) return from + i;  // a stream of one frame
        if (next + 4 > got) continue;
        const std::uint8_t* header = &data[static_cast<std::size_t>(next)];
        if (frameLength(header) != 0 && sameStream(&data[static_cast<std::size_t>(i)], header))
            return from + i;
    }
    return -1;
}

}  // namespace ember::host
