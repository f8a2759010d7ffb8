/*
 * Tells image readers which texture formats and sizes the GPU takes, from the configuration or
 * from a pinned override. Both gpuTextureSupport and the size limit built on it go through the
 * same override check.
 */
#include "ember/renderer/GPUTextureSupport.h"

#include <atomic>

#include "ember/core/Configuration.h"

namespace ember {

namespace {

std::atomic<const GPUTextureSupport*> g_override{nullptr};
GPUTextureSupport g_overrideValue;

// The one place that asks the GPU configuration. Before the GPU is probed it answers: nothing
// optional supported, no known size limit.
GPUTextureSupport queryConfiguration() {
    GPUTextureSupport support;
    if (const Configuration* configuration = Configuration::getInstance()) {
        support.maxTextureSize = configuration->getMaxTextureSize();
        support.npot = configuration->supportsNPOT();
        support.pvrtc = configuration->supportsPVRTC();
        support.etc = configuration->supportsETC();
        support.s3tc = configuration->supportsS3TC();
        support.atitc = configuration->supportsATITC();
        support.bgra8888 = configuration->supportsBGRA8888();
    }
    return support;
}

}  // namespace

GPUTextureSupport gpuTextureSupport() {
    if (const GPUTextureSupport* pinned = g_override.load(std::memory_order_acquire)) return *pinned;
    return queryConfiguration();
}

int maxDecodedImageSize() {
    const int size = gpuTextureSupport().maxTextureSize;
    // A limit of 0 means not yet probed, so 16384 applies; a probed 4096 is returned as it is.
    return size > 0 ? size : kUnprobedMaxTextureSize;
}

void setGPUTextureSupportOverride(const GPUTextureSupport* support) {
    if (!support) {
        g_override.store(nullptr, std::memory_order_release);
        return;
    }
    // The pointer is cleared while the value is rewritten. The release store then publishes it, so
    // a reader that loads the pointer with acquire also sees the finished value.
    g_override.store(nullptr, std::memory_order_release);
    g_overrideValue = *support;
    g_override.store(&g_overrideValue, std::memory_order_release);
}

}  // namespace ember
