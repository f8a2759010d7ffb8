#pragma once

#include <string>

#include "ember/scene/AtlasNode.h"
#include "ember/scene/LabelProtocol.h"

namespace ember {

class Texture2D;

// A string drawn straight from a character map: a picture of equal cells in character-code order,
// the first cell showing the start character. Every byte of the string is one cell (no decoding), so
// the node suits digit strips and other single-byte texts.
class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // Not initialised: call initWithString before use.
    static LabelAtlas* create();
    // Null when the picture cannot be loaded.
    static LabelAtlas* create(const std::string& string, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);

    ~LabelAtlas() override;

    // The picture through the texture cache, then the texture form.
    bool initWithString(const std::string& string, const std::string& charMapFile, int itemWidth,
                        int itemHeight, int startCharMap);
    // False without a texture or when the atlas cannot be made.
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }

    void updateAtlasValues() override;
    void updateColor() override;
    std::string getDescription() const override;

    int getMapStartChar() const { return _mapStartChar; }

protected:
    LabelAtlas() = default;

    std::string _string;
    int _mapStartChar = 0;
};

}  // namespace ember
