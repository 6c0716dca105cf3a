/*
 * Stores the quad's corners and attribute layout in a vertex array once, so that each draw only
 * has to bind that array.
 */
#include "ffgl/ffglex/screen_quad.h"

#include "ffgl/ffglex/scoped_bindings.h"

namespace ffglex {

bool FFGLScreenQuad::Initialise() {
    // A repeated call starts afresh instead of leaking the earlier names.
    Release();
    // x, y, u, v per corner, in strip order.
    static const float corners[] = {
        -1.0f, -1.0f, 0.0f, 0.0f,  //
        1.0f,  -1.0f, 1.0f, 0.0f,  //
        -1.0f, 1.0f,  0.0f, 1.0f,  //
        1.0f,  1.0f,  1.0f, 1.0f,
    };
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    if (!vao || !vbo) {
        Release();
        return false;
    }
    ScopedVAOBinding vaoBinding(vao);
    ScopedVBOBinding vboBinding(vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    // Corners are 16 bytes apart and u, v follow x, y at byte 8. This call also records vbo in the
    // vertex array, so Draw need not bind it.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    return true;
}

void FFGLScreenQuad::Draw() const {
    if (!vao) return;
    ScopedVAOBinding vaoBinding(vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void FFGLScreenQuad::Release() {
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    // Zeroed names make a second Release harmless and Draw return early.
    vao = vbo = 0;
}

}  // namespace ffglex
