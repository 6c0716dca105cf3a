/*
 * Mirrors the plug-in's frame to a second full-screen window whose context shares textures and
 * programs with the panel's. After open succeeds, each frame needs copyFrame first, which fills
 * the shared texture from the panel's back buffer, and then present, which draws that texture in
 * the output's context. Every method expects the panel's context to be current on entry, and those
 * that switch contexts switch back before returning. The vertex array belongs to the output's
 * context alone, so it is created, used and deleted there.
 */
#include "host/live/output_window.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace pl::host {
namespace {

// A full-screen triangle from the vertex number; no buffers needed.
constexpr const char* kVertexShader = R"(#version 410 core
out vec2 uv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
})";
// Nothing sets the sampler, so it keeps its initial value 0, which matches the GL_TEXTURE0 that
// present binds to.
constexpr const char* kFragmentShader = R"(#version 410 core
in vec2 uv;
uniform sampler2D frame;
out vec4 colour;
void main() { colour = vec4(texture(frame, uv).rgb, 1.0); })";

// A failed compile is not reported here; it surfaces as a failed link in open.
unsigned compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

}  // namespace

std::unique_ptr<OutputWindow> OutputWindow::open(GLFWwindow* panelWindow, int monitor, std::string& error) {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (count == 0) {
        error = "no monitor for the full-screen output";
        return nullptr;
    }
    if (monitor > count) {
        error = "no monitor " + std::to_string(monitor) + " for the full-screen output (there are " +
                std::to_string(count) + ")";
        return nullptr;
    }
    // With two monitors, 1 gives monitors[0], 2 gives monitors[1] and 0 gives the last,
    // monitors[1]; 3 has already been refused above.
    GLFWmonitor* chosen = monitors[monitor > 0 ? monitor - 1 : count - 1];
    const GLFWvidmode* mode = glfwGetVideoMode(chosen);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    std::unique_ptr<OutputWindow> output(new OutputWindow);
    output->panel_ = panelWindow;
    output->window_ = glfwCreateWindow(mode->width, mode->height, "prismaloom output", chosen, panelWindow);
    // No GL names exist yet, and the destructor returns at once on a null window_.
    if (output->window_ == nullptr) {
        error = "cannot open the full-screen output window";
        return nullptr;
    }
    // Shared objects (the texture, the program) are made in the panel's context;
    // the vertex array, which contexts do not share, in the output's.
    glGenTextures(1, &output->texture_);
    const unsigned vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const unsigned fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    output->program_ = glCreateProgram();
    glAttachShader(output->program_, vertex);
    glAttachShader(output->program_, fragment);
    glLinkProgram(output->program_);
    // Attached shaders are only marked for deletion; they go when the program does.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(output->program_, GL_LINK_STATUS, &linked);
    glfwMakeContextCurrent(output->window_);
    // The interval applies to the current context, so it must be set while the output's is
    // current.
    glfwSwapInterval(0);
    glGenVertexArrays(1, &output->vertexArray_);
    glfwMakeContextCurrent(panelWindow);
    // Tested only after the panel's context is back, so the failure path leaves that one current
    // too.
    if (linked != GL_TRUE) {
        error = "cannot build the output window's shader";
        return nullptr;
    }
    return output;
}

// The panel window must still exist, since its context is made current here to delete the shared
// objects.
OutputWindow::~OutputWindow() {
    if (window_ == nullptr) return;
    glfwMakeContextCurrent(window_);
    glDeleteVertexArrays(1, &vertexArray_);
    glfwMakeContextCurrent(panel_);
    glDeleteTextures(1, &texture_);
    glDeleteProgram(program_);
    glfwDestroyWindow(window_);
}

void OutputWindow::copyFrame(int width, int height) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture_);
    if (width != textureWidth_ || height != textureHeight_) {
        // A new size: only when the panel window is resized.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps; without this the texture would be
        // incomplete and would not sample.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        textureWidth_ = width;
        textureHeight_ = height;
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // The copy must be done before the other context reads the texture.
    glFlush();
}

void OutputWindow::present() {
    glfwMakeContextCurrent(window_);
    int width = 0, height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    glViewport(0, 0, width, height);
    glUseProgram(program_);
    glBindVertexArray(vertexArray_);
    glActiveTexture(GL_TEXTURE0);
    // Binding anew in this context makes the contents written in the other one visible here.
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3), so the visible square gets uv from 0
    // to 1 and the frame is stretched to the window.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glfwSwapBuffers(window_);
    glfwMakeContextCurrent(panel_);
}

}  // namespace pl::host
