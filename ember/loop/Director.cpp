#include "ember/loop/Director.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <utility>

#include "ember/core/AsyncTaskPool.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Configuration.h"
#include "ember/core/EventCustom.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"
#include "ember/core/RetainScope.h"
#include "ember/core/Scheduler.h"
#include "ember/core/ScriptEngineManager.h"
#include "ember/core/StringUtils.h"
#include "ember/core/Touch.h"
#include "ember/core/UserDefault.h"
#include "ember/core/Value.h"
#include "ember/loop/Console.h"
#include "ember/loop/DisplayLinkDirector.h"
#include "ember/loop/GLView.h"
#include "ember/loop/StatsImage.h"
#include "ember/renderer/FrameBuffer.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLProgramStateCache.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/RenderDirector.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/RenderState.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/ActionManager.h"
#include "ember/scene/AnimationCache.h"
#include "ember/scene/Camera.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/FontFNT.h"
#include "ember/scene/FontFreeType.h"
#include "ember/scene/ImmediateDrawing.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/Scene.h"
#include "ember/scene/SpriteFrameCache.h"
#include "ember/scene/TransitionScene.h"

namespace ember {

namespace {

Director* sharedDirector = nullptr;

Director::AnimationIntervalHandler& animationIntervalHandler() {
    static Director::AnimationIntervalHandler handler;
    return handler;
}

constexpr ssize_t kSceneStackCapacity = 15;

// While paused, frames are drawn at four a second.
constexpr float kPausedAnimationInterval = 1.0f / 4;

// The statistics filters start from a 60 frames-a-second step.
float previousFilteredDeltaTime = 0.016f;
float previousSecondsPerFrame = 0.0f;
// The counts the statistics labels show; a label is set again only when its count changes.
unsigned long lastShownDrawCalls = 0;
unsigned long lastShownVertices = 0;

// The texture cache's key of the statistics picture.
const char* const kStatsImageKey = "/em_fps_images";
constexpr int kStatsCellWidth = 12;
constexpr int kStatsCellHeight = 32;
constexpr float kStatsLineSpacing = 22.0f;

void releaseLabel(LabelAtlas*& label) {
    if (label) label->release();
    label = nullptr;
}

// One statistics line (one reference for the caller): cells of the picture's pixels, scaled to points.
LabelAtlas* makeStatsLabel(const std::string& text, Texture2D* texture, float scale) {
    LabelAtlas* label = LabelAtlas::create();
    if (!label) return nullptr;
    label->retain();
    label->setIgnoreContentScaleFactor(true);
    if (!label->initWithString(text, texture, kStatsCellWidth, kStatsCellHeight, '.')) {
        label->release();
        return nullptr;
    }
    label->setScale(scale);
    return label;
}

// The console that log lines go to. Lines may come from any thread, so the console is reached, and
// let go, under one lock.
std::mutex logConsoleMutex;
Console* logConsole = nullptr;

void forwardLogLine(const char* line) {
    std::lock_guard<std::mutex> lock(logConsoleMutex);
    if (logConsole) logConsole->log(line);
}

// A hook installed by someone else (a test capturing the log) is left in place.
void attachLogConsole(Console* console) {
    {
        std::lock_guard<std::mutex> lock(logConsoleMutex);
        logConsole = console;
    }
    if (!getLogConsoleHook()) setLogConsoleHook(&forwardLogLine);
}

void detachLogConsole(Console* console) {
    std::lock_guard<std::mutex> lock(logConsoleMutex);
    if (logConsole == console) logConsole = nullptr;
}

// The director as the renderer's caches ask for it.
class RendererDirector : public RenderDirector {
public:
    Scheduler* getScheduler() override {
        Director* director = Director::getInstance();
        return director ? director->getScheduler() : nullptr;
    }
    Ref* addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) override {
        Director* director = Director::getInstance();
        EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
        if (!dispatcher) return nullptr;
        dispatcher->retain();
        dispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
        return dispatcher;
    }
    void removeEventListener(Ref* dispatcher, EventListener* listener) override {
        static_cast<EventDispatcher*>(dispatcher)->removeEventListener(listener);
    }
};

SceneDirector* directorForScene() {
    return Director::getInstance();
}

Vec2 touchLocation(const Vec2& pointInView) {
    Director* director = Director::getInstance();
    return director ? director->convertToGL(pointInView) : pointInView;
}

// The layers below reach the director through what they declare. It is installed before main runs,
// so that a node, a touch or a cache made first still finds the director, and makes it, as asking the
// director directly would. (The renderer's side is never destroyed: caches may outlive main.)
[[maybe_unused]] const bool lowerLayersJoined = [] {
    SceneDirector::setInstanceFunction(&directorForScene);
    RenderDirector::set(new RendererDirector());
    Touch::setLocationConverter(&touchLocation);
    return true;
}();

}  // namespace

