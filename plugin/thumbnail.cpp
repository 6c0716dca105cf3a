/*
 * Paints a small picture in software and packs it into 32-bit pixels, once, on the first request.
 * One canvas of float colours passes through every drawing step: backdrop, glints, six small
 * prisms, then the large one. Each step blends with or adds to what the canvas already holds, so
 * the order of the calls is the stacking order. Colours may rise above 1 while drawing; the final
 * conversion to bytes compresses them. The random sequence starts from a fixed seed, so the
 * picture does not vary between runs.
 */
#include "plugin/thumbnail.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pl {

namespace {

constexpr int kWidth = static_cast<int>(kThumbnailWidth);
constexpr int kHeight = static_cast<int>(kThumbnailHeight);
constexpr float kPi = 3.14159265f;

struct Rgb {
    float r, g, b;
};

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb mix(Rgb a, Rgb b, float t) { return a * (1.0f - t) + b * t; }

struct Vec2 {
    float x, y;
};

struct Vec3 {
    float x, y, z;
};

Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The prism colours: cyan through blue-violet to magenta-pink, t in 0..1.
Rgb prismGradient(float t) {
    const Rgb cyan{0.20f, 0.85f, 1.00f}, violet{0.50f, 0.40f, 1.00f}, pink{1.00f, 0.30f, 0.78f};
    t = clamp01(t);
    // Two linear halves meet at violet: t = 0.25 gives the midpoint of cyan and violet, (0.35,
    // 0.625, 1.0). Input outside 0..1 has been clamped, so callers may pass a hue span that runs
    // past the end.
    return t < 0.5f ? mix(cyan, violet, t * 2.0f) : mix(violet, pink, t * 2.0f - 1.0f);
}

// Projects p onto the line through a and b and clamps the position to the segment, so beyond an
// end the result is the distance to that end point. A segment of zero length falls back to the
// distance to a.
float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    const float t = len2 > 0.0f ? clamp01(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2) : 0.0f;
    const float ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Signed distance to a convex polygon (negative inside), any winding.
float convexDistance(Vec2 p, const Vec2* v, int n) {
    float area = 0.0f;
    for (int i = 0; i < n; ++i) {
        const Vec2 a = v[i], b = v[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    // The sign of the doubled shoelace area tells the winding, and multiplying by it makes every
    // edge normal point outward.
    const float orient = area >= 0.0f ? 1.0f : -1.0f;
    // Starts below any real distance, because the result is the largest of the distances to the
    // edge lines. For the centre of a unit square all four are -0.5, so the result is -0.5.
    float d = -1e9f;
    for (int i = 0; i < n; ++i) {
        const Vec2 a = v[i], b = v[(i + 1) % n];
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float len = std::sqrt(ex * ex + ey * ey);
        // Repeated points make an edge without a direction; skipping it avoids a division by zero.
        if (len <= 0.0f) continue;
        // Outward normal for counter-clockwise order is (ey, -ex).
        d = std::max(d, orient * ((p.x - a.x) * ey - (p.y - a.y) * ex) / len);
    }
    return d;
}

// Row-major float image. Drawing callbacks get a reference to each pixel, so they can read the
// layers below before writing.
class Canvas {
public:
    // The vector value-initialises its elements, so the canvas starts black.
    Canvas() : pixels_(static_cast<size_t>(kWidth * kHeight)) {}

    Rgb& at(int x, int y) { return pixels_[static_cast<size_t>(y * kWidth + x)]; }

    // Pixel centres as float coordinates.
    template <typename F>
    void forEach(F&& f) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) f(Vec2{x + 0.5f, y + 0.5f}, at(x, y));
    }

private:
    std::vector<Rgb> pixels_;
};

// A dark blue-violet frame that reads as video: soft colour blobs, a horizon
// glow, scanlines and a vignette.
void drawBackdrop(Canvas& canvas) {
    canvas.forEach([](Vec2 p, Rgb& out) {
        const float u = p.x / kWidth, v = p.y / kHeight;
        Rgb c = mix(Rgb{0.07f, 0.04f, 0.16f}, Rgb{0.02f, 0.02f, 0.07f}, v);
        const auto blob = [&](float bx, float by, float radius, Rgb colour) {
            // Distances are fractions of the image; the 0.75 keeps blobs round when the height is
            // three quarters of the width.
            const float dx = u - bx, dy = (v - by) * 0.75f;
            return colour * std::exp(-(dx * dx + dy * dy) / (radius * radius));
        };
        c = c + blob(0.18f, 0.25f, 0.22f, {0.10f, 0.05f, 0.22f});
        c = c + blob(0.85f, 0.78f, 0.25f, {0.02f, 0.10f, 0.18f});
        c = c + blob(0.80f, 0.15f, 0.18f, {0.14f, 0.03f, 0.14f});
        // A faint horizon under the models.
        const float horizon = std::exp(-std::pow((v - 0.72f) / 0.05f, 2.0f));
        c = c + Rgb{0.06f, 0.05f, 0.14f} * horizon;
        // Scanlines and a slow horizontal shimmer.
        const float scan = (static_cast<int>(p.y) % 3 == 0) ? 0.80f : 1.0f;
        const float shimmer = 1.0f + 0.06f * std::sin(v * 40.0f + std::sin(u * 6.0f) * 2.0f);
        // Applied after the blobs and horizon are added, so the stripes darken them too. Glints
        // and prisms come later and stay unstriped.
        c = c * (scan * shimmer);
        const float dx = u - 0.5f, dy = v - 0.5f;
        // The centre keeps full brightness because 1.15 is clamped to 1; at a corner the squared
        // distance is 0.5, which leaves 1.15 - 0.65 = 0.5.
        c = c * clamp01(1.15f - 1.3f * (dx * dx + dy * dy));
        out = c;
    });
}

struct PrismPose {
    Vec2 centre;    // in pixels
    float size;     // pixels per model unit at the model's centre
    float yaw, pitch, roll;
    float hueFrom, hueTo;  // span of prismGradient across the prism
    float intensity;
};

// A triangular prism drawn as a lit wireframe over a translucent, video-like
// fill of its front faces, with a soft glow around every edge.
void drawPrism(Canvas& canvas, const PrismPose& pose) {
    std::array<Vec3, 6> v{};
    constexpr float kHalfLength = 0.85f;
    // Corners sit at 90, 210 and 330 degrees on a unit circle. Index i is on the +z end and i + 3
    // is its partner on the -z end; the face and edge lists rely on this pairing.
    for (int i = 0; i < 3; ++i) {
        const float a = kPi / 2.0f + static_cast<float>(i) * 2.0f * kPi / 3.0f;
        v[i] = {std::cos(a), std::sin(a), kHalfLength};
        v[i + 3] = {std::cos(a), std::sin(a), -kHalfLength};
    }
    const float cy = std::cos(pose.yaw), sy = std::sin(pose.yaw);
    const float cp = std::cos(pose.pitch), sp = std::sin(pose.pitch);
    const float cr = std::cos(pose.roll), sr = std::sin(pose.roll);
    // Rotates by roll about z, then yaw about y, then pitch about x. Changing this order changes
    // the pose.
    for (Vec3& p : v) {
        Vec3 q{p.x * cr - p.y * sr, p.x * sr + p.y * cr, p.z};
        q = {q.x * cy + q.z * sy, q.y, -q.x * sy + q.z * cy};
        p = {q.x, q.y * cp - q.z * sp, q.y * sp + q.z * cp};
    }
    constexpr float kCamera = 4.0f;  // camera on +z looking at the origin
    std::array<Vec2, 6> s{};
    for (int i = 0; i < 6; ++i) {
        // Perspective scale: a point at z = 0 gets exactly pose.size, one at z = 1 gets 4/3 of it.
        // No corner is further than about 1.31 from the origin, so the divisor stays positive.
        // Subtracting y puts the model's up towards smaller row numbers.
        const float k = pose.size * kCamera / (kCamera - v[i].z);
        s[i] = {pose.centre.x + v[i].x * k, pose.centre.y - v[i].y * k};
    }

    struct Face {
        int count;
        int idx[4];
    };
    // Corners are listed around each outline, as the polygon distance and the edge matching both
    // need. The fourth index of a triangle is only filler, since loops stop at count.
    const Face faces[5] = {
        {3, {0, 1, 2, 0}}, {3, {3, 4, 5, 3}}, {4, {0, 1, 4, 3}}, {4, {1, 2, 5, 4}}, {4, {2, 0, 3, 5}},
    };
    bool facing[5];
    float shade[5];
    const Vec3 light{-0.4f, 0.6f, 0.7f};
    for (int f = 0; f < 5; ++f) {
        const Face& face = faces[f];
        Vec3 centroid{0, 0, 0};
        for (int i = 0; i < face.count; ++i) centroid = add(centroid, v[face.idx[i]]);
        const float inv = 1.0f / static_cast<float>(face.count);
        centroid = {centroid.x * inv, centroid.y * inv, centroid.z * inv};
        Vec3 n = cross(sub(v[face.idx[1]], v[face.idx[0]]), sub(v[face.idx[2]], v[face.idx[0]]));
        // Turning the normal away from the origin makes the winding of the face table irrelevant.
        if (dot(n, centroid) < 0.0f) n = {-n.x, -n.y, -n.z};  // the prism is centred on the origin
        const float len = std::sqrt(dot(n, n));
        n = {n.x / len, n.y / len, n.z / len};
        // Tests against the direction to the camera from this face, not a fixed view axis, so the
        // result agrees with the perspective projection.
        facing[f] = dot(n, sub(Vec3{0, 0, kCamera}, centroid)) > 0.0f;
        // Shade runs from 0.35 for faces turned away from the light to 1.0 for one facing it.
        shade[f] = 0.35f + 0.65f * clamp01(dot(n, light) / std::sqrt(dot(light, light)));
    }

    // Each edge with whether a front face owns it.
    struct Edge {
        int a, b;
        bool front;
    };
    std::vector<Edge> edges;
    // Stores an edge once, whichever way round its ends are given, and marks it front if at least
    // one face sharing it is visible. Needs facing to be filled in first.
    const auto addEdge = [&](int a, int b) {
        for (Edge& e : edges)
            if ((e.a == a && e.b == b) || (e.a == b && e.b == a)) return;
        bool front = false;
        for (int f = 0; f < 5; ++f)
            for (int i = 0; i < faces[f].count; ++i) {
                const int fa = faces[f].idx[i], fb = faces[f].idx[(i + 1) % faces[f].count];
                if (((fa == a && fb == b) || (fa == b && fb == a)) && facing[f]) front = true;
            }
        edges.push_back({a, b, front});
    };
    // Each pass adds one edge of either end triangle and the side joining them, nine edges in
    // total.
    for (int i = 0; i < 3; ++i) {
        addEdge(i, (i + 1) % 3);
        addEdge(i + 3, (i + 1) % 3 + 3);
        addEdge(i, i + 3);
    }

    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Vec2& p : s) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // At size 60 the line is 2.1 pixels wide and the glow radius 13.2; at size 16 the line would
    // be 0.56, so the minimum of 1 applies.
    const float lineWidth = std::max(1.0f, pose.size * 0.035f);
    const float glowRadius = pose.size * 0.22f;

