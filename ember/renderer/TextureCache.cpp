/*
 * Loads each picture once and shares the resulting texture by key. A synchronous load does all its
 * work inside the call. An asynchronous one becomes a request that passes through the request
 * queue to the loader thread, then through the response queue to a scheduled step on the main
 * thread, which makes the texture, caches it and calls back. Each queue has its own mutex; the
 * texture map, the request order and the pending count are touched on the main thread alone. The
 * delivery step stays scheduled only while loads are pending.
 */
#include "ember/renderer/TextureCache.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"
#include "ember/core/Scheduler.h"
#include "ember/renderer/NinePatchImageParser.h"
#include "ember/renderer/RenderDirector.h"
#include "ember/renderer/Texture2D.h"

namespace ember {

namespace {

std::string fullPathOf(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    return files ? files->fullPathForFilename(path) : std::string();
}

// A texture made from the image, or null (the failed texture released).
Texture2D* makeTexture(Image* image) {
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return nullptr;
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    return texture;
}

}  // namespace

TextureCache::TextureCache() = default;

// The loader must be joined before any request is deleted, since it may still be decoding into
// one. Requests are deleted through _requestOrder, which holds each pending one; the two queues
// point at the same objects and are only cleared.
TextureCache::~TextureCache() {
    stopLoader();
    // The loader has ended, so every pending request, wherever it waits, is the main thread's alone.
    for (AsyncLoadRequest* request : _requestOrder) delete request;
    _requestOrder.clear();
    _requestQueue.clear();
    _responseQueue.clear();
    _asyncRefCount = 0;
    unscheduleDelivery();
    removeAllTextures();
}

std::string TextureCache::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof text, "<TextureCache | Number of textures = %d>",
                  static_cast<int>(_textures.size()));
    return text;
}

// The map is searched by full path, so different spellings that resolve to one file share a
// texture. The pointer returned is borrowed: callers that keep it must retain it.
Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = fullPathOf(path);
    if (fullPath.empty()) {
        log("TextureCache::addImage: \"%s\" not found", path.c_str());
        return nullptr;
    }
    auto cached = _textures.find(fullPath);
    if (cached != _textures.end()) return cached->second;

    auto* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    if (!image->initWithFile(fullPath)) {
        image->release();
        return nullptr;
    }
    Texture2D* texture = makeTexture(image);
    if (texture) {
        // The new texture's only reference is the cache's.
        _textures.emplace(fullPath, texture);
        applyNinePatch(image, texture, path);
    }
    // Released only now because the nine-patch parser still needs the image after the texture is
    // made.
    image->release();
    return texture;
}

// The key is used exactly as given, without resolving it to a path.
Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (!image || key.empty()) return nullptr;
    auto cached = _textures.find(key);
    if (cached != _textures.end()) return cached->second;

    Texture2D* texture = makeTexture(image);
    if (!texture) return nullptr;
    _textures.emplace(key, texture);
    // The extra reference, given up by the autorelease pool, keeps the texture alive for the
    // caller even if the key is removed in the same frame.
    texture->retain();
    texture->autorelease();
    return texture;
}

// Early outcomes run the callback before this function returns, so callers must be ready for that.
// Two requests for one file made before the first is delivered are both decoded; the second then
// finds the texture cached.
void TextureCache::addImageAsync(const std::string& path, const LoadCallback& callback) {
    const std::string fullPath = fullPathOf(path);
    auto cached = _textures.find(fullPath);
    if (cached != _textures.end()) {
        if (callback) callback(cached->second);
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    if (fullPath.empty() || !files || !files->isFileExist(fullPath)) {
        if (callback) callback(nullptr);
        return;
    }

    auto* request = new (std::nothrow) AsyncLoadRequest(fullPath, callback);
    if (!request) {
        if (callback) callback(nullptr);
        return;
    }

    if (!_loadingThread) {
        // Cleared before the thread exists, so the new loader never sees a stale quit request.
        {
            std::lock_guard<std::mutex> lock(_requestMutex);
            _needQuit = false;
        }
        _loadingThread = new (std::nothrow) std::thread(&TextureCache::loaderThreadMain, this);
        if (!_loadingThread) {
            delete request;
            if (callback) callback(nullptr);
            return;
        }
    }

    // The count covers requests from here until just before their callback, so only the first of a
    // burst schedules the step.
    if (_asyncRefCount == 0) scheduleDelivery();
    ++_asyncRefCount;

    _requestOrder.push_back(request);
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        // Once queued, the request's image and loadSuccess belong to the loader until it comes
        // back through the response queue.
        _requestQueue.push_back(request);
    }
    _sleepCondition.notify_one();
}

