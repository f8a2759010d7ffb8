/*
 * Reads a tile map's XML in one pass and fills this object's map settings, tile sets, layers,
 * object groups and properties. Either init method resets the reading state, then runs a SAX
 * parser that calls startElement, textHandler and endElement on this object. The start and end
 * methods work on the newest record of a list, so they rely on document order: map sizes before
 * objects, a layer before its data. _parentElement and the stack _enclosingParents decide who owns
 * a property. An external tile set is read by a nested parse that shares all of this state.
 */
#include "ember/scene/TMXMapInfo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "ember/core/Base64.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/core/ZipUtils.h"
#include "ember/renderer/RenderEnvironment.h"

namespace ember {

namespace {

// Attributes as the front hands them over: name, value, ..., null. A repeated name finds its first
// value; the conversions are those of Value.
const char* findAttribute(const char** atts, const char* key) {
    for (const char** a = atts; a && a[0] && a[1]; a += 2) {
        if (std::strcmp(a[0], key) == 0) return a[1];
    }
    return nullptr;
}

bool hasAttribute(const char** atts, const char* key) {
    return findAttribute(atts, key) != nullptr;
}

Value attribute(const char** atts, const char* key) {
    const char* value = findAttribute(atts, key);
    return value ? Value(value) : Value();
}

std::string attributeText(const char** atts, const char* key) {
    const char* value = findAttribute(atts, key);
    return value ? std::string(value) : std::string();
}

int attributeInt(const char** atts, const char* key) {
    const char* value = findAttribute(atts, key);
    if (!value) return 0;
    const long number = std::strtol(value, nullptr, 10);
    return static_cast<int>(std::clamp<long>(number, INT_MIN, INT_MAX));
}

float attributeFloat(const char** atts, const char* key) {
    const char* value = findAttribute(atts, key);
    return value ? static_cast<float>(atofTrimmed(value)) : 0.0f;
}

bool attributeBool(const char** atts, const char* key) {
    const char* value = findAttribute(atts, key);
    return value && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0;
}

// A GID as written: its 32-bit pattern, flag bits included. Text that is no 32-bit number reads as 0.
uint32_t parseGid(const std::string& text) {
    // strtoll reports overflow only through errno, which it does not clear on success, so it has
    // to be zeroed first.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE) return 0;
    // Both spellings of a number with the top bit set pass: 2147483649 and -2147483647 give the
    // same pattern, 0x80000001.
    if (value < INT32_MIN || value > static_cast<long long>(UINT32_MAX)) return 0;
    return static_cast<uint32_t>(value);
}

// Truncated towards zero, saturated at the int range; NaN gives 0.
int toInt(double value) {
    return Value(value).asInt();
}

uint8_t toOpacity(float fraction) {
    const float value = 255.0f * fraction;
    // Written as a negated test so that NaN also gives 0. A fraction of 0.5 makes 127.5 and is cut
    // to 127.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<uint8_t>(value);
}

uint32_t readLittleEndian32(const unsigned char* p) {
    // Put together byte by byte, so neither host byte order nor alignment matters; the bytes 01 00
    // 00 80 give 0x80000001. Each byte is widened first, as shifting a promoted int by 24 could
    // reach its sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Elements of the map itself. Inside a tile set they belong to something else: a tile's collision
// shapes are object groups, and a tile-set file that is really a map must not replace this one's records.
bool isMapElement(const char* name) {
    for (const char* element : {"map", "layer", "data", "objectgroup", "object", "polygon", "polyline"}) {
        if (std::strcmp(name, element) == 0) return true;
    }
    return false;
}

// Elements inside which properties still belong to the enclosing element: a tile set's go to the map,
// and a tile's own is decided when it starts (a tile of a tile set, or of a layer's data).
bool keepsEnclosingParent(const char* name) {
    for (const char* element : {"tileset", "properties", "data", "tile"}) {
        if (std::strcmp(name, element) == 0) return true;
    }
    return false;
}

// Elements whose properties this reader keeps (and a tile of a tile set).
bool isPropertyOwner(const char* name) {
    for (const char* element : {"map", "layer", "objectgroup", "object"}) {
        if (std::strcmp(name, element) == 0) return true;
    }
    return false;
}

int64_t cellCount(const TMXLayerInfo* layer) {
    const Size& size = layer->getLayerSize();
    return static_cast<int64_t>(size.width) * static_cast<int64_t>(size.height);
}

void logUnreadCompression(const TMXLayerInfo* layer, const std::string& compression) {
    log("TMXMapInfo::startData: layer \"%s\": the compression \"%s\" is not supported; the layer has no tiles",
        layer->getName().c_str(), compression.c_str());
}

bool isCsvSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A GID of CSV data: decimal digits alone, up to the largest 32-bit number, so that the flag bits
// survive and nothing else passes.
bool parseCsvGid(const char* text, size_t length, uint32_t* gid) {
    if (length == 0) return false;
    uint64_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        // The check after each digit keeps value at or below UINT32_MAX before the next
        // multiplication, so 64 bits cannot overflow however long the text is: 4294967295 passes,
        // 4294967296 fails on its last digit.
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        if (value > UINT32_MAX) return false;
    }
    *gid = static_cast<uint32_t>(value);
    return true;
}

// What a layer's CSV text held: the values read into the cells, those past the last cell, and the
// first value that is no GID (its number from 1 and its text), if any.
struct CsvCells {
    int64_t values = 0;
    int64_t extra = 0;
    int64_t badValue = 0;
    std::string badText;
};

// Reads comma-separated GIDs, with any white space around them, into the first cells. A comma may
// close the last value.
CsvCells readCsvCells(const std::string& text, uint32_t* tiles, int64_t cells) {
    CsvCells read;
    size_t position = 0;
    for (bool more = true; more;) {
        const size_t comma = text.find(',', position);
        more = comma != std::string::npos;
        size_t begin = position, end = more ? comma : text.size();
        position = end + 1;
        while (begin < end && isCsvSpace(text[begin])) ++begin;
        while (end > begin && isCsvSpace(text[end - 1])) --end;
        // Only the last piece may be blank: "1,2," yields two values, while the gap in "1,,2" goes
        // on to parseCsvGid, fails there and is reported as value 2. Blank text yields no values
        // and no error.
        if (begin == end && !more) break;
        // This test also bounds the write to tiles below. Values past the last cell are counted
        // without being parsed, so a malformed one there is not reported.
        if (read.values >= cells) {
            ++read.extra;
            continue;
        }
        if (!parseCsvGid(text.data() + begin, end - begin, &tiles[read.values])) {
            read.badValue = read.values + 1;
            read.badText = text.substr(begin, std::min<size_t>(end - begin, 32));
            return read;
        }
        ++read.values;
    }
    return read;
}

}  // namespace

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    return createAutoreleased(new (std::nothrow) TMXMapInfo(), &TMXMapInfo::initWithTMXFile, tmxFile);
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createAutoreleased(new (std::nothrow) TMXMapInfo(), &TMXMapInfo::initWithXML, tmxString,
                              resourcePath);
}

