#include "platform/graphics/CoverageMask.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

namespace {

constexpr int samplesPerSide = 4;
constexpr std::uint16_t allSamples = 0xFFFF;

bool finite(CGPoint point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

struct Segment {
    CGPoint from;
    CGPoint to;
    bool capAtStart;
    bool capAtEnd;
};

double distanceSquared(CGPoint a, CGPoint b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// Inside the stroke of one segment: the band of the line's width, extended at a square cap, plus a half
// disc at a round cap. A segment of no length is a disc (round cap), a square (square cap) or nothing.
bool insideSegment(const Segment& segment, double halfWidth, CGLineCap cap, CGPoint sample) {
    const double dx = segment.to.x - segment.from.x;
    const double dy = segment.to.y - segment.from.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) {
        if (!segment.capAtStart && !segment.capAtEnd) return false;
        switch (cap) {
        case CGLineCap::butt:
            return false;
        case CGLineCap::round:
            return distanceSquared(sample, segment.from) <= halfWidth * halfWidth;
        case CGLineCap::square:
            return sample.x - segment.from.x > -halfWidth && sample.x - segment.from.x <= halfWidth &&
                   sample.y - segment.from.y > -halfWidth && sample.y - segment.from.y <= halfWidth;
        }
        return false;
    }
    const double ux = dx / length;
    const double uy = dy / length;
    const double along = (sample.x - segment.from.x) * ux + (sample.y - segment.from.y) * uy;
    const double across = (sample.x - segment.from.x) * uy - (sample.y - segment.from.y) * ux;
    const double before = segment.capAtStart && cap == CGLineCap::square ? halfWidth : 0;
    const double after = segment.capAtEnd && cap == CGLineCap::square ? halfWidth : 0;
    if (across > -halfWidth && across <= halfWidth && along > -before && along <= length + after) return true;
    const double radiusSquared = halfWidth * halfWidth;
    // Round caps at open ends; round joins wherever segments meet.
    const bool roundStart = !segment.capAtStart || cap == CGLineCap::round;
    const bool roundEnd = !segment.capAtEnd || cap == CGLineCap::round;
    return (roundStart && distanceSquared(sample, segment.from) <= radiusSquared) ||
           (roundEnd && distanceSquared(sample, segment.to) <= radiusSquared);
}

std::vector<Segment> segmentsOf(const CGPath& path) {
    std::vector<Segment> segments;
    for (const CGPath::Subpath& subpath : path.subpaths()) {
        const auto& points = subpath.points;
        if (!std::all_of(points.begin(), points.end(), finite)) continue;
        if (points.size() == 1) {
            if (!subpath.closed) segments.push_back({points[0], points[0], true, true});
            continue;
        }
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const bool first = i == 0;
            const bool last = i + 2 == points.size();
            segments.push_back({points[i], points[i + 1], first && !subpath.closed, last && !subpath.closed});
        }
        if (subpath.closed) segments.push_back({points.back(), points.front(), false, false});
    }
    return segments;
}

struct Edge {
    CGPoint a;
    CGPoint b;
};

// Every edge of the path, open subpaths closed.
std::vector<Edge> edgesOf(const CGPath& path) {
    std::vector<Edge> edges;
    for (const CGPath::Subpath& subpath : path.subpaths()) {
        const auto& points = subpath.points;
        for (std::size_t i = 0; i < points.size(); ++i)
            edges.push_back({points[i], points[(i + 1) % points.size()]});
    }
    return edges;
}

// An edge counts towards the winding number of the samples of a row only where it crosses that row.
bool crossesRow(const Edge& edge, double sampleY) {
    return (edge.a.y <= sampleY && edge.b.y > sampleY) || (edge.b.y <= sampleY && edge.a.y > sampleY);
}

int windingNumber(const std::vector<Edge>& edges, CGPoint sample) {
    int winding = 0;
    for (const auto& [a, b] : edges) {
        const double side = (b.x - a.x) * (sample.y - a.y) - (sample.x - a.x) * (b.y - a.y);
        if (a.y <= sample.y && b.y > sample.y && side > 0) ++winding;
        if (b.y <= sample.y && a.y > sample.y && side < 0) --winding;
    }
    return winding;
}

} // namespace