// What the renderer, its commands and its programs read from the frame loop.
class Director::Environment : public RenderEnvironment {
public:
    explicit Environment(Director* director) : _director(director) {}

    const Mat4& getProjectionMatrix() const override {
        return _director->getMatrix(MatrixStackType::PROJECTION);
    }
    unsigned int getTotalFrames() const override { return _director->getTotalFrames(); }
    double getAnimationInterval() const override { return _director->getAnimationInterval(); }
    void resetMatrixStacks() override { _director->resetMatrixStack(); }
    Rect getVisibleRect() const override {
        return Rect(_director->getVisibleOrigin(), _director->getVisibleSize());
    }
    bool getVisitingCameraViewDepth(const Mat4& transform, float* depth) const override {
        const Camera* camera = Camera::getVisitingCamera();
        if (!camera) return false;
        *depth = camera->getViewDepth(transform);
        return true;
    }
    bool cullsAgainstScreen() const override {
        Scene* scene = _director->getRunningScene();
        return scene && Camera::getVisitingCamera() == scene->getDefaultCamera();
    }
    Vec2 projectToWindow(const Vec3& worldPoint) const override {
        if (const Camera* camera = Camera::getVisitingCamera()) return camera->project(worldPoint);
        return Vec2(worldPoint.x, worldPoint.y);
    }
    bool getScreenCulling(ScreenCulling* culling) const override {
        culling->culls = cullsAgainstScreen();
        culling->visibleRect = getVisibleRect();
        const Camera* camera = Camera::getVisitingCamera();
        culling->throughCamera = camera != nullptr;
        if (camera) {
            // What Camera::project uses.
            culling->viewProjection = camera->getViewProjectionMatrix();
            const Size window = _director->getWinSize();
            culling->windowWidth = window.width;
            culling->windowHeight = window.height;
        }
        return true;
    }
    Renderer* getRenderer() const override { return _director->getRenderer(); }
    float getContentScaleFactor() const override { return _director->getContentScaleFactor(); }

private:
    Director* _director;
};

Director* Director::getInstance() {
    if (!sharedDirector) {
        sharedDirector = new (std::nothrow) DisplayLinkDirector();
        if (sharedDirector) sharedDirector->init();
    }
    return sharedDirector;
}

void Director::setAnimationIntervalHandler(AnimationIntervalHandler handler) {
    animationIntervalHandler() = std::move(handler);
}

void Director::announceAnimationInterval() {
    if (animationIntervalHandler()) animationIntervalHandler()(_animationInterval);
}

Director::Director() = default;

bool Director::init() {
    setDefaultValues();

    _runningScene = nullptr;
    _nextScene = nullptr;
    _notificationNode = nullptr;
    _scenesStack.reserve(kSceneStackCapacity);

    _accumDt = 0.0f;
    _frameRate = 0.0f;
    _totalFrames = 0;
    _lastUpdate = TimeOfDay();
    _secondsPerFrame = 1.0f;
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _restartDirectorInNextLoop = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _contentScaleFactor = 1.0f;

    _console = new (std::nothrow) Console(this);
    attachLogConsole(_console);

    _scheduler = new (std::nothrow) Scheduler();
    // Actions advance before every other per-frame update.
    _actionManager = new (std::nothrow) ActionManager();
    scheduleActionManager();

    _eventDispatcher = new (std::nothrow) EventDispatcher();
    _eventAfterDraw = new (std::nothrow) EventCustom("director_after_draw");
    _eventAfterVisit = new (std::nothrow) EventCustom("director_after_visit");
    _eventBeforeUpdate = new (std::nothrow) EventCustom("director_before_update");
    _eventAfterUpdate = new (std::nothrow) EventCustom("director_after_update");
    _eventProjectionChanged = new (std::nothrow) EventCustom("director_projection_changed");
    for (EventCustom* event : {_eventAfterDraw, _eventAfterVisit, _eventBeforeUpdate, _eventAfterUpdate,
                               _eventProjectionChanged}) {
        if (event) event->setUserData(this);
    }

    createTextureCache();
    resetMatrixStack();
    _renderer = new (std::nothrow) Renderer();
    RenderState::StateBlock::createDefault();

    _environment = std::make_unique<Environment>(this);
    RenderEnvironment::set(_environment.get());
    return true;
}

