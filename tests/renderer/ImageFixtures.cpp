/*
 * Builds picture files in memory for the image tests. PNG, JPEG, TIFF and WebP go through their
 * own libraries, with the output collected into a Bytes string. The PVR, DDS, KTX, PKM and TGA
 * makers start from a zeroed header, patch fields at fixed offsets with the put helpers and append
 * the payload, so a field that is not written stays 0. Sizes and payloads are written as the
 * caller gives them, without checking that they agree. The block builders, random bytes and
 * gradient supply contents for these files.
 */
#include "tests/renderer/ImageFixtures.h"

#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

namespace ember::test {

// ---- PNG

namespace {

// The io pointer is the Bytes object that encodePNG registers. libpng delivers the file in many
// pieces, so each one is appended.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<Bytes*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// There is nothing to flush in memory, but the function must be passed: without one libpng falls
// back to its stdio flush and would treat the io pointer as a FILE.
void pngFlush(png_structp) {}

}  // namespace

Bytes encodePNG(const PngLayout& layout) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Takes whole triples only: 7 bytes give two colours and the last byte is dropped. Adding 2 to
    // i, instead of subtracting from the size, keeps an empty palette from wrapping around.
    for (size_t i = 0; i + 2 < layout.palette.size(); i += 3) {
        palette.push_back({layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
    }
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!layout.trns.empty()) {
        // The tRNS chunk has two forms. Palette images carry one alpha per entry, and entries
        // beyond the list are opaque; gray and RGB images name a single colour that counts as
        // transparent.
        if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, layout.trns.data(), static_cast<int>(layout.trns.size()), nullptr);
        } else {
            png_color_16 value{};
            value.gray = layout.trns[0];
            if (layout.trns.size() >= 3) {
                value.red = layout.trns[0];
                value.green = layout.trns[1];
                value.blue = layout.trns[2];
            }
            png_set_tRNS(png, info, nullptr, 0, &value);
        }
    }
    png_write_info(png, info);
    // libpng works out the packed row size from the header, so a row 10 pixels wide at 1 bit gray
    // takes 2 bytes. The rows vector must hold that many bytes times the height.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(layout.height);
    for (int y = 0; y < layout.height; ++y)
        rows[y] = const_cast<png_bytep>(layout.rows.data() + rowBytes * y);
    // Takes full rows even for an interlaced file, as libpng splits them into passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes encodePNGPixels(int width, int height, int channels, const std::vector<uint8_t>& pixels,
                      bool interlaced) {
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    // Any channel count other than 4 is treated as RGB, so the pixels must then be three bytes
    // each.
    layout.colorType = channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    layout.interlaced = interlaced;
    layout.rows = pixels;
    return encodePNG(layout);
}

// ---- JPEG

