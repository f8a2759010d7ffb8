#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ember/core/Ref.h"
#include "ember/core/SAXParser.h"
#include "ember/core/Size.h"
#include "ember/core/Value.h"
#include "ember/core/Vector.h"
#include "ember/scene/TMXLayerInfo.h"
#include "ember/scene/TMXObjectGroup.h"
#include "ember/scene/TMXTilesetInfo.h"

namespace ember {

// Reads a TMX map, and the external tile sets (TSX) it names, into plain records: layers, tile sets,
// object groups, the map's properties and the tiles' properties. Elements and attributes it does not
// know are skipped, and so are the map's elements inside a tile set. A read that cannot be used (a missing,
// empty or malformed document, one without a map element, an infinite map) fails as a whole with a log
// line; a layer whose data cannot be decoded is kept without tiles.
class TMXMapInfo : public Ref, public SAXDelegator {
public:
    enum Orientation : int {
        ORTHOGONAL = 0,
        HEXAGONAL = 1,
        ISOMETRIC = 2,
        STAGGERED = 3,
    };
    // The element whose properties are being read: the one around the <properties> element. It ends
    // with its element; inside an element this reader does not keep, properties are nobody's.
    enum ParentElement : int {
        PARENT_NONE = 0,
        PARENT_MAP = 1,
        PARENT_LAYER = 2,
        PARENT_OBJECT_GROUP = 3,
        PARENT_OBJECT = 4,
        PARENT_TILE = 5,
    };
    // How the current data element holds its tiles.
    enum LayerAttribute : int {
        DATA_TILE_ELEMENTS = 1,
        DATA_BASE64 = 2,
        DATA_GZIP = 4,
        DATA_ZLIB = 8,
        DATA_CSV = 16,
    };

    // Largest layer read, in cells; a larger one keeps no tiles.
    static constexpr int64_t kMaxLayerCells = int64_t(1) << 24;

    static TMXMapInfo* create(const std::string& tmxFile);
    // A map held in memory; its pictures and external tile sets are looked for in resourcePath.
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    ~TMXMapInfo() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    // Reads the document into this object's records; false when it is missing, empty or malformed, or
    // describes a map that is refused.
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    // ---- SAXDelegator ----

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* text, int len) override;

    // ---- Records ----

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    // In cells.
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    // In pixels.
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    const Vector<TMXLayerInfo*>& getLayers() const { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    const Vector<TMXTilesetInfo*>& getTilesets() const { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    // From GID to a value holding that tile's property map.
    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    const ValueMapIntKey& getTileProperties() const { return _tileProperties; }
    void setTileProperties(const ValueMapIntKey& tileProperties) { _tileProperties = tileProperties; }

    // ---- Reading state ----

    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    uint32_t getParentGID() const { return _parentGID; }
    void setParentGID(uint32_t gid) { _parentGID = gid; }
    int getLayerAttributes() const { return _layerAttributes; }
    void setLayerAttributes(int attributes) { _layerAttributes = attributes; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storing) { _storingCharacters = storing; }
    // The full path of the map file; empty for a map read from memory.
    const std::string& getTMXFileName() const { return _tmxFileName; }
    void setTMXFileName(const std::string& fileName) { _tmxFileName = fileName; }
    const std::string& getResources() const { return _resources; }
    void setResources(const std::string& resources) { _resources = resources; }
    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& currentString) { _currentString = currentString; }

protected:
    TMXMapInfo();

    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);

    void startMap(const char** attributes);
    void startTileset(const char** attributes);
    void readExternalTileset(const char** attributes);
    void startTile(const char** attributes);
    void startLayer(const char** attributes);
    void startObjectGroup(const char** attributes);
    void startImage(const char** attributes);
    void startData(const char** attributes);
    void startObject(const char** attributes);
    void startProperty(const char** attributes);
    // A property ends: a class's member goes into its class, any other into the parent element.
    void endProperty();
    void storeProperty(const std::string& name, Value value);
    void startPoints(const char** attributes, const char* key);
    void endData();
    void decodeBase64Tiles(TMXLayerInfo* layer);
    // Comma-separated GIDs; a value that is no GID leaves the layer without tiles.
    void decodeCsvTiles(TMXLayerInfo* layer);
    // Whether the document held a map; a log line names the source when it did not.
    bool hasReadMap(const std::string& source) const;

    // The source's path next to the file being read, or in the resources folder for a map from memory.
    std::string pathNextToCurrentFile(const std::string& source) const;
    // The last object of the last group, or null.
    ValueMap* lastObject();

    int _orientation = ORTHOGONAL;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = PARENT_NONE;
    uint32_t _parentGID = 0;
    int _layerAttributes = DATA_TILE_ELEMENTS;
    bool _storingCharacters = false;
    ValueMap _properties;
    int64_t _xmlTileIndex = 0;
    std::string _tmxFileName;
    std::string _resources;
    std::string _currentString;
    ValueMapIntKey _tileProperties;
    int _currentFirstGID = -1;
    bool _recordFirstGID = true;

    // The file whose elements arrive now: the map's, or an external tile set's while it is read.
    std::string _currentFile;
    int _externalTilesetDepth = 0;
    int _tilesetDepth = 0;
    // Inside a map element met within a tile set: it and everything in it are skipped.
    int _skippedDepth = 0;
    // The data element being read belongs to the last layer.
    bool _inLayerData = false;
    // The parent element around each open element, the innermost last.
    std::vector<int> _enclosingParents;
    // A property element being read. A class property's value is the map of its members; a property
    // without a value attribute takes the element's text.
    struct OpenProperty {
        std::string name;
        Value value;
        bool isClass = false;
        bool hasValueAttribute = false;
        std::string text;
        // Open elements around its text.
        size_t depth = 0;
    };
    // Properties being read, the innermost last: a class property's members come inside it.
    std::vector<OpenProperty> _openProperties;
    // Set by a map that is refused; every later element is ignored and the read fails.
    bool _refused = false;
    // A map element was read.
    bool _mapRead = false;
};

}  // namespace ember
