/*
 * Packs frames into one power-of-two texture and writes it with a property list that says where
 * each frame went. Writing finds the box to keep of each frame, places the boxes on shelves, then
 * copies the pixels and builds the list in one loop. Boxes and positions share the index of their
 * frame; only a separate list of indexes is sorted, so the property list keeps the order in which
 * frames were added. The size limit is checked before anything is output.
 */
#include "Sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <stdexcept>

namespace resgen {

namespace {

constexpr int kPad = 2;

std::string num(double v) {
    char buf[32];
    // Whole values print without decimals. The others need just one, because centres of
    // whole-pixel boxes fall on halves, as in -1.5.
    if (std::fabs(v - std::round(v)) < 1e-9)
        snprintf(buf, sizeof buf, "%d", int(std::lround(v)));
    else
        snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string xmlEscape(const std::string& s) {
    std::string o;
    for (char ch : s) {
        if (ch == '&')
            o += "&amp;";
        else if (ch == '<')
            o += "&lt;";
        else if (ch == '>')
            o += "&gt;";
        else
            o += ch;
    }
    return o;
}

// Gives the smallest power of two not below v: 300 becomes 512, and 512 stays.
int pow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

}  // namespace

// Takes over the frame's canvas; the name becomes its key in the property list.
void Sheet::add(const std::string& name, Canvas&& frame) {
    frames_.push_back({name, std::make_unique<Canvas>(std::move(frame))});
}

void Sheet::write(Output& out, const std::string& plist, const std::string& texture) {
    struct Placed {
        Box src;   // opaque part inside the frame
        int x, y;  // position in the texture
    };
    std::vector<Placed> placed(frames_.size());
    for (size_t i = 0; i < frames_.size(); ++i) {
        const Canvas& c = *frames_[i].image;
        placed[i].src = trim_ ? opaqueBounds(c.flushed()) : Box{0, 0, c.width(), c.height()};
    }
    // Shelf packing, tallest first; the width grows until the texture is roughly square.
    std::vector<size_t> order(frames_.size());
    std::iota(order.begin(), order.end(), 0);
    // With the tallest first, the first frame on a shelf sets its height. The stable sort keeps
    // equal heights in the order added.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return placed[a].src.h > placed[b].src.h; });
    long area = 0;
    int widest = 0;
    for (auto& p : placed) {
        area += long(p.src.w + kPad) * (p.src.h + kPad);
        widest = std::max(widest, p.src.w + kPad);
    }
    // Leaves room for padding on both sides of the widest frame, so it fits an empty shelf: a
    // width of 100 needs 104 and gives 128. With no frames the texture comes out 2 by 4.
    int texW = pow2(std::max(widest + kPad, int(std::sqrt(double(area)))));
    int texH = 0;
    for (;;) {
        int x = kPad, y = kPad, shelf = 0;
        for (size_t i : order) {
            Placed& p = placed[i];
            if (x + p.src.w + kPad > texW) {
                x = kPad;
                y += shelf + kPad;
                shelf = 0;
            }
            p.x = x;
            p.y = y;
            x += p.src.w + kPad;
            shelf = std::max(shelf, p.src.h);
        }
        texH = pow2(y + shelf + kPad);
        // Unless the shape is acceptable or the width has reached 4096, the width doubles and all
        // frames are placed afresh.
        if (texH <= texW * 2 || texW >= 4096) break;
        texW *= 2;
    }
    if (texW > 4096 || texH > 4096) throw std::runtime_error("sheet too large: " + plist);

    Canvas tex(texW, texH);
    std::string frames;
    for (size_t i = 0; i < frames_.size(); ++i) {
        const Canvas& c = *frames_[i].image;
        const Placed& p = placed[i];
        cairo_t* cr = tex.cr();
        cairo_save(cr);
        cairo_rectangle(cr, p.x, p.y, p.src.w, p.src.h);
        cairo_clip(cr);
        // Shifts the frame so that the corner of its cut lands on the packed position; the clip
        // keeps the rest off the neighbours.
        cairo_set_source_surface(cr, c.surface(), p.x - p.src.x, p.y - p.src.y);
        cairo_paint(cr);
        cairo_restore(cr);
        // Offset of the cut's centre from the frame's centre, y pointing up.
        const double ox = (p.src.x + p.src.w / 2.0) - c.width() / 2.0;
        // A frame 100 high whose cut covers the top 40 rows gets 50 - 20 = 30. An untrimmed frame
        // gets 0.
        const double oy = c.height() / 2.0 - (p.src.y + p.src.h / 2.0);
        frames += "        <key>" + xmlEscape(frames_[i].name) + "</key>\n        <dict>\n";
        frames += "            <key>frame</key>\n            <string>{{" + num(p.x) + "," + num(p.y) + "},{" +
                  num(p.src.w) + "," + num(p.src.h) + "}}</string>\n";
        frames +=
            "            <key>offset</key>\n            <string>{" + num(ox) + "," + num(oy) + "}</string>\n";
        frames += "            <key>rotated</key>\n            <false/>\n";
        // Unlike the offset, this box counts y down from the top of the frame.
        frames += "            <key>sourceColorRect</key>\n            <string>{{" + num(p.src.x) + "," +
                  num(p.src.y) + "},{" + num(p.src.w) + "," + num(p.src.h) + "}}</string>\n";
        frames += "            <key>sourceSize</key>\n            <string>{" + num(c.width()) + "," +
                  num(c.height()) + "}</string>\n        </dict>\n";
        out.preview(plist + ": " + frames_[i].name, c.surface());
    }
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n    <key>frames</key>\n    <dict>\n" +
        frames +
        "    </dict>\n    <key>metadata</key>\n    <dict>\n"
        "        <key>format</key>\n        <integer>2</integer>\n"
        "        <key>realTextureFileName</key>\n        <string>" +
        xmlEscape(texture) +
        "</string>\n"
        "        <key>size</key>\n        <string>{" +
        num(texW) + "," + num(texH) +
        "}</string>\n"
        "        <key>textureFileName</key>\n        <string>" +
        xmlEscape(texture) +
        "</string>\n"
        "    </dict>\n</dict>\n</plist>\n";
    out.write(texture, encodePng(tex.flushed()));
    out.write(plist, doc);
}

}  // namespace resgen
