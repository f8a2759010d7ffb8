#pragma once

#include <cstdint>
#include <vector>

#include "ember/core/Color.h"
#include "ember/core/Vec2.h"
#include "ember/renderer/CustomCommand.h"
#include "ember/renderer/VertexTypes.h"
#include "ember/scene/Node.h"

namespace ember {

class Renderer;
class Sprite;

// Shows part of a sprite by a percentage: a pie slice opening clockwise from 12 o'clock around the
// midpoint (radial), or a rectangle growing from the midpoint (bar). The sprite is not drawn; its
// quad gives the corners and texture coordinates of the timer's own triangles. Their colour is the
// timer's displayed colour and opacity, whose real values are the sprite's.
class ProgressTimer : public Node {
public:
    enum class Type : int32_t {
        RADIAL = 0,
        BAR = 1,
    };

    // The drawing format: 20 bytes, position, colour, texture coordinates.
    struct Vertex {
        Vec2 vertices;
        Color4B colors;
        Tex2F texCoords;
    };

    static ProgressTimer* create(Sprite* sprite);

    ~ProgressTimer() override;

    bool initWithSprite(Sprite* sprite);

    Type getType() const { return _type; }
    // A change drops the geometry; the next percentage change builds it again.
    void setType(Type type);
    float getPercentage() const { return _percentage; }
    // Clamped to 0..100; only a change recomputes the geometry.
    void setPercentage(float percentage);
    Sprite* getSprite() const { return _sprite; }
    // Retained; the content size becomes the sprite's and existing geometry is rebuilt.
    void setSprite(Sprite* sprite);
    const Vec2& getMidpoint() const { return _midpoint; }
    // Each coordinate clamped to 0..1. Geometry that exists, or that a percentage other than 0 asks
    // for, is rebuilt in the new shape.
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getBarChangeRate() const { return _barChangeRate; }
    // Rebuilds the geometry as the midpoint does.
    void setBarChangeRate(const Vec2& rate);
    bool isReverseDirection() const { return _reverseDirection; }

    // The geometry for the current type and percentage.
    void updateProgress();

    int getVertexCount() const { return _vertexDataCount; }
    // Null while there is no geometry.
    const Vertex* getVertexData() const { return _vertexData.empty() ? nullptr : _vertexData.data(); }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void updateColor() override;
    // Colour and opacity are the sprite's; the setters give them to the timer too, so that they cascade.
    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() const override;
    void setAnchorPoint(const Vec2& anchorPoint) override { Node::setAnchorPoint(anchorPoint); }

    // The command's drawing step.
    void onDraw(const Mat4& transform, uint32_t flags);

protected:
    ProgressTimer();

    // After a change of midpoint or change rate.
    void reshape();
    void updateRadial();
    void updateBar();
    // Texture coordinates and position of a point of the unit square over the sprite's quad.
    Tex2F textureCoordFromAlphaPoint(Vec2 alpha) const;
    Vec2 vertexFromAlphaPoint(Vec2 alpha) const;
    void setVertex(int index, const Vec2& alpha);
    void freeVertexData();
    void allocateVertexData(int count);

    Type _type = Type::RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate = Vec2(1.0f, 1.0f);
    float _percentage = 0.0f;
    Sprite* _sprite = nullptr;
    int _vertexDataCount = 0;
    std::vector<Vertex> _vertexData;
    CustomCommand _customCommand;
    bool _reverseDirection = false;
    Renderer* _drawRenderer = nullptr;
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

}  // namespace ember