Director::~Director() {
    releaseLabel(_FPSLabel);
    releaseLabel(_drawnVerticesLabel);
    releaseLabel(_drawnBatchesLabel);
    if (_runningScene) _runningScene->release();
    _runningScene = nullptr;
    if (_notificationNode) _notificationNode->release();
    _notificationNode = nullptr;
    // A director destroyed without a reset still ends the loader thread.
    destroyTextureCache();
    // Nodes may keep the scheduler alive; it must not call a manager that is gone.
    if (_scheduler && _actionManager) _scheduler->unscheduleUpdate(_actionManager);
    if (_scheduler) _scheduler->release();
    _scheduler = nullptr;
    if (_actionManager) _actionManager->release();
    _actionManager = nullptr;

    delete _eventBeforeUpdate;
    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;
    _eventBeforeUpdate = _eventAfterUpdate = _eventAfterDraw = _eventAfterVisit = _eventProjectionChanged =
        nullptr;

    if (_defaultFBO) _defaultFBO->release();
    _defaultFBO = nullptr;

    delete _renderer;
    _renderer = nullptr;
    detachLogConsole(_console);
    delete _console;
    _console = nullptr;

    _scenesStack.clear();
    // Purging hands the view to its own end; a director destroyed without a purge still lets go.
    if (_openGLView) _openGLView->release();
    _openGLView = nullptr;

    if (_eventDispatcher) _eventDispatcher->release();
    _eventDispatcher = nullptr;

    Configuration::destroyInstance();

    if (RenderEnvironment::get() == _environment.get()) RenderEnvironment::set(nullptr);
    if (sharedDirector == this) sharedDirector = nullptr;
}

void Director::scheduleActionManager() {
    if (_scheduler && _actionManager)
        _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
}

