#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "ember/core/Ref.h"
#include "ember/renderer/Image.h"

namespace ember {

class Scheduler;
class Texture2D;

// Turns picture files into textures once and hands the same texture to every later request for the
// file. Textures are keyed by the file's full path and the cache holds one reference to each.
//
// Loads are synchronous, or asynchronous: a loader thread reads and decodes the file (and does nothing
// else: no GL, no reference counts, no main-thread state), and a per-frame step of the director's
// scheduler turns decoded images into textures on the main thread and calls the requesters back, at most
// getMaxUploadsPerFrame new textures a frame so that a burst of loads does not stall one frame.
// Everything but the loader thread's own work runs on the main thread.
class TextureCache : public Ref {
public:
    using LoadCallback = std::function<void(Texture2D*)>;

    // One asynchronous load. Created and deleted on the main thread; the loader thread writes only
    // image and loadSuccess, the main thread only callback.
    struct AsyncLoadRequest {
        AsyncLoadRequest(const std::string& fullPath, const LoadCallback& onLoaded)
            : filename(fullPath), callback(onLoaded) {}

        std::string filename;
        LoadCallback callback;
        Image image;
        bool loadSuccess = false;
    };

    static constexpr int kDefaultMaxUploadsPerFrame = 2;

    TextureCache();
    // Stops the loader thread when it still runs, frees the loads still pending (their callbacks are
    // not called) and releases every texture.
    ~TextureCache() override;

    virtual std::string getDescription() const;

    // The texture of the file, loaded and cached on first use; null when the file cannot be found,
    // decoded or made into a texture.
    Texture2D* addImage(const std::string& path);
    // The texture cached under key, else one made from the image and cached under key (autoreleased
    // once, so that after the frame the cache holds the only reference); null when the image cannot
    // become a texture.
    Texture2D* addImage(Image* image, const std::string& key);

    // Loads the file on the loader thread and calls back on the main thread with its texture. A cached
    // texture, or null for a file that does not exist, is called back at once.
    virtual void addImageAsync(const std::string& path, const LoadCallback& callback);
    // The loads of the file still pending will call nobody; they still run and cache their textures.
    virtual void cancelCallbacks(const std::string& path);
    virtual void cancelAllCallbacks();

    // By the key as given, then by its full path.
    Texture2D* findTexture(const std::string& key) const;
    // The key the texture is cached under, or an empty string.
    std::string keyOfTexture(Texture2D* texture) const;
    // By the key as given, then by its full path; the cache's reference is released.
    void removeTexture(const std::string& key);
    void removeAllTextures();

    // Ends the loader thread and waits for it. A later asynchronous load starts a new one, which takes
    // up the loads still waiting.
    void stopLoader();

    // One line per texture (key, references, GL name, size, bits per pixel, memory) and a total line.
    std::string dumpDebugInfo() const;

    // New textures made per frame by the delivery step (at least 1); cached results and failures do not
    // count.
    void setMaxUploadsPerFrame(int uploads) { _maxUploadsPerFrame = uploads < 1 ? 1 : uploads; }
    int getMaxUploadsPerFrame() const { return _maxUploadsPerFrame; }
    // Asynchronous loads not yet called back.
    int getPendingAsyncLoads() const { return _asyncRefCount; }
    bool isLoaderRunning() const { return _loadingThread != nullptr; }

private:
    // Records the cap insets of a nine-patch picture on its texture.
    void applyNinePatch(Image* image, Texture2D* texture, const std::string& path);
    void loaderThreadMain();
    // The scheduled main-thread step.
    void deliverLoadedImages(float dt);
    void scheduleDelivery();
    void unscheduleDelivery();

    std::thread* _loadingThread = nullptr;
    // Every pending request in the order of creation; main thread only.
    std::deque<AsyncLoadRequest*> _requestOrder;
    // Guarded by _requestMutex, with _needQuit.
    std::deque<AsyncLoadRequest*> _requestQueue;
    // Guarded by _responseMutex.
    std::deque<AsyncLoadRequest*> _responseQueue;
    std::mutex _requestMutex;
    std::mutex _responseMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;
    int _asyncRefCount = 0;
    std::unordered_map<std::string, Texture2D*> _textures;
    // The scheduler running the delivery step while it is scheduled (retained).
    Scheduler* _deliveryScheduler = nullptr;
    int _maxUploadsPerFrame = kDefaultMaxUploadsPerFrame;
};

}  // namespace ember