void TextureCache::cancelCallbacks(const std::string& path) {
    if (_requestOrder.empty()) return;
    const std::string fullPath = fullPathOf(path);
    for (AsyncLoadRequest* request : _requestOrder) {
        // Needs no lock, as the loader never touches callback. The request stays queued, so the
        // pending count still falls to zero.
        if (request->filename == fullPath) request->callback = nullptr;
    }
}

void TextureCache::cancelAllCallbacks() {
    for (AsyncLoadRequest* request : _requestOrder) request->callback = nullptr;
}

void TextureCache::loaderThreadMain() {
    for (;;) {
        AsyncLoadRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            _sleepCondition.wait(lock, [this] { return _needQuit || !_requestQueue.empty(); });
            // Quitting is checked before taking a request, so waiting ones stay queued for a later
            // loader.
            if (_needQuit) break;
            request = _requestQueue.front();
            // Popped under the lock but decoded outside it, so queuing another load never waits
            // for a decode.
            _requestQueue.pop_front();
        }
        // Decoding only: the image was made on the main thread and goes back to it.
        request->loadSuccess = request->image.initWithFileOffMainThread(request->filename);
        {
            std::lock_guard<std::mutex> lock(_responseMutex);
            _responseQueue.push_back(request);
        }
    }
}

// Takes decoded requests in order until the queue is empty or the upload limit is met. With a
// limit of 2 and four new pictures decoded, two become textures this frame and two the next. A
// cached or failed request at the front passes even at the limit, but nothing overtakes a new
// picture that has to wait.
void TextureCache::deliverLoadedImages(float dt) {
    (void)dt;
    int uploads = 0;
    for (;;) {
        AsyncLoadRequest* request = nullptr;
        bool cached = false;
        {
            std::lock_guard<std::mutex> lock(_responseMutex);
            if (_responseQueue.empty()) break;
            request = _responseQueue.front();
            // The file may have been cached since the request was made, by an earlier request or a
            // synchronous load.
            cached = _textures.count(request->filename) != 0;
            // Making a texture is the costly part of a delivery: the rest waits for the next frame.
            if (!cached && request->loadSuccess && uploads >= _maxUploadsPerFrame) break;
            _responseQueue.pop_front();
        }
        // Once off this list, the request can't be reached by a cancel from the callback or
        // deleted a second time by the destructor.
        auto order = std::find(_requestOrder.begin(), _requestOrder.end(), request);
        if (order != _requestOrder.end()) _requestOrder.erase(order);

        Texture2D* texture = nullptr;
        if (cached) {
            texture = _textures[request->filename];
        } else if (request->loadSuccess) {
            ++uploads;
            texture = makeTexture(&request->image);
            if (texture) {
                applyNinePatch(&request->image, texture, request->filename);
                _textures.emplace(request->filename, texture);
                texture->retain();
                texture->autorelease();
            }
        }

        // Taken out first: the callback may cancel, load or remove as it likes.
        LoadCallback callback = std::move(request->callback);
        delete request;
        // Counted down before the callback: if that starts a new load, the count rises again and
        // the check after the loop keeps the step scheduled.
        --_asyncRefCount;
        if (callback) callback(texture);
    }
    if (_asyncRefCount == 0) unscheduleDelivery();
}

