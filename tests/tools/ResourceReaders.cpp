#include "ResourceReaders.h"

#include <tinyxml2.h>
#include <zlib.h>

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

std::string resourcesDir() {
    return EMBER_GAME_RESOURCES_DIR;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string resolve(const std::string& name, const std::string& langFolder) {
    const std::string root = resourcesDir() + "/";
    for (const std::string& dir : {root, root + langFolder + "/"})
        if (fileExists(dir + name)) return dir + name;
    return "";
}

namespace {

// The engine's decoder, widened to RGBA8888 whatever the file's own layout.
Picture decode(const std::string& path) {
    Picture p;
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
                    p.rgba[i * 4] = p.rgba[i * 4 + 1] = p.rgba[i * 4 + 2] = in[i * 2];
                    p.rgba[i * 4 + 3] = in[i * 2 + 1];
                }
                break;
            default:
                p = Picture{};
                break;
        }
    }
    image->release();
    return p;
}

}  // namespace

Picture decodePng(const std::string& path) {
    return decode(path);
}

Picture decodeJpeg(const std::string& path) {
    return decode(path);
}

SheetInfo readSheet(const std::string& path) {
    SheetInfo info;
    if (!fileExists(path)) return info;
    const ember::ValueMap root = ember::FileUtils::getInstance()->getValueMapFromFile(path);
    const auto frames = root.find("frames");
    if (frames == root.end() || frames->second.getType() != ember::Value::Type::MAP) return info;
    for (const auto& entry : frames->second.asValueMap()) {
        if (entry.second.getType() != ember::Value::Type::MAP) return info;
        const ember::ValueMap& fd = entry.second.asValueMap();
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

namespace {

std::string unbase64(const std::string& in) {
    std::string out;
    int bits = 0;
    uint32_t acc = 0;
    for (char c : in) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue;
        acc = ((acc << 6) | uint32_t(v)) & 0xffffffu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xff);
        }
    }
    return out;
}

bool inflateZlib(const std::string& in, std::string& out, size_t hint) {
    out.assign(hint, '\0');
    uLongf len = uLongf(hint);
    if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &len, reinterpret_cast<const Bytef*>(in.data()),
                   in.size()) != Z_OK)
        return false;
    out.resize(len);
    return true;
}

}  // namespace

const TmxLayer* TmxMap::layer(const std::string& name) const {
    for (const auto& l : layers)
        if (l.name == name) return &l;
    return nullptr;
}

TmxMap readTmx(const std::string& path) {
    TmxMap m;
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) return m;
    const auto* map = doc.FirstChildElement("map");
    if (!map) return m;
    m.orientation = map->Attribute("orientation") ? map->Attribute("orientation") : "";
    m.width = map->IntAttribute("width");
    m.height = map->IntAttribute("height");
    m.tileWidth = map->IntAttribute("tilewidth");
    m.tileHeight = map->IntAttribute("tileheight");
    for (const auto* ts = map->FirstChildElement("tileset"); ts; ts = ts->NextSiblingElement("tileset")) {
        ++m.tilesets;
        m.firstGid = ts->IntAttribute("firstgid");
        if (const auto* img = ts->FirstChildElement("image"))
            m.tilesetImage = img->Attribute("source") ? img->Attribute("source") : "";
        for (const auto* t = ts->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile")) {
            const uint32_t gid = uint32_t(m.firstGid + t->IntAttribute("id"));
            auto& props = m.tileProps[gid];
            if (const auto* ps = t->FirstChildElement("properties"))
                for (const auto* p = ps->FirstChildElement("property"); p;
                     p = p->NextSiblingElement("property"))
                    props[p->Attribute("name") ? p->Attribute("name") : ""] =
                        p->Attribute("value") ? p->Attribute("value") : "";
        }
    }
    for (const auto* l = map->FirstChildElement("layer"); l; l = l->NextSiblingElement("layer")) {
        TmxLayer layer;
        layer.name = l->Attribute("name") ? l->Attribute("name") : "";
        layer.width = l->IntAttribute("width");
        layer.height = l->IntAttribute("height");
        layer.visible = l->IntAttribute("visible", 1) != 0;
        if (const auto* d = l->FirstChildElement("data")) {
            layer.encoding = d->Attribute("encoding") ? d->Attribute("encoding") : "";
            layer.compression = d->Attribute("compression") ? d->Attribute("compression") : "";
            std::string raw = unbase64(d->GetText() ? d->GetText() : "");
            std::string bytes;
            const size_t cells = size_t(layer.width) * layer.height;
            if (layer.compression == "zlib" ? inflateZlib(raw, bytes, cells * 4 + 16) : (bytes = raw, true)) {
                for (size_t i = 0; i + 3 < bytes.size(); i += 4)
                    layer.gids.push_back(uint32_t(uint8_t(bytes[i])) | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                                         uint32_t(uint8_t(bytes[i + 2])) << 16 |
                                         uint32_t(uint8_t(bytes[i + 3])) << 24);
            }
        }
        m.layers.push_back(layer);
    }
    for (const auto* g = map->FirstChildElement("objectgroup"); g; g = g->NextSiblingElement("objectgroup")) {
        auto& objects = m.groups[g->Attribute("name") ? g->Attribute("name") : ""];
        for (const auto* o = g->FirstChildElement("object"); o; o = o->NextSiblingElement("object"))
            objects.push_back({o->Attribute("name") ? o->Attribute("name") : "", o->IntAttribute("x"),
                               o->IntAttribute("y"), o->IntAttribute("width"), o->IntAttribute("height")});
    }
    m.ok = true;
    return m;
}

std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(i, end - i);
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
