/*
 * Wraps a host window and keeps beside it a list of the engine views it shows, each held by one
 * reference. addSubview takes that reference and sets the view's back pointer; viewLeft or the
 * destructor clears the pointer and gives the reference back. The static functions only forward to
 * the main display.
 */
#include "ember/platform/ios/EMWindow.h"

#include <algorithm>

#include "ember/platform/host/Display.h"
#include "ember/platform/host/Window.h"
#include "ember/platform/ios/EMEAGLView.h"

namespace ember {

Rect EMWindow::getMainScreenBounds() {
    const std::shared_ptr<host::Display> screen = host::Display::main();
    return Rect(0, 0, screen->getWidth(), screen->getHeight());
}

float EMWindow::getMainScreenScale() {
    return host::Display::main()->getScale();
}

bool EMWindow::isMainScreenHeadless() {
    return host::Display::main()->isHeadless();
}

void EMWindow::captureNextFrame(const std::string& path) {
    host::Display::main()->captureNextPresent(path);
}

EMWindow::EMWindow(const Rect& frame)
    : _window(std::make_unique<host::Window>(
          host::Rect{frame.origin.x, frame.origin.y, frame.size.width, frame.size.height})) {}

EMWindow::~EMWindow() {
    // The list is emptied and each back pointer cleared before the host view is removed, so a
    // viewLeft call during the removal finds no entry and cannot release the view a second time.
    const std::vector<EMEAGLView*> views = std::move(_views);
    _views.clear();
    for (EMEAGLView* view : views) {
        view->_window = nullptr;
        view->getHostView()->removeFromSuperview();
        view->release();
    }
}

void EMWindow::addSubview(EMEAGLView* view) {
    if (!view) return;
    if (view->_window == this) {
        _window->addSubview(view->getHostView());  // to the front
        return;
    }
    // Taken before the old window lets go, because that window's reference may be the last one.
    view->retain();
    if (view->_window) view->removeFromSuperview();
    _views.push_back(view);
    view->_window = this;
    _window->addSubview(view->getHostView());
}

void EMWindow::makeKeyAndVisible() {
    _window->makeKeyAndVisible();
}

bool EMWindow::isKeyWindow() const {
    return _window->isKeyWindow();
}

void EMWindow::viewLeft(EMEAGLView* view) {
    auto it = std::find(_views.begin(), _views.end(), view);
    if (it == _views.end()) return;
    _views.erase(it);
    view->_window = nullptr;
    view->release();
}

}  // namespace ember
