// Files for logo tests: a model with a part tagged for the logo, logo
// pictures as PNG and SVG (one drawing in both), and an SVG and a PNG slow to decode.
#pragma once

#include "support/gltf_file.h"
#include "support/stb_image_write.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace pl::test {

// Two squares facing the viewer with UVs 0..1: a "Body" square from -1 to 1
// at depth 0, and a "Logo" square (its material tagged for the logo) from
// -0.4 to 0.4, 0.01 in front of it.
inline void writeLogoSpotModel(const std::string& path) {
    GltfFile file;
    auto square = [&file](float half, float z) {
        const std::vector<float> corners = {-half, -half, z, half, -half, z, half, half, z, -half, half, z};
        const std::vector<float> uvs = {0, 1, 1, 1, 1, 0, 0, 0};
        const int positions = file.addAccessor(file.addView(bytesOf(corners)), kFloat, 4, "VEC3",
                                               ",\"min\":[" + std::to_string(-half) + "," + std::to_string(-half) +
                                                   "," + std::to_string(z) + "],\"max\":[" + std::to_string(half) +
                                                   "," + std::to_string(half) + "," + std::to_string(z) + "]");
        const int texcoords = file.floats(uvs, "VEC2");
        const int indices = file.indices({0, 1, 2, 0, 2, 3});
        return std::to_string(positions) + R"(,"TEXCOORD_0":)" + std::to_string(texcoords) + R"(},"indices":)" +
               std::to_string(indices);
    };
    const std::string body = square(1.0f, 0.0f), logo = square(0.4f, 0.01f);
    file.body = R"("materials":[{"name":"Body"},{"name":"Logo"}],"meshes":[{"primitives":[{"attributes":{"POSITION":)" +
                body + R"(,"material":0},{"attributes":{"POSITION":)" + logo +
                R"(,"material":1}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0)";
    std::ofstream(path, std::ios::binary) << file.embedded();
}

// A PNG of one colour.
inline bool writeSolidPng(const std::string& path, int width, int height, const uint8_t rgba[4]) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (int c = 0; c < 4; ++c) pixels[i + c] = rgba[c];
    return stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) != 0;
}

// An SVG of one colour filling its whole canvas.
inline void writeSolidSvg(const std::string& path, int width, int height, const char* colour) {
    std::ofstream(path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
                        << "\"><rect width=\"" << width << "\" height=\"" << height << "\" fill=\"" << colour
                        << "\"/></svg>";
}

// An SVG whose decode takes a while (about half a second here) yet stays
// within the decoder's cost budget: a dozen translucent shapes over the
// whole of a large canvas, each drawn over every pixel.
inline void writeSlowSvg(const std::string& path, const char* colour = "#0000ff") {
    std::ofstream out(path);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000\" height=\"4000\">"
        << "<rect width=\"4000\" height=\"4000\" fill=\"" << colour << "\"/>";
    for (int i = 0; i < 10; ++i)
        out << "<rect width=\"4000\" height=\"4000\" fill=\"" << colour << "\" fill-opacity=\"0.5\"/>";
    out << "</svg>";
}

// The same drawing as PNG and as SVG, side x side: four quadrants (red, green,
// blue and yellow from the top left, clockwise) under a white disc.
inline bool writeQuadrantsPng(const std::string& path, int side) {
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * side + x) * 4];
            const bool right = x >= side / 2, bottom = y >= side / 2;
            const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}};
            const uint8_t* c = colours[(bottom ? 2 : 0) + (right ? 1 : 0)];
            const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
            const bool disc = dx * dx + dy * dy <= (side / 6.0) * (side / 6.0);
            for (int k = 0; k < 3; ++k) pixel[k] = disc ? 255 : c[k];
            pixel[3] = 255;
        }
    return stbi_write_png(path.c_str(), side, side, 4, pixels.data(), side * 4) != 0;
}
inline void writeQuadrantsSvg(const std::string& path, int side) {
    const std::string h = std::to_string(side / 2), s = std::to_string(side);
    std::ofstream(path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << s << "\" height=\"" << s << "\">"
                        << "<rect width=\"" << h << "\" height=\"" << h << "\" fill=\"#ff0000\"/>"
                        << "<rect x=\"" << h << "\" width=\"" << h << "\" height=\"" << h << "\" fill=\"#00ff00\"/>"
                        << "<rect y=\"" << h << "\" width=\"" << h << "\" height=\"" << h << "\" fill=\"#ffff00\"/>"
                        << "<rect x=\"" << h << "\" y=\"" << h << "\" width=\"" << h << "\" height=\"" << h
                        << "\" fill=\"#0000ff\"/>"
                        << "<circle cx=\"" << h << "\" cy=\"" << h << "\" r=\"" << side / 6.0 << "\" fill=\"white\"/></svg>";
}

// A PNG whose decode takes a while (about 0.7 s here): 4096 x 4096 pixels of
// blue with a faint pattern, so the file stays small.
inline bool writeSlowPng(const std::string& path) {
    constexpr int kSide = 4096;
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * kSide + x) * 4];
            pixel[0] = static_cast<uint8_t>((x * 7 ^ y * 13) & 31);
            pixel[1] = static_cast<uint8_t>((x * y) & 31);
            pixel[2] = static_cast<uint8_t>(230 + ((x + y) & 15));
            pixel[3] = 255;
        }
    return stbi_write_png(path.c_str(), kSide, kSide, 4, pixels.data(), kSide * 4) != 0;
}

}  // namespace pl::test