TMXMapInfo::TMXMapInfo() = default;

TMXMapInfo::~TMXMapInfo() = default;

// Prepares the reading state for a parse. An empty argument leaves its path member as it is, so
// the XML form sets no file name and pathNextToCurrentFile falls back on the resource path.
void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath) {
    if (!tmxFileName.empty()) _tmxFileName = FileUtils::getInstance()->fullPathForFilename(tmxFileName);
    if (!resourcePath.empty()) _resources = resourcePath;
    _objectGroups.reserve(4);
    _currentString.clear();
    _storingCharacters = false;
    _layerAttributes = DATA_TILE_ELEMENTS;
    _parentElement = PARENT_NONE;
    _currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    internalInit(tmxFile, "");
    if (_tmxFileName.empty()) {
        log("TMXMapInfo::initWithTMXFile: \"%s\" not found", tmxFile.c_str());
        return false;
    }
    return parseXMLFile(_tmxFileName) && hasReadMap(_tmxFileName);
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    internalInit("", resourcePath);
    return parseXMLString(tmxString) &&
           hasReadMap("the XML data of " + std::to_string(tmxString.size()) + " bytes");
}

bool TMXMapInfo::hasReadMap(const std::string& source) const {
    // A document cut short after its declaration parses, but it is no map.
    if (_mapRead) return true;
    log("TMXMapInfo: %s holds no map element", source.c_str());
    return false;
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(xmlFilename);
    if (fullPath.empty()) {
        log("TMXMapInfo::parseXMLFile: \"%s\" not found", xmlFilename.c_str());
        return false;
    }
    // A parser of its own for each call, since an external tile set is parsed from within a
    // callback of the parser reading the map; both report to this object.
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    // Paths in the document are relative to it, also while an external tile set is read.
    const std::string enclosingFile = _currentFile;
    _currentFile = fullPath;
    const bool parsed = parser.parse(fullPath);
    _currentFile = enclosingFile;
    // A refusal only makes the callbacks return early, so the parser can still finish and report
    // success; the flag has to be checked as well.
    return parsed && !_refused;
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString) {
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    const bool parsed = parser.parse(xmlString.data(), xmlString.size());
    return parsed && !_refused;
}

