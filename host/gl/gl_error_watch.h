// GL errors raised in the current context, by anyone: the driver's debug
// messages of type GL_DEBUG_TYPE_ERROR are counted as they happen (so an error
// a plug-in clears with glGetError itself is still seen), and glGetError is
// drained at each check.
//
// [GL thread] Install once per context, with that context current; the watch
// must outlive the context's use (the driver calls into it).
#pragma once

#include <epoxy/gl.h>

#include <string>

namespace pl::host {

class GlErrorWatch {
public:
    // Turns synchronous debug output on in the current context and installs
    // the callback. Returns false when the context offers no debug output
    // (then only glGetError is seen).
    bool install();

    // Errors since the last call, with glGetError drained: the debug error
    // messages, or without any the glGetError codes. first gets the first
    // message (or code) when there were any.
    int takeErrors(std::string& first);

private:
    static void GLAPIENTRY onMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                     const GLchar* message, const void* self);

    int debugErrors_ = 0;
    std::string firstMessage_;
};

}  // namespace pl::host
