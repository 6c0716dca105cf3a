// A GL program built from one vertex and one fragment source. Uniform
// locations are looked up on first use by name and cached, so per-frame
// setters do no string work after the first frame.
// [GL thread, context current]
#pragma once

#include "ffgl/ffgl_abi.h"

#include <epoxy/gl.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ffglex {

class FFGLShader {
public:
    FFGLShader() = default;
    ~FFGLShader();  // does not touch GL: call FreeGLResources while the context is current
    FFGLShader(const FFGLShader&) = delete;
    FFGLShader& operator=(const FFGLShader&) = delete;

    // Compiles and links; on failure keeps no program, stores the driver's log
    // (see GetLog) and returns FF_FAIL.
    FFResult Compile(const char* vertexSource, const char* fragmentSource);
    // The same with a vertex stage compiled once by CompileStage and shared by
    // several programs; the stage stays with the caller.
    FFResult Compile(GLuint vertexStage, const char* fragmentSource);
    void FreeGLResources();

    bool IsReady() const { return program != 0; }
    GLuint GetGLID() const { return program; }
    const std::string& GetLog() const { return log; }

    void Use() const { glUseProgram(program); }
    // -1 when the program has no such active uniform.
    GLint FindUniform(const char* name);

    // Setters for the bound program; a uniform the program lacks is ignored.
    void Set(const char* name, int value);
    void Set(const char* name, float value);
    void Set(const char* name, float x, float y);
    void Set(const char* name, float x, float y, float z);
    void Set(const char* name, float x, float y, float z, float w);
    void SetMatrix4(const char* name, const float* columnMajor16);

private:
    FFResult link(GLuint vertexStage, const char* fragmentSource);

    GLuint program = 0;
    std::string log;
    // Looked up by the caller's name as it is, without making a string of it.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, GLint, NameHash, std::equal_to<>> uniformLocations;
};

// Compiles one stage: the shader object, or 0 with the driver's log in log.
// The caller deletes it.
GLuint CompileStage(GLenum stage, const char* source, std::string& log);

}  // namespace ffglex
