// Input video for host-side tests, made as hosts send their frames (complete
// without mipmaps). [GL thread]
#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace pl::test {

inline GLuint textureOf(int width, int height, const std::vector<uint8_t>& pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// One colour everywhere.
inline GLuint solidTexture(int width, int height, std::array<uint8_t, 4> rgba) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) std::copy(rgba.begin(), rgba.end(), pixels.begin() + i);
    return textureOf(width, height, pixels);
}

// Red rising to the right, green rising upwards (rows from the bottom, as GL
// stores them), blue fixed: every texel says where it is.
inline GLuint gradientTexture(int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / std::max(width - 1, 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(height - 1, 1));
            p[2] = 80;
            p[3] = 255;
        }
    return textureOf(width, height, pixels);
}

}  // namespace pl::test