    canvas.forEach([&](Vec2 p, Rgb& out) {
        // Skips pixels more than three glow radii outside the bounds, where an edge's glow is
        // below exp(-9), about 0.0001, so the cut does not show.
        if (p.x < minX - 3 * glowRadius || p.x > maxX + 3 * glowRadius || p.y < minY - 3 * glowRadius ||
            p.y > maxY + 3 * glowRadius)
            return;
        // Diagonal colour sweep across the prism.
        const float t = (p.x - minX) / std::max(1.0f, maxX - minX) * 0.7f +
                        (p.y - minY) / std::max(1.0f, maxY - minY) * 0.3f;
        const Rgb edgeColour = prismGradient(pose.hueFrom + (pose.hueTo - pose.hueFrom) * t);

        // Front faces: the video seen through a tinted, lit surface.
        for (int f = 0; f < 5; ++f) {
            if (!facing[f]) continue;
            Vec2 poly[4];
            for (int i = 0; i < faces[f].count; ++i) poly[i] = s[faces[f].idx[i]];
            // One-pixel antialiasing ramp: full half a pixel inside the outline, 0.5 on it, zero
            // half a pixel outside.
            const float coverage = clamp01(0.5f - convexDistance(p, poly, faces[f].count));
            if (coverage <= 0.0f) continue;
            const float bands = 0.75f + 0.25f * std::sin((p.x * 0.6f + p.y) * 0.35f) * std::sin(p.y * 0.12f);
            const Rgb fill = edgeColour * (0.55f * shade[f] * bands);
            // Keeps 35 percent of the picture underneath, so earlier layers show through the face.
            out = mix(out, out * 0.35f + fill, coverage * 0.8f * pose.intensity);
        }

        // Edges: crisp core plus glow; edges behind the prism are dimmer.
        float glow = 0.0f, core = 0.0f;
        for (const Edge& e : edges) {
            const float d = segmentDistance(p, s[e.a], s[e.b]);
            const float weight = e.front ? 1.0f : 0.35f;
            // Taking the maximum keeps corners, where edges meet, from becoming brighter than the
            // lines. The glow is summed instead, and capped at 2 when it is added.
            core = std::max(core, weight * clamp01(lineWidth * 0.5f + 0.5f - d));
            glow += weight * std::exp(-(d * d) / (glowRadius * glowRadius));
        }
        const Rgb white{1.0f, 1.0f, 1.0f};
        const Rgb coreColour = mix(edgeColour, white, 0.3f);
        out = mix(out, coreColour * 1.2f, core * pose.intensity);
        out = out + edgeColour * (0.45f * std::min(glow, 2.0f) * pose.intensity);
    });
}

