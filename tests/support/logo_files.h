// Files for logo tests: a model with a part tagged for the logo, logo
// pictures as PNG and SVG, a broken picture, and an SVG and a PNG slow to decode.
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

// An SVG whose decode takes a while: a large canvas of heavily blurred shapes.
inline void writeSlowSvg(const std::string& path, const char* colour = "#0000ff") {
    std::ofstream out(path);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000\" height=\"4000\">"
        << "<defs><filter id=\"b\" x=\"-50%\" y=\"-50%\" width=\"200%\" height=\"200%\">"
        << "<feGaussianBlur stdDeviation=\"60\"/></filter></defs>"
        << "<rect width=\"4000\" height=\"4000\" fill=\"" << colour << "\"/>";
    for (int i = 0; i < 12; ++i)
        out << "<circle cx=\"" << (i * 97) % 4000 << "\" cy=\"" << (i * 211) % 4000 << "\" r=\"600\" fill=\""
            << colour << "\" filter=\"url(#b)\"/>";
    out << "</svg>";
}

// A PNG whose decode takes a while (about 0.7 s here): 4096 x 4096 pixels of
// blue with a faint pattern, so the file stays small. Where SVG is not drawn
// (Windows has no librsvg) it stands in for writeSlowSvg.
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
