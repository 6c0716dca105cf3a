// Large generated models for the loading benchmark and for comparing clean
// wires by eye: a torus knot tube as a binary STL (a triangle soup), a bumpy
// sphere as a GLB (indexed, with normals) and a stepped pyramid as a binary STL
// (flat terraces and sharp steps).
#pragma once

#include "support/gltf_file.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace pl::bench {

// A binary STL written triangle by triangle: the 80-byte header, the count,
// then 50-byte records with a zero normal (readers derive it) and zero
// attributes.
class BinaryStl {
public:
    BinaryStl(const std::string& path, const char* title, uint32_t triangles) : out_(path, std::ios::binary) {
        char header[80] = {};
        std::strncpy(header, title, sizeof header - 1);
        out_.write(header, sizeof header);
        out_.write(reinterpret_cast<const char*>(&triangles), 4);
    }
    void triangle(const float* a, const float* b, const float* c) {
        char record[50] = {};
        std::memcpy(record + 12, a, 12);
        std::memcpy(record + 24, b, 12);
        std::memcpy(record + 36, c, 12);
        out_.write(record, sizeof record);
    }

private:
    std::ofstream out_;
};

// A (2, 3) torus knot tube: segments x sides quads, 2 x segments x sides triangles.
inline void writeTorusKnotStl(const std::string& path, int segments, int sides) {
    std::vector<float> grid(size_t(segments) * sides * 3);
    auto curve = [](double t, double* p) {
        const double r = 2.0 + std::cos(3.0 * t);
        p[0] = r * std::cos(2.0 * t), p[1] = r * std::sin(2.0 * t), p[2] = -std::sin(3.0 * t);
    };
    for (int i = 0; i < segments; ++i) {
        const double t = 2.0 * M_PI * i / segments;
        double a[3], b[3];
        curve(t, a);
        curve(t + 1e-4, b);
        double tangent[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double tl = std::sqrt(tangent[0] * tangent[0] + tangent[1] * tangent[1] + tangent[2] * tangent[2]);
        for (double& x : tangent) x /= tl;
        double n[3] = {a[0], a[1], a[2]};
        const double d = n[0] * tangent[0] + n[1] * tangent[1] + n[2] * tangent[2];
        for (int k = 0; k < 3; ++k) n[k] -= d * tangent[k];
        const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& x : n) x /= nl;
        const double bn[3] = {tangent[1] * n[2] - tangent[2] * n[1], tangent[2] * n[0] - tangent[0] * n[2],
                              tangent[0] * n[1] - tangent[1] * n[0]};
        for (int j = 0; j < sides; ++j) {
            const double s = 2.0 * M_PI * j / sides, c = 0.45 * std::cos(s), w = 0.45 * std::sin(s);
            float* g = &grid[(size_t(i) * sides + j) * 3];
            for (int k = 0; k < 3; ++k) g[k] = float(a[k] + c * n[k] + w * bn[k]);
        }
    }
    BinaryStl out(path, "prismaloom benchmark torus knot", 2u * uint32_t(segments) * uint32_t(sides));
    auto at = [&](int i, int j) { return &grid[(size_t(i % segments) * sides + j % sides) * 3]; };
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            out.triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            out.triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
}

