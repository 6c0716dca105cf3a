#include "host/gl/gl_error_watch.h"

#include <cstdio>

namespace pl::host {

bool GlErrorWatch::install() {
    if (!epoxy_has_gl_extension("GL_KHR_debug") && epoxy_gl_version() < 43) return false;
    glEnable(GL_DEBUG_OUTPUT);
    // In the call that caused it, so the error belongs to that call.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(&GlErrorWatch::onMessage, this);
    return true;
}

void GLAPIENTRY GlErrorWatch::onMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                                        const void* self) {
    if (type != GL_DEBUG_TYPE_ERROR) return;
    auto* watch = const_cast<GlErrorWatch*>(static_cast<const GlErrorWatch*>(self));
    if (watch->debugErrors_++ == 0 && message != nullptr) watch->firstMessage_ = message;
}

int GlErrorWatch::takeErrors(std::string& first) {
    // With debug output each error arrives as a message and also sets a
    // glGetError code: count the messages, and the codes only when no
    // message told of them.
    int codes = 0;
    GLenum firstCode = GL_NO_ERROR;
    for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
        if (codes++ == 0) firstCode = code;
    }
    const int count = debugErrors_ > 0 ? debugErrors_ : codes;
    if (debugErrors_ > 0) {
        first.swap(firstMessage_);
    } else if (codes > 0) {
        char text[40];
        std::snprintf(text, sizeof text, "glGetError 0x%04X", firstCode);
        first = text;
    }
    debugErrors_ = 0;
    firstMessage_.clear();
    return count;
}

}  // namespace pl::host
