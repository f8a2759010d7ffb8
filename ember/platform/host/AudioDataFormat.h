#pragma once

namespace ember::host {

// How the samples of an audio file (or of the data a reader hands out) are laid out.
struct AudioDataFormat {
    enum class Encoding { LinearPCM, Compressed };

    double sampleRate = 0.0;
    Encoding encoding = Encoding::LinearPCM;
    int channelsPerFrame = 0;
    int bitsPerChannel = 0;  // 0 for compressed data
    bool isFloat = false;
    bool isSigned = true;
    bool isBigEndian = false;

    int bytesPerFrame() const { return channelsPerFrame * ((bitsPerChannel + 7) / 8); }
};

}  // namespace ember::host
