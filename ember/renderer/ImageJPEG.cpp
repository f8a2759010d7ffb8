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

// Warnings are not printed. Those that say the scan data is missing are remembered, since libjpeg
// then fills the rest with gray and carries on: the file ran out (JWRN_JPEG_EOF), or a marker (the
// end marker of a file whose header declares more rows than it holds) came where data was needed
// (JWRN_HIT_MARKER). Other warnings concern a file that is odd but whole.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    JpegErrorState* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
    if (level < 0) {
        const int code = cinfo->err->msg_code;
        if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) state->truncated = true;
        cinfo->err->num_warnings++;
    }
}

// Grows the pixel buffer to hold at least `rows` rows of the picture, doubling, up to its height: a
// header that declares far more rows than the data holds costs only the rows there are.
bool reserveRows(JpegErrorState& state, size_t& capacity, size_t rows, size_t rowBytes, size_t height) {
    if (rows <= capacity) return true;
    size_t grown = capacity ? capacity * 2 : 64;
    if (grown < rows) grown = rows;
    if (grown > height) grown = height;
    void* pixels = std::realloc(state.pixels, grown * rowBytes);
    if (!pixels) return false;
    state.pixels = static_cast<unsigned char*>(pixels);
    capacity = grown;
    return true;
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
    size_t capacity = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[8];
        const JDIMENSION left = cinfo.output_height - cinfo.output_scanline;
        const JDIMENSION count = left < 8 ? left : 8;
        if (!reserveRows(state, capacity, cinfo.output_scanline + count, rowBytes, cinfo.output_height))
            ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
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