Bytes encodeJPEG(int width, int height, int components, const std::vector<uint8_t>& pixels, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The standard handler ends the process on a fatal error, so no error return is checked below.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the output itself and leaves it to the caller to free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Must follow the input colour space, from which the defaults pick the colour space of the
    // file, and precede the quality and sampling settings, which it would overwrite.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Full-resolution chroma, so that flat test colours survive.
    for (int i = 0; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the next
    // row.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The buffer address and size are final only after jpeg_finish_compress, and destroying the
    // compressor does not free the buffer.
    Bytes out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// ---- TIFF, written through client procedures into memory

namespace {

// Acts as the file behind libtiff's callbacks: the content so far and the current offset.
struct TiffSink {
    Bytes bytes;
    uint64_t position = 0;
};

tsize_t sinkRead(thandle_t h, tdata_t buf, tsize_t n) {
    TiffSink* s = static_cast<TiffSink*>(h);
    // Reads stop at the end: with 10 bytes stored and the position at 8, a request for 4 returns
    // 2. A position past the end returns 0.
    const uint64_t left = s->position < s->bytes.size() ? s->bytes.size() - s->position : 0;
    const uint64_t count = static_cast<uint64_t>(n) < left ? static_cast<uint64_t>(n) : left;
    std::memcpy(buf, s->bytes.data() + s->position, count);
    s->position += count;
    return static_cast<tsize_t>(count);
}
tsize_t sinkWrite(thandle_t h, tdata_t buf, tsize_t n) {
    TiffSink* s = static_cast<TiffSink*>(h);
    // Grows the content only as needed. With 8 bytes stored, writing 4 at position 6 overwrites
    // two and extends to 10. After a seek past the end, the gap is filled with zeros.
    if (s->position + n > s->bytes.size()) s->bytes.resize(s->position + n);
    std::memcpy(&s->bytes[s->position], buf, n);
    s->position += n;
    return n;
}
toff_t sinkSeek(thandle_t h, toff_t off, int whence) {
    TiffSink* s = static_cast<TiffSink*>(h);
    if (whence == SEEK_SET) s->position = off;
    // Offsets arrive as unsigned values, so the cast recovers negative ones for the relative
    // seeks.
    if (whence == SEEK_CUR) s->position += static_cast<int64_t>(off);
    if (whence == SEEK_END) s->position = s->bytes.size() + static_cast<int64_t>(off);
    return s->position;
}
// Nothing to release: the sink is a local of encodeTIFF, which still reads it after TIFFClose.
int sinkClose(thandle_t) {
    return 0;
}
toff_t sinkSize(thandle_t h) {
    return static_cast<TiffSink*>(h)->bytes.size();
}
// Returning 0 says that mapping is not available, so libtiff uses the read callback instead.
int sinkMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void sinkUnmap(thandle_t, tdata_t, toff_t) {}

}  // namespace

Bytes encodeTIFF(int width, int height, int samplesPerPixel, const std::vector<uint8_t>& pixels,
                 int orientation) {
    TiffSink sink;
    // The name is only a label for libtiff's messages; no file is opened, since all access goes
    // through the callbacks on the sink.
    TIFF* tif = TIFFClientOpen("fixture.tif", "w", &sink, sinkRead, sinkWrite, sinkSeek, sinkClose, sinkSize,
                               sinkMap, sinkUnmap);
    if (!tif) throw std::runtime_error("TIFF encoding failed");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Only the tag is written; the pixels are not turned to match it.
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Two rows per strip makes small pictures span several strips: a height of 5 gives strips of
    // 2, 2 and 1 rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    if (samplesPerPixel == 4) {
        // Declares the fourth sample as alpha that has not been multiplied into the colours.
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    for (int y = 0; y < height; ++y) {
        TIFFWriteScanline(tif, const_cast<uint8_t*>(pixels.data() + y * width * samplesPerPixel), y, 0);
    }
    // Closing writes out the last strip and the directory, so the bytes are complete only after
    // this.
    TIFFClose(tif);
    return sink.bytes;
}

// ---- WebP

Bytes encodeWebPLossless(int width, int height, const std::vector<uint8_t>& rgba) {
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    // Keeps the colour values under fully transparent pixels, which the encoder may otherwise
    // change to compress better.
    config.exact = 1;
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Must be set before the import, which stores the pixels as ARGB or converts them to YUV
    // according to this flag.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    WebPPictureImportRGBA(&picture, rgba.data(), width * 4);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    // The result is kept and tested only after the picture and writer are released, so throwing
    // leaks neither.
    const int ok = WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    Bytes out(reinterpret_cast<const char*>(writer.mem), writer.size);
    WebPMemoryWriterClear(&writer);
    if (!ok) throw std::runtime_error("WebP encoding failed");
    return out;
}

Bytes encodeWebPLossy(int width, int height, const std::vector<uint8_t>& rgba, float quality) {
    uint8_t* output = nullptr;
    // A failed encode returns size 0 and so yields an empty result, where the lossless version
    // throws.
    const size_t size = WebPEncodeRGBA(rgba.data(), width, height, width * 4, quality, &output);
    Bytes out(reinterpret_cast<const char*>(output), size);
    WebPFree(output);
    return out;
}

// ---- hand-written files

void putLE16(Bytes& b, size_t o, uint32_t v) {
    // The put helpers overwrite bytes in place, so the buffer must already reach past the offset.
    // Low byte first: 0x1234 becomes 34 12, and bits above 16 are dropped.
    b[o] = static_cast<char>(v);
    b[o + 1] = static_cast<char>(v >> 8);
}
void putLE32(Bytes& b, size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + i] = static_cast<char>(v >> (8 * i));
}
void putLE64(Bytes& b, size_t o, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[o + i] = static_cast<char>(v >> (8 * i));
}
// High byte first, as PKM headers and ETC1 blocks need: 0x1234 becomes 12 34.
void putBE16(Bytes& b, size_t o, uint32_t v) {
    b[o] = static_cast<char>(v >> 8);
    b[o + 1] = static_cast<char>(v);
}

// The header is 52 bytes, a length it also states in its first field. Height comes before width,
// and the pixel type shares its field with the format's flags.
Bytes makePVR2(uint32_t pixelType, uint32_t width, uint32_t height, const Bytes& pixels,
               uint32_t mipmapCount) {
    Bytes b(52, '\0');
    putLE32(b, 0, 52);
    putLE32(b, 4, height);
    putLE32(b, 8, width);
    putLE32(b, 12, mipmapCount);
    putLE32(b, 16, pixelType);
    putLE32(b, 20, static_cast<uint32_t>(pixels.size()));
    std::memcpy(&b[44], "PVR!", 4);
    putLE32(b, 48, 1);
    return b + pixels;
}

// Packs the channel letters into the low four bytes and their bit counts into the high four. For
// "rgba" with 8 bits each the result is 0x0808080861626772; with fewer letters the remaining bytes
// stay 0.
uint64_t pvr3Channels(const char* letters, int b0, int b1, int b2, int b3) {
    uint64_t v = 0;
    for (int i = 0; i < 4 && letters[i]; ++i)
        v |= static_cast<uint64_t>(static_cast<uint8_t>(letters[i])) << (8 * i);
    const int bits[4] = {b0, b1, b2, b3};
    for (int i = 0; i < 4; ++i) v |= static_cast<uint64_t>(bits[i]) << (32 + 8 * i);
    return v;
}

Bytes makePVR3(uint64_t pixelFormat, uint32_t width, uint32_t height, uint32_t mipmaps, const Bytes& pixels,
               uint32_t flags, const Bytes& metadata) {
    Bytes b(52, '\0');
    // Stored low byte first, this is the letters PVR followed by a byte of 3.
    putLE32(b, 0, 0x03525650);
    putLE32(b, 4, flags);
    putLE64(b, 8, pixelFormat);
    putLE32(b, 24, height);
    putLE32(b, 28, width);
    putLE32(b, 32, 1);
    putLE32(b, 36, 1);
    putLE32(b, 40, 1);
    putLE32(b, 44, mipmaps);
    putLE32(b, 48, static_cast<uint32_t>(metadata.size()));
    // Metadata sits between header and pixels, and its size in the header tells a reader where the
    // pixels start.
    return b + metadata + pixels;
}

Bytes makeDDS(const char* fourCC, uint32_t width, uint32_t height, uint32_t mipmaps, const Bytes& blocks) {
    // The four-byte magic plus a 124-byte header; the embedded pixel format begins at offset 76
    // with its own size of 32.
    Bytes b(128, '\0');
    std::memcpy(&b[0], "DDS ", 4);
    putLE32(b, 4, 124);
    putLE32(b, 12, height);
    putLE32(b, 16, width);
    putLE32(b, 28, mipmaps);
    putLE32(b, 76, 32);
    putLE32(b, 80, 4);  // DDPF_FOURCC
    // Copies exactly four characters, so the code must have at least that many.
    std::memcpy(&b[84], fourCC, 4);
    return b + blocks;
}

Bytes makeKTX(uint32_t internalFormat, uint32_t width, uint32_t height, const std::vector<Bytes>& levels,
              uint32_t mipmapCount, const Bytes& keyValue) {
    static const unsigned char kIdentifier[12] = {0xAB, 'K',  'T',  'X',  ' ',  '1',
                                                  '1',  0xBB, '\r', '\n', 0x1A, '\n'};
    Bytes b(64, '\0');
    std::memcpy(&b[0], kIdentifier, 12);
    // Byte-order mark: stored as 01 02 03 04, it tells a reader that the fields are little-endian.
    putLE32(b, 12, 0x04030201);
    putLE32(b, 28, internalFormat);
    putLE32(b, 36, width);
    putLE32(b, 40, height);
    putLE32(b, 52, 1);
    // Written independently of the number of levels passed, so the two can differ.
    putLE32(b, 56, mipmapCount);
    putLE32(b, 60, static_cast<uint32_t>(keyValue.size()));
    b += keyValue;
    for (const Bytes& level : levels) {
        Bytes size(4, '\0');
        putLE32(size, 0, static_cast<uint32_t>(level.size()));
        b += size + level;
    }
    return b;
}

Bytes makePKM(uint32_t width, uint32_t height, const Bytes& blocks) {
    Bytes b(16, '\0');
    std::memcpy(&b[0], "PKM 10", 6);
    putBE16(b, 6, 0);
    // The stored size is rounded up to whole 4x4 blocks, so 5 becomes 8 and 8 stays 8. The true
    // size follows in the next two fields.
    putBE16(b, 8, (width + 3) & ~3u);
    putBE16(b, 10, (height + 3) & ~3u);
    putBE16(b, 12, width);
    putBE16(b, 14, height);
    return b + blocks;
}

Bytes makeTGA(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor,
              const Bytes& pixels, const Bytes& id) {
    Bytes b(18, '\0');
    // The length field is a single byte, so the identification may have at most 255 bytes.
    b[0] = static_cast<char>(id.size());
    b[2] = static_cast<char>(type);
    putLE16(b, 12, width);
    putLE16(b, 14, height);
    b[16] = static_cast<char>(depth);
    b[17] = static_cast<char>(descriptor);
    return b + id + pixels;
}

// The indices hold 2 bits for each of the 16 texels. In DXT1 the order of the colours matters: c0
// greater than c1 selects four opaque colours, otherwise three and a transparent one.
Bytes dxtColorBlock(uint16_t c0, uint16_t c1, uint32_t indices) {
    Bytes b(8, '\0');
    putLE16(b, 0, c0);
    putLE16(b, 2, c1);
    putLE32(b, 4, indices);
    return b;
}

// Drops the low bits of 8-bit channels: 255, 128, 0 becomes 31, 32, 0 and packs to 0xFC00. Inputs
// must lie within 0 to 255, as nothing is masked.
uint16_t rgb565(int r, int g, int b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

Bytes etc1IndividualBlock(int r1, int g1, int b1, int r2, int g2, int b2, int table1, int table2, bool flip,
                          uint16_t msb, uint16_t lsb) {
    Bytes b(8, '\0');
    b[0] = static_cast<char>((r1 << 4) | r2);
    b[1] = static_cast<char>((g1 << 4) | g2);
    b[2] = static_cast<char>((b1 << 4) | b2);
    // Table numbers run from 0 to 7. Tables 5 and 2 with flip give 0xA9; bit 1 stays clear, which
    // marks individual mode.
    b[3] = static_cast<char>((table1 << 5) | (table2 << 2) | (flip ? 1 : 0));
    putBE16(b, 4, msb);
    putBE16(b, 6, lsb);
    return b;
}

Bytes etc1DifferentialBlock(int r, int g, int b, int dr, int dg, int db, int table1, int table2, bool flip,
                            uint16_t msb, uint16_t lsb) {
    Bytes out(8, '\0');
    // Masking keeps the low three bits of a signed delta from -4 to 3: base 10 with delta -1 gives
    // 0x57. Base plus delta should stay within 0 to 31, the range of a 5-bit colour.
    out[0] = static_cast<char>((r << 3) | (dr & 7));
    out[1] = static_cast<char>((g << 3) | (dg & 7));
    out[2] = static_cast<char>((b << 3) | (db & 7));
    // The added 2 sets the bit that selects differential mode.
    out[3] = static_cast<char>((table1 << 5) | (table2 << 2) | 2 | (flip ? 1 : 0));
    putBE16(out, 4, msb);
    putBE16(out, 6, lsb);
    return out;
}

Bytes randomBytes(size_t count, uint32_t seed) {
    Bytes b(count, '\0');
    // Adding 1 gives seed 0 a nonzero start; the xorshift steps below can never leave a state of
    // zero.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = static_cast<char>(x >> 24);
    }
    return b;
}

std::vector<uint8_t> gradientRGBA(int width, int height) {
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* q = &p[(static_cast<size_t>(y) * width + x) * 4];
            // Runs from 0 to 255 across the width, so a width of 3 gives 0, 127, 255. A width of 1
            // divides by 1 to avoid a division by zero.
            q[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            q[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
            q[2] = static_cast<uint8_t>((x + y) & 0xFF);
            // The remainder is taken before the subtraction, so alpha stays within 0 to 255: pixel
            // 0,0 gets 255 and pixel 1,1 gets 245.
            q[3] = static_cast<uint8_t>(255 - (x * 7 + y * 3) % 256);
        }
    }
    return p;
}

// ---- helpers

void savePNGForViewing(const std::string& name, int width, int height, const uint8_t* rgba) {
    std::vector<uint8_t> pixels(rgba, rgba + static_cast<size_t>(width) * height * 4);
    const Bytes png = encodePNGPixels(width, height, 4, pixels);
    // The result of creating the folder is ignored, so one that already exists is no obstacle. If
    // the file cannot be opened, nothing is written and no error is raised.
    const std::string folder = std::string(EMBER_BINARY_DIR) + "/test-output";
    ::mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/" + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
}

}  // namespace ember::test
