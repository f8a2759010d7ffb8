/*
 * Turns sprite sheet property lists into named frames and hands them out by name or alias. Loading
 * from a file finds the sheet, reads it and loads its texture, then joins the route that takes a
 * dictionary already read. There each new entry is decoded by the sheet's format, checked, made
 * into a frame, given its aliases, mesh or nine-patch insets if the data has them, and stored
 * last. A sheet's name is recorded as loaded after its frames are in. Lookups go through the frame
 * map first and the alias map second; an alias holds a frame's name, not the frame.
 */
#include "ember/scene/SpriteFrameCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "ember/core/FileUtils.h"
#include "ember/core/GeometryParsers.h"
#include "ember/core/Log.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/NinePatchImageParser.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/SceneDirector.h"

namespace ember {

namespace {

// Holds the reference the cache was created with, which destroyInstance gives up.
SpriteFrameCache* sharedSpriteFrameCache = nullptr;

// A starting size for the frame and alias maps, not a limit.
constexpr ssize_t kReservedEntries = 20;

// Returns a reference into the map, or to one shared empty value when the key is missing, so the
// result must not outlive the map's entry. Callers can test the type or convert at once without
// looking for the key first.
const Value& valueOf(const ValueMap& map, const std::string& key) {
    static const Value none;
    auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

std::string stringOf(const ValueMap& map, const std::string& key) {
    return valueOf(map, key).asString();
}

// A frame rectangle, as the texture stores it, clipped to the image; rotated frames occupy their
// height across and their width down.
bool clipFrameToImage(const Rect& frame, bool rotated, int imageWidth, int imageHeight, Rect* clipped) {
    // For example, a rotated frame of 30 x 10 covers 10 across and 30 down. At x = 95 in a picture
    // 100 wide, 5 of its 10 columns are left.
    const float across = rotated ? frame.size.height : frame.size.width;
    const float down = rotated ? frame.size.width : frame.size.height;
    const float x0 = std::max(frame.origin.x, 0.0f);
    const float y0 = std::max(frame.origin.y, 0.0f);
    const float x1 = std::min(frame.origin.x + across, static_cast<float>(imageWidth));
    const float y1 = std::min(frame.origin.y + down, static_cast<float>(imageHeight));
    // Also turns away a frame without area. The output is not written in this case.
    if (x1 <= x0 || y1 <= y0) return false;
    // These extents are in the picture's directions. A rotated result is swapped back to the
    // frame's own width and height, so the 5 x 30 left over in the example above is returned as 30
    // x 5.
    const float width = x1 - x0;
    const float height = y1 - y0;
    *clipped = rotated ? Rect(x0, y0, height, width) : Rect(x0, y0, width, height);
    return true;
}

}  // namespace

// Brings the four known layouts to one form, so the later steps need not care about the format. It
// expects a fresh geometry: format 0 does not write the rotated flag and relies on its default.
// The numbers are taken as they come; checkFrameGeometry judges them afterwards.
bool SpriteFrameCache::readFrameGeometry(const ValueMap& frameDict, int format, FrameGeometry* geometry) {
    if (format == 0) {
        geometry->rect = Rect(valueOf(frameDict, "x").asFloat(), valueOf(frameDict, "y").asFloat(),
                              valueOf(frameDict, "width").asFloat(), valueOf(frameDict, "height").asFloat());
        geometry->offset = Vec2(valueOf(frameDict, "offsetX").asFloat(), valueOf(frameDict, "offsetY").asFloat());
        // The sign is dropped, so -64 counts as 64. The other formats keep the sign, and
        // checkFrameGeometry then refuses the frame.
        const int ow = std::abs(valueOf(frameDict, "originalWidth").asInt());
        const int oh = std::abs(valueOf(frameDict, "originalHeight").asInt());
        geometry->untrimmedSize = Size(static_cast<float>(ow), static_cast<float>(oh));
    } else if (format == 1 || format == 2) {
        geometry->rect = rectFromString(stringOf(frameDict, "frame"));
        // A "rotated" entry in a format 1 sheet is ignored.
        geometry->rotated = format == 2 && valueOf(frameDict, "rotated").asBool();
        geometry->offset = vec2FromString(stringOf(frameDict, "offset"));
        geometry->untrimmedSize = sizeFromString(stringOf(frameDict, "sourceSize"));
    } else if (format == 3) {
        // The origin of textureRect with the size of spriteSize.
        const Size spriteSize = sizeFromString(stringOf(frameDict, "spriteSize"));
        const Rect textureRect = rectFromString(stringOf(frameDict, "textureRect"));
        // A textureRect at (10, 20) of 32 x 40 with a spriteSize of 28 x 40 gives a rectangle at
        // (10, 20) of 28 x 40.
        geometry->rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
        geometry->rotated = valueOf(frameDict, "textureRotated").asBool();
        geometry->offset = vec2FromString(stringOf(frameDict, "spriteOffset"));
        geometry->untrimmedSize = sizeFromString(stringOf(frameDict, "spriteSourceSize"));
    } else {
        return false;
    }
    return true;
}

// A cache whose init fails is deleted and the pointer cleared, so the next call starts afresh
// instead of returning a half-prepared cache.
SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!sharedSpriteFrameCache) {
        sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (sharedSpriteFrameCache && !sharedSpriteFrameCache->init()) {
            delete sharedSpriteFrameCache;
            sharedSpriteFrameCache = nullptr;
        }
    }
    return sharedSpriteFrameCache;
}