// Resolves a path written in the document against the file being read: "tiles/a.png" inside
// "/maps/one.tmx" gives "/maps/tiles/a.png". Without a slash in the file name, or without a file
// at all, the resource path serves as the folder.
std::string TMXMapInfo::pathNextToCurrentFile(const std::string& source) const {
    const std::string& file = _currentFile.empty() ? _tmxFileName : _currentFile;
    const size_t slash = file.find_last_of('/');
    if (slash != std::string::npos) return file.substr(0, slash + 1) + source;
    return _resources.empty() ? source : _resources + "/" + source;
}

// The newest object of the newest group, or null without one. The pointer leads into the group's
// list, so use it at once: the next push_back there can move the object.
ValueMap* TMXMapInfo::lastObject() {
    TMXObjectGroup* group = _objectGroups.back();
    if (!group || group->getObjects().empty()) return nullptr;
    Value& object = group->getObjects().back();
    return object.getType() == Value::Type::MAP ? &object.asValueMap() : nullptr;
}

// ---- Elements ----

void TMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** atts) {
    if (_refused || !name) return;
    // Counts nested elements while skipping, so that the matching end is found: an objectgroup
    // with one object inside a tile goes 1, 2, 1, 0. Skipped elements push nothing onto
    // _enclosingParents, and endElement pops nothing for them.
    if (_skippedDepth > 0 || (_tilesetDepth > 0 && isMapElement(name))) {
        ++_skippedDepth;
        return;
    }
    const char** attributes = atts;
    _enclosingParents.push_back(_parentElement);
    // Elements this reader keeps make themselves the parent below, and a few keep the enclosing one;
    // inside any other element, properties belong to nothing that is kept.
    if (!keepsEnclosingParent(name)) _parentElement = PARENT_NONE;

    if (std::strcmp(name, "map") == 0) {
        startMap(attributes);
    } else if (std::strcmp(name, "tileset") == 0) {
        startTileset(attributes);
    } else if (std::strcmp(name, "tile") == 0) {
        startTile(attributes);
    } else if (std::strcmp(name, "layer") == 0) {
        startLayer(attributes);
    } else if (std::strcmp(name, "objectgroup") == 0) {
        startObjectGroup(attributes);
    } else if (std::strcmp(name, "image") == 0) {
        startImage(attributes);
    } else if (std::strcmp(name, "data") == 0) {
        startData(attributes);
    } else if (std::strcmp(name, "object") == 0) {
        startObject(attributes);
    } else if (std::strcmp(name, "property") == 0) {
        startProperty(attributes);
    } else if (std::strcmp(name, "polygon") == 0) {
        startPoints(attributes, "points");
    } else if (std::strcmp(name, "polyline") == 0) {
        startPoints(attributes, "polylinePoints");
    }
}

