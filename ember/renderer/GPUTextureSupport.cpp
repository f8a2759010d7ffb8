#include "ember/renderer/GPUTextureSupport.h"

#include <atomic>

#if __has_include("ember/core/Configuration.h")
#include "ember/core/Configuration.h"
#define EMBER_HAS_CONFIGURATION 1
#endif

namespace ember {

namespace {

std::atomic<const GPUTextureSupport*> g_override{nullptr};
GPUTextureSupport g_overrideValue;

// The one place that asks the GPU configuration. Until the configuration object exists, the
// answer is the one an unprobed GPU gives: nothing optional supported, no known size limit.
GPUTextureSupport queryConfiguration() {
    return GPUTextureSupport{};
}

}  // namespace

GPUTextureSupport gpuTextureSupport() {
    if (const GPUTextureSupport* pinned = g_override.load(std::memory_order_acquire)) return *pinned;
    return queryConfiguration();
}

int maxDecodedImageSize() {
    const int size = gpuTextureSupport().maxTextureSize;
    return size > 0 ? size : kUnprobedMaxTextureSize;
}

void setGPUTextureSupportOverride(const GPUTextureSupport* support) {
    if (!support) {
        g_override.store(nullptr, std::memory_order_release);
        return;
    }
    g_override.store(nullptr, std::memory_order_release);
    g_overrideValue = *support;
    g_override.store(&g_overrideValue, std::memory_order_release);
}

}  // namespace ember
