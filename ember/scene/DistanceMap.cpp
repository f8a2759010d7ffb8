/*
 * Turns 8-bit coverage into a signed distance map. make pads the bitmap, transforms the coverage
 * for distances outside the shape and its complement for those inside, and encodes the difference
 * as bytes. transform computes gradients, gives each pixel a starting distance from its own
 * coverage and sweeps until no pixel gets closer. The steps share one Field, whose vectors lead
 * back to an edge pixel, so a distance is measured from there rather than added up step by step.
 */
#include "ember/scene/DistanceMap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ember {

namespace {

// Stands for "no edge found yet"; any real distance replaces it.
constexpr double kFar = 1000000.0;
// Smaller gains are ignored, so rounding cannot keep the sweeps going.
constexpr double kEpsilon = 0.001;
constexpr double kSqrt2 = 1.4142136;

struct Field {
    const std::vector<double>& image;
    int width;
    int height;
    std::vector<double> gx, gy;
    // From each pixel back to the pixel that holds its nearest edge.
    std::vector<int> vx, vy;
    std::vector<double> distance;

    double at(int x, int y) const { return image[static_cast<size_t>(y) * width + x]; }
};

// Sobel-like gradients of the partly covered pixels, normalised.
void computeGradients(Field& f) {
    f.gx.assign(f.image.size(), 0.0);
    f.gy.assign(f.image.size(), 0.0);
    // The outermost pixels keep a zero gradient, because their 3 x 3 neighbourhood would leave the
    // image.
    for (int y = 1; y < f.height - 1; ++y) {
        for (int x = 1; x < f.width - 1; ++x) {
            const double a = f.at(x, y);
            if (a <= 0.0 || a >= 1.0) continue;
            double gx = -f.at(x - 1, y - 1) - kSqrt2 * f.at(x - 1, y) - f.at(x - 1, y + 1) + f.at(x + 1, y - 1) +
                        kSqrt2 * f.at(x + 1, y) + f.at(x + 1, y + 1);
            double gy = -f.at(x - 1, y - 1) - kSqrt2 * f.at(x, y - 1) - f.at(x + 1, y - 1) + f.at(x - 1, y + 1) +
                        kSqrt2 * f.at(x, y + 1) + f.at(x + 1, y + 1);
            const double length = std::sqrt(gx * gx + gy * gy);
            if (length > 0.0) {
                gx /= length;
                gy /= length;
            }
            const size_t i = static_cast<size_t>(y) * f.width + x;
            f.gx[i] = gx;
            f.gy[i] = gy;
        }
    }
}

// Distance from a pixel's centre to the edge inside it, for coverage a along the gradient.
double edgeDistance(double gx, double gy, double a) {
    // Exact for an edge parallel to a pixel side: coverage 0.25 gives 0.25. It also catches a zero
    // gradient, which would divide by zero below.
    if (gx == 0.0 || gy == 0.0) return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy) std::swap(gx, gy);
    // The coverage at which the edge passes through a pixel corner. For a gradient of (0.8, 0.6)
    // it is 0.375: coverage 0.1 cuts off a triangle and gives about 0.39, while 0.5 takes the
    // middle case and gives 0.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1) return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// Distance from pixel i through the vector (dx, dy) back to its edge pixel.
double distanceThrough(const Field& f, int x, int y, int dx, int dy) {
    const int ex = x - dx;
    const int ey = y - dy;
    if (ex < 0 || ey < 0 || ex >= f.width || ey >= f.height) return kFar;
    const size_t edge = static_cast<size_t>(ey) * f.width + ex;
    const double a = std::clamp(f.image[edge], 0.0, 1.0);
    if (a == 0.0) return kFar;
    const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    // An edge pixel measures itself along its gradient, others along the direction to it. With
    // (dx, dy) = (2, 0) and coverage 0.25 the result is 2 + 0.25.
    const double df = length == 0.0 ? edgeDistance(f.gx[edge], f.gy[edge], a) : edgeDistance(dx, dy, a);
    return length + df;
}

// Takes the neighbour's edge when it is closer; true when the pixel changed.
bool relax(Field& f, int x, int y, int nx, int ny) {
    if (nx < 0 || ny < 0 || nx >= f.width || ny >= f.height) return false;
    const size_t i = static_cast<size_t>(y) * f.width + x;
    const size_t n = static_cast<size_t>(ny) * f.width + nx;
    // Extends the neighbour's vector by the step to this pixel: a left neighbour with (2, 0)
    // offers (3, 0).
    const int dx = f.vx[n] + (x - nx);
    const int dy = f.vy[n] + (y - ny);
    const double d = distanceThrough(f, x, y, dx, dy);
    if (d >= f.distance[i] - kEpsilon) return false;
    f.distance[i] = d;
    f.vx[i] = dx;
    f.vy[i] = dy;
    return true;
}

// One pass over a row in the given direction, against the row already swept (rowStep) and the
// pixel just visited.
bool sweepRow(Field& f, int y, int rowStep, bool leftToRight, bool withRow) {
    bool changed = false;
    const int step = leftToRight ? 1 : -1;
    for (int x = leftToRight ? 0 : f.width - 1; x >= 0 && x < f.width; x += step) {
        if (withRow) {
            changed |= relax(f, x, y, x - 1, y - rowStep);
            changed |= relax(f, x, y, x, y - rowStep);
            changed |= relax(f, x, y, x + 1, y - rowStep);
        }
        changed |= relax(f, x, y, x - step, y);
    }
    return changed;
}

// Each round sweeps down and then up, and every row both ways, so an edge can spread in all
// directions. It ends because each accepted change lowers a distance by more than kEpsilon.
void propagate(Field& f) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (int y = 0; y < f.height; ++y) {
            changed |= sweepRow(f, y, 1, true, true);
            changed |= sweepRow(f, y, 1, false, false);
        }
        for (int y = f.height - 1; y >= 0; --y) {
            changed |= sweepRow(f, y, -1, false, true);
            changed |= sweepRow(f, y, -1, true, false);
        }
    }
}

}  // namespace

