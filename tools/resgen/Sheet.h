#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Output.h"

namespace resgen {

// Frames packed into one texture and described by a format-2 property list.
class Sheet {
public:
    // trim: frames are cut to their opaque pixels and carry their offset and source size.
    explicit Sheet(bool trim = true) : trim_(trim) {}
    void add(const std::string& name, Canvas&& frame);
    // Writes "<texture>" and "<plist>"; the texture file name is stored in the metadata.
    void write(Output& out, const std::string& plist, const std::string& texture);
    size_t size() const { return frames_.size(); }

private:
    struct Frame {
        std::string name;
        std::unique_ptr<Canvas> image;
    };
    bool trim_;
    std::vector<Frame> frames_;
};

}  // namespace resgen