void TextureCache::scheduleDelivery() {
    if (_deliveryScheduler) return;
    RenderDirector* director = RenderDirector::get();
    Scheduler* scheduler = director ? director->getScheduler() : nullptr;
    if (!scheduler) {
        log("TextureCache::scheduleDelivery: no scheduler; asynchronous loads are not delivered");
        return;
    }
    // Retained so that unscheduling later reaches this same scheduler, even if the director has
    // another by then.
    scheduler->retain();
    _deliveryScheduler = scheduler;
    scheduler->schedule(static_cast<ScheduleSelector>(&TextureCache::deliverLoadedImages), this, 0.0f, false);
}

void TextureCache::unscheduleDelivery() {
    if (!_deliveryScheduler) return;
    Scheduler* scheduler = _deliveryScheduler;
    _deliveryScheduler = nullptr;
    scheduler->unschedule(static_cast<ScheduleSelector>(&TextureCache::deliverLoadedImages), this);
    scheduler->release();
}

Texture2D* TextureCache::findTexture(const std::string& key) const {
    auto it = _textures.find(key);
    // Textures added from an image may have keys that are not paths, so the exact key is tried
    // first.
    if (it == _textures.end()) it = _textures.find(fullPathOf(key));
    return it == _textures.end() ? nullptr : it->second;
}

// Compares pointers across the whole map, so the cost grows with the number of textures.
std::string TextureCache::keyOfTexture(Texture2D* texture) const {
    for (const auto& entry : _textures) {
        if (entry.second == texture) return entry.first;
    }
    return std::string();
}

void TextureCache::removeTexture(const std::string& key) {
    auto it = _textures.find(key);
    if (it == _textures.end()) it = _textures.find(fullPathOf(key));
    if (it == _textures.end()) return;
    Texture2D* texture = it->second;
    _textures.erase(it);
    // Other holders keep the texture alive, but the next load of the file makes a second one.
    texture->release();
}

void TextureCache::removeAllTextures() {
    std::unordered_map<std::string, Texture2D*> textures;
    // Emptying the map first means nothing triggered by a release can disturb the loop.
    textures.swap(_textures);
    for (auto& entry : textures) entry.second->release();
}

void TextureCache::applyNinePatch(Image* image, Texture2D* texture, const std::string& path) {
    if (!NinePatchImageParser::isNinePatchFile(path)) return;
    NinePatchImageParser parser(
        image, Rect(0, 0, static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight())),
        false);
    texture->setCapInsetsForFrame(nullptr, parser.parseCapInsets());
}

void TextureCache::stopLoader() {
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        // Set under the mutex so that the loader can't miss it between testing its condition and
        // going to sleep.
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    if (_loadingThread) {
        // Waits out a decode in progress, whose result still reaches the response queue.
        if (_loadingThread->joinable()) _loadingThread->join();
        delete _loadingThread;
        _loadingThread = nullptr;
    }
}

std::string TextureCache::dumpDebugInfo() const {
    std::string report;
    char line[4096];
    uint32_t totalBytes = 0;
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        const unsigned long width = static_cast<unsigned long>(texture->getPixelWidth());
        const unsigned long height = static_cast<unsigned long>(texture->getPixelHeight());
        const unsigned int bpp = texture->getBitsPerPixel();
        // Multiplying before dividing keeps formats under 8 bits: 256 x 256 at 4 bpp gives 32768
        // bytes, shown as 32 KB.
        const uint32_t bytes = static_cast<uint32_t>(width * height * bpp / 8);
        totalBytes += bytes;
        std::snprintf(line, sizeof line, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n",
                      entry.first.c_str(), static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()), width, height, static_cast<long>(bpp),
                      static_cast<unsigned long>(bytes / 1024));
        report += line;
    }
    std::snprintf(line, sizeof line, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(_textures.size()), static_cast<unsigned long>(totalBytes / 1024),
                  totalBytes / (1024.0f * 1024.0f));
    report += line;
    return report;
}

}  // namespace ember