void TMXMapInfo::endElement(void* /*ctx*/, const char* name) {
    if (_refused || !name) return;
    if (_skippedDepth > 0) {
        --_skippedDepth;
        return;
    }
    if (std::strcmp(name, "data") == 0) {
        endData();
    } else if (std::strcmp(name, "tileset") == 0) {
        // Set again here, after an external tile set has switched it off, so that the next tileset
        // element uses its own firstgid.
        _recordFirstGID = true;
        if (_tilesetDepth > 0) --_tilesetDepth;
    }
    // An element this reader keeps takes its properties with it: after it, they are nobody's. After
    // any other element the parent around it is the parent again.
    const bool ownedProperties =
        _parentElement == PARENT_TILE ? std::strcmp(name, "tile") == 0 : isPropertyOwner(name);
    if (!_enclosingParents.empty()) {
        _parentElement = ownedProperties ? PARENT_NONE : _enclosingParents.back();
        _enclosingParents.pop_back();
    }
    // Has to run after the pop: while the property was open the parent was PARENT_NONE, and
    // storeProperty needs the owner restored.
    if (std::strcmp(name, "property") == 0) endProperty();
}

// A parser may deliver one run of text in several calls, so both receivers append. The depth test
// takes only text directly inside the property, not that of an element nested in it.
void TMXMapInfo::textHandler(void* /*ctx*/, const char* text, int len) {
    if (_refused || !text || len <= 0) return;
    if (!_openProperties.empty() && _skippedDepth == 0) {
        OpenProperty& property = _openProperties.back();
        if (!property.isClass && !property.hasValueAttribute && property.depth == _enclosingParents.size())
            property.text.append(text, static_cast<size_t>(len));
    }
    if (_storingCharacters) _currentString.append(text, static_cast<size_t>(len));
}

void TMXMapInfo::startMap(const char** attributes) {
    if (attributeBool(attributes, "infinite")) {
        log("TMXMapInfo::startMap: %s is an infinite map, which is not read",
            _tmxFileName.empty() ? "the map" : _tmxFileName.c_str());
        // From here on every callback returns at once, and the parse methods return false.
        _refused = true;
        return;
    }
    const std::string orientation = attributeText(attributes, "orientation");
    if (orientation == "orthogonal") {
        _orientation = ORTHOGONAL;
    } else if (orientation == "isometric") {
        _orientation = ISOMETRIC;
    } else if (orientation == "hexagonal") {
        _orientation = HEXAGONAL;
    } else if (orientation == "staggered") {
        _orientation = STAGGERED;
    }
    _mapSize = Size(attributeFloat(attributes, "width"), attributeFloat(attributes, "height"));
    _tileSize = Size(attributeFloat(attributes, "tilewidth"), attributeFloat(attributes, "tileheight"));
    _parentElement = PARENT_MAP;
    _mapRead = true;
}

void TMXMapInfo::startTileset(const char** attributes) {
    // Raised before the external file is read, because isMapElement is consulted only at a depth
    // above 0: that is what makes a map element in that file get skipped.
    ++_tilesetDepth;
    // A tile set file that names another is not followed: it could name itself.
    if (!attributeText(attributes, "source").empty() && _externalTilesetDepth == 0) {
        readExternalTileset(attributes);
        return;
    }
    auto* tileset = new (std::nothrow) TMXTilesetInfo();
    if (!tileset) return;
    tileset->setName(attributeText(attributes, "name"));
    // The tile set of an external file takes the number stored by readExternalTileset from the
    // referring element; with firstgid 65 there, it gets 65 whatever its own attribute says.
    // Negative numbers become 0.
    if (_recordFirstGID) {
        tileset->setFirstGid(static_cast<uint32_t>(std::max(0, attributeInt(attributes, "firstgid"))));
    } else {
        tileset->setFirstGid(static_cast<uint32_t>(std::max(0, _currentFirstGID)));
        _currentFirstGID = 0;
    }
    tileset->setSpacing(attributeInt(attributes, "spacing"));
    tileset->setMargin(attributeInt(attributes, "margin"));
    tileset->setTileSize(
        Size(attributeFloat(attributes, "tilewidth"), attributeFloat(attributes, "tileheight")));
    _tilesets.pushBack(tileset);
    tileset->release();
}

void TMXMapInfo::readExternalTileset(const char** attributes) {
    const std::string path = pathNextToCurrentFile(attributeText(attributes, "source"));
    _currentFirstGID = std::max(0, attributeInt(attributes, "firstgid"));
    _recordFirstGID = false;
    ++_externalTilesetDepth;
    // A tile set that cannot be read is left out; the map goes on.
    const ssize_t before = _tilesets.size();
    // The list size tells whether the file added a record: a file that is really a map can parse
    // well, but its content is skipped and nothing is added.
    if (!parseXMLFile(path)) {
        log("TMXMapInfo::readExternalTileset: the tile set \"%s\" is left out", path.c_str());
    } else if (_tilesets.size() == before) {
        log("TMXMapInfo::readExternalTileset: \"%s\" holds no tile set", path.c_str());
    }
    --_externalTilesetDepth;
}