std::vector<double> DistanceMap::transform(const std::vector<double>& image, int width, int height) {
    if (width <= 0 || height <= 0 || image.size() != static_cast<size_t>(width) * height) return {};
    Field f{image, width, height, {}, {}, {}, {}, {}};
    computeGradients(f);
    f.vx.assign(image.size(), 0);
    f.vy.assign(image.size(), 0);
    f.distance.resize(image.size());
    for (size_t i = 0; i < image.size(); ++i) {
        const double a = image[i];
        // Coverage above one half starts negative, as the edge lies beyond the pixel's centre; the
        // final clamp turns that into 0, but only after the sweeps have compared the signed
        // values.
        f.distance[i] = a <= 0.0 ? kFar : a < 1.0 ? edgeDistance(f.gx[i], f.gy[i], a) : 0.0;
    }
    propagate(f);
    for (double& d : f.distance) d = std::max(d, 0.0);
    return std::move(f.distance);
}

std::vector<unsigned char> DistanceMap::make(const unsigned char* coverage, int width, int height) {
    if (!coverage || width <= 0 || height <= 0) return {};
    // The empty margin leaves room for the falloff outside the shape: a bitmap 10 wide gives a map
    // 16 wide.
    const int w = width + 2 * Spread;
    const int h = height + 2 * Spread;
    std::vector<double> image(static_cast<size_t>(w) * h, 0.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image[static_cast<size_t>(y + Spread) * w + x + Spread] =
                coverage[static_cast<size_t>(y) * width + x] / 255.0;
        }
    }
    const std::vector<double> outside = transform(image, w, h);
    for (double& v : image) v = 1.0 - v;
    const std::vector<double> inside = transform(image, w, h);

    std::vector<unsigned char> map(image.size());
    for (size_t i = 0; i < map.size(); ++i) {
        // One pixel outside gives 112, one inside 144. The clamp is reached 8 pixels away on
        // either side, and a blank bitmap becomes all 0.
        const double value = 128.0 - 16.0 * (outside[i] - inside[i]);
        map[i] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
    }
    return map;
}

}  // namespace ember