// The pointer is cleared before the release, so a getInstance call made while the frames are being
// destroyed cannot return the dying cache. If another owner still retains the cache, it lives on
// apart from the one getInstance makes next.
void SpriteFrameCache::destroyInstance() {
    SpriteFrameCache* cache = sharedSpriteFrameCache;
    sharedSpriteFrameCache = nullptr;
    if (cache) cache->release();
}

SpriteFrameCache::SpriteFrameCache() = default;

SpriteFrameCache::~SpriteFrameCache() {
    // Covers a cache whose last release did not come through destroyInstance. The comparison keeps
    // an old, detached cache from clearing the pointer to its successor.
    if (sharedSpriteFrameCache == this) sharedSpriteFrameCache = nullptr;
}

bool SpriteFrameCache::init() {
    _spriteFrames.reserve(kReservedEntries);
    _spriteFramesAliases.reserve(kReservedEntries);
    _loadedFileNames.clear();
    return true;
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    // A missing FileUtils ends like a missing file. Past the check below, `files` is therefore
    // known to be non-null.
    const std::string fullPath = files ? files->fullPathForFilename(plist) : std::string();
    if (fullPath.empty()) {
        log("SpriteFrameCache::addSpriteFramesWithFile: sprite sheet \"%s\" not found", plist.c_str());
        return;
    }
    // The key is the name as the caller wrote it, not the full path. Two spellings of one path are
    // read twice, but the second reading adds no frame whose name is already stored.
    if (_loadedFileNames.count(plist)) return;

    ValueMap dict = files->getValueMapFromFile(fullPath);
    if (dict.empty()) {
        log("SpriteFrameCache::addSpriteFramesWithFile: \"%s\" holds no readable property list",
            fullPath.c_str());
        return;
    }

    std::string texturePath;
    const Value& metadata = valueOf(dict, "metadata");
    if (metadata.getType() == Value::Type::MAP) {
        const std::string textureFileName = stringOf(metadata.asValueMap(), "textureFileName");
        if (!textureFileName.empty()) texturePath = files->fullPathRelativeToFile(textureFileName, fullPath);
    }
    // Without a usable name in the metadata the last extension is exchanged: "ui/buttons.plist"
    // gives "ui/buttons.png", and "buttons" gives "buttons.png".
    if (texturePath.empty()) {
        texturePath = plist;
        const size_t dot = texturePath.find_last_of('.');
        if (dot != std::string::npos) texturePath.erase(dot);
        texturePath.append(".png");
    }

    SceneDirector* director = SceneDirector::getInstance();
    TextureCache* textures = director ? director->getTextureCache() : nullptr;
    Texture2D* texture = textures ? textures->addImage(texturePath) : nullptr;
    if (!texture) {
        // Not marked as loaded: a later call tries again.
        log("SpriteFrameCache::addSpriteFramesWithFile: cannot load the texture \"%s\" of \"%s\"",
            texturePath.c_str(), plist.c_str());
        return;
    }
    addSpriteFramesOfSheet(dict, texture, plist);
    // Entries skipped along the way do not keep the sheet from counting as loaded.
    _loadedFileNames.insert(plist);
}

// Nothing is recorded as loaded here, so a repeated call walks through the entries again and adds
// those whose names are not stored yet.
void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture) {
    addSpriteFramesOfSheet(dictionary, texture, "(dictionary)");
}