void Director::setDefaultValues() {
    Configuration* conf = Configuration::getInstance();

    const double fps = conf->getValue("ember.fps", Value(60)).asDouble();
    _oldAnimationInterval = _animationInterval = static_cast<float>(1.0 / fps);

    _displayStats = conf->getValue("ember.display_fps", Value(false)).asBool();

    const std::string projection = conf->getValue("ember.gl.projection", Value("3d")).asString();
    if (projection == "3d") {
        _projection = Projection::THREE_D;
    } else if (projection == "2d") {
        _projection = Projection::TWO_D;
    } else if (projection == "custom") {
        _projection = Projection::CUSTOM;
    }

    const std::string pngFormat =
        conf->getValue("ember.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pngFormat == "rgba8888") {
        Texture2D::setDefaultPixelFormat(PixelFormat::RGBA8888);
    } else if (pngFormat == "rgba4444") {
        Texture2D::setDefaultPixelFormat(PixelFormat::RGBA4444);
    } else if (pngFormat == "rgba5551") {
        Texture2D::setDefaultPixelFormat(PixelFormat::RGB5A1);
    }

    Image::setPVRPremultipliedAlpha(
        conf->getValue("ember.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

// ---- The frame ----

void Director::drawScene() {
    calculateDeltaTime();

    if (_openGLView) _openGLView->pollEvents();

    if (!_paused) {
        _eventDispatcher->dispatchEvent(_eventBeforeUpdate);
        _scheduler->update(_deltaTime);
        _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    }

    _renderer->clear();
    experimental::FrameBuffer::clearAll();

    // The switch comes after the updates and before the drawing.
    if (_nextScene) setNextScene();

    pushMatrix(MatrixStackType::MODELVIEW);

    if (_runningScene) {
        _runningScene->stepPhysicsAndNavigation(_deltaTime);
        _renderer->clearDrawStats();
        _runningScene->render(_renderer);
        _eventDispatcher->dispatchEvent(_eventAfterVisit);
    }

    if (_notificationNode) _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);

    if (_displayStats) showStats();

    _renderer->render();

    _eventDispatcher->dispatchEvent(_eventAfterDraw);

    popMatrix(MatrixStackType::MODELVIEW);

    _totalFrames++;

    if (_openGLView) _openGLView->swapBuffers();

    if (_displayStats) calculateMPF();
}

void Director::calculateDeltaTime() {
    TimeOfDay now;
    if (!getTimeOfDay(&now)) {
        log("Director::calculateDeltaTime: the clock gave no time; this frame's time step is 0");
        _deltaTime = 0;
        return;
    }

    if (_nextDeltaTimeZero) {
        _deltaTime = 0;
        _nextDeltaTimeZero = false;
    } else {
        _deltaTime = static_cast<float>(now.seconds - _lastUpdate.seconds) +
                     static_cast<float>(now.microseconds - _lastUpdate.microseconds) / 1000000.0f;
        if (!(_deltaTime > 0)) _deltaTime = 0;
    }
    _lastUpdate = now;
}

void Director::showStats() {
    if (_isStatusLabelUpdated) {
        createStatsLabel();
        _isStatusLabelUpdated = false;
    }
    _accumDt += _deltaTime;
    if (!_displayStats) return;

    // The filter runs even when the labels could not be made, so that the frame rate stays readable.
    const float filtered = _deltaTime * 0.1f + previousFilteredDeltaTime * 0.9f;
    previousFilteredDeltaTime = filtered;
    _frameRate = 1.0f / filtered;
    if (!_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel) return;

    // The frame-rate text changes at most about ten times a second.
    if (_accumDt > 0.1f) {
        _FPSLabel->setString(StringUtils::format("%.1f / %.3f", 1.0f / filtered, _secondsPerFrame));
        _accumDt = 0.0f;
    }
    const auto drawCalls = static_cast<unsigned long>(_renderer->getDrawnBatches());
    const auto vertices = static_cast<unsigned long>(_renderer->getDrawnVertices());
    if (drawCalls != lastShownDrawCalls) {
        _drawnBatchesLabel->setString(StringUtils::format("GL calls:%6lu", drawCalls));
        lastShownDrawCalls = drawCalls;
    }
    if (vertices != lastShownVertices) {
        _drawnVerticesLabel->setString(StringUtils::format("GL verts:%6lu", vertices));
        lastShownVertices = vertices;
    }

    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

void Director::createStatsLabel() {
    std::string fpsText = "00.0";
    std::string drawCallsText = "000";
    std::string verticesText = "00000";
    if (!_FPSLabel) {
        // A display made from scratch shows its start texts until its first updates, whatever an
        // earlier display had shown.
        lastShownDrawCalls = 0;
        lastShownVertices = 0;
        _accumDt = 0.0f;
    } else {
        fpsText = _FPSLabel->getString();
        if (_drawnBatchesLabel) drawCallsText = _drawnBatchesLabel->getString();
        if (_drawnVerticesLabel) verticesText = _drawnVerticesLabel->getString();
        releaseLabel(_FPSLabel);
        releaseLabel(_drawnBatchesLabel);
        releaseLabel(_drawnVerticesLabel);
        if (_textureCache) _textureCache->removeTexture(kStatsImageKey);
        FileUtils::getInstance()->purgeFullPathCache();
    }

    const PixelFormat previousFormat = Texture2D::getDefaultPixelFormat();
    Texture2D::setDefaultPixelFormat(PixelFormat::RGBA4444);
    auto* image = new (std::nothrow) Image();
    if (!image || !image->initWithData(kStatsImagePNG, static_cast<ssize_t>(kStatsImagePNGLength))) {
        log("Director::createStatsLabel: the statistics picture cannot be decoded; no statistics are shown");
        Texture2D::setDefaultPixelFormat(previousFormat);
        if (image) image->release();
        return;
    }
    Texture2D* texture = getTextureCache()->addImage(image, kStatsImageKey);
    image->release();
    if (!texture) {
        log("Director::createStatsLabel: the statistics picture cannot become a texture; no statistics are shown");
        Texture2D::setDefaultPixelFormat(previousFormat);
        return;
    }

    const float scale = 1.0f / _contentScaleFactor;
    _FPSLabel = makeStatsLabel(fpsText, texture, scale);
    _drawnBatchesLabel = makeStatsLabel(drawCallsText, texture, scale);
    _drawnVerticesLabel = makeStatsLabel(verticesText, texture, scale);
    Texture2D::setDefaultPixelFormat(previousFormat);

    const auto spacing = static_cast<float>(static_cast<int>(kStatsLineSpacing / _contentScaleFactor));
    const Vec2 origin = getVisibleOrigin();
    if (_drawnVerticesLabel) _drawnVerticesLabel->setPosition(origin + Vec2(0.0f, spacing * 2));
    if (_drawnBatchesLabel) _drawnBatchesLabel->setPosition(origin + Vec2(0.0f, spacing));
    if (_FPSLabel) _FPSLabel->setPosition(origin);
}

void Director::calculateMPF() {
    TimeOfDay now;
    if (!getTimeOfDay(&now)) return;
    const float raw = static_cast<float>(now.seconds - _lastUpdate.seconds) +
                      static_cast<float>(now.microseconds - _lastUpdate.microseconds) / 1000000.0f;
    _secondsPerFrame = raw * 0.1f + previousSecondsPerFrame * 0.9f;
    previousSecondsPerFrame = _secondsPerFrame;
}

void Director::setNotificationNode(Node* node) {
    if (node == _notificationNode) return;
    if (node) node->retain();
    if (_notificationNode) _notificationNode->release();
    _notificationNode = node;
}

// ---- Pause, end, reset ----

void Director::pause() {
    if (_paused) return;
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(kPausedAnimationInterval);
    _paused = true;
}

void Director::resume() {
    if (!_paused) return;
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0;
    _nextDeltaTimeZero = true;
}

void Director::purgeDirector() {
    reset();

    if (_openGLView) {
        // The view's end gives up the reference the director took.
        GLView* view = _openGLView;
        _openGLView = nullptr;
        view->end();
    }

    // The last reference: the destructor runs and the process-wide instance becomes null.
    release();
}

void Director::reset() {
    // The loader thread and the task pool's threads read files through the file utilities and use the
    // caches destroyed below: they stop first (the pool waits for the tasks that run).
    if (_textureCache) _textureCache->stopLoader();
    AsyncTaskPool::destroyInstance();

    // No change is pending any more: a transition that runs lets its incoming scene go too.
    _nextScene = nullptr;
    Scene* running = _runningScene;
    if (_runningScene) {
        _runningScene->onExit();
        // With the stack still in place, a transition cleans up only what the stack does not hold.
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;

    if (_scheduler) _scheduler->unscheduleAll();

    if (_eventDispatcher) _eventDispatcher->removeAllEventListeners();

    // Covered scenes left the stage when they were covered but still hold their actions, and the action
    // manager holds their nodes: without a clean-up they would never be freed. Each once, from the top
    // down, as pops would.
    std::vector<Scene*> cleaned{running};
    for (ssize_t i = _scenesStack.size() - 1; i >= 0; --i) {
        Scene* scene = _scenesStack.at(i);
        if (std::find(cleaned.begin(), cleaned.end(), scene) != cleaned.end()) continue;
        cleaned.push_back(scene);
        scene->cleanup();
    }
    _scenesStack.clear();
    _sendCleanupScene = false;

    stopAnimation();

    if (_notificationNode) _notificationNode->release();
    _notificationNode = nullptr;
    releaseLabel(_FPSLabel);
    releaseLabel(_drawnBatchesLabel);
    releaseLabel(_drawnVerticesLabel);
    // Shown again after a restart, the display makes its labels anew.
    _isStatusLabelUpdated = true;

    // Again, in case a scene's exit asked for an asynchronous load or started a task.
    if (_textureCache) _textureCache->stopLoader();
    AsyncTaskPool::destroyInstance();

    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();

    ImmediateDrawing::reset();

    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    UserDefault::destroyInstance();

    GL::resetStateCache();
    RenderState::StateBlock::destroyDefault();

    destroyTextureCache();
}

void Director::restartDirector() {
    reset();

    RenderState::StateBlock::createDefault();
    createTextureCache();

    scheduleActionManager();

    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
        ScriptEvent event{ScriptEventType::kRestartEvent, nullptr};
        engine->sendEvent(&event);
    }
}

// ---- Texture cache ----

TextureCache* Director::getTextureCache() {
    if (!_textureCache) createTextureCache();
    return _textureCache;
}

void Director::createTextureCache() {
    if (!_textureCache) _textureCache = new (std::nothrow) TextureCache();
}

void Director::destroyTextureCache() {
    if (!_textureCache) return;
    TextureCache* cache = _textureCache;
    _textureCache = nullptr;
    cache->stopLoader();
    cache->release();
}

// ---- The view ----

void Director::setOpenGLView(GLView* view) {
    if (view == _openGLView) return;

    if (view) Configuration::getInstance()->gatherGPUInfo();

    if (view) view->retain();
    if (_openGLView) _openGLView->release();
    _openGLView = view;
    if (!_openGLView) return;

    // Frames are drawn for the director that has the view, even if something else took over between.
    RenderEnvironment::set(_environment.get());

    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    _isStatusLabelUpdated = true;

    setGLDefaultValues();

    if (_renderer) _renderer->prepareGLResources();

    if (_eventDispatcher) _eventDispatcher->setEnabled(true);

    experimental::FrameBuffer* frameBuffer = experimental::FrameBuffer::getDefault(_openGLView);
    if (frameBuffer != _defaultFBO) {
        if (frameBuffer) frameBuffer->retain();
        if (_defaultFBO) _defaultFBO->release();
        _defaultFBO = frameBuffer;
    }
}

void Director::setGLDefaultValues() {
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (_renderer) _renderer->setDepthTest(false);
    setProjection(_projection);
}

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const {
    return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
    return _openGLView ? _openGLView->getVisibleOrigin() : Vec2(0, 0);
}

// ---- Scene stack ----

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("Director::runWithScene: no scene given; ignored");
        return;
    }
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        log("Director::pushScene: no scene given; ignored");
        return;
    }
    _scenesStack.pushBack(scene);
    _nextScene = scene;
    noteStackChange();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("Director::replaceScene: no scene given; ignored");
        return;
    }
    if (!_runningScene) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) return;

    // After the last scene was popped the director ends; the scene waits on the stack for that.
    if (_scenesStack.empty()) {
        pushScene(scene);
        return;
    }
    Scene* leaving = _scenesStack.back();
    leaving->retain();
    _scenesStack.replace(_scenesStack.size() - 1, scene);
    _nextScene = scene;
    letGoOfScene(leaving);
    leaving->release();
    noteStackChange();
}

