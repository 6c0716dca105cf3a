// The model program drawing small hand-made records through the GPU model, in
// an orthographic set-up (all matrices identity: model space is clip space),
// checked by what lands in the pixels.

#include "render/shader_sources.h"

#include "ffgl/ffglex/shader.h"
#include "host/gl/egl_context.h"
#include "model/gpu_model.h"
#include "render/gl_fixture.h"
#include "render/model_programs.h"
#include "render/program_cache.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace pl::test {
namespace {

constexpr int kSize = 64;
// Sets the width of the instance texture, five texels per copy. A test that places more copies
// than this has to raise it first, or the upload in setCopies runs past the texture's edge.
constexpr int kMaxCopies = 2;
constexpr std::array<float, 16> kIdentity4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

using Rgba = std::array<int, 4>;

// The shard hash the vertex stage uses, here as the reference.
float shardHash(uint32_t x) {
    // The shifts and multipliers have to stay the same as in the vertex stage, or the stagger test
    // predicts the wrong shards. The products wrap at 32 bits by design, which unsigned arithmetic
    // guarantees. An input of 0 stays 0 through every step.
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    // Dividing by 2^32 in double brings the hash into 0 to 1. The narrowing to float can round the
    // very largest values up to exactly 1.
    return static_cast<float>(x / 4294967296.0);
}

// A corner's place in the plane and its barycentric coordinates as bytes, 255 standing for 1. A
// coordinate that is 255 at all three corners never falls towards 0 inside the triangle, which is
// how an edge is kept out of the wireframe.
struct Corner {
    float x, y;
    std::array<uint8_t, 3> bary;
};

// Records of one triangle lying in z = 0, all three corners sharing the piece,
// its centre and normals.
void addTriangle(std::vector<ModelVertex>& out, const Corner (&corners)[3], uint32_t piece, float normalZ,
                 std::array<uint8_t, 4> colour, const float* centre = nullptr) {
    // Without a given centre the piece centre is the triangle's own centroid. Shrink and the point
    // dots work from this value, so a piece made of several triangles has to pass one common
    // centre instead.
    float cx = (corners[0].x + corners[1].x + corners[2].x) / 3.0f;
    float cy = (corners[0].y + corners[1].y + corners[2].y) / 3.0f;
    if (centre) {
        cx = centre[0];
        cy = centre[1];
    }
    for (const Corner& c : corners) {
        // Value initialisation zeroes what is not set below, which is what puts position and
        // centre at z = 0.
        ModelVertex v{};
        v.position[0] = c.x;
        v.position[1] = c.y;
        v.normal = packNormal1010102(0.0f, 0.0f, normalZ);
        v.center[0] = cx;
        v.center[1] = cy;
        // The face normal starts as a copy of the shading normal. The stagger test overwrites it
        // afterwards to steer the explosion without touching the shading.
        v.faceNormal = v.normal;
        for (int i = 0; i < 3; ++i) v.bary[i] = c.bary[i];
        v.bary[3] = 0;
        for (int i = 0; i < 4; ++i) v.color[i] = colour[i];
        v.piece = piece;
        out.push_back(v);
    }
}

// A rectangle of two triangles with its diagonal (x0, y0)-(x1, y1) hidden, as
// the vertex-set build marks quad diagonals; one piece.
void addQuad(std::vector<ModelVertex>& out, float x0, float y0, float x1, float y1, uint32_t piece,
             float normalZ = 1.0f, std::array<uint8_t, 4> colour = {255, 255, 255, 255}) {
    // Both triangles get the rectangle's centre. Their own centroids differ: for a quad from -0.5
    // to 0.5 the first one's is (0.17, -0.17), and the two halves would shrink to separate points.
    const float centre[2] = {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
    // The second coordinate is 255 at all three corners here, and the third one in the triangle
    // below. Each belongs to the edge opposite that corner, which in both triangles is the shared
    // diagonal. Both triangles wind counter-clockwise as long as x0 < x1 and y0 < y1, whatever
    // normalZ says.
    addTriangle(out, {{x0, y0, {255, 255, 0}}, {x1, y0, {0, 255, 0}}, {x1, y1, {0, 255, 255}}}, piece, normalZ,
                colour, centre);
    addTriangle(out, {{x0, y0, {255, 0, 255}}, {x1, y1, {0, 255, 255}}, {x0, y1, {0, 0, 255}}}, piece, normalZ,
                colour, centre);
}

class ModelShaderTest : public GlFixture {
protected:
    // The base class goes first because everything after it makes GL calls. The instance texture
    // must exist before setCopies fills it, and configure leaves the program in use, hence the
    // reset at the end. googletest skips the test body if one of the assertions fails here, but
    // still runs TearDown.
    void SetUp() override {
        GlFixture::SetUp();
        ASSERT_EQ(program.Compile(shaders::kModelVertex, shaders::kModelFragment), FF_SUCCESS) << program.GetLog();
        std::string error;
        target = host::RenderTarget::create(kSize, kSize, error);
        ASSERT_TRUE(target) << error;

        const uint8_t white[4] = {255, 255, 255, 255};
        const uint8_t flatNormal[4] = {128, 128, 255, 255};
        whiteTexture = makeTexture(GL_RGBA8, 1, GL_UNSIGNED_BYTE, white);
        normalTexture = makeTexture(GL_RGBA8, 1, GL_UNSIGNED_BYTE, flatNormal);
        // No data is passed, so the texels are undefined until setCopies writes them. Float texels
        // hold the matrices unclamped and unrounded.
        instanceTexture = makeTexture(GL_RGBA32F, 5 * kMaxCopies, GL_FLOAT, nullptr);
        setCopies({kIdentity4}, {0.0f});

        configure(program);
        glUseProgram(0);
    }

    void TearDown() override {
        // GL objects go before the base class's TearDown, while GL calls can still be made.
        // Texture names that are still 0 after a SetUp that stopped early are ignored by
        // glDeleteTextures.
        gpu.release();
        GLuint textures[] = {whiteTexture, normalTexture, instanceTexture};
        glDeleteTextures(3, textures);
        program.FreeGLResources();
        target.reset();
        GlFixture::TearDown();
    }

    // The set-up's uniform values in shader (left in use).
    void configure(ffglex::FFGLShader& shader) {
        // Uniform calls write to the program in use, so this has to come before every Set.
        // Uniforms not listed in this method keep their present value: 0 in a freshly linked
        // program, otherwise whatever a test set last. Calling configure again therefore does not
        // switch off an amount such as uExplode.
        shader.Use();
        const char* samplers[] = {"uBaseTex", "uEmissiveTex", "uVideo",        "uJointTex", "uInstTex",
                                  "uNormalTex", "uMRTex",     "uOcclusionTex", "uLogo"};
        // A sampler's index in the list is its texture unit. The units array in drawWith follows
        // the same order, so the two have to change together: uInstTex is 4 here and the instance
        // texture sits at index 4 there.
        for (int unit = 0; unit < 9; ++unit) shader.Set(samplers[unit], unit);
        shader.SetMatrix4("uFitNode", kIdentity4.data());
        shader.SetMatrix4("uUser", kIdentity4.data());
        shader.SetMatrix4("uViewProj", kIdentity4.data());
        setMatrix3(shader, "uFitNodeN", kIdentity3);
        setMatrix3(shader, "uUserN", kIdentity3);
        shader.Set("uCamPos", 0.0f, 0.0f, 10.0f);
        shader.Set("uLightDir", 0.0f, 0.0f, 1.0f);
        shader.Set("uMode", 9);
        shader.Set("uBaseColor", 1.0f, 1.0f, 1.0f, 1.0f);
        // Pure red is the starting colour of the hue test, whose expected values of red, green and
        // blue depend on it.
        shader.Set("uColor", 1.0f, 0.0f, 0.0f, 1.0f);
        shader.Set("uWireColor", 1.0f, 1.0f, 1.0f, 1.0f);
        shader.Set("uWireWidth", 3.0f);
        shader.Set("uVideoMaxUV", 1.0f, 1.0f);
        shader.Set("uViewport", float(kSize), float(kSize));
        shader.Set("uAmbient", 0.3f);
        shader.Set("uGloss", 0.5f);
        shader.Set("uRoughness", 0.6f);
        shader.Set("uAlphaCutoff", -1.0f);
        shader.Set("uUVXform", 1.0f, 1.0f, 0.0f, 0.0f);
        shader.Set("uLogoMargin", 1.0f);
        shader.Set("uPointSize", 6.0f);
        shader.Set("uResScale", 1.0f);
        shader.Set("uCamDist", 1.0f);
    }

    static GLuint makeTexture(GLenum format, int width, GLenum type, const void* data) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, 1, 0, GL_RGBA, type, data);
        // The textures have a single level and the default minifying filter wants mipmaps, so
        // without this they would be incomplete. Nearest filtering also keeps neighbouring matrix
        // texels from blending into each other.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        return texture;
    }

