/*
 * Finds, decodes and parses the game's resource files for the tests. Paths start at resourcesDir,
 * and resolve chooses between the root and a language folder. Pictures and sheets go through the
 * engine's own loaders and come out as plain values, while the CSV text is split by a small parser
 * here. Failures are reported in the result, as an empty path, no value or ok left false, so the
 * calling test decides what they mean.
 */
#include "ResourceReaders.h"

#include "ember/core/FileUtils.h"
#include "ember/core/GeometryParsers.h"
#include "ember/core/Value.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/PixelFormat.h"

#include <sys/stat.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace restest {

// Set by the build as a macro. Callers add the slash before a name themselves.
std::string resourcesDir() {
    return EMBER_GAME_RESOURCES_DIR;
}

// False for a folder as well as for a missing path. stat follows links, so a link to a regular
// file counts as one.
bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opened as binary so the bytes come back unchanged. A file that cannot be opened gives no value,
// while an empty file gives an empty string.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string resolve(const std::string& name, const std::string& langFolder) {
    const std::string root = resourcesDir() + "/";
    // The order is the rule: a root copy is returned before the language folder is looked at.
    for (const std::string& dir : {root, root + langFolder + "/"})
        if (fileExists(dir + name)) return dir + name;
    return "";
}

namespace {

// The engine's decoder, widened to RGBA8888 whatever the file's own layout.
Picture decode(const std::string& path) {
    Picture p;
    // The image is reference counted, so it is given back with release below on success and
    // failure alike, after its pixels have been copied out.
    ember::Image* image = new ember::Image();
    if (image->initWithFileOffMainThread(path)) {
        const size_t pixels = size_t(image->getWidth()) * size_t(image->getHeight());
        const unsigned char* in = image->getData();
        p.width = image->getWidth();
        p.height = image->getHeight();
        p.rgba.resize(pixels * 4);
        p.ok = true;
        switch (image->getRenderFormat()) {
            case ember::PixelFormat::RGBA8888:
                std::memcpy(p.rgba.data(), in, pixels * 4);
                break;
            case ember::PixelFormat::RGB888:
                for (size_t i = 0; i < pixels; ++i) {
                    // Three bytes in, four out: pixel 2 is read from byte 6 and written at byte 8,
                    // with alpha filled in as opaque.
                    std::memcpy(&p.rgba[i * 4], in + i * 3, 3);
                    p.rgba[i * 4 + 3] = 255;
                }
                break;
            case ember::PixelFormat::I8:
                for (size_t i = 0; i < pixels; ++i) {
                    p.rgba[i * 4] = p.rgba[i * 4 + 1] = p.rgba[i * 4 + 2] = in[i];
                    p.rgba[i * 4 + 3] = 255;
                }
                break;
            case ember::PixelFormat::AI88:
                for (size_t i = 0; i < pixels; ++i) {
                    // Grey comes first and alpha second, so the bytes 200, 128 become 200, 200,
                    // 200, 128.
                    p.rgba[i * 4] = p.rgba[i * 4 + 1] = p.rgba[i * 4 + 2] = in[i * 2];
                    p.rgba[i * 4 + 3] = in[i * 2 + 1];
                }
                break;
            default:
                // Size and ok were set before the switch, so a layout with no case here has to be
                // reset to count as a failure.
                p = Picture{};
                break;
        }
    }
    image->release();
    return p;
}

}  // namespace

// PNG and JPEG share one decoder, and nothing passes on which of the two the caller expects.
Picture decodePng(const std::string& path) {
    return decode(path);
}

Picture decodeJpeg(const std::string& path) {
    return decode(path);
}

// ok is set only at the end, so each early return reports failure. An entry that is not a map
// stops the reading, and frames read before it may still be in the result.
SheetInfo readSheet(const std::string& path) {
    SheetInfo info;
    if (!fileExists(path)) return info;
    const ember::ValueMap root = ember::FileUtils::getInstance()->getValueMapFromFile(path);
    const auto frames = root.find("frames");
    if (frames == root.end() || frames->second.getType() != ember::Value::Type::MAP) return info;
    for (const auto& entry : frames->second.asValueMap()) {
        if (entry.second.getType() != ember::Value::Type::MAP) return info;
        const ember::ValueMap& fd = entry.second.asValueMap();
        // A missing key becomes an empty string, which then goes to the geometry parser like any
        // other text.
        auto text = [&fd](const char* key) {
            const auto it = fd.find(key);
            return it == fd.end() ? std::string() : it->second.asString();
        };
        SheetFrame fr;
        const ember::Rect rect = ember::rectFromString(text("frame"));
        fr.x = int(rect.origin.x);
        fr.y = int(rect.origin.y);
        fr.w = int(rect.size.width);
        fr.h = int(rect.size.height);
        const ember::Vec2 offset = ember::vec2FromString(text("offset"));
        fr.offX = offset.x;
        fr.offY = offset.y;
        const ember::Size source = ember::sizeFromString(text("sourceSize"));
        fr.sourceW = int(source.width);
        fr.sourceH = int(source.height);
        const auto rotated = fd.find("rotated");
        fr.rotated = rotated != fd.end() && rotated->second.asBool();
        info.frames[entry.first] = fr;
    }
    const auto metadata = root.find("metadata");
    // Metadata is optional here: without it ok still becomes true, and format and texture keep
    // their initial values for the caller to check.
    if (metadata != root.end() && metadata->second.getType() == ember::Value::Type::MAP) {
        const ember::ValueMap& md = metadata->second.asValueMap();
        const auto format = md.find("format");
        if (format != md.end()) info.format = format->second.asInt();
        const auto texture = md.find("textureFileName");
        if (texture != md.end()) info.texture = texture->second.asString();
    }
    info.ok = true;
    return info;
}

// Lines are split before quotes are looked at, so a quoted field cannot contain a line break.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(i, end - i);
        // Skips a whole run of line ends, so CRLF counts as one break and blank lines give no row.
        i = text.find_first_not_of("\r\n", end);
        if (i == std::string::npos) i = text.size();
        if (line.empty()) continue;
        std::vector<std::string> row;
        size_t p = 0;
        for (;;) {
            std::string field;
            if (p < line.size() && line[p] == '"') {
                ++p;
                while (p < line.size()) {
                    // A doubled quote stands for one, so "a ""b"", c" is the single field a "b",
                    // c. This test must come before the one for a closing quote.
                    if (line[p] == '"' && p + 1 < line.size() && line[p + 1] == '"') {
                        field += '"';
                        p += 2;
                    } else if (line[p] == '"') {
                        ++p;
                        break;
                    } else {
                        field += line[p++];
                    }
                }
            }
            while (p < line.size() && line[p] != ',') field += line[p++];
            row.push_back(field);
            if (p >= line.size()) break;
            ++p;
            // A comma at the end of the line leaves one more empty field: a,b, gives three fields,
            // the last one empty.
            if (p == line.size()) {
                row.push_back("");
                break;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace restest