CoverageMask::CoverageMask(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      samples_(static_cast<std::size_t>(width_) * height_, 0) {}

CoverageMask CoverageMask::full(int width, int height) {
    CoverageMask mask(width, height);
    std::fill(mask.samples_.begin(), mask.samples_.end(), allSamples);
    mask.extent_ = {0, 0, mask.width_, mask.height_};
    return mask;
}

template <class PrepareRow, class Inside>
void CoverageMask::addShape(double minX, double minY, double maxX, double maxY, Antialiasing antialiasing,
                            const PrepareRow& prepareRow, const Inside& inside) {
    if (!(std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY))) return;
    const int left = static_cast<int>(std::clamp(std::floor(minX) - 1, 0.0, static_cast<double>(width_)));
    const int right = static_cast<int>(std::clamp(std::ceil(maxX) + 1, 0.0, static_cast<double>(width_)));
    const int top = static_cast<int>(std::clamp(std::floor(minY) - 1, 0.0, static_cast<double>(height_)));
    const int bottom = static_cast<int>(std::clamp(std::ceil(maxY) + 1, 0.0, static_cast<double>(height_)));
    if (left >= right || top >= bottom) return;
    if (extent_.left >= extent_.right || extent_.top >= extent_.bottom) {
        extent_ = {left, top, right, bottom};
    } else {
        extent_ = {std::min(extent_.left, left), std::min(extent_.top, top), std::max(extent_.right, right),
                   std::max(extent_.bottom, bottom)};
    }
    // Row by row of samples, so that what holds for a whole row is worked out once.
    for (int y = top; y < bottom; ++y) {
        std::uint16_t* const line = &samples_[static_cast<std::size_t>(y) * width_];
        if (antialiasing == Antialiasing::off) {
            prepareRow(y + 0.5);
            for (int x = left; x < right; ++x)
                if (inside(CGPoint{x + 0.5, y + 0.5})) line[x] = allSamples;
            continue;
        }
        for (int row = 0; row < samplesPerSide; ++row) {
            const double sampleY = y + (row + 0.5) / samplesPerSide;
            prepareRow(sampleY);
            for (int x = left; x < right; ++x) {
                for (int column = 0; column < samplesPerSide; ++column) {
                    if (inside(CGPoint{x + (column + 0.5) / samplesPerSide, sampleY}))
                        line[x] |= static_cast<std::uint16_t>(1u << (row * samplesPerSide + column));
                }
            }
        }
    }
}

void CoverageMask::addStroke(const CGPath& path, double lineWidth, CGLineCap cap, Antialiasing antialiasing) {
    if (!(lineWidth > 0) || !std::isfinite(lineWidth)) return;
    const double halfWidth = lineWidth / 2;
    for (const Segment& segment : segmentsOf(path)) {
        const double reach = halfWidth * 1.5; // covers a square cap's corner
        addShape(
            std::min(segment.from.x, segment.to.x) - reach, std::min(segment.from.y, segment.to.y) - reach,
            std::max(segment.from.x, segment.to.x) + reach, std::max(segment.from.y, segment.to.y) + reach,
            antialiasing, [](double) {},
            [&](CGPoint sample) { return insideSegment(segment, halfWidth, cap, sample); });
    }
}

void CoverageMask::addFill(const CGPath& path, Antialiasing antialiasing) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const CGPath::Subpath& subpath : path.subpaths()) {
        for (const CGPoint& point : subpath.points) {
            if (!finite(point)) return;
            minX = std::min(minX, point.x);
            minY = std::min(minY, point.y);
            maxX = std::max(maxX, point.x);
            maxY = std::max(maxY, point.y);
        }
    }
    const std::vector<Edge> edges = edgesOf(path);
    std::vector<Edge> crossing;
    addShape(
        minX, minY, maxX, maxY, antialiasing,
        [&](double sampleY) {
            crossing.clear();
            std::copy_if(edges.begin(), edges.end(), std::back_inserter(crossing),
                         [&](const Edge& edge) { return crossesRow(edge, sampleY); });
        },
        [&](CGPoint sample) { return windingNumber(crossing, sample) != 0; });
}

void CoverageMask::intersect(const CoverageMask& other) {
    for (std::size_t i = 0; i < samples_.size() && i < other.samples_.size(); ++i)
        samples_[i] &= other.samples_[i];
    extent_ = {std::max(extent_.left, other.extent_.left), std::max(extent_.top, other.extent_.top),
               std::min(extent_.right, other.extent_.right), std::min(extent_.bottom, other.extent_.bottom)};
    if (extent_.left >= extent_.right || extent_.top >= extent_.bottom) extent_ = {};
}

double CoverageMask::coverage(int x, int y) const {
    const std::uint16_t bits = samples_[static_cast<std::size_t>(y) * width_ + x];
    return std::popcount(bits) / static_cast<double>(samplesPerSide * samplesPerSide);
}
