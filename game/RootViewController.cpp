/*
 * Lets the screen turn only to the two landscape orientations and, after a turn, passes the native
 * view's size to the application; the view comes from the director, not from _view, and a turn
 * without one is ignored.
 */
#include "RootViewController.h"

#include "ember/loop/Director.h"
#include "ember/loop/GLView.h"
#include "ember/platform/ios/Application.h"
#include "ember/platform/ios/EMEAGLView.h"

using namespace ember;

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == LANDSCAPE_RIGHT || orientation == LANDSCAPE_LEFT;
}

void RootViewController::didRotateFromInterfaceOrientation(int /*fromOrientation*/) {
    GLView* glView = Director::getInstance()->getOpenGLView();
    if (!glView) return;
    auto* native = static_cast<EMEAGLView*>(glView->getNativeView());
    Application* app = Application::getInstance();
    if (native && app) app->applicationScreenSizeChanged(native->getWidth(), native->getHeight());
}
