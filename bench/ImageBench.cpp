// Decoding through ember::Image against the bare library call on the same bytes: a 1024 x 1024 RGBA
// PNG (the engine premultiplies it on top) and an 800 x 480 JPEG. The engine should stay within
// 10 % of the library.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include "ember/renderer/Image.h"
#include "ember/renderer/ImageReaders.h"

namespace {

using Bytes = std::string;

// A picture with smooth areas, edges and noise, like a sprite sheet with varying alpha.
std::vector<uint8_t> testPicture(int width, int height, int channels) {
    // The cast comes first so that the whole product is computed in size_t.
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * channels);
    // A fixed seed gives the same picture, and so the same encoded bytes, on every run.
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A linear congruential step; unsigned overflow wraps by definition. The low bits of
            // such a generator repeat quickly, so n takes bits 16 to 19 and lies between 0 and 15.
            noise = noise * 1103515245u + 12345u;
            const int n = static_cast<int>((noise >> 16) & 15);
            uint8_t* q = &p[(static_cast<size_t>(y) * width + x) * channels];
            q[0] = static_cast<uint8_t>((x / 2 + n) & 0xFF);
            // A smooth ramp down the rows, with a jump of 90 at every 64th column for hard
            // vertical edges. Unlike red and blue it carries no noise.
            q[1] = static_cast<uint8_t>((y / 2 + ((x / 64) & 1) * 90) & 0xFF);
            q[2] = static_cast<uint8_t>(((x ^ y) / 8 + n) & 0xFF);
            // A checkerboard of 32-pixel squares: opaque ones alternate with ones whose alpha is a
            // diagonal ramp. Pixel (32, 0) gets 255, pixel (10, 5) gets 15. With three channels
            // there is no fourth byte to write.
            if (channels == 4) q[3] = static_cast<uint8_t>(((x / 32 + y / 32) & 1) ? 255 : (x + y) & 0xFF);
        }
    }
    return p;
}

// libpng hands over its output in pieces, so each call appends to the string that encodePNG
// registered as the io pointer.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<Bytes*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

Bytes encodePNG(int width, int height) {
    const std::vector<uint8_t> pixels = testPicture(width, height, 4);
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, pngWrite, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One pass over the rows is enough because the header declares no interlacing. A row is width
    // * 4 bytes, matching 8-bit RGBA.
    for (int y = 0; y < height; ++y) png_write_row(png, pixels.data() + static_cast<size_t>(y) * width * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes encodeJPEG(int width, int height) {
    const std::vector<uint8_t> pixels = testPicture(width, height, 3);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates the buffer and replaces it as the output grows. The pointer and size
    // are final only after jpeg_finish_compress, and the buffer is the caller's to free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Chooses its defaults from in_color_space, so the input fields above must be set first; the
    // quality is set afterwards so that the defaults do not replace it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Copied before the free, since the string has to own its bytes.
    Bytes out(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return out;
}

// Encoded on the first call and kept from then on. The library and Image benchmarks fetch it
// before their loops, so both decode identical bytes and neither times the encoding.
const Bytes& pngFile() {
    static const Bytes file = encodePNG(1024, 1024);
    return file;
}

const Bytes& jpegFile() {
    static const Bytes file = encodeJPEG(800, 480);
    return file;
}

// A read position in bytes it does not own; the string must outlive the decoding.
struct Source {
    const Bytes* bytes;
    size_t offset;
};

void pngRead(png_structp png, png_bytep out, png_size_t count) {
    Source* s = static_cast<Source*>(png_get_io_ptr(png));
    // The offset never passes the size, so the subtraction cannot wrap. png_error does not return:
    // it jumps to the setjmp in the benchmark, and the copy below is not reached.
    if (count > s->bytes->size() - s->offset) png_error(png, "short");
    std::memcpy(out, s->bytes->data() + s->offset, count);
    s->offset += count;
}

// What a program without the engine writes: libpng into a new buffer, no premultiplication.
void BM_PNG1024_Library(benchmark::State& state) {
    const Bytes& file = pngFile();
    std::vector<png_bytep> rows(1024);
    for (auto _ : state) {
        // A new buffer in each pass makes the allocation part of the figure. Its address can
        // change, so the row pointers are filled in again each time.
        uint8_t* pixels = static_cast<uint8_t*>(malloc(1024 * 1024 * 4));
        for (int y = 0; y < 1024; ++y) rows[y] = pixels + static_cast<size_t>(y) * 1024 * 4;
        Source source{&file, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // Each png struct has its own jump buffer, so this is set in every pass, before the first
        // call that reads input. A libpng error comes back here with a nonzero value.
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &source, pngRead);
        png_read_info(png, info);
        // No transformations are requested, so rows come out as stored: 1024 * 4 = 4096 bytes
        // each, the spacing of the row pointers.
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels);
        free(pixels);
    }
}
BENCHMARK(BM_PNG1024_Library)->Unit(benchmark::kMillisecond);

void BM_PNG1024_Image(benchmark::State& state) {
    const Bytes& file = pngFile();
    for (auto _ : state) {
        // The timed pass covers creating the object, decoding and releasing it, the counterpart of
        // the malloc and free in the library version.
        ember::Image* image = new ember::Image();
        if (!image->initWithData(reinterpret_cast<const unsigned char*>(file.data()), file.size())) {
            state.SkipWithError("Image failed");
        }
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
}
BENCHMARK(BM_PNG1024_Image)->Unit(benchmark::kMillisecond);

// The engine's share of the PNG figure above: the premultiplication of 1024 x 1024 pixels.
void BM_Premultiply1024(benchmark::State& state) {
    std::vector<uint8_t> pixels = testPicture(1024, 1024, 4);
    for (auto _ : state) {
        // The count is in pixels; the buffer holds four times as many bytes. It is made once and
        // reused, so neither allocation nor picture building is timed.
        ember::imagereaders::premultiplyRGBA(pixels.data(), 1024 * 1024);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_Premultiply1024)->Unit(benchmark::kMillisecond);

void BM_JPEG800x480_Library(benchmark::State& state) {
    const Bytes& file = jpegFile();
    for (auto _ : state) {
        uint8_t* pixels = static_cast<uint8_t*>(malloc(800 * 480 * 3));
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()), file.size());
        jpeg_read_header(&cinfo, TRUE);
        // Must stand between these two calls: jpeg_read_header fills in the default output format,
        // and jpeg_start_decompress fixes it.
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            // output_scanline moves on as rows are read, so each row lands 800 * 3 = 2400 bytes
            // after the one before.
            JSAMPROW row = pixels + static_cast<size_t>(cinfo.output_scanline) * 800 * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels);
        free(pixels);
    }
}
BENCHMARK(BM_JPEG800x480_Library)->Unit(benchmark::kMillisecond);

// Same file as the library version, so the difference between the two is what Image adds around
// the decoding.
void BM_JPEG800x480_Image(benchmark::State& state) {
    const Bytes& file = jpegFile();
    for (auto _ : state) {
        ember::Image* image = new ember::Image();
        if (!image->initWithData(reinterpret_cast<const unsigned char*>(file.data()), file.size())) {
            state.SkipWithError("Image failed");
        }
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
}
BENCHMARK(BM_JPEG800x480_Image)->Unit(benchmark::kMillisecond);

}  // namespace