void TMXMapInfo::startTile(const char** attributes) {
    if (_parentElement == PARENT_LAYER) {
        // A tile of a layer's data, written as an element.
        TMXLayerInfo* layer = _layers.back();
        if (!_inLayerData || !layer || !layer->getTiles()) return;
        // One element fills one cell in document order. Elements past the last cell are ignored,
        // and cells without an element keep the 0 from calloc; a missing gid also reads as 0 but
        // does use up its cell.
        if (_xmlTileIndex < cellCount(layer)) {
            layer->getTiles()[_xmlTileIndex] = parseGid(attributeText(attributes, "gid"));
            ++_xmlTileIndex;
        }
        return;
    }
    // Anywhere else than in a tile set, a tile is nothing this reader keeps.
    _parentElement = PARENT_NONE;
    TMXTilesetInfo* tileset = _tilesets.back();
    if (_tilesetDepth <= 0 || !tileset) return;
    // GIDs count on from the tile set's first: firstgid 65 and id 3 give 68. storeProperty uses
    // the same number to find this tile's entry.
    _parentGID = tileset->getFirstGid() + static_cast<uint32_t>(attributeInt(attributes, "id"));
    _tileProperties[static_cast<int>(_parentGID)] = Value(ValueMap());
    _parentElement = PARENT_TILE;
}

void TMXMapInfo::startLayer(const char** attributes) {
    auto* layer = new (std::nothrow) TMXLayerInfo();
    if (!layer) return;
    layer->setName(attributeText(attributes, "name"));
    const double width = attributeFloat(attributes, "width");
    const double height = attributeFloat(attributes, "height");
    const double limit = static_cast<double>(kMaxLayerCells);
    // NaN fails every one of these comparisons and is refused too. Testing each side as well as
    // the product also rejects shapes such as 0 by a huge number.
    if (width >= 0 && height >= 0 && width <= limit && height <= limit && width * height <= limit) {
        layer->setLayerSize(Size(static_cast<float>(static_cast<int64_t>(width)),
                                 static_cast<float>(static_cast<int64_t>(height))));
    } else {
        log("TMXMapInfo::startLayer: layer \"%s\" of %g x %g cells is refused; it has no tiles",
            layer->getName().c_str(), width, height);
    }
    layer->setVisible(hasAttribute(attributes, "visible") ? attributeBool(attributes, "visible") : true);
    // Without the attribute the record keeps its own default of 255; converting the missing value
    // would give 0.
    if (hasAttribute(attributes, "opacity"))
        layer->setOpacity(toOpacity(attributeFloat(attributes, "opacity")));
    layer->setOffset(Vec2(attributeFloat(attributes, "x"), attributeFloat(attributes, "y")));
    _layers.pushBack(layer);
    layer->release();
    _parentElement = PARENT_LAYER;
}

void TMXMapInfo::startObjectGroup(const char** attributes) {
    auto* group = new (std::nothrow) TMXObjectGroup();
    if (!group) return;
    group->setGroupName(attributeText(attributes, "name"));
    // The offset is written in tiles and kept in pixels: x 2 with tiles 32 wide gives 64.
    group->setPositionOffset(Vec2(attributeFloat(attributes, "x") * _tileSize.width,
                                  attributeFloat(attributes, "y") * _tileSize.height));
    _objectGroups.pushBack(group);
    group->release();
    _parentElement = PARENT_OBJECT_GROUP;
}

void TMXMapInfo::startImage(const char** attributes) {
    // Outside a tile set an image belongs to something else (an image layer, say).
    TMXTilesetInfo* tileset = _tilesets.back();
    if (_tilesetDepth <= 0 || !tileset) return;
    // In an external tile set the current file is that file, so the picture is looked for beside
    // it rather than beside the map.
    tileset->setSourceImage(pathNextToCurrentFile(attributeText(attributes, "source")));
}

