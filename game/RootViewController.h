#pragma once

namespace ember {
class EMEAGLView;
}

// The view controller of the game's window: it holds the GL view, keeps the game in landscape and
// tells the application the view's new size after a rotation.
class RootViewController {
public:
    // Interface orientations, as the device numbers them.
    enum Orientation { PORTRAIT = 1, PORTRAIT_UPSIDE_DOWN = 2, LANDSCAPE_RIGHT = 3, LANDSCAPE_LEFT = 4 };
    // The mask of every orientation but upside-down.
    static constexpr unsigned kSupportedOrientations = 26;

    // The view is not owned: the window holds it.
    void setView(ember::EMEAGLView* view) { _view = view; }
    ember::EMEAGLView* getView() const { return _view; }
    void setWantsFullScreenLayout(bool wants) { _wantsFullScreenLayout = wants; }
    bool wantsFullScreenLayout() const { return _wantsFullScreenLayout; }

    // Only the two landscape orientations.
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    unsigned supportedInterfaceOrientations() const { return kSupportedOrientations; }
    bool shouldAutorotate() const { return true; }
    bool prefersStatusBarHidden() const { return true; }
    // After a rotation: the native view's size in pixels goes to the application.
    void didRotateFromInterfaceOrientation(int fromOrientation);

private:
    ember::EMEAGLView* _view = nullptr;
    bool _wantsFullScreenLayout = false;
};