// Works entry by entry: a bad entry is skipped and the others still load. The geometry is checked
// before a frame is made from it, and the frame is completed before it is stored.
void SpriteFrameCache::addSpriteFramesOfSheet(const ValueMap& dictionary, Texture2D* texture,
                                              const std::string& sheet) {
    if (!texture) {
        log("SpriteFrameCache::addSpriteFramesWithDictionary: refused a null texture");
        return;
    }
    // A dictionary without "frames" is passed over quietly; one of the wrong type is logged.
    const Value& framesValue = valueOf(dictionary, "frames");
    if (framesValue.getType() != Value::Type::MAP) {
        if (framesValue.getType() != Value::Type::NONE)
            log("SpriteFrameCache::addSpriteFramesOfSheet: \"frames\" is not a dictionary");
        return;
    }
    const ValueMap& frames = framesValue.asValueMap();

    // Format 0 is assumed when there is no metadata dictionary. The texture size is used by the
    // mesh step alone.
    int format = 0;
    Size textureSize;
    const Value& metadata = valueOf(dictionary, "metadata");
    if (metadata.getType() == Value::Type::MAP) {
        const ValueMap& meta = metadata.asValueMap();
        format = valueOf(meta, "format").asInt();
        textureSize = sizeFromString(stringOf(meta, "size"));
    }

    // Lives as long as the loop, so that all nine-patch frames of the sheet share one decoded
    // picture.
    NinePatchSource ninePatch;
    for (const auto& [name, entry] : frames) {
        // Tested before any parsing. A frame stored earlier, by a sheet or by addSpriteFrame,
        // wins, and the aliases of the skipped entry are not read either.
        if (_spriteFrames.contains(name)) continue;
        if (entry.getType() != Value::Type::MAP) {
            log("SpriteFrameCache::addSpriteFramesOfSheet: frame \"%s\" is not a dictionary; skipped",
                name.c_str());
            continue;
        }
        const ValueMap& frameDict = entry.asValueMap();
        FrameGeometry geometry;
        if (!readFrameGeometry(frameDict, format, &geometry)) {
            log("SpriteFrameCache::addSpriteFramesOfSheet: sprite sheet format %d is not known; frame \"%s\" "
                "skipped",
                format, name.c_str());
            continue;
        }
        if (!checkFrameGeometry(geometry, texture, sheet, name)) continue;
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, geometry.rect, geometry.rotated,
                                                            geometry.offset, geometry.untrimmedSize);
        if (!frame) continue;
        // Aliases and meshes are read from format 3 sheets alone; in other formats these keys have
        // no effect.
        if (format == 3) {
            addAliases(frameDict, name);
            if (frameDict.count("vertices")) attachMesh(frame, frameDict, textureSize, geometry.untrimmedSize, name);
        }
        // The frame's own name decides, not the name of the sheet.
        if (NinePatchImageParser::isNinePatchFile(name)) applyNinePatch(frame, texture, name, ninePatch);
        _spriteFrames.insert(name, frame);
    }
    // Gives up the reference applyNinePatch left in the source. Doing so inside the loop would
    // leave the next nine-patch frame with a released picture.
    if (ninePatch.image) ninePatch.image->release();
}

bool SpriteFrameCache::checkFrameGeometry(const FrameGeometry& geometry, const Texture2D* texture,
                                          const std::string& sheet, const std::string& name) {
    const Rect& r = geometry.rect;
    const Size& u = geometry.untrimmedSize;
    // All eight numbers are tested before the comparisons below, because a comparison with NaN is
    // false and a NaN width would pass as not negative.
    const float numbers[] = {r.origin.x, r.origin.y, r.size.width,      r.size.height,
                             u.width,    u.height,   geometry.offset.x, geometry.offset.y};
    for (float number : numbers) {
        if (!std::isfinite(number)) {
            log("SpriteFrameCache::checkFrameGeometry: sheet \"%s\": frame \"%s\" has a number that is not "
                "finite; skipped",
                sheet.c_str(), name.c_str());
            return false;
        }
    }
    // A size of zero passes.
    if (r.size.width < 0 || r.size.height < 0 || u.width < 0 || u.height < 0) {
        log("SpriteFrameCache::checkFrameGeometry: sheet \"%s\": frame \"%s\" has a negative size (%g x %g, "
            "untrimmed %g x %g); "
            "skipped",
            sheet.c_str(), name.c_str(), r.size.width, r.size.height, u.width, u.height);
        return false;
    }
    // Kept, since drawing it only samples the texture's edge, but worth a word.
    const float across = geometry.rotated ? r.size.height : r.size.width;
    const float down = geometry.rotated ? r.size.width : r.size.height;
    const float width = static_cast<float>(texture->getPixelWidth());
    const float height = static_cast<float>(texture->getPixelHeight());
    // The swapped sides matter here: a 30 x 10 frame at x = 80 in a texture 100 wide ends at 90
    // when rotated and fits, but ends at 110 when it is not rotated and is logged.
    if (r.origin.x < 0 || r.origin.y < 0 || r.origin.x + across > width || r.origin.y + down > height) {
        log("SpriteFrameCache::checkFrameGeometry: sheet \"%s\": frame \"%s\" at (%g, %g) of %g x %g reaches "
            "past its %g x %g "
            "texture",
            sheet.c_str(), name.c_str(), r.origin.x, r.origin.y, across, down, width, height);
    }
    return true;
}

