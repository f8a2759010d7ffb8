/*
 * Keeps the one display the program draws on, and the work its back ends share: counting presented
 * frames and writing a requested screenshot. The main display is made on first use unless one was
 * set before.
 */
#include "ember/platform/host/Display.h"

#include "ember/platform/host/HeadlessDisplay.h"
#include "ember/platform/host/HostLog.h"
#include "ember/platform/host/Screenshot.h"

namespace ember::host {

namespace {

std::shared_ptr<Display>& mainDisplay() {
    static std::shared_ptr<Display>* display = new std::shared_ptr<Display>();  // outlives static views
    return *display;
}

}  // namespace

Display::Display(float width, float height, float scale) : _width(width), _height(height), _scale(scale) {}

Display::~Display() = default;

std::shared_ptr<Display> Display::main() {
    std::shared_ptr<Display>& display = mainDisplay();
    if (!display) display = std::make_shared<HeadlessDisplay>(800.0f, 480.0f, 1.0f);
    return display;
}

void Display::setMain(std::shared_ptr<Display> display) {
    mainDisplay() = std::move(display);
}

bool Display::openURL(const std::string& url) {
    log("Display::openURL: this screen opens no URL (%s)", url.c_str());
    return false;
}

void Display::presented(int width, int height) {
    ++_presents;
    if (_capturePath.empty()) return;
    // The request is cleared before the write, so it covers one frame only and is not tried again
    // if writing fails.
    const std::string path = _capturePath;
    _capturePath.clear();
    writePngFile(path, width, height, readFramebufferPixels(width, height));
}

}  // namespace ember::host
