#include "ResourceReaders.h"

#include <jpeglib.h>
#include <png.h>
#include <tinyxml2.h>
#include <zlib.h>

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
struct PngSource {
    const std::string* bytes;
    size_t pos;
};
void pngRead(png_structp png, png_bytep out, png_size_t len) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->pos + len > src->bytes->size()) png_error(png, "truncated");
    memcpy(out, src->bytes->data() + src->pos, len);
    src->pos += len;
}
}  // namespace

Picture decodePng(const std::string& path) {
    Picture p;
    const auto bytes = readFile(path);
    if (!bytes || bytes->size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes->data()), 0, 8))
        return p;
    PngSource src{&*bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Picture{};
    }
    png_set_read_fn(png, &src, pngRead);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    p.width = int(png_get_image_width(png, info));
    p.height = int(png_get_image_height(png, info));
    p.rgba.resize(size_t(p.width) * p.height * 4);
    rows.resize(p.height);
    for (int y = 0; y < p.height; ++y) rows[y] = &p.rgba[size_t(y) * p.width * 4];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    p.ok = true;
    return p;
}

namespace {
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
void jpegFail(j_common_ptr c) {
    longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}
}  // namespace

Picture decodeJpeg(const std::string& path) {
    Picture p;
    auto bytes = readFile(path);
    if (!bytes) return p;
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return Picture{};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    p.width = int(cinfo.output_width);
    p.height = int(cinfo.output_height);
    p.rgba.resize(size_t(p.width) * p.height * 4);
    std::vector<unsigned char> row(size_t(p.width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        unsigned char* r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        for (int x = 0; x < p.width; ++x) {
            p.rgba[(size_t(y) * p.width + x) * 4 + 0] = row[x * 3 + 0];
            p.rgba[(size_t(y) * p.width + x) * 4 + 1] = row[x * 3 + 1];
            p.rgba[(size_t(y) * p.width + x) * 4 + 2] = row[x * 3 + 2];
            p.rgba[(size_t(y) * p.width + x) * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    p.ok = true;
    return p;
}

namespace {

const tinyxml2::XMLElement* valueAfter(const tinyxml2::XMLElement* key) {
    return key ? key->NextSiblingElement() : nullptr;
}

// Reads "{{x,y},{w,h}}" or "{x,y}" into up to four numbers.
std::vector<double> numbers(const char* s) {
    std::vector<double> v;
    if (!s) return v;
    std::string cur;
    for (const char* p = s;; ++p) {
        if (*p && (isdigit(uint8_t(*p)) || *p == '-' || *p == '.')) {
            cur += *p;
        } else {
            if (!cur.empty()) v.push_back(std::stod(cur));
            cur.clear();
            if (!*p) break;
        }
    }
    return v;
}

}  // namespace

SheetInfo readSheet(const std::string& path) {
    SheetInfo info;
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) return info;
    const auto* plist = doc.FirstChildElement("plist");
    const auto* root = plist ? plist->FirstChildElement("dict") : nullptr;
    if (!root) return info;
    for (const auto* key = root->FirstChildElement("key"); key; key = key->NextSiblingElement("key")) {
        const std::string k = key->GetText() ? key->GetText() : "";
        const auto* val = valueAfter(key);
        if (!val) break;
        if (k == "frames") {
            for (const auto* fk = val->FirstChildElement("key"); fk; fk = fk->NextSiblingElement("key")) {
                const auto* fd = valueAfter(fk);
                if (!fd || std::string(fd->Name()) != "dict") return info;
                SheetFrame fr;
                for (const auto* a = fd->FirstChildElement("key"); a; a = a->NextSiblingElement("key")) {
                    const std::string an = a->GetText() ? a->GetText() : "";
                    const auto* av = valueAfter(a);
                    if (!av) break;
                    const auto n = numbers(av->GetText());
                    if (an == "frame" && n.size() == 4) {
                        fr.x = int(n[0]);
                        fr.y = int(n[1]);
                        fr.w = int(n[2]);
                        fr.h = int(n[3]);
                    } else if (an == "offset" && n.size() == 2) {
                        fr.offX = n[0];
                        fr.offY = n[1];
                    } else if (an == "sourceSize" && n.size() == 2) {
                        fr.sourceW = int(n[0]);
                        fr.sourceH = int(n[1]);
                    } else if (an == "rotated") {
                        fr.rotated = std::string(av->Name()) == "true";
                    }
                }
                info.frames[fk->GetText() ? fk->GetText() : ""] = fr;
            }
        } else if (k == "metadata") {
            for (const auto* mk = val->FirstChildElement("key"); mk; mk = mk->NextSiblingElement("key")) {
                const std::string mn = mk->GetText() ? mk->GetText() : "";
                const auto* mv = valueAfter(mk);
                if (!mv) break;
                if (mn == "format") info.format = mv->IntText(-1);
                if (mn == "textureFileName") info.texture = mv->GetText() ? mv->GetText() : "";
            }
        }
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
