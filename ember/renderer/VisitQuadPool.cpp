/*
 * Adds a block of 4096 places when next finds none free; quads already handed out stay put, as the
 * vector moves only the blocks' pointers.
 */
#include "ember/renderer/VisitQuadPool.h"

#include <new>

#include "ember/core/Log.h"

namespace ember {

bool VisitQuadPool::grow() {
    if (_capacity > INT32_MAX - BLOCK) return false;
    std::unique_ptr<Block> block(new (std::nothrow) Block);
    if (!block) {
        log("VisitQuadPool::grow: out of memory for %d more quads", BLOCK);
        return false;
    }
    _blocks.push_back(std::move(block));
    _capacity += BLOCK;
    return true;
}

}  // namespace ember
