// A full-screen quad for post passes: positions -1..1 at attribute 0 (vec2)
// and texture coordinates 0..1 at attribute 1 (vec2), drawn as a 4-vertex strip.
// [GL thread, context current]
#pragma once

#include <epoxy/gl.h>

namespace ffglex {

class FFGLScreenQuad {
public:
    FFGLScreenQuad() = default;
    ~FFGLScreenQuad() = default;  // does not touch GL: call Release while the context is current
    FFGLScreenQuad(const FFGLScreenQuad&) = delete;
    FFGLScreenQuad& operator=(const FFGLScreenQuad&) = delete;

    // Creates the vertex array and buffer; false when GL refuses.
    bool Initialise();
    // Draws with the program that is bound; leaves no vertex array bound.
    void Draw() const;
    void Release();
    bool IsReady() const { return vao != 0; }

private:
    GLuint vao = 0;
    GLuint vbo = 0;
};

}  // namespace ffglex
