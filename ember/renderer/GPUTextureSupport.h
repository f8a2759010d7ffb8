#pragma once

namespace ember {

// What the GPU takes, as far as the image readers need to know. Read from the configuration,
// whose flags are set once at start, so any thread may ask.
struct GPUTextureSupport {
    int maxTextureSize = 0;  // 0 until the GPU has been probed
    bool npot = false;
    bool pvrtc = false;
    bool etc = false;
    bool s3tc = false;
    bool atitc = false;
    bool bgra8888 = false;
};

GPUTextureSupport gpuTextureSupport();

// Largest width or height a decoder accepts: the GPU's limit once known, else kUnprobedMaxSize,
// so that a hostile header never makes a reader allocate more than a texture could ever hold.
constexpr int kUnprobedMaxTextureSize = 16384;
int maxDecodedImageSize();

// Pins the answer of gpuTextureSupport (null goes back to the configuration). For tests and
// fuzzers; not meant to change while pictures decode on other threads.
void setGPUTextureSupportOverride(const GPUTextureSupport* support);

}  // namespace ember