// Chooses how the cells will be filled. Tile elements write into an array made here, while base64
// and CSV text is collected by textHandler and decoded in endData. _inLayerData stays false
// whenever the data cannot be used, and both startTile and endData then leave the layer alone.
void TMXMapInfo::startData(const char** attributes) {
    // Every data element starts afresh: its own encoding, no text, the first cell.
    _currentString.clear();
    _storingCharacters = false;
    _xmlTileIndex = 0;
    _inLayerData = false;
    _layerAttributes = 0;
    TMXLayerInfo* layer = _layers.back();
    if (_parentElement != PARENT_LAYER || !layer) return;

    const std::string encoding = attributeText(attributes, "encoding");
    const std::string compression = attributeText(attributes, "compression");
    if (encoding.empty()) {
        _layerAttributes = DATA_TILE_ELEMENTS;
        const int64_t cells = cellCount(layer);
        if (cells <= 0) return;
        auto* tiles = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(cells), sizeof(uint32_t)));
        if (!tiles) {
            log("TMXMapInfo::startData: no memory for the %lld cells of layer \"%s\"",
                static_cast<long long>(cells), layer->getName().c_str());
            return;
        }
        layer->setTiles(tiles);
        _inLayerData = true;
    } else if (encoding == "base64") {
        _layerAttributes = DATA_BASE64;
        if (compression == "gzip") {
            _layerAttributes |= DATA_GZIP;
        } else if (compression == "zlib") {
            _layerAttributes |= DATA_ZLIB;
        } else if (!compression.empty()) {
            logUnreadCompression(layer, compression);
            _layerAttributes = 0;
            return;
        }
        _storingCharacters = true;
        _inLayerData = true;
    } else if (encoding == "csv") {
        // CSV data is never compressed: any compression is one this reader does not know.
        if (!compression.empty()) {
            logUnreadCompression(layer, compression);
            return;
        }
        _layerAttributes = DATA_CSV;
        _storingCharacters = true;
        _inLayerData = true;
    } else {
        log("TMXMapInfo::startData: layer \"%s\": the encoding \"%s\" is not read; the layer has no tiles",
            layer->getName().c_str(), encoding.c_str());
    }
}

// Decoding uses the collected text and the flags from startData, so it comes before the reset.
// Tile elements have already written their cells and need nothing here.
void TMXMapInfo::endData() {
    _storingCharacters = false;
    if (_inLayerData && (_layerAttributes & DATA_BASE64)) {
        decodeBase64Tiles(_layers.back());
    } else if (_inLayerData && (_layerAttributes & DATA_CSV)) {
        decodeCsvTiles(_layers.back());
    }
    _currentString.clear();
    _xmlTileIndex = 0;
    _inLayerData = false;
}

// Works in up to three steps: base64 to bytes, inflating when a compression flag is set, then four
// bytes per cell. A failure on the way frees the buffers made so far and leaves the record's tiles
// untouched; data that is merely short still gives a layer.
void TMXMapInfo::decodeBase64Tiles(TMXLayerInfo* layer) {
    const int64_t cells = layer ? cellCount(layer) : 0;
    if (cells <= 0) return;
    const char* name = layer->getName().c_str();
    unsigned char* decoded = nullptr;
    // The decoder takes an unsigned int length; a longer text would be cut by the cast, so it is
    // turned into a failed decode instead.
    const int decodedLength = _currentString.size() > UINT32_MAX
                                  ? 0
                                  : Base64Utils(reinterpret_cast<const unsigned char*>(_currentString.data()),
                                                static_cast<unsigned int>(_currentString.size()), &decoded);
    if (!decoded || decodedLength <= 0) {
        std::free(decoded);
        log("TMXMapInfo::decodeBase64Tiles: layer \"%s\": the base64 tile data cannot be decoded; the layer "
            "has no tiles",
            name);
        return;
    }
    unsigned char* bytes = decoded;
    ssize_t length = decodedLength;
    if (_layerAttributes & (DATA_GZIP | DATA_ZLIB)) {
        // No more than the cells need is ever inflated.
        bytes = nullptr;
        // A layer of 100 x 50 cells asks for 20000 bytes. The result is a new buffer, so the
        // base64 bytes are freed whether or not it worked.
        length = ZipUtils::inflateMemoryWithCap(decoded, decodedLength, &bytes, cells * 4);
        std::free(decoded);
        if (!bytes) {
            log("TMXMapInfo::decodeBase64Tiles: layer \"%s\": the compressed tile data cannot be inflated; "
                "the layer has no "
                "tiles",
                name);
            return;
        }
    }
    auto* tiles = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(cells), sizeof(uint32_t)));
    if (!tiles) {
        std::free(bytes);
        log("TMXMapInfo::decodeBase64Tiles: no memory for the %lld cells of layer \"%s\"",
            static_cast<long long>(cells), name);
        return;
    }
    // Leftover bytes that fill no cell are dropped: 4002 bytes give 1000 cells, and a layer of 900
    // cells takes only the first 900.
    const int64_t whole = std::min<int64_t>(length / 4, cells);
    for (int64_t i = 0; i < whole; ++i) tiles[i] = readLittleEndian32(bytes + i * 4);
    std::free(bytes);
    if (whole < cells) {
        log("TMXMapInfo::decodeBase64Tiles: layer \"%s\": the tile data holds %lld of %lld cells; the rest "
            "are empty",
            name, static_cast<long long>(whole), static_cast<long long>(cells));
    }
    layer->setTiles(tiles);
}

