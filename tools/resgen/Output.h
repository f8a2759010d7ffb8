#pragma once
#include <cairo.h>

#include <string>
#include <vector>

#include "Canvas.h"

namespace resgen {

// The resource folder being written, and the list of every picture and frame for the contact sheet.
class Output {
public:
    explicit Output(std::string root);
    ~Output();

    const std::string& root() const { return root_; }
    // Writes a file under the root (sub-folders are made as needed). Files are written only when their
    // bytes changed, so an unchanged resource keeps its time stamp.
    void write(const std::string& relPath, const std::string& bytes);
    void png(const std::string& relPath, const Canvas& c);
    void jpeg(const std::string& relPath, const Canvas& c, int quality = 90);
    // Records a frame (or picture) of a sheet for the contact sheet.
    void preview(const std::string& label, cairo_surface_t* s);

    const std::vector<std::string>& files() const { return files_; }
    void writeContactSheet(const std::string& path) const;
    // Keeps full-size copies of the pictures whose label contains pattern, for writeZoom.
    void setZoom(const std::string& pattern) { zoomPattern_ = pattern; }
    void writeZoom(const std::string& path, int scale) const;

private:
    struct Thumb {
        std::string label;
        cairo_surface_t* image;  // owned, already scaled to the cell
        int srcW, srcH;
    };
    std::string root_;
    std::vector<std::string> files_;
    std::vector<Thumb> thumbs_;
    std::string zoomPattern_;
    std::vector<std::pair<std::string, cairo_surface_t*>> zoomed_;
};

}  // namespace resgen
