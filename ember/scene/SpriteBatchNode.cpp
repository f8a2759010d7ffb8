/*
 * Keeps the list of descendants, the sprites' atlas indices and the order of the atlas's quads in
 * step, so that one command can draw many sprites. Adding a child checks its texture, makes room,
 * lets Node attach it and appends quads for its subtree at the end; removal takes the quads out
 * before Node detaches the child. Appending only marks the order dirty: the next visit sorts the
 * tree, swaps quads into drawing order, has the children refresh them and queues the command. The
 * tile layer methods skip this path and use indices given by the caller.
 */
#include "ember/scene/SpriteBatchNode.h"

#include <algorithm>
#include <new>

#include "ember/core/Log.h"
#include "ember/core/RetainScope.h"
#include "ember/core/StringUtils.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureAtlas.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/SceneDirector.h"
#include "ember/scene/Sprite.h"

namespace ember {

namespace {

// The sprite and its sprite descendants.
ssize_t countSprites(Sprite* sprite) {
    // Walks the tree just as appendChild does, so the room reserved matches the quads inserted. A
    // sprite with two sprite children, one of which has a sprite child of its own, gives 4.
    ssize_t count = 1;
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) count += countSprites(childSprite);
    }
    return count;
}

}  // namespace

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity) {
    return createAutoreleased(new (std::nothrow) SpriteBatchNode(), &SpriteBatchNode::initWithFile, fileImage,
                              capacity);
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity) {
    return createAutoreleased(new (std::nothrow) SpriteBatchNode(), &SpriteBatchNode::initWithTexture,
                              texture, capacity);
}

SpriteBatchNode::SpriteBatchNode() = default;

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites that outlive the batch must not point back at it.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    _descendants.clear();
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = nullptr;
}

std::string SpriteBatchNode::getDescription() const {
    return StringUtils::format("<SpriteBatchNode | tag = %d>", _tag);
}

bool SpriteBatchNode::init() {
    // A texture with no image loaded is enough to get an atlas, without which setTexture does
    // nothing.
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return false;
    texture->autorelease();
    return initWithTexture(texture, DEFAULT_CAPACITY);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (!texture) {
        log("SpriteBatchNode::initWithTexture: refused a null texture");
        return false;
    }
    _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::PREMULTIPLIED : BlendFunc::STRAIGHT;
    if (capacity == 0) capacity = DEFAULT_CAPACITY;
    // Lets go of the atlas of an earlier init. If the new one cannot be made the pointer is null,
    // which getTexture, setTexture and draw allow for.
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = TextureAtlas::createWithTexture(texture, capacity);
    if (!_textureAtlas) {
        log("SpriteBatchNode::initWithTexture: no atlas of capacity %zd", capacity);
        return false;
    }
    _textureAtlas->retain();
    updateBlendFunc();
    _children.reserve(capacity);
    _descendants.reserve(static_cast<size_t>(capacity));
    setGLProgramState(GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity) {
    SceneDirector* director = SceneDirector::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    Texture2D* texture = cache ? cache->addImage(fileImage) : nullptr;
    if (!texture) {
        log("SpriteBatchNode::initWithFile: cannot load \"%s\"", fileImage.c_str());
        return false;
    }
    return initWithTexture(texture, capacity);
}

Texture2D* SpriteBatchNode::getTexture() const {
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

// Swaps the texture under the existing quads; the sprites' own texture pointers are not touched
// here. Sprites added later are compared with the new texture, and a blend function set by hand is
// overwritten.
void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture && !texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::STRAIGHT;
    } else {
        _blendFunc = BlendFunc::PREMULTIPLIED;
    }
}

// ---- Children ----

bool SpriteBatchNode::acceptsChild(Node* child) const {
    if (refusesChild(child)) return true;  // Node refuses these itself.
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode::addChild: only sprites join a batch; refused %s",
            child->getDescription().c_str());
        return false;
    }
    // The whole batch is drawn with the atlas's one texture, so a sprite cut from another would
    // show the wrong image.
    if (sprite->getTexture() != getTexture()) {
        log("SpriteBatchNode::addChild: %s has another texture than the batch; refused",
            child->getDescription().c_str());
        return false;
    }
    return true;
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
    if (!acceptsChild(child)) return;
    auto* sprite = dynamic_cast<Sprite*>(child);
    // Room is made before Node attaches the child, so a full atlas leaves the tree as it was.
    if (sprite && !refusesChild(child) && !ensureRoomFor(countSprites(sprite)))
        return;
    Node::addChild(child, zOrder, tag);
    // Node may have turned the child down; a sprite gets quads only once it really is a child of
    // this batch.
    if (sprite && sprite->getParent() == this) appendChild(sprite);
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    if (!acceptsChild(child)) return;
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite && !refusesChild(child) && !ensureRoomFor(countSprites(sprite)))
        return;
    Node::addChild(child, zOrder, name);
    if (sprite && sprite->getParent() == this) appendChild(sprite);
}