void TMXMapInfo::decodeCsvTiles(TMXLayerInfo* layer) {
    const int64_t cells = layer ? cellCount(layer) : 0;
    if (cells <= 0) return;
    const char* name = layer->getName().c_str();
    auto* tiles = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(cells), sizeof(uint32_t)));
    if (!tiles) {
        log("TMXMapInfo::decodeCsvTiles: no memory for the %lld cells of layer \"%s\"",
            static_cast<long long>(cells), name);
        return;
    }
    const CsvCells read = readCsvCells(_currentString, tiles, cells);
    if (read.badValue > 0) {
        std::free(tiles);
        log("TMXMapInfo::decodeCsvTiles: layer \"%s\": CSV value %lld, \"%s\", is not a tile number; the "
            "layer has no tiles",
            name, static_cast<long long>(read.badValue), read.badText.c_str());
        return;
    }
    // The two cases exclude each other: extra values are counted only once all cells are filled.
    if (read.values < cells) {
        log("TMXMapInfo::decodeCsvTiles: layer \"%s\": the tile data holds %lld of %lld cells; the rest are "
            "empty",
            name, static_cast<long long>(read.values), static_cast<long long>(cells));
    } else if (read.extra > 0) {
        log("TMXMapInfo::decodeCsvTiles: layer \"%s\": the tile data holds %lld values more than its %lld "
            "cells; they are ignored",
            name, static_cast<long long>(read.extra), static_cast<long long>(cells));
    }
    layer->setTiles(tiles);
}

void TMXMapInfo::startObject(const char** attributes) {
    TMXObjectGroup* group = _objectGroups.back();
    if (!group) return;
    ValueMap object;
    // Copies the attributes as text, with an empty value for a missing one; width and height are
    // replaced by numbers below, while gid stays text.
    for (const char* key : {"name", "type", "width", "height", "gid"})
        object[key] = attribute(attributes, key);
    const float scale = RenderEnvironment::get()->getContentScaleFactor();
    const Vec2& offset = group->getPositionOffset();
    const int x = attributeInt(attributes, "x");
    const int y = attributeInt(attributes, "y");
    const int width = attributeInt(attributes, "width");
    const int height = attributeInt(attributes, "height");
    // The map's y axis points down, the scene's up.
    object["x"] = Value((x + offset.x) / scale);
    // Gives the object's lower edge measured from the bottom of the map. With 10 rows of 32
    // pixels, y 64, height 32, no offset and scale 1: 320 - 64 - 32 = 224.
    object["y"] = Value((_mapSize.height * _tileSize.height - y - offset.y - height) / scale);
    object["width"] = Value(width / scale);
    object["height"] = Value(height / scale);
    group->getObjects().push_back(Value(object));
    _parentElement = PARENT_OBJECT;
}

