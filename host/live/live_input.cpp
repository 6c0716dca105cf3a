/*
 * Keeps one texture filled from CPU pixels in three steps: draw or takeFrom fills card_ top row
 * first, flipIntoRows turns it into rows_, and upload sends rows_ to OpenGL. resize must come
 * first, since it gives the texture and both buffers their size.
 */
#include "host/live/live_input.h"

#include "host/live/clip_source.h"
#include "host/media/test_card.h"

#include <epoxy/gl.h>

#include <cstring>

namespace pl::host {

LiveInput::LiveInput() { glGenTextures(1, &texture_); }

LiveInput::~LiveInput() { glDeleteTextures(1, &texture_); }

void LiveInput::resize(int width, int height) {
    width_ = width;
    height_ = height;
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The null pointer reserves storage only; upload fills it later with glTexSubImage2D.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);  // plug-ins expect no texture bound
    card_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    rows_.resize(card_.size());
}

void LiveInput::draw(int frame, double seconds) {
    drawTestCard(card_, width_, height_, frame, seconds);
    flipIntoRows();
}

void LiveInput::takeFrom(ClipSource& clip) {
    // Without a new frame, rows_ and the texture keep the previous picture.
    if (clip.takeFrame(card_, width_, height_)) flipIntoRows();
}

// Row y goes to height - 1 - y: at height 720, row 0 lands in row 719.
void LiveInput::flipIntoRows() {
    const size_t row = static_cast<size_t>(width_) * 4;
    for (size_t y = 0; y < static_cast<size_t>(height_); ++y)
        std::memcpy(&rows_[(static_cast<size_t>(height_) - 1 - y) * row], &card_[y * row], row);
    pending_ = true;
}

void LiveInput::upload() {
    if (!pending_) return;
    pending_ = false;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows_.data());
    // 4 is OpenGL's default, put back for other code sharing the context.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}

FFGLTextureStruct LiveInput::description() const {
    const auto w = static_cast<FFUInt32>(width_), h = static_cast<FFUInt32>(height_);
    return FFGLTextureStruct{w, h, w, h, texture_};
}

}  // namespace pl::host