// Grows in steps until the quads fit. With 28 of 29 places used and 14 quads to add, 42 are
// needed: the capacity goes to 40, then to 54.
bool SpriteBatchNode::ensureRoomFor(ssize_t quads) {
    while (_textureAtlas->getTotalQuads() + quads > _textureAtlas->getCapacity()) {
        if (!increaseAtlasCapacity()) return false;
    }
    return true;
}

bool SpriteBatchNode::increaseAtlasCapacity() {
    const ssize_t capacity = _textureAtlas->getCapacity();
    if (capacity >= TextureAtlas::kMaxCapacity) {
        log("SpriteBatchNode::increaseAtlasCapacity: the atlas is full at %zd quads (16-bit indices); no "
            "more sprites",
            capacity);
        return false;
    }
    // The + 1 guarantees progress at small sizes: 1 grows to 2 and 2 to 4, whereas 1 * 4 / 3 and 2
    // * 4 / 3 round down to no growth and ensureRoomFor would never end.
    const ssize_t quantity = std::min((capacity + 1) * 4 / 3, TextureAtlas::kMaxCapacity);
    if (!_textureAtlas->resize(quantity)) {
        log("SpriteBatchNode::increaseAtlasCapacity: cannot grow the atlas from %zd to %zd quads", capacity,
            quantity);
        return false;
    }
    return true;
}

bool SpriteBatchNode::appendChild(Sprite* sprite) {
    if (!sprite) {
        log("SpriteBatchNode::appendChild: refused a null sprite");
        return false;
    }
    // Checks the room for the whole subtree before anything changes, so the recursive calls below
    // find their places already there.
    if (!ensureRoomFor(countSprites(sprite))) return false;
    // The end of the atlas need not be the sprite's place in drawing order; the flag has the next
    // visit move it there.
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    _descendants.push_back(sprite);
    // The list and the atlas grow together: with five sprites present, the new one takes index 5
    // in both. Its quad is rewritten later because the sprite was marked dirty.
    const ssize_t index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);

    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) appendChild(childSprite);
    }
    return true;
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    if (child->getParent() == this) {
        // The quads go while the sprite is still attached, since Node may drop the last reference
        // to it.
        if (auto* sprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    if (!sprite) return;
    if (sprite->getBatchNode() != this) {
        log("SpriteBatchNode::removeSpriteFromAtlas: %s is not in this batch; refused",
            sprite->getDescription().c_str());
        return;
    }
    const ssize_t index = sprite->getAtlasIndex();
    if (index >= 0 && index < _textureAtlas->getTotalQuads()) {
        _textureAtlas->removeQuad(index);
    } else {
        log("SpriteBatchNode::removeSpriteFromAtlas: atlas index %zd outside the %zd quads; no quad removed",
            index, _textureAtlas->getTotalQuads());
    }
    sprite->setBatchNode(nullptr);

    // Sprites behind the removed one step down by one, as their quads do. Taking index 2 out of 0
    // to 4 turns 3 and 4 into 2 and 3.
    auto found = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (found != _descendants.end()) {
        for (auto later = found + 1; later != _descendants.end(); ++later) {
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        }
        _descendants.erase(found);
    }

    // The children's indices have already been shifted by the loop above, so each call starts from
    // a current index.
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(childSprite);
    }
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // The sprites' exit callbacks may take the batch out of the tree.
    const RetainScope keep(this);
    // The list holds plain pointers that may dangle once Node releases the children, so the
    // sprites are detached first and the list is only cleared afterwards.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    _textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder) {
    if (!child) return;
    // An unchanged order returns early and so costs no new sort.
    if (zOrder == child->getLocalZOrder()) return;
    Node::reorderChild(child, zOrder);
}

// ---- Order ----

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) return;
    Node::sortAllChildren();
    if (!_children.empty()) {
        // The children sort their own children first, because updateAtlasIndex reads them in
        // stored order and expects ascending z.
        for (Node* child : _children) child->sortAllChildren();
        // One running index passes through all the subtrees, so their quads follow one another
        // without gaps.
        ssize_t index = 0;
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) updateAtlasIndex(sprite, &index);
        }
    }
    _reorderChildDirty = false;
}