// Small four-pointed glints, placed by a fixed pseudo-random sequence.
void drawGlints(Canvas& canvas) {
    // An xorshift generator must start non-zero, or it would return zero for ever. The low 24 bits
    // divided by 2^24 give a value from 0 up to, but not including, 1.
    uint32_t seed = 0x2545F491u;
    const auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        return static_cast<float>(seed & 0xFFFFFFu) / 16777216.0f;
    };
    // Each glint draws five numbers: x, y, two for the size and one for the colour. Adding or
    // removing a draw moves all later glints.
    for (int i = 0; i < 26; ++i) {
        const Vec2 c{next() * kWidth, next() * kHeight * 0.8f};
        // Multiplying two random values favours small glints: sizes lie between 0.6 and 2.2 and
        // average about 1.0.
        const float size = 0.6f + 1.6f * next() * next();
        const Rgb colour = prismGradient(next());
        canvas.forEach([&](Vec2 p, Rgb& out) {
            const float dx = std::abs(p.x - c.x), dy = std::abs(p.y - c.y);
            if (dx > 12.0f || dy > 12.0f) return;
            const float spot = std::exp(-(dx * dx + dy * dy) / (size * size));
            // Each term is thin across one axis and fades slowly along the other; together they
            // form the four points.
            const float rays =
                std::exp(-dy * dy / 0.3f - dx / (size * 2.5f)) + std::exp(-dx * dx / 0.3f - dy / (size * 2.5f));
            out = out + colour * (0.9f * spot + 0.25f * rays * size);
        });
    }
}