void Director::popScene() {
    if (_scenesStack.empty()) {
        log("Director::popScene: no scene on the stack; ignored");
        return;
    }
    Scene* leaving = _scenesStack.back();
    leaving->retain();
    _scenesStack.popBack();
    if (_scenesStack.empty()) {
        _nextScene = nullptr;
        end();
    } else {
        _nextScene = _scenesStack.back();
    }
    letGoOfScene(leaving);
    leaving->release();
    noteStackChange();
}

void Director::popToSceneStackLevel(int level) {
    if (level < 0) {
        log("Director::popToSceneStackLevel: level %d is ignored", level);
        return;
    }
    if (level == 0) {
        end();
        return;
    }
    if (level >= _scenesStack.size()) return;

    // From the top down, so that a transition still finds the scenes under it on the stack.
    while (_scenesStack.size() > level) {
        Scene* leaving = _scenesStack.back();
        leaving->retain();
        _scenesStack.popBack();
        letGoOfScene(leaving);
        leaving->release();
    }
    _nextScene = _scenesStack.back();
    noteStackChange();
}

bool Director::isSceneOnStack(const Scene* scene) const {
    for (Scene* s : _scenesStack) {
        if (s == scene) return true;
    }
    return false;
}

bool Director::handOverScene(Scene* transition, Scene* incoming) {
    if (!incoming || transition != _runningScene || _scenesStack.empty() || _scenesStack.back() != transition)
        return false;
    if (_nextScene && _nextScene != transition) return false;
    replaceScene(incoming);
    return true;
}