// Since an alias stores the name, it can be entered before the frame itself, and replacing the
// frame later changes what the alias finds. When two frames claim one alias the later one gets it,
// unlike frame names, where the first stays.
void SpriteFrameCache::addAliases(const ValueMap& frameDict, const std::string& name) {
    const Value& aliases = valueOf(frameDict, "aliases");
    if (aliases.getType() != Value::Type::VECTOR) return;
    for (const Value& alias : aliases.asValueVector()) {
        const std::string aliasName = alias.asString();
        if (!aliasName.empty()) _spriteFramesAliases[aliasName] = Value(name);
    }
}

void SpriteFrameCache::attachMesh(SpriteFrame* frame, const ValueMap& frameDict, const Size& textureSize,
                                  const Size& spriteSourceSize, const std::string& name) {
    std::vector<int> vertices;
    std::vector<int> verticesUV;
    std::vector<int> indices;
    parseIntegerList(stringOf(frameDict, "vertices"), vertices);
    parseIntegerList(stringOf(frameDict, "verticesUV"), verticesUV);
    parseIntegerList(stringOf(frameDict, "triangles"), indices);
    PolygonInfo info = initializePolygonInfo(textureSize, spriteSourceSize, vertices, verticesUV, indices);
    // No vertices is how initializePolygonInfo reports a refused mesh. It has logged the reason;
    // the line below adds which frame it was.
    if (info.triangles.vertCount > 0) {
        frame->setPolygonInfo(info);
    } else {
        log("SpriteFrameCache::attachMesh: frame \"%s\" keeps its rectangle without the mesh", name.c_str());
    }
}

// Cap insets are read from the picture's pixels, so the file behind the texture is read again,
// found by the texture's key in the cache. The insets are stored with the texture, per frame.
void SpriteFrameCache::applyNinePatch(SpriteFrame* frame, Texture2D* texture, const std::string& name,
                                      NinePatchSource& source) {
    // The flag is set before anything can fail, so a picture that cannot be read is tried once for
    // the sheet and not again for each nine-patch frame.
    if (!source.tried) {
        // The sheet's picture, read once per sheet.
        source.tried = true;
        SceneDirector* director = SceneDirector::getInstance();
        TextureCache* textures = director ? director->getTextureCache() : nullptr;
        const std::string path = textures ? textures->keyOfTexture(texture) : std::string();
        source.image = new (std::nothrow) Image();
        if (source.image && (path.empty() || !source.image->initWithFile(path))) {
            log("SpriteFrameCache::applyNinePatch: cannot read the picture of nine-patch frame \"%s\"",
                name.c_str());
            source.image->release();
            source.image = nullptr;
        }
    }
    if (!source.image) return;
    Rect clipped;
    // checkFrameGeometry lets frames past the texture's edge through, so the rectangle is cut to
    // the picture before the parser gets it.
    if (clipFrameToImage(frame->getRectInPixels(), frame->isRotated(), source.image->getWidth(),
                         source.image->getHeight(), &clipped)) {
        NinePatchImageParser parser(source.image, clipped, frame->isRotated());
        texture->setCapInsetsForFrame(frame, parser.parseCapInsets());
    } else {
        log("SpriteFrameCache::applyNinePatch: nine-patch frame \"%s\" lies outside its picture",
            name.c_str());
    }
}

// A frame stored here also keeps out a frame of the same name from a sheet loaded later.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName) {
    if (!frame) {
        log("SpriteFrameCache::addSpriteFrame: refused a null frame for \"%s\"", frameName.c_str());
        return;
    }
    _spriteFrames.insert(frameName, frame);
}

// A frame name hides an equal alias. An alias is followed one step, to a frame name and not to
// another alias, so aliases cannot form a loop. The frame is not retained for the caller.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    if (SpriteFrame* frame = _spriteFrames.at(name)) return frame;
    auto alias = _spriteFramesAliases.find(name);
    if (alias != _spriteFramesAliases.end()) return _spriteFrames.at(alias->second.asString());
    return nullptr;
}

