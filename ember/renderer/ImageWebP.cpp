/*
 * Decodes a WebP file held in memory into RGBA8888 pixels. The header gives the size, a buffer is
 * allocated for it, and libwebp decodes straight into that buffer. The image's pixel fields are
 * set only after decoding succeeds.
 */
#include <webp/decode.h>

#include <cstdlib>

#include "ember/renderer/Image.h"
#include "ember/renderer/ImageReaders.h"

namespace ember {

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return fail("WebP decoder version mismatch");
    if (WebPGetFeatures(data, static_cast<size_t>(dataLen), &config.input) != VP8_STATUS_OK) {
        return fail("not a valid WebP file");
    }
    if (!checkSize(config.input.width, config.input.height)) return false;

    // Rows are packed without padding: 100 x 50 pixels give a stride of 400 bytes and a size of
    // 20000.
    const size_t stride = static_cast<size_t>(config.input.width) * 4;
    const size_t size = stride * static_cast<size_t>(config.input.height);
    imagereaders::MallocPtr pixels = imagereaders::allocate(size);
    if (!pixels) return fail("out of memory");
    config.output.colorspace = MODE_RGBA;
    // With external memory libwebp does not own the buffer, so WebPFreeDecBuffer leaves it alone
    // and `pixels` frees it on failure.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.get();
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = size;
    const VP8StatusCode status = WebPDecode(data, static_cast<size_t>(dataLen), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return fail("WebP decoding failed (status %d)", static_cast<int>(status));

    _data = pixels.release();
    _dataLen = static_cast<ssize_t>(size);
    _width = config.input.width;
    _height = config.input.height;
    _renderFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = false;
    return true;
}

}  // namespace ember