// Places children with negative z first, then the sprite, then the rest. From index 4, a sprite
// with children at z -1 and z 2 gives the first child 4, the sprite 5 and the second child 6.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* curIndex) {
    auto place = [this, curIndex](Sprite* s) {
        const ssize_t old = s->getAtlasIndex();
        s->setAtlasIndex(*curIndex);
        // The sprite that held this position moves to the old one and gets its final place when
        // its own turn comes.
        if (old != *curIndex) swap(old, *curIndex);
        ++*curIndex;
    };

    const auto& children = sprite->getChildren();
    if (children.empty()) {
        place(sprite);
        return;
    }
    bool placed = false;
    // The children are sorted, so a first one at zero or above means that none is drawn behind the
    // sprite.
    if (children.at(0)->getLocalZOrder() >= 0) {
        place(sprite);
        placed = true;
    }
    for (Node* child : children) {
        auto* childSprite = dynamic_cast<Sprite*>(child);
        if (!childSprite) continue;
        if (!placed && childSprite->getLocalZOrder() >= 0) {
            place(sprite);
            placed = true;
        }
        updateAtlasIndex(childSprite, curIndex);
    }
    // No sprite child has a z of zero or above, so the sprite comes last.
    if (!placed) place(sprite);
}

// Only the displaced sprite gets its index here; the caller sets that of the sprite moving to
// newIndex. For swap(5, 2), the sprite at 2 is told 5, and updateAtlasIndex has already given the
// other one 2.
void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex) {
    const auto count = static_cast<ssize_t>(_descendants.size());
    // Both lengths are checked because addSpriteWithoutQuad adds descendants that have no quad.
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count ||
        oldIndex >= _textureAtlas->getTotalQuads() || newIndex >= _textureAtlas->getTotalQuads()) {
        log("SpriteBatchNode::swap: positions %zd and %zd outside the batch of %zd", oldIndex, newIndex,
            count);
        return;
    }
    TexturedQuad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    _descendants[newIndex]->setAtlasIndex(oldIndex);
    std::swap(_descendants[oldIndex], _descendants[newIndex]);
}

// ---- Drawing ----

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // The children are not visited, since their quads are drawn by this node's command. Sorting
    // has to precede draw, which queues the atlas in its current order.
    if (!_visible) return;
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera()) return;
    SceneDirector* director = _director;
    director->pushMatrix(SceneDirector::MatrixStackType::MODELVIEW);
    director->loadMatrix(SceneDirector::MatrixStackType::MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(SceneDirector::MatrixStackType::MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0 || !renderer) return;
    // Changed sprites write their quads before the command that draws the atlas is queued.
    for (Node* child : _children) child->updateTransform();
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

// ---- Tile layers ----

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    if (!sprite) {
        log("SpriteBatchNode::insertQuadFromSprite: refused a null sprite");
        return;
    }
    if (index < 0) {
        log("SpriteBatchNode::insertQuadFromSprite: refused the index %zd", index);
        return;
    }
    // Grows for either of two reasons: the index lies beyond the capacity, or no place is free.
    // For index 60 a capacity of 29 goes to 40, 54 and then 73.
    while (index >= _textureAtlas->getCapacity() ||
           _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity()) return;
    }
    // The sprite does not enter the descendants, and the indices of sprites behind it are not
    // shifted; both are left to the caller.
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    if (!_textureAtlas->insertQuad(&sprite->getQuad(), index)) return;
    sprite->setDirty(true);
    // Done at once, because draw only updates children and this sprite is not made one.
    sprite->updateTransform();
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int aTag) {
    if (!child) {
        log("SpriteBatchNode::addSpriteWithoutQuad: refused a null sprite");
        return this;
    }
    // Checked before the sprite enters the descendants, so that a refusal by Node cannot leave a
    // stray pointer in the list.
    if (child->getParent()) {
        log("SpriteBatchNode::addSpriteWithoutQuad: %s already has a parent; refused",
            child->getDescription().c_str());
        return this;
    }
    if (isSelfOrAncestor(child)) {
        log("SpriteBatchNode::addSpriteWithoutQuad: %s is above the batch; refused",
            child->getDescription().c_str());
        return this;
    }
    // Here z is both atlas index and local order, and the list stays ascending by index. With
    // indices 0, 4 and 9, a z of 6 goes in third, so position and index differ.
    child->setAtlasIndex(z);
    auto it = _descendants.begin();
    while (it != _descendants.end() && (*it)->getAtlasIndex() < z) ++it;
    _descendants.insert(it, child);
    // Node's own add: the batch's would give the sprite a quad.
    Node::addChild(child, z, aTag);
    // A sort would number the sprites consecutively from 0 and lose the indices the tile layer
    // chose.
    _reorderChildDirty = false;
    return this;
}

}  // namespace ember
