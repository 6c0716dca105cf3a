/*
 * Reads GL state into snapshots, builds the snapshot to expect, puts the context back into that
 * state, and words the differences between two snapshots. The two binding tables drive both the
 * reading and the names in the text, while restoreConventionalGlState() has its own lists of bind
 * targets, so a target added on one side is needed on the other too. The expected values come from
 * the member defaults of GlStateSnapshot, which the restore repeats as GL calls; these two must
 * also stay in step.
 */
#include "host/gl/gl_state_check.h"

#include <cstdio>

namespace pl::host {
namespace {

// The query value is also what gets stored as GlBinding::target, which lets queryName() find the
// text again from a stored binding.
struct NamedQuery {
    GLenum query;
    const char* name;
};

// The texture targets, as their binding queries.
constexpr NamedQuery kTextureBindings[] = {
    {GL_TEXTURE_BINDING_1D, "GL_TEXTURE_BINDING_1D"},
    {GL_TEXTURE_BINDING_2D, "GL_TEXTURE_BINDING_2D"},
    {GL_TEXTURE_BINDING_3D, "GL_TEXTURE_BINDING_3D"},
    {GL_TEXTURE_BINDING_1D_ARRAY, "GL_TEXTURE_BINDING_1D_ARRAY"},
    {GL_TEXTURE_BINDING_2D_ARRAY, "GL_TEXTURE_BINDING_2D_ARRAY"},
    {GL_TEXTURE_BINDING_RECTANGLE, "GL_TEXTURE_BINDING_RECTANGLE"},
    {GL_TEXTURE_BINDING_CUBE_MAP, "GL_TEXTURE_BINDING_CUBE_MAP"},
    {GL_TEXTURE_BINDING_CUBE_MAP_ARRAY, "GL_TEXTURE_BINDING_CUBE_MAP_ARRAY"},
    {GL_TEXTURE_BINDING_BUFFER, "GL_TEXTURE_BINDING_BUFFER"},
    {GL_TEXTURE_BINDING_2D_MULTISAMPLE, "GL_TEXTURE_BINDING_2D_MULTISAMPLE"},
    {GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY, "GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY"},
};

// Read once per snapshot, not per texture unit. The element array binding belongs to the bound
// vertex array, so its value can change just because another vertex array was bound.
constexpr NamedQuery kBufferBindings[] = {
    {GL_ARRAY_BUFFER_BINDING, "GL_ARRAY_BUFFER_BINDING"},
    {GL_ELEMENT_ARRAY_BUFFER_BINDING, "GL_ELEMENT_ARRAY_BUFFER_BINDING"},
    {GL_UNIFORM_BUFFER_BINDING, "GL_UNIFORM_BUFFER_BINDING"},
    {GL_DRAW_INDIRECT_BUFFER_BINDING, "GL_DRAW_INDIRECT_BUFFER_BINDING"},
    {GL_PIXEL_PACK_BUFFER_BINDING, "GL_PIXEL_PACK_BUFFER_BINDING"},
    {GL_PIXEL_UNPACK_BUFFER_BINDING, "GL_PIXEL_UNPACK_BUFFER_BINDING"},
    {GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, "GL_TRANSFORM_FEEDBACK_BUFFER_BINDING"},
    {GL_COPY_READ_BUFFER_BINDING, "GL_COPY_READ_BUFFER_BINDING"},
    {GL_COPY_WRITE_BUFFER_BINDING, "GL_COPY_WRITE_BUFFER_BINDING"},
    {GL_TEXTURE_BUFFER, "GL_TEXTURE_BUFFER_BINDING"},  // the query has the target's value
};

// The sampler query is in neither table because readGlState() reads it separately, hence its own
// case. A target found nowhere still gets a generic word, so the result is never null.
const char* queryName(GLenum query) {
    if (query == GL_SAMPLER_BINDING) return "GL_SAMPLER_BINDING";
    for (const NamedQuery& q : kTextureBindings)
        if (q.query == query) return q.name;
    for (const NamedQuery& q : kBufferBindings)
        if (q.query == query) return q.name;
    return "binding";
}

// The 0 matters: a query the context rejects writes nothing, and the result then reads as "nothing
// bound".
GLint integer(GLenum query) {
    GLint value = 0;
    glGetIntegerv(query, &value);
    return value;
}

GLboolean boolean(GLenum query) {
    GLboolean value = GL_FALSE;
    glGetBooleanv(query, &value);
    return value;
}

// At least four hex digits, the way GL headers write enums: GL_CW gives "0x0900". The longest
// result, "0x" with eight digits and the terminator, takes 11 of the 16 bytes.
std::string hexName(GLint value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// Appends to a string owned by the caller, which must outlive this object. The comparing helpers
// take expected before actual, but add() takes actual before expected, as the sentence reads;
// swapping them would compile and report the difference backwards.
class Differences {
public:
    explicit Differences(std::string& out) : out_(out) {}

    // An empty string means this is the first entry, so the string must start empty or the text
    // would open with a separator.
    void add(const std::string& what, const std::string& actual, const std::string& expected) {
        out_ += (out_.empty() ? "" : "; ") + what + " " + actual + " (expected " + expected + ")";
    }
    void number(const char* what, GLint expected, GLint actual) {
        if (expected != actual) add(what, std::to_string(actual), std::to_string(expected));
    }
    void enumValue(const char* what, GLint expected, GLint actual) {
        if (expected != actual) add(what, hexName(actual), hexName(expected));
    }
    void flag(const char* what, GLboolean expected, GLboolean actual) {
        if (expected != actual) add(what, actual ? "on" : "off", expected ? "on" : "off");
    }
    // Binding lists hold only non-zero bindings: one missing on either side
    // stands for 0.
    void bindings(const std::vector<GlBinding>& expected, const std::vector<GlBinding>& actual, bool perUnit) {
        // Buffer bindings carry no meaningful unit, so the "unit N" prefix is left out for them.
        auto label = [perUnit](const GlBinding& b) {
            return (perUnit ? "unit " + std::to_string(b.unit) + " " : std::string()) + queryName(b.target);
        };
        // Matches on unit and target only, since the name is the value being compared. The pointer
        // refers into the list passed in.
        auto find = [](const std::vector<GlBinding>& list, const GlBinding& b) -> const GlBinding* {
            for (const GlBinding& other : list)
                if (other.unit == b.unit && other.target == b.target) return &other;
            return nullptr;
        };
        // Covers the bindings that are new or changed. With unit 0 expected to hold 2D texture 5
        // and only unit 3 holding 7, this pass writes "unit 3 GL_TEXTURE_BINDING_2D 7 (expected
        // 0)".
        for (const GlBinding& b : actual) {
            const GlBinding* wanted = find(expected, b);
            const GLint want = wanted ? wanted->name : 0;
            if (want != b.name) add(label(b), std::to_string(b.name), std::to_string(want));
        }
        // Covers the bindings that have gone; in the same example it adds "unit 0
        // GL_TEXTURE_BINDING_2D 0 (expected 5)". Entries found in both lists were handled above
        // and must not be reported twice.
        for (const GlBinding& b : expected)
            if (!find(actual, b)) add(label(b), "0", std::to_string(b.name));
    }

private:
    std::string& out_;
};

}  // namespace

// Every field must be assigned here, because s may still hold an earlier reading. A field added to
// the snapshot also needs a line in describeGlStateDifferences(), or operator== would see a
// difference that the text doesn't mention.
void readGlState(GlStateSnapshot& s) {
    s.program = integer(GL_CURRENT_PROGRAM);
    // Must be read before the loop below, which changes the active unit; the saved value is what
    // puts it back.
    s.activeTexture = integer(GL_ACTIVE_TEXTURE);
    s.unitBindings.clear();
    const GLint units = integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    for (GLint unit = 0; unit < units; ++unit) {
        // Both the texture binding queries and GL_SAMPLER_BINDING answer for the active unit, so
        // each unit has to be made active before it is read.
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        for (const NamedQuery& q : kTextureBindings)
            if (const GLint name = integer(q.query)) s.unitBindings.push_back({unit, q.query, name});
        if (const GLint sampler = integer(GL_SAMPLER_BINDING))
            s.unitBindings.push_back({unit, GL_SAMPLER_BINDING, sampler});
    }
    glActiveTexture(static_cast<GLenum>(s.activeTexture));
    s.bufferBindings.clear();
    for (const NamedQuery& q : kBufferBindings)
        if (const GLint name = integer(q.query)) s.bufferBindings.push_back({0, q.query, name});
    s.vertexArray = integer(GL_VERTEX_ARRAY_BINDING);
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode.data());  // front and back
    s.cullFace = glIsEnabled(GL_CULL_FACE);
    s.frontFace = integer(GL_FRONT_FACE);
    s.blend = glIsEnabled(GL_BLEND);
    s.blendEquationRgb = integer(GL_BLEND_EQUATION_RGB);
    s.blendEquationAlpha = integer(GL_BLEND_EQUATION_ALPHA);
    s.blendSrcRgb = integer(GL_BLEND_SRC_RGB);
    s.blendDstRgb = integer(GL_BLEND_DST_RGB);
    s.blendSrcAlpha = integer(GL_BLEND_SRC_ALPHA);
    s.blendDstAlpha = integer(GL_BLEND_DST_ALPHA);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.depthMask = boolean(GL_DEPTH_WRITEMASK);
    s.depthFunc = integer(GL_DEPTH_FUNC);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask.data());
    s.drawFramebuffer = integer(GL_DRAW_FRAMEBUFFER_BINDING);
    s.readFramebuffer = integer(GL_READ_FRAMEBUFFER_BINDING);
    glGetIntegerv(GL_VIEWPORT, s.viewport.data());
    s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
}

