#pragma once

#include <set>
#include <string>
#include <vector>

#include "ember/core/Map.h"
#include "ember/core/Rect.h"
#include "ember/core/Ref.h"
#include "ember/core/Size.h"
#include "ember/core/Value.h"
#include "ember/core/Vec2.h"
#include "ember/scene/PolygonInfo.h"
#include "ember/scene/SpriteFrame.h"

namespace ember {

class Image;
class Texture2D;

// The frames of the sprite sheets loaded so far, by name (and by the aliases a sheet gives them). The
// first frame stored under a name stays; a sheet is read once. Main thread only.
class SpriteFrameCache : public Ref {
public:
    // Created on first use; null only when memory runs out.
    static SpriteFrameCache* getInstance();
    // Releases the cache and every frame it holds.
    static void destroyInstance();

    ~SpriteFrameCache() override;

    bool init();

    // Reads a sheet and its texture (the metadata's "textureFileName" next to the sheet, else the
    // sheet's name with ".png"). A sheet whose texture cannot be loaded is not marked as loaded.
    void addSpriteFramesWithFile(const std::string& plist);
    // Adds the frames of a sheet already read; entries that cannot make a frame are skipped with a
    // log line. A null texture is refused.
    void addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture);
    // Stores the frame under the name, replacing any frame stored there. A null frame is refused.
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    // By name, then by alias; null when neither is known.
    SpriteFrame* getSpriteFrameByName(const std::string& name);

    // The decimal integers between single spaces; an empty piece reads as 0.
    void parseIntegerList(const std::string& text, std::vector<int>& out);
    // A mesh in pixels: vertex pairs (y measured downwards in a sprite of spriteSize), texture
    // coordinate pairs over textureSize and triangle indices. An inconsistent mesh gives an empty info
    // (with a log line).
    PolygonInfo initializePolygonInfo(const Size& textureSize, const Size& spriteSize,
                                      const std::vector<int>& vertices, const std::vector<int>& verticesUV,
                                      const std::vector<int>& indices);

    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

protected:
    SpriteFrameCache();

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string> _loadedFileNames;

private:
    // A frame's place in its texture, as the sheet's format gives it, in pixels.
    struct FrameGeometry {
        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size untrimmedSize;
    };
    // The sheet's picture, read for its nine-patch frames the first time one needs it.
    struct NinePatchSource {
        Image* image = nullptr;
        bool tried = false;
    };

    // The frames of a sheet; `sheet` names it in log lines.
    void addSpriteFramesOfSheet(const ValueMap& dictionary, Texture2D* texture, const std::string& sheet);
    // False for a format that is not known.
    static bool readFrameGeometry(const ValueMap& frameDict, int format, FrameGeometry* geometry);
    // False, with a log line, for a frame that cannot be drawn (a number that is not finite, a negative
    // size); a frame reaching past its texture is logged and kept.
    static bool checkFrameGeometry(const FrameGeometry& geometry, const Texture2D* texture,
                                   const std::string& sheet, const std::string& name);
    void addAliases(const ValueMap& frameDict, const std::string& name);
    void attachMesh(SpriteFrame* frame, const ValueMap& frameDict, const Size& textureSize,
                    const Size& spriteSourceSize, const std::string& name);
    void applyNinePatch(SpriteFrame* frame, Texture2D* texture, const std::string& name, NinePatchSource& source);
};

}  // namespace ember