uint8_t toByte(float v) {
    // Soft roll-off so overlapping glows saturate gently instead of clipping.
    const float mapped = 1.0f - std::exp(-std::max(0.0f, v) * 1.25f);
    // Mapped values from 0.92 up become 255, which an input of about 2.02 reaches. An input of 1.0
    // gives about 204, leaving room for brighter glows.
    const float encoded = std::pow(clamp01(mapped / 0.92f), 1.0f / 1.15f);
    return static_cast<uint8_t>(std::lround(encoded * 255.0f));
}

std::vector<uint32_t> drawThumbnail() {
    Canvas canvas;
    drawBackdrop(canvas);
    drawGlints(canvas);
    // Six small copies on a ring behind the main prism.
    for (int i = 0; i < 6; ++i) {
        // Copies stand 60 degrees apart, and the same angle is added to their yaw, so each is
        // turned differently. The second is centred near (224, 194).
        const float a = static_cast<float>(i) * 2.0f * kPi / 6.0f;
        const float h = static_cast<float>(i) / 6.0f;
        const PrismPose copy{{160.0f + 128.0f * std::cos(a), 120.0f + 86.0f * std::sin(a)},
                             16.0f,
                             -0.9f + a,
                             0.2f,
                             0.0f,
                             h,
                             h + 0.35f,
                             0.75f};
        drawPrism(canvas, copy);
    }
    // Drawn last so that it covers the ring, and spans the whole gradient from cyan to pink.
    drawPrism(canvas, PrismPose{{160.0f, 122.0f}, 60.0f, -0.9f, 0.22f, 0.0f, 0.0f, 1.0f, 1.0f});

    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = canvas.at(x, y);
            // Red goes in the highest byte and opaque alpha in the lowest, so pure red at full
            // strength is 0xFF0000FF.
            pixels[static_cast<size_t>(y * kWidth + x)] =
                (uint32_t{toByte(c.r)} << 24) | (uint32_t{toByte(c.g)} << 16) | (uint32_t{toByte(c.b)} << 8) | 0xFFu;
        }
    return pixels;
}

}  // namespace

// The local static is drawn on the first call, even when that call comes from another file's
// static initialiser. Later calls return the same pointer; the vector keeps ownership, so callers
// must not free it.
const uint32_t* thumbnailPixels() {
    static const std::vector<uint32_t> pixels = drawThumbnail();
    return pixels.data();
}

}  // namespace pl
