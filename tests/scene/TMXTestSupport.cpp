/*
 * Builds map documents as text and tile-set pictures as pixels in memory, without touching the
 * disk. GIDs enter through dataXml, which writes them as decimal text or packs them into bytes,
 * compresses those if asked and encodes them in base64. Its result goes into layerXml, and layers
 * and tile sets are joined into the body that mapXml wraps. tilesetPicture paints an image to go
 * with a tile set, and tileColor tells a test which colour to expect from it. Names, attributes
 * and bodies are inserted unescaped, so callers must pass text that is valid XML there.
 */
#include "tests/scene/TMXTestSupport.h"

#include <zlib.h>

#include <stdexcept>

namespace ember::test::tmx {

std::string base64(const std::string& bytes) {
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        // The cast keeps a byte of 0x80 or more from being sign-extended over the bytes already in
        // v. Bytes past the end count as zero.
        for (size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? uint8_t(bytes[i + k]) : 0u);
        // n input bytes give n + 1 characters and the rest is padding: the single byte 0x4D makes
        // v 0x4D0000, whose first sextets are 19 and 16, so the output is "TQ==".
        for (size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

std::string littleEndian(const std::vector<uint32_t>& gids) {
    std::string raw;
    for (uint32_t g : gids) {
        // Shifting makes the order independent of the host's: 0x80000001 becomes 01 00 00 80.
        for (int shift = 0; shift < 32; shift += 8) raw += char((g >> shift) & 0xFF);
    }
    return raw;
}

std::string deflated(const std::string& bytes, bool gzip) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
    if (deflateInit2(&stream, 9, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    // One call with Z_FINISH must take the whole input, which is why out was sized from
    // deflateBound. The status is checked after deflateEnd, so that throwing does not leak the
    // stream's state.
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

std::string dataXml(const std::vector<uint32_t>& gids, Encoding encoding) {
    switch (encoding) {
        case Encoding::TileElements: {
            std::string xml = "  <data>\n";
            for (uint32_t g : gids) xml += "   <tile gid=\"" + std::to_string(g) + "\"/>\n";
            return xml + "  </data>\n";
        }
        case Encoding::Base64:
            return "  <data encoding=\"base64\">\n   " + base64(littleEndian(gids)) + "\n  </data>\n";
        case Encoding::Base64Gzip:
            return "  <data encoding=\"base64\" compression=\"gzip\">\n   " +
                   base64(deflated(littleEndian(gids), true)) + "\n  </data>\n";
        case Encoding::Base64Zlib:
            return "  <data encoding=\"base64\" compression=\"zlib\">\n   " +
                   base64(deflated(littleEndian(gids), false)) + "\n  </data>\n";
        case Encoding::Csv: {
            std::string xml = "  <data encoding=\"csv\">\n";
            for (size_t i = 0; i < gids.size(); ++i) xml += (i ? "," : "") + std::to_string(gids[i]);
            return xml + "\n  </data>\n";
        }
    }
    return "";
}

std::string layerXml(const std::string& name, int width, int height, const std::string& data,
                     const std::string& attributes, const std::string& children) {
    return " <layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" " + attributes + ">\n" + children + data + " </layer>\n";
}

std::string tilesetXml(int firstGid, const std::string& image, int imageWidth, int imageHeight, int tileSize,
                       int spacing, int margin, const std::string& children) {
    const std::string t = std::to_string(tileSize);
    return " <tileset firstgid=\"" + std::to_string(firstGid) + "\" name=\"set" + std::to_string(firstGid) +
           "\" tilewidth=\"" + t + "\" tileheight=\"" + t + "\" spacing=\"" + std::to_string(spacing) +
           "\" margin=\"" + std::to_string(margin) + "\">\n  <image source=\"" + image + "\" width=\"" +
           std::to_string(imageWidth) + "\" height=\"" + std::to_string(imageHeight) + "\"/>\n" + children +
           " </tileset>\n";
}

std::string mapXml(int width, int height, int tileWidth, int tileHeight, const std::string& body,
                   const std::string& orientation, const std::string& attributes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"" + orientation +
           "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" tilewidth=\"" + std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) +
           "\" " + attributes + ">\n" + body + "</map>\n";
}

Color4B tileColor(int n) {
    // The factors share no divisor with 180, so n from 0 to 179 gives distinct colours. Channels
    // stay within 40 to 219, clear of the marks and the gap; n = 1 gives (93, 137, 71).
    return Color4B(uint8_t(40 + (n * 53) % 180), uint8_t(40 + (n * 97) % 180), uint8_t(40 + (n * 31) % 180),
                   255);
}

PngImage tilesetPicture(int columns, int rows, int tileSize, int spacing, int margin, int firstColor) {
    PngImage png;
    png.width = 2 * margin + columns * tileSize + (columns - 1) * spacing;
    png.height = 2 * margin + rows * tileSize + (rows - 1) * spacing;
    png.rgba.resize(size_t(png.width) * png.height * 4);
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            Color4B c = kGap;
            const int cx = x - margin, cy = y - margin;
            const int stride = tileSize + spacing;
            // With 3 columns of 16, spacing 2 and margin 3, x = 19 has cx 16 and falls in the
            // spacing, while x = 57 has cx 54, a remainder of 0, and is kept out by the column
            // check alone. The sign checks are needed because a negative remainder would pass as a
            // tile.
            if (cx >= 0 && cy >= 0 && cx % stride < tileSize && cy % stride < tileSize &&
                cx / stride < columns && cy / stride < rows) {
                const int u = cx % stride, v = cy % stride;
                const int half = tileSize / 2;
                c = v < half ? (u < half ? kMarkWhite : kMarkBlack)
                             : tileColor(firstColor + (cy / stride) * columns + cx / stride);
            }
            uint8_t* out = &png.rgba[(size_t(y) * png.width + x) * 4];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        }
    }
    return png;
}

}  // namespace ember::test::tmx
