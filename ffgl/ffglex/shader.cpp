/*
 * Turns a vertex and a fragment source into one linked GL program and feeds its uniforms. Both
 * Compile overloads drop the old program and log, then meet in link, which compiles the fragment
 * stage through CompileStage and stores the program only once it has linked. The setters go
 * through FindUniform, whose cache lives exactly as long as that program. They write to whichever
 * program is bound, so Use has to come first.
 */
#include "ffgl/ffglex/shader.h"

#include <vector>

namespace ffglex {
namespace {

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in the length and reports 0 when there is no log; the one
    // zeroed byte then yields an empty string.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

}  // namespace

// Writes log only on failure, so a caller that reuses the string clears it first, as Compile does.
GLuint CompileStage(GLenum stage, const char* source, std::string& log) {
    if (!source) {
        log = "missing shader source";
        return 0;
    }
    GLuint shader = glCreateShader(stage);
    if (!shader) {
        log = "could not create a shader object";
        return 0;
    }
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        log = shaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

FFGLShader::~FFGLShader() = default;

FFResult FFGLShader::Compile(const char* vertexSource, const char* fragmentSource) {
    // Runs before anything can fail, so a failed recompile leaves no program rather than the
    // previous one.
    FreeGLResources();
    log.clear();
    GLuint vertex = CompileStage(GL_VERTEX_SHADER, vertexSource, log);
    if (!vertex) return FF_FAIL;
    const FFResult result = link(vertex, fragmentSource);
    // link has already detached the stage, so this frees it at once.
    glDeleteShader(vertex);
    return result;
}

FFResult FFGLShader::Compile(GLuint vertexStage, const char* fragmentSource) {
    FreeGLResources();
    log.clear();
    if (!vertexStage) {
        log = "missing vertex stage";
        return FF_FAIL;
    }
    return link(vertexStage, fragmentSource);
}

FFResult FFGLShader::link(GLuint vertex, const char* fragmentSource) {
    GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fragment) return FF_FAIL;
    GLuint linked = glCreateProgram();
    glAttachShader(linked, vertex);
    glAttachShader(linked, fragment);
    glLinkProgram(linked);
    // GL keeps a deleted shader alive while it is attached; detaching lets the fragment stage go
    // now and leaves a shared vertex stage free for its owner to delete.
    glDetachShader(linked, vertex);
    glDetachShader(linked, fragment);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(linked, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        log = programLog(linked);
        glDeleteProgram(linked);
        return FF_FAIL;
    }
    program = linked;
    return FF_SUCCESS;
}

void FFGLShader::FreeGLResources() {
    if (program) glDeleteProgram(program);
    program = 0;
    // Locations are only valid for the program they were queried from.
    uniformLocations.clear();
}

GLint FFGLShader::FindUniform(const char* name) {
    if (!program || !name) return -1;
    auto found = uniformLocations.find(std::string_view(name));
    if (found != uniformLocations.end()) return found->second;
    GLint location = glGetUniformLocation(program, name);
    // A -1 is cached too, so an absent uniform costs one GL query, not one per frame.
    uniformLocations.emplace(name, location);
    return location;
}

// The argument's type picks the overload: 1 reaches glUniform1i, 1.0f glUniform1f. GL rejects an
// integer call on a float uniform.
void FFGLShader::Set(const char* name, int value) {
    if (GLint at = FindUniform(name); at >= 0) glUniform1i(at, value);
}
void FFGLShader::Set(const char* name, float value) {
    if (GLint at = FindUniform(name); at >= 0) glUniform1f(at, value);
}
void FFGLShader::Set(const char* name, float x, float y) {
    if (GLint at = FindUniform(name); at >= 0) glUniform2f(at, x, y);
}
void FFGLShader::Set(const char* name, float x, float y, float z) {
    if (GLint at = FindUniform(name); at >= 0) glUniform3f(at, x, y, z);
}
void FFGLShader::Set(const char* name, float x, float y, float z, float w) {
    if (GLint at = FindUniform(name); at >= 0) glUniform4f(at, x, y, z, w);
}
void FFGLShader::SetMatrix4(const char* name, const float* columnMajor16) {
    // GL_FALSE means no transpose: elements 0 to 3 are the first column, 12 to 15 the last.
    if (GLint at = FindUniform(name); at >= 0) glUniformMatrix4fv(at, 1, GL_FALSE, columnMajor16);
}

}  // namespace ffglex