// Opens a property on a stack, as a class property can hold others. The value comes from the value
// attribute when there is one and otherwise from the text; a class uses neither and starts with an
// empty map that its members fill.
void TMXMapInfo::startProperty(const char** attributes) {
    OpenProperty property;
    property.name = attributeText(attributes, "name");
    property.isClass = attributeText(attributes, "type") == "class";
    property.hasValueAttribute = hasAttribute(attributes, "value");
    if (property.isClass) {
        property.value = Value(ValueMap());
    } else if (property.hasValueAttribute) {
        property.value = attribute(attributes, "value");
    }
    // startElement has already pushed an entry for this property, so the size equals the depth at
    // which its own text arrives.
    property.depth = _enclosingParents.size();
    _openProperties.push_back(std::move(property));
}

void TMXMapInfo::endProperty() {
    if (_openProperties.empty()) return;
    OpenProperty property = std::move(_openProperties.back());
    // Taken off first, so that back() below is the property around this one.
    _openProperties.pop_back();
    // A string with line breaks is written as the element's text.
    if (!property.isClass && !property.hasValueAttribute && !property.text.empty())
        property.value = Value(property.text);
    if (_openProperties.empty()) {
        storeProperty(property.name, std::move(property.value));
        return;
    }
    // Inside another property: a member of a class, or nothing the format knows.
    OpenProperty& enclosing = _openProperties.back();
    // A class "stats" with a member "hp" of "5" holds that member under "hp" and reaches its owner
    // only when "stats" itself closes. A property inside one that is no class is dropped.
    if (enclosing.isClass) enclosing.value.asValueMap()[property.name] = std::move(property.value);
}

// Files the value under the owner in _parentElement. For the map, a layer and a group, emplace
// keeps the first value of a repeated name; for an object and a tile the last one wins. With no
// owner the value is dropped.
void TMXMapInfo::storeProperty(const std::string& name, Value value) {
    switch (_parentElement) {
        case PARENT_MAP:
            _properties.emplace(name, std::move(value));
            break;
        case PARENT_LAYER:
            if (TMXLayerInfo* layer = _layers.back()) layer->getProperties().emplace(name, std::move(value));
            break;
        case PARENT_OBJECT_GROUP:
            if (TMXObjectGroup* group = _objectGroups.back())
                group->getProperties().emplace(name, std::move(value));
            break;
        case PARENT_OBJECT:
            // Object properties share one map with the attributes, so a property called "x" or
            // "name" replaces what startObject put there.
            if (ValueMap* object = lastObject()) (*object)[name] = std::move(value);
            break;
        case PARENT_TILE: {
            Value& tile = _tileProperties[static_cast<int>(_parentGID)];
            if (tile.getType() != Value::Type::MAP) tile = Value(ValueMap());
            tile.asValueMap()[name] = std::move(value);
            break;
        }
        default:
            break;
    }
}

// Splits a list such as "0,0 32,16" into maps with x and y and stores it in the newest object
// under the given key. The group's offset is added and the result cut to a whole number; unlike
// the object's position, points are neither flipped nor divided by the content scale.
void TMXMapInfo::startPoints(const char** attributes, const char* key) {
    ValueMap* object = lastObject();
    const std::string points = attributeText(attributes, "points");
    if (!object || points.empty()) return;
    const Vec2& offset = _objectGroups.back()->getPositionOffset();
    ValueVector list;
    list.reserve(10);
    size_t start = 0;
    while (start < points.size()) {
        size_t end = points.find(' ', start);
        if (end == std::string::npos) end = points.size();
        const std::string point = points.substr(start, end - start);
        start = end + 1;
        if (point.empty()) continue;
        ValueMap coordinates;
        const size_t comma = point.find(',');
        // Without a comma find gives npos, and substr then takes the whole piece as x; "5" yields
        // a point with x alone, and ",7" one with y alone.
        const std::string x = point.substr(0, comma);
        if (!x.empty()) coordinates["x"] = Value(toInt(atofTrimmed(x.c_str()) + offset.x));
        if (comma != std::string::npos && comma + 1 < point.size()) {
            coordinates["y"] = Value(toInt(atofTrimmed(point.c_str() + comma + 1) + offset.y));
        }
        list.push_back(Value(coordinates));
    }
    (*object)[key] = Value(list);
}

}  // namespace ember