// A scanned-looking closed head of noise: a sphere of rings x segments quads
// (2 x rings x segments triangles) whose every vertex is pushed in or out at
// random by up to 2 % of the radius over a few broad bumps, as a raw scan
// is before smoothing, written as a binary STL (a triangle soup). The seed
// fixes the noise.
inline void writeNoisyScanStl(const std::string& path, int rings, int segments, uint32_t seed = 7) {
    std::vector<float> grid(size_t(rings + 1) * segments * 3);
    uint32_t state = seed;
    auto jitter = [&state] {  // xorshift: the same file for the same seed everywhere
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        return float(state) / 4294967296.0f - 0.5f;
    };
    for (int i = 0; i <= rings; ++i) {
        const double theta = M_PI * i / rings;
        for (int j = 0; j < segments; ++j) {
            const double phi = 2.0 * M_PI * j / segments;
            const double broad = 0.06 * std::sin(3.0 * theta) * std::cos(2.0 * phi);
            // The poles stay put, so the surface closes there.
            const double r = (i == 0 || i == rings) ? 1.0 : 1.0 + broad + 0.04 * jitter();
            float* g = &grid[(size_t(i) * segments + j) * 3];
            g[0] = float(r * std::sin(theta) * std::cos(phi));
            g[1] = float(r * std::cos(theta));
            g[2] = float(r * std::sin(theta) * std::sin(phi));
        }
    }
    BinaryStl out(path, "prismaloom benchmark noisy scan", 2u * uint32_t(rings) * uint32_t(segments));
    auto at = [&](int i, int j) { return &grid[(size_t(i) * segments + j % segments) * 3]; };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            out.triangle(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            out.triangle(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
}

// A sphere with bumps: rings x segments quads (2 x rings x segments triangles,
// less the pole caps' degenerate halves), positions, normals and 32-bit indices.
inline void writeBumpySphereGlb(const std::string& path, int rings, int segments) {
    std::vector<float> positions, normals;
    // Both loops include their end value, so the seam column is stored twice and a row has
    // segments + 1 vertices.
    for (int r = 0; r <= rings; ++r) {
        const double theta = M_PI * r / rings;
        for (int s = 0; s <= segments; ++s) {
            const double phi = 2.0 * M_PI * s / segments;
            // sin(7 theta) vanishes at both poles, so each pole row collapses to one point
            // whatever phi is.
            const double radius = 1.0 + 0.06 * std::sin(7.0 * theta) * std::cos(9.0 * phi);
            // This is the direction from the centre, used as the normal too; the bumps do not tilt
            // it.
            const double n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            for (int k = 0; k < 3; ++k) positions.push_back(float(radius * n[k])), normals.push_back(float(n[k]));
        }
    }
    std::vector<uint32_t> indices;
    indices.reserve(size_t(rings) * segments * 6);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // With 1002 segments, r = 1 and s = 0 give a = 1003, b = 1004, c = 2006, d = 2007.
            // Zero-area triangles at the poles are still written, so the index count is exactly
            // rings x segments x 6.
            const uint32_t a = uint32_t(r * (segments + 1) + s), b = a + 1, c = a + uint32_t(segments + 1), d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    pl::test::GltfFile file;
    const int position = file.floats(positions, "VEC3");
    const int normal = file.floats(normals, "VEC3");
    const int index = file.addAccessor(file.addView(pl::test::bytesOf(indices)), pl::test::kUnsignedInt,
                                       indices.size(), "SCALAR");
    // glTF requires bounds on the position accessor. They go in before the text's last character,
    // which must be the closing brace. The largest radius is 1.06, so 1.1 encloses every vertex.
    file.accessors[size_t(position)].insert(file.accessors[size_t(position)].size() - 1,
                                            R"(,"min":[-1.1,-1.1,-1.1],"max":[1.1,1.1,1.1])");
    file.body = R"("meshes":[{"primitives":[{"attributes":{"POSITION":)" + std::to_string(position) +
                R"(,"NORMAL":)" + std::to_string(normal) + R"(},"indices":)" + std::to_string(index) +
                R"(}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0)";
    std::ofstream(path, std::ios::binary) << file.glb();
}

// A stepped pyramid of `steps` terraces on a side x side height field
// (2 x (side - 1)^2 triangles).
inline void writeSteppedPyramidStl(const std::string& path, int side, int steps) {
    auto height = [&](int i, int j) {
        const double x = 2.0 * i / (side - 1) - 1.0, y = 2.0 * j / (side - 1) - 1.0;
        const double ring = std::max(std::fabs(x), std::fabs(y));
        return float(0.12 * std::floor((1.0 - ring) * steps));
    };
    BinaryStl out(path, "prismaloom benchmark stepped pyramid", 2u * uint32_t(side - 1) * uint32_t(side - 1));
    auto at = [&](int i, int j) {
        return std::array<float, 3>{float(2.0 * i / (side - 1) - 1.0), float(2.0 * j / (side - 1) - 1.0), height(i, j)};
    };
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            out.triangle(at(i, j).data(), at(i + 1, j).data(), at(i + 1, j + 1).data());
            out.triangle(at(i, j).data(), at(i + 1, j + 1).data(), at(i, j + 1).data());
        }
}

}  // namespace pl::bench