    void setMatrix3(const char* name, const float* columns) { setMatrix3(program, name, columns); }
    static void setMatrix3(ffglex::FFGLShader& shader, const char* name, const float* columns) {
        // Writes to the program in use, so shader must be that program. GL_FALSE means the nine
        // floats are read column by column.
        glUniformMatrix3fv(shader.FindUniform(name), 1, GL_FALSE, columns);
    }

    // Placement matrix and hue offset per copy, the instance texture's layout.
    void setCopies(std::vector<std::array<float, 16>> placements, std::vector<float> hues) {
        // Five RGBA texels per copy: four matrix columns, then the hue offset in the red channel
        // of the fifth. Copy 1 thus starts at texel 5. Each placement needs an entry in hues,
        // while extra hues are ignored.
        std::vector<float> texels;
        for (size_t i = 0; i < placements.size(); ++i) {
            texels.insert(texels.end(), placements[i].begin(), placements[i].end());
            texels.insert(texels.end(), {hues[i], 0.0f, 0.0f, 0.0f});
        }
        glBindTexture(GL_TEXTURE_2D, instanceTexture);
        // Overwrites only the texels of the copies given; those behind them keep their old
        // contents. A draw should therefore not ask for more copies than the last call placed.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(placements.size() * 5), 1, GL_RGBA, GL_FLOAT,
                        texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // Uploads the records as a one-record model through the GPU model.
    void upload(std::vector<ModelVertex> vertices, std::vector<SkinVertex> skin = {},
                std::vector<ImportedSkin> skins = {}) {
        auto model = std::make_shared<BuiltModel>();
        BuiltPrimitive record;
        record.vertices = std::move(vertices);
        record.skinVertices = std::move(skin);
        // Reads skins before the move further down empties it. The record refers to skin 0, or to
        // -1 when it has none.
        record.skin = skins.empty() ? -1 : 0;
        model->primitives.push_back(std::move(record));
        model->skins = std::move(skins);
        gpu.upload(model);
        // drawWith takes record 0 without checking. A failed assertion in a helper only leaves the
        // helper, so the calling test would carry on after it.
        ASSERT_EQ(gpu.primitives().size(), 1u);
    }

    // Clears to transparent and draws the uploaded record, blending off.
    void draw(GLenum mode = GL_TRIANGLES, int copies = 1) { drawWith(program, mode, copies); }
    void drawWith(ffglex::FFGLShader& shader, GLenum mode = GL_TRIANGLES, int copies = 1) {
        target->bind();
        // Alpha 0 everywhere is what lets the tests count a pixel with alpha above 0 as covered.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        shader.Use();
        GLuint units[9] = {whiteTexture, whiteTexture, whiteTexture, whiteTexture, instanceTexture,
                           normalTexture, whiteTexture, whiteTexture, whiteTexture};
        // A skinned model's joint matrices take the place of the white filler on the uJointTex
        // unit.
        if (gpu.jointTextureCount() > 0) units[3] = gpu.jointTexture(0);
        // Counting down leaves unit 0 active, as does the matching loop after the draw, so texture
        // code that never selects a unit keeps working on unit 0.
        for (int unit = 8; unit >= 0; --unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, units[unit]);
        }
        // Without this GL ignores the point size written by the vertex stage and uses its fixed
        // one, and the dots would not come out 6 pixels wide.
        if (mode == GL_POINTS) glEnable(GL_PROGRAM_POINT_SIZE);
        const GpuVertexSet& set = gpu.primitives()[0].main;
        glBindVertexArray(set.vertexArray);
        glDrawArraysInstanced(mode, 0, set.vertexCount, copies);
        glBindVertexArray(0);
        glDisable(GL_PROGRAM_POINT_SIZE);
        for (int unit = 8; unit >= 0; --unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Replaces the picture of the previous draw. A test that compares two draws has to copy
        // the first one.
        pixels = target->readPixels();
    }

    // The pixel at column x, row y from the bottom.
    Rgba pixel(int x, int y) const {
        // Four bytes per pixel, rows stored from the bottom up: pixel (2, 1) starts at byte (64 +
        // 2) * 4 = 264.
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // The pixel under a clip-space point.
    Rgba at(float x, float y) const {
        // Maps -1..1 to 0..64 and cuts off the fraction, so (0.1, -0.2) is pixel (35, 25). Both
        // coordinates must stay below 1, since 1 itself would give 64, one past the last pixel.
        return pixel(static_cast<int>((x + 1.0f) * 0.5f * kSize), static_cast<int>((y + 1.0f) * 0.5f * kSize));
    }

    ffglex::FFGLShader program;
    std::unique_ptr<host::RenderTarget> target;
    GpuModel gpu;
    GLuint whiteTexture = 0;
    GLuint normalTexture = 0;
    GLuint instanceTexture = 0;
    std::vector<uint8_t> pixels;
};

void expectNear(const Rgba& got, const Rgba& want, int tolerance, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << ", channel " << i;
}

TEST_F(ModelShaderTest, normalsModeLightsTheBackSideAsAFrontFace) {
    // Only the normal is reversed; the triangles stay as they are. Both rounds expect the colour
    // of a normal facing the viewer, (0, 0, 1) stored as n * 0.5 + 0.5, so the reversed one has to
    // be turned round before it is shown.
    for (float normalZ : {1.0f, -1.0f}) {
        std::vector<ModelVertex> quad;
        addQuad(quad, -0.5f, -0.5f, 0.5f, 0.5f, 0, normalZ);
        upload(quad);
        program.Use();
        program.Set("uMode", 8);
        draw();
        expectNear(at(0.1f, -0.2f), {128, 128, 255, 255}, 1, "normal z " + std::to_string(normalZ));
    }
}

TEST_F(ModelShaderTest, hueTurnsByTheCopysOffsetPlusTheShift) {
    // Hues are fractions of a full turn and the two sources add up: 1/3 from the shift and 1/3
    // from the copy give 2/3, which takes red to blue. The first row allows no deviation, so a
    // turn of 0 may not even cause a rounding error.
    const struct {
        float shift, copyHue;
        Rgba want;
        int tolerance;
    } cases[] = {
        {0.0f, 0.0f, {255, 0, 0, 255}, 0},  // exactly untouched
        {1.0f / 3.0f, 0.0f, {0, 255, 0, 255}, 1},
        {0.0f, 2.0f / 3.0f, {0, 0, 255, 255}, 1},
        {1.0f / 3.0f, 1.0f / 3.0f, {0, 0, 255, 255}, 1},
    };
    std::vector<ModelVertex> quad;
    addQuad(quad, -0.5f, -0.5f, 0.5f, 0.5f, 0);
    upload(quad);
    for (const auto& c : cases) {
        // The copy's share travels through the instance texture, the shift through a uniform, so
        // the sum can only be formed in the shader.
        setCopies({kIdentity4}, {c.copyHue});
        program.Use();
        program.Set("uSurface", 1);
        program.Set("uHueShift", c.shift);
        draw();
        expectNear(at(0.0f, 0.1f), c.want,
                   c.tolerance, "shift " + std::to_string(c.shift) + " copy " + std::to_string(c.copyHue));
    }
}

// Random stagger orders shards by the first integer hash of their id; with
// Stagger 1 and Explode 0.5 a shard moves when 1.25 - 1.5 r1 > 0. The shards
// sit in a row, face normals pointing up (explode along normals, no scatter),
// so a shard that moves leaves its place in the row. The id takes in the
// record's face base and the copy index.
TEST_F(ModelShaderTest, staggerHoldsShardsBackInTheOrderOfTheirHash) {
    constexpr int kPieces = 12;
    std::vector<ModelVertex> row;
    for (int k = 0; k < kPieces; ++k) {
        // Shards are 0.1 wide with gaps of 0.06, and the last one ends at 0.9, inside the picture.
        // Each has its own red value, 30 up to 228, so a neighbour drifting into its place would
        // be noticed.
        float x0 = -0.96f + 0.16f * static_cast<float>(k);
        size_t first = row.size();
        addQuad(row, x0, -0.7f, x0 + 0.1f, -0.5f, static_cast<uint32_t>(k), 1.0f,
                {static_cast<uint8_t>(30 + 18 * k), 90, 200, 255});
        // Only the face normal is turned to +Y. The explosion then moves a shard up within the
        // picture; along the original +Z the move would not show, as the set-up is orthographic.
        for (size_t i = first; i < row.size(); ++i) row[i].faceNormal = packNormal1010102(0.0f, 1.0f, 0.0f);
    }
    upload(row);

    const std::array<float, 16> hidden = {};  // a zero placement collapses copy 0
    const struct {
        // The three rows vary the two things added to the piece number, one at a time: first
        // neither, then the face base, then the copy index.
        int faceBase;
        int copy;
    } cases[] = {{0, 0}, {7919, 0}, {0, 1}};
    int moved = 0, stayed = 0;
    for (const auto& c : cases) {
        // Copy 1 can only be drawn together with copy 0, so copy 0 gets the zero placement and
        // leaves no pixels that could be mistaken for a shard that stayed.
        setCopies(c.copy == 0 ? std::vector{kIdentity4} : std::vector{hidden, kIdentity4}, {0.0f, 0.0f});
        program.Use();
        program.Set("uExplode", 0.5f);
        program.Set("uStagger", 1.0f);
        program.Set("uScatter", 0.0f);
        program.Set("uExplodeMode", 0);
        program.Set("uFaceBase", c.faceBase);
        draw(GL_TRIANGLES, c.copy + 1);
        for (int k = 0; k < kPieces; ++k) {
            // Rebuilds the shader's id in wrapping 32-bit arithmetic. Piece 2 of copy 1 with face
            // base 0 has id 104731, and its r1 is the hash of 3 * 104731 + 1 = 314194.
            uint32_t fid = static_cast<uint32_t>(k) + static_cast<uint32_t>(c.faceBase) +
                           static_cast<uint32_t>(c.copy) * 104729u;
            float r1 = shardHash(3u * fid + 1u);
            // The middle of the shard's resting place. A shard is 0.2 tall, so it has to rise by
            // more than 0.1 to uncover this pixel.
            Rgba inPlace = at(-0.91f + 0.16f * static_cast<float>(k), -0.6f);
            std::string what = "piece " + std::to_string(k) + " face base " + std::to_string(c.faceBase) +
                               " copy " + std::to_string(c.copy) + " r1 " + std::to_string(r1);
            // At r1 = 0.6 the formula above gives 1.25 - 0.9 = 0.35, and it reaches 0 at about
            // 0.833. Shards between 0.6 and 0.84 are left unchecked, because they may move too
            // little to clear the sampled pixel.
            if (r1 < 0.6f) {  // a >= 0.35: moves at least 0.38 upward
                ++moved;
                EXPECT_EQ(inPlace[3], 0) << what;
            } else if (r1 > 0.84f) {  // a = 0: stays exactly
                ++stayed;
                expectNear(inPlace, {30 + 18 * k, 90, 200, 255}, 1, what);
            }
        }
    }
    // Guards against a run in which all hashes land on one side and half of the checks never
    // happen.
    EXPECT_GT(moved, 0);
    EXPECT_GT(stayed, 0);
}

TEST_F(ModelShaderTest, shrinkOneCollapsesEveryShardToItsCentre) {
    std::vector<ModelVertex> quad;
    addQuad(quad, -0.5f, -0.5f, 0.5f, 0.5f, 0);
    upload(quad);
    for (float shrink : {0.0f, 1.0f}) {
        program.Use();
        program.Set("uShrink", shrink);
        draw();
        int covered = 0;
        for (size_t i = 3; i < pixels.size(); i += 4) covered += pixels[i] > 0;
        // The quad spans pixels 16 to 48 both ways, so 32 * 32 are covered at full size. With
        // shrink 1 all corners meet in the centre, and triangles without area fill no pixel.
        EXPECT_EQ(covered, shrink == 0.0f ? 32 * 32 : 0) << "shrink " << shrink;
    }
}

TEST_F(ModelShaderTest, wireframeDrawsVisibleEdgesOnlyAndTheFarSideFainter) {
    for (float normalZ : {1.0f, -1.0f}) {
        std::vector<ModelVertex> quad;
        addQuad(quad, -0.5f, -0.5f, 0.5f, 0.5f, 0, normalZ);
        upload(quad);
        program.Use();
        program.Set("uMode", 2);
        draw();
        std::string side = normalZ > 0.0f ? "front" : "back";
        // The quad's left edge falls on pixel boundary 16, so this pixel's centre is half a pixel
        // inside it, well within the 3 pixel wire.
        Rgba edge = pixel(16, 40);  // on the left edge x = -0.5
        if (normalZ > 0.0f) {
            EXPECT_GT(edge[3], 220) << side;
        } else {
            // The far side's wire keeps about 0.35 of the near side's opacity: 0.35 * 236 is 82.6,
            // so alpha from 71 to 94 passes.
            EXPECT_NEAR(edge[3], 0.35 * 236, 12) << side;
        }
        EXPECT_EQ(edge[0], edge[3]) << side << ": white wire, premultiplied";
        // This pixel is about 8 pixels from the diagonal and more than 9 from the nearest outer
        // edge, out of reach of the wire. Pixel (32, 32) below lies right on the diagonal, so it
        // stays empty only because of the 255 coordinates set in addQuad.
        EXPECT_EQ(pixel(38, 26)[3], 0) << side << ": face interior";
        EXPECT_EQ(pixel(32, 32)[3], 0) << side << ": the hidden quad diagonal";
    }
}

// A mesh drawn as points: the first corner of each triangle becomes a dot at
// its piece centre, the other corners leave the picture.
TEST_F(ModelShaderTest, pointsOnAMeshDrawOneDotPerTriangleAtItsPieceCentre) {
    std::vector<ModelVertex> triangles;
    // No centre is passed, so the dots belong at the centroids: (-0.8 + 0.4 - 0.8) / 3 = -0.4 on
    // both axes, which is pixel 19.
    addTriangle(triangles, {{-0.8f, -0.8f, {255, 0, 0}}, {0.4f, -0.8f, {0, 255, 0}}, {-0.8f, 0.4f, {0, 0, 255}}}, 0,
                1.0f, {255, 255, 255, 255});
    addTriangle(triangles, {{0.8f, 0.8f, {255, 0, 0}}, {-0.4f, 0.8f, {0, 255, 0}}, {0.8f, -0.4f, {0, 0, 255}}}, 1,
                1.0f, {255, 255, 255, 255});
    upload(triangles);
    program.Use();
    program.Set("uMode", 5);
    program.Set("uPoints", 1);
    program.Set("uPointPrim", 0);
    draw(GL_POINTS);
    // Centres at (-0.4, -0.4) and (0.4, 0.4): 6 pixel dots.
    EXPECT_EQ(pixel(19, 19)[3], 255);
    EXPECT_EQ(pixel(44, 44)[3], 255);
    EXPECT_EQ(pixel(20, 19)[3], 255) << "1 pixel from the centre, inside the dot";
    EXPECT_EQ(pixel(24, 19)[3], 0) << "5 pixels from the centre, outside the dot";
    int covered = 0;
    for (size_t i = 3; i < pixels.size(); i += 4) covered += pixels[i] > 0;
    // A 6 pixel dot covers at most 36 pixels. Six vertices are drawn, so dots left at the other
    // corners would push the count past 72.
    EXPECT_LE(covered, 2 * 36) << "two dots and nothing at the corners";
}

TEST_F(ModelShaderTest, skinningMovesVerticesByTheirJointsMatrix) {
    std::vector<ModelVertex> quad;
    addQuad(quad, -0.2f, -0.2f, 0.2f, 0.2f, 0);
    // The whole weight goes to slot 1, and slot 0 keeps its untouched matrix. A shader reading the
    // wrong slot would leave the quad in place.
    const uint16_t joints[4] = {1, 0, 0, 0};
    const float weights[4] = {1, 0, 0, 0};
    std::vector<SkinVertex> skin(quad.size(), makeSkinVertex(joints, weights));
    ImportedSkin skinRecord;
    skinRecord.joints = {0, 1};
    skinRecord.inverseBindMatrices.resize(2);
    upload(quad, skin, {skinRecord});
    ASSERT_NE(gpu.jointTexture(0), 0u);
    Matrix4 matrices[2];
    // Element 12 is the x translation of a column-major matrix.
    matrices[1].m[12] = 0.5f;  // joint slot 1 moves right by 0.5
    gpu.uploadJoints(0, matrices);
    for (int skinned : {0, 1}) {
        program.Use();
        program.Set("uSkinned", skinned);
        draw();
        // The quad is 0.4 wide and moves by 0.5, from -0.2..0.2 to 0.3..0.7. The two places do not
        // overlap, so exactly one of the sampled points is covered in each round.
        EXPECT_EQ(at(0.0f, 0.0f)[3], skinned ? 0 : 255) << "skinned " << skinned;
        EXPECT_EQ(at(0.5f, 0.0f)[3], skinned ? 255 : 0) << "skinned " << skinned;
    }
}

// A look's specialised program (its choices and the amounts that are off
// built in) draws exactly what the generic program draws with the same values
// as uniforms: the frames a host sees must not change with the program.
TEST_F(ModelShaderTest, specialisedProgramsDrawWhatTheGenericProgramDraws) {
    std::vector<ModelVertex> records;
    addQuad(records, -0.8f, -0.7f, 0.2f, 0.5f, 0, 1.0f, {200, 120, 40, 255});
    // The second quad has a reversed normal and a colour alpha of 200, so the comparison also
    // takes in the back side and partial opacity. It overlaps the first in a small corner.
    addQuad(records, 0.1f, -0.2f, 0.9f, 0.9f, 1, -1.0f, {40, 160, 220, 200});
    upload(records);

    struct Case {
        std::string name;
        ModelVariant variant;
    };
    std::vector<Case> cases;
    // Goes through every mode with the amounts off, while the surface cycles through 0 to 3 and
    // oneCopy alternates. Mode 5 is the one drawn as points. The draws below use a single copy,
    // which suits both values of oneCopy.
    for (int32_t mode = 0; mode <= 9; ++mode) {
        ModelVariant v;
        v.mode = mode;
        v.surface = mode % 4;
        v.points = mode == 5;
        v.oneCopy = mode % 2 == 0;
        v.metallicOn = v.uvRotOn = v.phaseOn = v.alphaCutoffOn = v.hueOn = false;
        v.explodeOn = v.shrinkOn = v.twistOn = v.wobbleOn = false;
        cases.push_back({"mode " + std::to_string(mode), v});
    }
    for (int32_t map : {0, 2, 4, 5}) {
        ModelVariant v = cases[0].variant;
        v.videoOn = true;
        v.videoMap = map;
        v.surface = 0;
        cases.push_back({"video map " + std::to_string(map), v});
    }
    // Every amount on: the program reads them all as uniforms, as the generic one does.
    ModelVariant allOn = cases[6].variant;  // Chrome
    // Taken from index 6, which is mode 6 only because the mode cases were added first and in
    // order.
    allOn.oneCopy = false;
    allOn.metallicOn = allOn.uvRotOn = allOn.phaseOn = allOn.alphaCutoffOn = allOn.hueOn = true;
    allOn.explodeOn = allOn.shrinkOn = allOn.twistOn = allOn.wobbleOn = true;
    cases.push_back({"Chrome with every amount on", allOn});

    const std::pair<const char*, float> amounts[] = {{"uExplode", 0.3f}, {"uStagger", 0.3f}, {"uShrink", 0.2f},
                                                     {"uTwist", 0.4f},   {"uWobble", 0.2f},  {"uWobbleFreq", 2.0f},
                                                     {"uHueShift", 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelVariant& v = c.variant;
        // One flag can speak for all amounts because the cases above switch them on or off
        // together.
        const bool on = v.explodeOn;
        const GLenum primitive = v.points ? GL_POINTS : GL_TRIANGLES;

        configure(program);
        program.Set("uMode", v.mode);
        program.Set("uSurface", v.surface);
        program.Set("uPoints", v.points ? 1 : 0);
        program.Set("uVideoOn", v.videoOn ? 1 : 0);
        program.Set("uVideoMap", v.videoMap);
        program.Set("uRim", 0.5f);
        // The generic program is reused from case to case and configure does not touch these
        // uniforms, so they are written back to 0 explicitly when off.
        for (const auto& [name, value] : amounts) program.Set(name, on ? value : 0.0f);
        drawWith(program, primitive);
        // A copy, since the second drawWith overwrites pixels.
        const std::vector<uint8_t> generic = pixels;

        ffglex::FFGLShader special;
        const std::string defines = v.defines();
        // Both stages get the same defines, so they agree on what is built in.
        ASSERT_EQ(special.Compile(withDefines(shaders::kModelVertex, defines).c_str(),
                                  withDefines(shaders::kModelFragment, defines).c_str()),
                  FF_SUCCESS)
            << special.GetLog();
        // A new program starts with all uniforms at 0, samplers included, so it needs the complete
        // set-up before its own values.
        configure(special);
        special.Set("uRim", 0.5f);
        // With the amounts off nothing is set: the specialised program has that state built in,
        // and matching the generic one at 0 is the point of the test.
        if (on)
            for (const auto& [name, value] : amounts) special.Set(name, value);
        drawWith(special, primitive);
        special.FreeGLResources();

        int covered = 0, worst = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            worst = std::max(worst, std::abs(int(pixels[i]) - int(generic[i])));
            if (i % 4 == 3) covered += generic[i] > 0;
        }
        // Two blank pictures would also be equal, so the generic one has to show something. Points
        // get a lower bar because two 6 pixel dots cover far less than two quads.
        EXPECT_GT(covered, v.points ? 16 : 256) << "the model shows";
        // One step per channel is allowed for rounding, as the two programs may order their
        // arithmetic differently.
        EXPECT_LE(worst, 1) << "largest channel difference";
    }
}

}  // namespace
}  // namespace pl::test