void Director::letGoOfScene(Scene* scene) {
    if (scene == _runningScene || scene->isRunning() || isSceneOnStack(scene)) return;
    scene->cleanup();
}

void Director::noteStackChange() {
    _sendCleanupScene = _runningScene && !isSceneOnStack(_runningScene);
}

void Director::setNextScene() {
    if (!_nextScene) return;
    if (_nextScene == _runningScene) {
        _nextScene = nullptr;
        return;
    }

    Scene* leaving = _runningScene;
    auto* transition = dynamic_cast<TransitionScene*>(_nextScene);
    if (leaving) {
        // A transition that runs already is shown by the leaving one (it is the scene that one fades
        // from): it comes back as a plain scene would, once the leaving one has exited.
        if (transition && !transition->isRunning()) {
            // The transition fades from the leaving scene, exits it and cleans it up.
            transition->takeOverOutScene(leaving);
        } else {
            // The next scene is still pending here: a transition that leaves hands over to it only.
            leaving->onExitTransitionDidStart();
            leaving->onExit();
            if (!isSceneOnStack(leaving)) leaving->cleanup();
        }
    }
    // The leaving scene's callbacks may have changed what comes next, down to nothing (the last scene
    // popped: the director ends at the next loop).
    _runningScene = _nextScene;
    if (_runningScene) _runningScene->retain();
    _nextScene = nullptr;
    if (leaving) leaving->release();

    // A transition handing over has entered its incoming scene already.
    if (Scene* entering = _runningScene; entering && !entering->isRunning()) {
        const RetainScope keep(entering);
        entering->onEnter();
        // Not when its callbacks stopped it again.
        if (entering == _runningScene && entering->isRunning()) entering->onEnterTransitionDidFinish();
    }
    noteStackChange();
}