GlStateSnapshot readGlState() {
    GlStateSnapshot s;
    readGlState(s);
    return s;
}

// Only the framebuffer and viewport depend on the host; the rest stays at the member defaults.
// This makes no GL call, so it needs no context.
GlStateSnapshot conventionalGlState(GLuint hostFramebuffer, const std::array<GLint, 4>& viewport) {
    GlStateSnapshot s;
    s.drawFramebuffer = s.readFramebuffer = static_cast<GLint>(hostFramebuffer);
    s.viewport = viewport;
    return s;
}

// Sets everything without reading what was there, apart from the number of units. Objects are only
// unbound, not deleted.
void restoreConventionalGlState(GLuint hostFramebuffer, const std::array<GLint, 4>& viewport) {
    glUseProgram(0);
    const GLint units = integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    for (GLint unit = 0; unit < units; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_1D_ARRAY, GL_TEXTURE_2D_ARRAY,
                              GL_TEXTURE_RECTANGLE, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BUFFER,
                              GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_2D_MULTISAMPLE_ARRAY})
            glBindTexture(target, 0);
        // Takes the plain unit index, not GL_TEXTURE0 plus the index, and doesn't depend on the
        // active unit.
        glBindSampler(static_cast<GLuint>(unit), 0);
    }
    // The loop leaves the last unit active, so this has to come after it.
    glActiveTexture(GL_TEXTURE0);
    // Comes before the buffers: unbinding GL_ELEMENT_ARRAY_BUFFER while a plug-in's vertex array
    // is still bound would strip the index buffer from that vertex array.
    glBindVertexArray(0);
    for (GLenum target : {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_UNIFORM_BUFFER, GL_DRAW_INDIRECT_BUFFER,
                          GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER,
                          GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GL_TEXTURE_BUFFER})
        glBindBuffer(target, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    // This call and the next set colour and alpha together, covering both blend equation fields
    // and all four blend factor fields of the snapshot.
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    // GL_FRAMEBUFFER binds for drawing and reading at once, matching the two equal framebuffer
    // fields in conventionalGlState().
    glBindFramebuffer(GL_FRAMEBUFFER, hostFramebuffer);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Entries appear in the order of the calls below, whatever order the state was changed in.
std::string describeGlStateDifferences(const GlStateSnapshot& expected, const GlStateSnapshot& actual) {
    std::string text;
    Differences d(text);
    d.number("program", expected.program, actual.program);
    // The state holds the enum, so GL_TEXTURE0 is subtracted to show an index: GL_TEXTURE3 becomes
    // "unit 3".
    if (expected.activeTexture != actual.activeTexture)
        d.add("active texture", "unit " + std::to_string(actual.activeTexture - GL_TEXTURE0),
              "unit " + std::to_string(expected.activeTexture - GL_TEXTURE0));
    d.bindings(expected.unitBindings, actual.unitBindings, true);
    d.bindings(expected.bufferBindings, actual.bufferBindings, false);
    d.number("vertex array", expected.vertexArray, actual.vertexArray);
    d.enumValue("polygon mode (front)", expected.polygonMode[0], actual.polygonMode[0]);
    d.enumValue("polygon mode (back)", expected.polygonMode[1], actual.polygonMode[1]);
    d.flag("face culling", expected.cullFace, actual.cullFace);
    d.enumValue("front face", expected.frontFace, actual.frontFace);
    d.flag("blending", expected.blend, actual.blend);
    d.enumValue("blend equation (colour)", expected.blendEquationRgb, actual.blendEquationRgb);
    d.enumValue("blend equation (alpha)", expected.blendEquationAlpha, actual.blendEquationAlpha);
    d.enumValue("blend source (colour)", expected.blendSrcRgb, actual.blendSrcRgb);
    d.enumValue("blend destination (colour)", expected.blendDstRgb, actual.blendDstRgb);
    d.enumValue("blend source (alpha)", expected.blendSrcAlpha, actual.blendSrcAlpha);
    d.enumValue("blend destination (alpha)", expected.blendDstAlpha, actual.blendDstAlpha);
    d.flag("depth test", expected.depthTest, actual.depthTest);
    d.flag("depth writes", expected.depthMask, actual.depthMask);
    d.enumValue("depth function", expected.depthFunc, actual.depthFunc);
    static const char* const kChannels[] = {"colour mask (red)", "colour mask (green)", "colour mask (blue)",
                                            "colour mask (alpha)"};
    // The labels follow the red, green, blue, alpha order in which GL_COLOR_WRITEMASK is returned.
    for (size_t i = 0; i < 4; ++i) d.flag(kChannels[i], expected.colorMask[i], actual.colorMask[i]);
    d.number("draw framebuffer", expected.drawFramebuffer, actual.drawFramebuffer);
    d.number("read framebuffer", expected.readFramebuffer, actual.readFramebuffer);
    if (expected.viewport != actual.viewport) {
        // Origin, then size: {0, 0, 640, 480} becomes "0,0 640x480".
        auto text4 = [](const std::array<GLint, 4>& v) {
            return std::to_string(v[0]) + "," + std::to_string(v[1]) + " " + std::to_string(v[2]) + "x" +
                   std::to_string(v[3]);
        };
        d.add("viewport", text4(actual.viewport), text4(expected.viewport));
    }
    d.flag("scissor test", expected.scissorTest, actual.scissorTest);
    return text;
}

}  // namespace pl::host