// Each space ends a piece, so "10 20  30" with two spaces gives 10, 20, 0, 30. An empty text gives
// a single 0, which the mesh checks refuse, as one number makes neither a coordinate pair nor a
// triangle.
void SpriteFrameCache::parseIntegerList(const std::string& text, std::vector<int>& out) {
    out.clear();
    size_t start = 0;
    while (true) {
        const size_t space = text.find(' ', start);
        const std::string piece =
            text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        out.push_back(std::atoi(piece.c_str()));
        if (space == std::string::npos) break;
        // After a trailing space this equals the text's length. substr accepts that and yields an
        // empty piece, so the list ends with a 0.
        start = space + 1;
    }
}

// The checks come before the allocations, so their early returns have nothing to free. On success
// the two arrays are handed over through setTriangles and are not deleted here.
PolygonInfo SpriteFrameCache::initializePolygonInfo(const Size& textureSize, const Size& spriteSize,
                                                    const std::vector<int>& vertices,
                                                    const std::vector<int>& verticesUV,
                                                    const std::vector<int>& indices) {
    PolygonInfo info;
    const size_t count = vertices.size() / 2;
    // Indices are stored as unsigned short, whose highest value is 65535, so 65536 vertices are
    // the most a mesh can address.
    if (vertices.size() % 2 != 0 || count == 0 || count > 65536) {
        log("SpriteFrameCache::initializePolygonInfo: a mesh needs pairs of vertex coordinates (got %zu "
            "numbers); mesh dropped",
            vertices.size());
        return info;
    }
    // Surplus texture coordinates are ignored; too few would make the vertex loop read past the
    // end.
    if (verticesUV.size() < count * 2) {
        log("SpriteFrameCache::initializePolygonInfo: a mesh of %zu vertices has %zu texture coordinates; "
            "mesh dropped",
            count, verticesUV.size());
        return info;
    }
    if (indices.empty() || indices.size() % 3 != 0) {
        log("SpriteFrameCache::initializePolygonInfo: a mesh needs triangles (got %zu indices); mesh dropped",
            indices.size());
        return info;
    }
    // One bad index drops the whole mesh, since drawing with it would read outside the vertex
    // array. With the limit of 65536 vertices this also makes the narrowing cast further down
    // lossless.
    for (int index : indices) {
        if (index < 0 || static_cast<size_t>(index) >= count) {
            log("SpriteFrameCache::initializePolygonInfo: mesh index %d outside its %zu vertices; mesh "
                "dropped",
                index, count);
            return info;
        }
    }
    // Both numbers are divisors of the texture coordinates.
    if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
        log("SpriteFrameCache::initializePolygonInfo: a mesh needs the sheet's texture size; mesh dropped");
        return info;
    }

    auto* verts = new (std::nothrow) TexturedVertex[count];
    auto* indexArray = new (std::nothrow) unsigned short[indices.size()];
    // One allocation may have succeeded alone. Deleting a null pointer does nothing, so both can
    // be deleted.
    if (!verts || !indexArray) {
        delete[] verts;
        delete[] indexArray;
        log("SpriteFrameCache::initializePolygonInfo: out of memory for a mesh of %zu vertices", count);
        return info;
    }
    const float scale = RenderEnvironment::get()->getContentScaleFactor();
    for (size_t i = 0; i < count; ++i) {
        TexturedVertex& vertex = verts[i];
        // Turns y from downwards to upwards and pixels into points: in a sprite 100 high, at scale
        // 2, the vertex (40, 30) lands at (20, 35).
        vertex.vertices =
            Vec3(vertices[i * 2] / scale, (spriteSize.height - vertices[i * 2 + 1]) / scale, 0.0f);
        vertex.colors = Color4B::WHITE;
        // Pixels over pixels, so the content scale plays no part: 128 in a texture 512 wide gives
        // 0.25.
        vertex.texCoords =
            Tex2F(verticesUV[i * 2] / textureSize.width, verticesUV[i * 2 + 1] / textureSize.height);
    }
    for (size_t i = 0; i < indices.size(); ++i) indexArray[i] = static_cast<unsigned short>(indices[i]);

    TrianglesCommand::TriangleList list;
    list.verts = verts;
    list.indices = indexArray;
    list.vertCount = static_cast<ssize_t>(count);
    list.indexCount = static_cast<ssize_t>(indices.size());
    info.setTriangles(list);
    info.rect = Rect(0.0f, 0.0f, spriteSize.width, spriteSize.height);
    return info;
}

}  // namespace ember