// ---- Projection and coordinates ----

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;

    if (_openGLView) _openGLView->setViewportInPoints(0, 0, size.width, size.height);

    switch (projection) {
        case Projection::TWO_D: {
            loadIdentityMatrix(MatrixStackType::PROJECTION);
            Mat4 orthographic;
            Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthographic);
            multiplyMatrix(MatrixStackType::PROJECTION, orthographic);
            loadIdentityMatrix(MatrixStackType::MODELVIEW);
            break;
        }
        case Projection::THREE_D: {
            const float zeye = getZEye();
            loadIdentityMatrix(MatrixStackType::PROJECTION);
            Mat4 perspective;
            Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &perspective);
            multiplyMatrix(MatrixStackType::PROJECTION, perspective);
            Mat4 lookAt;
            Mat4::createLookAt(Vec3(size.width / 2, size.height / 2, zeye),
                               Vec3(size.width / 2, size.height / 2, 0), Vec3(0, 1, 0), &lookAt);
            multiplyMatrix(MatrixStackType::PROJECTION, lookAt);
            loadIdentityMatrix(MatrixStackType::MODELVIEW);
            break;
        }
        case Projection::CUSTOM:
        default:
            break;
    }

    _projection = projection;
    GL::onProjectionChanged();
    if (_eventDispatcher && _eventProjectionChanged) _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

Vec2 Director::convertToGL(const Vec2& point) const {
    if (!_openGLView) {
        log("Director::convertToGL: no GL view; the point is returned as it is");
        return point;
    }
    const Size design = _openGLView->getDesignResolutionSize();
    if (!(design.width > 0 && design.height > 0)) return point;

    const Mat4 clip = getMatrix(MatrixStackType::PROJECTION) * getMatrix(MatrixStackType::MODELVIEW);
    Mat4 inverse = clip;
    if (clip.m[15] == 0.0f || !inverse.inverse()) {
        log("Director::convertToGL: the projection is singular; the point is returned as it is");
        return point;
    }
    const float zClip = clip.m[14] / clip.m[15];

    const Vec4 glCoord(2.0f * point.x / design.width - 1.0f, 1.0f - 2.0f * point.y / design.height, zClip,
                       1.0f);
    Vec4 world;
    inverse.transformVector(glCoord, &world);
    if (world.w == 0.0f || !std::isfinite(world.w)) return point;
    return Vec2(world.x / world.w, world.y / world.w);
}

Vec2 Director::convertToUI(const Vec2& point) const {
    if (!_openGLView) {
        log("Director::convertToUI: no GL view; the point is returned as it is");
        return point;
    }
    const Size design = _openGLView->getDesignResolutionSize();
    const Mat4 clip = getMatrix(MatrixStackType::PROJECTION) * getMatrix(MatrixStackType::MODELVIEW);
    Vec4 clipCoord;
    clip.transformVector(Vec4(point.x, point.y, 0.0f, 1.0f), &clipCoord);
    if (clipCoord.w == 0.0f || !std::isfinite(clipCoord.w)) return point;
    const float x = clipCoord.x / clipCoord.w;
    const float y = clipCoord.y / clipCoord.w;
    return Vec2((x + 1.0f) * 0.5f * design.width, (1.0f - y) * 0.5f * design.height);
}

}  // namespace ember
