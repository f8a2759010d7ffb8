#include <cstdio>
// libjpeg's headers need FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

#include "ember/renderer/Image.h"

namespace ember {

namespace {

// Per-decode error state: libjpeg's error exit jumps back here instead of ending the process.
struct JpegErrorState {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
    unsigned char* pixels;
};

void jpegErrorExit(j_common_ptr cinfo) {
    JpegErrorState* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
    cinfo->err->format_message(cinfo, state->message);
    std::longjmp(state->jump, 1);
}

// Warnings are not printed; running out of data is remembered, since libjpeg then fills the rest
// of the picture with gray and carries on.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    JpegErrorState* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
    if (level < 0) {
        if (cinfo->err->msg_code == JWRN_JPEG_EOF) state->truncated = true;
        cinfo->err->num_warnings++;
    }
}

void jpegOutputMessage(j_common_ptr) {}

}  // namespace

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen) {
    jpeg_decompress_struct cinfo;
    JpegErrorState state{};
    cinfo.err = jpeg_std_error(&state.manager);
    state.manager.error_exit = jpegErrorExit;
    state.manager.emit_message = jpegEmitMessage;
    state.manager.output_message = jpegOutputMessage;
    if (setjmp(state.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(state.pixels);
        return fail("JPEG error: %s", state.message);
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(dataLen));
    jpeg_read_header(&cinfo, TRUE);

    PixelFormat format;
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        format = PixelFormat::I8;
    } else {
        cinfo.out_color_space = JCS_RGB;
        format = PixelFormat::RGB888;
    }
    if (!checkSize(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);

    const size_t rowBytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    const size_t size = rowBytes * cinfo.output_height;
    state.pixels = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (!state.pixels) ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[8];
        const JDIMENSION left = cinfo.output_height - cinfo.output_scanline;
        const JDIMENSION count = left < 8 ? left : 8;
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = state.pixels + (cinfo.output_scanline + i) * rowBytes;
        jpeg_read_scanlines(&cinfo, rows, count);
        if (state.truncated) break;
    }
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    if (state.truncated) {
        std::free(state.pixels);
        return fail("JPEG data is truncated");
    }

    _data = state.pixels;
    _dataLen = static_cast<ssize_t>(size);
    _width = width;
    _height = height;
    _renderFormat = format;
    _hasPremultipliedAlpha = false;
    return true;
}

}  // namespace ember
