// The GPU model in a real GL context: the vertex layout the model program
// reads, buffer sizes, model and joint textures, and the object lifetime
// through upload, forget and release.
#include "render/gl_fixture.h"

#include "model/gpu_model.h"
#include "model/software_rasteriser.h"
#include "model/shapes/shapes.h"

#include <algorithm>
#include <cstring>

namespace pl::test {
namespace {

// Uploads built models through GpuModel and asks GL what came of them: attribute layouts, buffer
// sizes and bytes, texture sizes and parameters. The expected layouts stand in two tables that
// expectLayout compares with the vertex array bound at the time. For lifetimes, namesOf notes the
// GL names a model holds before a step, and liveCount asks GL afterwards which of them still
// exist. The staging tests call prepare with a byte budget until it reports completion, and then
// swap the model in with upload. The objects live in the suite's shared context, so what a test
// leaves behind stays there for the next one.
struct AttributeLayout {
    GLuint location;
    GLint size;
    GLenum type;
    // Whether stored integers are scaled to fractions when read: a normalised unsigned byte of 255
    // arrives as 1.0, while an unscaled joint index of 2 arrives as 2.0.
    bool normalised;
    // True where the shader receives a real integer and no conversion to float takes place.
    bool integer;
    // Bytes from one record to the next. The vertex attributes follow each other without gaps: the
    // last takes 4 bytes at offset 48 and so ends at the stride of 52.
    GLint stride;
    // Byte position of the attribute inside its record.
    uintptr_t offset;
};

// The layout the model program is written against.
constexpr AttributeLayout kVertexLayout[] = {
    {0, 3, GL_FLOAT, false, false, 52, 0},
    {1, 4, GL_INT_2_10_10_10_REV, true, false, 52, 12},
    {2, 2, GL_FLOAT, false, false, 52, 16},
    {3, 4, GL_UNSIGNED_BYTE, true, false, 52, 24},
    {4, 3, GL_FLOAT, false, false, 52, 28},
    {5, 4, GL_INT_2_10_10_10_REV, true, false, 52, 40},
    {6, 4, GL_UNSIGNED_BYTE, true, false, 52, 44},
    {9, 1, GL_UNSIGNED_INT, false, true, 52, 48},
};
// Four 16-bit joint indices take the first 8 bytes and four float weights the next 16, which makes
// records of 24.
constexpr AttributeLayout kSkinLayout[] = {
    {7, 4, GL_UNSIGNED_SHORT, false, false, 24, 0},
    {8, 4, GL_FLOAT, false, false, 24, 8},
};

// Reads from the vertex array bound at the moment, so the caller must bind the right one first.
GLint attribute(GLuint location, GLenum name) {
    GLint value = 0;
    glGetVertexAttribiv(location, name, &value);
    return value;
}

// Needs the vertex array to be bound. The buffer is checked for each attribute, because one vertex
// array may read its locations from different buffers.
void expectLayout(const AttributeLayout& want, GLuint buffer) {
    SCOPED_TRACE("location " + std::to_string(want.location));
    EXPECT_EQ(attribute(want.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
    EXPECT_EQ(attribute(want.location, GL_VERTEX_ATTRIB_ARRAY_SIZE), want.size);
    EXPECT_EQ(static_cast<GLenum>(attribute(want.location, GL_VERTEX_ATTRIB_ARRAY_TYPE)), want.type);
    EXPECT_EQ(attribute(want.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED) != 0, want.normalised);
    EXPECT_EQ(attribute(want.location, GL_VERTEX_ATTRIB_ARRAY_INTEGER) != 0, want.integer);
    EXPECT_EQ(attribute(want.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE), want.stride);
    EXPECT_EQ(static_cast<GLuint>(attribute(want.location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING)), buffer);
    void* pointer = nullptr;
    // For an attribute fed from a buffer, this pointer is the byte offset into that buffer and not
    // an address.
    glGetVertexAttribPointerv(want.location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), want.offset);
}

// Leaves no array buffer bound. That binding is not part of the vertex array, so this can be
// called while one is bound.
GLint bufferSize(GLuint buffer) {
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}

// Reads level 0 as RGBA. The count is in elements of T and must cover four for each texel, or GL
// writes past the vector: 12 texels need 48 floats.
template <typename T>
std::vector<T> textureContent(GLuint texture, GLenum type, size_t count) {
    std::vector<T> content(count);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, type, content.data());
    // Puts back GL's initial alignment for whatever reads pixels next.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return content;
}

RgbaImage gradientImage(int width, int height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    // The values wrap at 256, so byte 37 holds 259 - 256 = 3. As 7 and 256 share no factor, no
    // value repeats within 256 bytes, and the images here are smaller, so a shifted row or swapped
    // channel shows in the comparison.
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(i * 7);
    return image;
}

// Only the number of joints matters to these tests; each one refers to node 0.
ImportedSkin skinOf(size_t jointCount) {
    ImportedSkin skin;
    skin.joints.assign(jointCount, 0);
    skin.inverseBindMatrices.resize(jointCount);
    return skin;
}

// The Cube with skin records on its first record, three skins (3, 0 and 5000
// joints) and four images (usable, 0 x 0, too few bytes, usable).
std::shared_ptr<const BuiltModel> skinnedTexturedCube() {
    // Works on a copy, because the shape that buildShape returns is not to be changed.
    auto model = std::make_shared<BuiltModel>(*buildShape(kShapeCube));
    BuiltPrimitive& record = model->primitives.at(0);
    const uint16_t joints[4] = {0, 1, 2, 0};
    const float weights[4] = {0.5f, 0.25f, 0.25f, 0.0f};
    // One skin record for each vertex, all the same, with weights that add up to 1.
    record.skinVertices.assign(record.vertices.size(), makeSkinVertex(joints, weights));
    record.skin = 0;
    // In one row of four texels a joint, the third skin would need 20000 texels; the tests expect
    // no texture for it.
    model->skins = {skinOf(3), skinOf(0), skinOf(5000)};
    RgbaImage tooShort = gradientImage(4, 4);
    // One byte short of the 64 that a 4 x 4 RGBA image needs, while its width and height still
    // look right.
    tooShort.pixels.resize(4 * 4 * 4 - 1);
    model->images = {gradientImage(8, 4), RgbaImage{}, tooShort, gradientImage(3, 5)};
    return model;
}

// Every GL name the GPU model holds, for checking what was deleted.
struct HeldNames {
    std::vector<GLuint> vertexArrays, buffers, textures;
};

// Must be taken before the step under test, since the GPU model no longer knows the names once it
// has deleted them. Zero stands for no object and is skipped, so nameCount counts real objects.
HeldNames namesOf(const GpuModel& gpu) {
    HeldNames names;
    for (const GpuPrimitive& p : gpu.primitives())
        for (const GpuVertexSet* set : {&p.main, &p.cleanWire, &p.pointCloud}) {
            if (set->vertexArray) names.vertexArrays.push_back(set->vertexArray);
            if (set->vertexBuffer) names.buffers.push_back(set->vertexBuffer);
            if (set->skinBuffer) names.buffers.push_back(set->skinBuffer);
        }
    for (size_t i = 0; i < gpu.modelTextureCount(); ++i)
        if (gpu.modelTexture(int(i))) names.textures.push_back(gpu.modelTexture(int(i)));
    for (size_t i = 0; i < gpu.jointTextureCount(); ++i)
        if (gpu.jointTexture(int(i))) names.textures.push_back(gpu.jointTexture(int(i)));
    return names;
}

// GL answers false for a deleted name. It may also give a freed name to a new object, so a count
// of old names means something only when no newer objects of that kind can have taken them.
size_t liveCount(const HeldNames& names) {
    size_t live = 0;
    for (GLuint n : names.vertexArrays) live += glIsVertexArray(n) ? 1 : 0;
    for (GLuint n : names.buffers) live += glIsBuffer(n) ? 1 : 0;
    for (GLuint n : names.textures) live += glIsTexture(n) ? 1 : 0;
    return live;
}

size_t nameCount(const HeldNames& names) {
    return names.vertexArrays.size() + names.buffers.size() + names.textures.size();
}

using GpuModelTest = GlFixture;

// Whether this driver lets vertex buffers read client memory in place.
bool driverReadsInPlace() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // The extension alone is not enough, as drivers of real graphics cards can offer it too. The
    // name may come back null and is tested before it is searched.
    return epoxy_has_gl_extension("GL_AMD_pinned_memory") && renderer &&
           (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
}

class GpuModelLayoutTest : public GlFixture, public ::testing::WithParamInterface<bool> {};

// Both ways of filling the buffers: copies, and (on a software rasteriser)
// the model's own arrays.
INSTANTIATE_TEST_SUITE_P(BufferFill, GpuModelLayoutTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& fill) { return fill.param ? "Copied" : "InPlaceWherePossible"; });

TEST_P(GpuModelLayoutTest, EveryVertexSetHasTheModelProgramsLayoutAndItsRecords) {
    const auto cube = buildShape(kShapeCube);
    ASSERT_TRUE(cube);
    GpuModel gpu(GetParam());
    gpu.upload(cube);
    // Reading in place needs both: copies were not asked for, and the driver allows it.
    EXPECT_EQ(gpu.readsModelInPlace(), !GetParam() && driverReadsInPlace());
    ASSERT_EQ(gpu.current(), cube);
    ASSERT_EQ(gpu.primitives().size(), cube->primitives.size());

    for (size_t r = 0; r < cube->primitives.size(); ++r) {
        const BuiltPrimitive& record = cube->primitives[r];
        const GpuPrimitive& onGpu = gpu.primitives()[r];
        const std::pair<const GpuVertexSet*, const std::vector<ModelVertex>*> sets[] = {
            {&onGpu.main, &record.vertices},
            {&onGpu.cleanWire, &record.wireVertices},
            {&onGpu.pointCloud, &record.pointVertices},
        };
        for (const auto& [set, vertices] : sets) {
            // The count must be right even for an empty set, whose object names must then be zero.
            ASSERT_EQ(set->vertexCount, static_cast<int32_t>(vertices->size()));
            if (vertices->empty()) {
                EXPECT_EQ(set->vertexArray, 0u);
                EXPECT_EQ(set->vertexBuffer, 0u);
                continue;
            }
            // The size must be exact, with no padding at the end, whichever way the buffer was
            // filled.
            EXPECT_EQ(bufferSize(set->vertexBuffer), static_cast<GLint>(vertices->size() * 52));
            EXPECT_EQ(set->skinBuffer, 0u);
            // Bound for expectLayout and attribute, which read from the current vertex array.
            glBindVertexArray(set->vertexArray);
            for (const AttributeLayout& layout : kVertexLayout) expectLayout(layout, set->vertexBuffer);
            // Unskinned: the skin locations stay off.
            EXPECT_EQ(attribute(7, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
            EXPECT_EQ(attribute(8, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
            glBindVertexArray(0);
        }
    }
    // The buffer holds the built records byte for byte.
    const GpuVertexSet& main = gpu.primitives()[0].main;
    std::vector<ModelVertex> readBack(cube->primitives[0].vertices.size());
    glBindBuffer(GL_ARRAY_BUFFER, main.vertexBuffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(readBack.size() * 52), readBack.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Compared as bytes and not field by field, so the packed normals, colours and piece numbers
    // are covered as well.
    EXPECT_EQ(std::memcmp(readBack.data(), cube->primitives[0].vertices.data(), readBack.size() * 52), 0);
    gpu.release();
}

TEST_F(GpuModelTest, SkinRecordsGoToASecondBufferOfTheSameVertexArray) {
    const auto model = skinnedTexturedCube();
    GpuModel gpu;
    gpu.upload(model);
    const GpuVertexSet& main = gpu.primitives()[0].main;
    ASSERT_NE(main.skinBuffer, 0u);
    EXPECT_EQ(bufferSize(main.skinBuffer), static_cast<GLint>(model->primitives[0].skinVertices.size() * 24));
    glBindVertexArray(main.vertexArray);
    // Both tables are checked against one vertex array, with locations 7 and 8 reading the skin
    // buffer and the others the vertex buffer.
    for (const AttributeLayout& layout : kSkinLayout) expectLayout(layout, main.skinBuffer);
    for (const AttributeLayout& layout : kVertexLayout) expectLayout(layout, main.vertexBuffer);
    glBindVertexArray(0);
    // The record's other sets have no skin records of their own.
    EXPECT_EQ(gpu.primitives()[0].cleanWire.skinBuffer, 0u);
    gpu.release();
}

TEST_F(GpuModelTest, JointTexturesHoldFourTexelsPerJointAndTakeTheFramesMatrices) {
    const auto model = skinnedTexturedCube();
    GpuModel gpu;
    gpu.upload(model);
    ASSERT_EQ(gpu.jointTextureCount(), 3u);
    struct Case {
        int skin;
        GLint width;  // 0: no texture
    } cases[] = {{0, 12}, {1, 4}, {2, 0}};
    // Three joints give 3 * 4 = 12 texels. A skin without joints still gets the 4 of a single
    // matrix, so there is a texture to bind, while the skin of 5000 gets none.
    for (const Case& c : cases) {
        SCOPED_TRACE("skin " + std::to_string(c.skin));
        const GLuint texture = gpu.jointTexture(c.skin);
        if (c.width == 0) {
            EXPECT_EQ(texture, 0u);
            continue;
        }
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(textureLevel(texture, 0, GL_TEXTURE_WIDTH), c.width);
        EXPECT_EQ(textureLevel(texture, 0, GL_TEXTURE_HEIGHT), 1);
        EXPECT_EQ(textureLevel(texture, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA32F);
        // Nearest filtering hands out each texel as stored; blending neighbours would mix the
        // columns of a matrix.
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    }
    // An index outside the list gives 0, the same answer as for a skin without a texture, so
    // callers need only one test.
    EXPECT_EQ(gpu.jointTexture(-1), 0u);
    EXPECT_EQ(gpu.jointTexture(3), 0u);

    // Each number tells its place: 207 is element 7 of joint 2, so a mixed-up order cannot go
    // unnoticed.
    std::vector<Matrix4> matrices(3);
    for (size_t j = 0; j < matrices.size(); ++j)
        for (int k = 0; k < 16; ++k) matrices[j].m[k] = float(j * 100 + k);
    gpu.uploadJoints(0, matrices);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
    const std::vector<float> texels = textureContent<float>(gpu.jointTexture(0), GL_FLOAT, 12 * 4);
    // The matrices lie in the texture in memory order, four floats to a texel, so each texel is
    // one column.
    EXPECT_EQ(std::memcmp(texels.data(), matrices.data(), texels.size() * sizeof(float)), 0);

    // Skins without a texture, and empty lists, are ignored.
    gpu.uploadJoints(2, matrices);
    // The model has three skins, so 7 does not exist. No result is read here; a GL error from one
    // of these calls would make TearDown fail the test.
    gpu.uploadJoints(7, matrices);
    gpu.uploadJoints(0, {});
    gpu.release();
}

TEST_F(GpuModelTest, UsableImagesBecomeMipmappedRepeatingTextures) {
    const auto model = skinnedTexturedCube();
    GpuModel gpu;
    gpu.upload(model);
    ASSERT_EQ(gpu.modelTextureCount(), 4u);
    EXPECT_EQ(gpu.modelTexture(1), 0u) << "0 x 0 image";
    EXPECT_EQ(gpu.modelTexture(2), 0u) << "too few pixel bytes";
    EXPECT_EQ(gpu.modelTexture(4), 0u);
    EXPECT_EQ(gpu.modelTexture(-1), 0u);

    // Stays 1 where neither extension is offered. The query itself would be a GL error there.
    GLfloat maxAnisotropy = 1.0f;
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);

    // Levels halve, rounding down, until both sides are 1: 8 x 4 goes to 4 x 2, 2 x 1 and 1 x 1,
    // which is level 3, and 3 x 5 goes to 1 x 2 and 1 x 1, which is level 2.
    struct Case {
        int image;
        GLint width, height;
        GLint lastLevel;  // the 1 x 1 level
    } cases[] = {{0, 8, 4, 3}, {3, 3, 5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("image " + std::to_string(c.image));
        const GLuint texture = gpu.modelTexture(c.image);
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(textureLevel(texture, 0, GL_TEXTURE_WIDTH), c.width);
        EXPECT_EQ(textureLevel(texture, 0, GL_TEXTURE_HEIGHT), c.height);
        EXPECT_EQ(textureLevel(texture, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
        EXPECT_EQ(textureLevel(texture, c.lastLevel, GL_TEXTURE_WIDTH), 1) << "mipmaps generated";
        EXPECT_EQ(textureLevel(texture, c.lastLevel, GL_TEXTURE_HEIGHT), 1);
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
        GLfloat anisotropy = 1.0f;
        // The texture is asked for its anisotropy only when the driver knows the parameter.
        if (maxAnisotropy > 1.0f) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
            glBindTexture(GL_TEXTURE_2D, 0);
            // Mesa's software rasteriser gets none: its anisotropic lookups can stall a frame.
            EXPECT_FLOAT_EQ(anisotropy, softwareRasteriser() ? 1.0f : std::min(maxAnisotropy, 8.0f));
        }
        const RgbaImage& image = model->images[size_t(c.image)];
        // Level 0 must still hold the image's own bytes after the smaller levels were made.
        EXPECT_EQ(textureContent<uint8_t>(texture, GL_UNSIGNED_BYTE, image.pixels.size()), image.pixels);
    }
    gpu.release();
}

TEST_F(GpuModelTest, UploadLeavesUnitZeroActiveAndNothingBound) {
    // A unit other than 0 is active beforehand, so finding unit 0 active afterwards shows that
    // upload selected it.
    glActiveTexture(GL_TEXTURE3);
    GpuModel gpu;
    gpu.upload(skinnedTexturedCube());
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
    // This is GL's initial value, so an upload that changed it for tightly packed rows must have
    // put it back.
    EXPECT_EQ(glInteger(GL_UNPACK_ALIGNMENT), 4);
    gpu.uploadJoints(0, std::vector<Matrix4>(3));
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
    gpu.release();
}

TEST_F(GpuModelTest, PointSetRecordHasOnlyItsMainSet) {
    auto model = std::make_shared<BuiltModel>();
    BuiltPrimitive points;
    points.isPoints = true;
    points.vertices.resize(5);
    // Gives each point its own piece number; the positions stay at their default.
    for (uint32_t i = 0; i < 5; ++i) points.vertices[i].piece = i;
    model->primitives.push_back(points);
    model->pointCount = 5;

    GpuModel gpu;
    gpu.upload(model);
    ASSERT_EQ(gpu.primitives().size(), 1u);
    const GpuPrimitive& record = gpu.primitives()[0];
    EXPECT_EQ(record.main.vertexCount, 5);
    EXPECT_NE(record.main.vertexArray, 0u);
    // A point set is built without wire or point cloud vertices, so neither set may own a GL
    // object.
    for (const GpuVertexSet* empty : {&record.cleanWire, &record.pointCloud}) {
        EXPECT_EQ(empty->vertexCount, 0);
        EXPECT_EQ(empty->vertexArray, 0u);
        EXPECT_EQ(empty->vertexBuffer, 0u);
        EXPECT_EQ(empty->skinBuffer, 0u);
    }
    gpu.release();
}

TEST_F(GpuModelTest, NoModelOrAFailedModelLeavesItEmpty) {
    // The geometry of the Cube is still complete, so the error text alone must keep this model
    // from being uploaded.
    auto failed = std::make_shared<BuiltModel>(*buildShape(kShapeCube));
    failed->error = "not a model file";
    const std::shared_ptr<const BuiltModel> cases[] = {nullptr, failed};
    for (const auto& model : cases) {
        GpuModel gpu;
        // Something must be on the GPU first, or the check that the old objects are gone would
        // have nothing to count.
        gpu.upload(buildShape(kShapeSphere));
        const HeldNames before = namesOf(gpu);
        ASSERT_GT(nameCount(before), 0u);
        gpu.upload(model);
        EXPECT_EQ(gpu.current(), nullptr);
        EXPECT_TRUE(gpu.primitives().empty());
        EXPECT_EQ(gpu.modelTextureCount(), 0u);
        EXPECT_EQ(gpu.jointTextureCount(), 0u);
        EXPECT_EQ(liveCount(before), 0u) << "the previous model's objects are deleted";
    }
}

TEST_F(GpuModelTest, UploadingAgainReplacesEveryObject) {
    const auto model = skinnedTexturedCube();
    GpuModel gpu;
    gpu.upload(model);
    const HeldNames first = namesOf(gpu);
    gpu.upload(model);
    const HeldNames second = namesOf(gpu);
    EXPECT_EQ(nameCount(first), nameCount(second));
    EXPECT_EQ(liveCount(second), nameCount(second));
    gpu.release();
    // A leak of the first upload would leave some of its names alive here.
    EXPECT_EQ(liveCount(first), 0u);
    EXPECT_EQ(liveCount(second), 0u);
}

TEST_F(GpuModelTest, BuffersThatReadTheModelInPlaceKeepItUntilTheyAreDeleted) {
    if (!driverReadsInPlace()) GTEST_SKIP() << "this driver gets copies";
    auto model = std::make_shared<BuiltModel>(*buildShape(kShapeCube));
    // A weak pointer sees whether the model still exists without keeping it alive.
    const std::weak_ptr<const BuiltModel> watch = model;
    GpuModel gpu;
    gpu.upload(model);
    ASSERT_TRUE(gpu.readsModelInPlace());

    // The buffer is the record array itself: a change there reads back.
    ModelVertex& first = model->primitives[0].vertices[0];
    // Written on the CPU after the upload, with no call to GL, so it can be read back only if
    // buffer and array are the same memory.
    first.position[0] = 1234.5f;
    float position[3] = {};
    glBindBuffer(GL_ARRAY_BUFFER, gpu.primitives()[0].main.vertexBuffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof position, position);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(position[0], 1234.5f);

    // Forgotten (a new context), the model outlives its buffers until they are deleted.
    model.reset();
    gpu.forget();
    EXPECT_FALSE(watch.expired());
    gpu.release();
    // Deleting the buffers ends the need for the arrays, and the last reference is dropped with
    // them.
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(gpu.readsModelInPlace());
}

// Every live buffer name up to a bound well past what these tests make.
std::vector<GLuint> liveBuffers() {
    std::vector<GLuint> live;
    // Name 0 stands for no buffer, so the search starts at 1.
    for (GLuint n = 1; n < 4096; ++n)
        if (glIsBuffer(n)) live.push_back(n);
    return live;
}

std::vector<uint8_t> bufferBytes(GLuint buffer, size_t bytes) {
    std::vector<uint8_t> content(bytes);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), content.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return content;
}

TEST_F(GpuModelTest, ANewModelArrivesInSlicesWhileTheCurrentOneStaysDrawn) {
    const auto cube = skinnedTexturedCube();
    const auto sphere = buildShape(kShapeSphere);
    GpuModel gpu(true);  // copies, so that the bytes go over in slices
    gpu.upload(cube);
    const HeldNames cubeNames = namesOf(gpu);

    // Only main vertices and skin records count towards the staging; the wire and point sets are
    // not part of these bytes.
    size_t bytes = 0;
    for (const BuiltPrimitive& record : sphere->primitives)
        bytes += record.vertices.size() * sizeof(ModelVertex) + record.skinVertices.size() * sizeof(SkinVertex);
    constexpr size_t kBudget = 4096;
    // Starts at 1 because the call that completes the staging ends the loop without passing
    // through its body.
    size_t calls = 1;
    while (!gpu.prepare(sphere, kBudget)) {
        ++calls;
        // Even at one byte a call the staging would end within this many calls, so a prepare that
        // makes no progress stops the test and does not hang it.
        ASSERT_LT(calls, bytes) << "staging never completes";
        // The cube is still the one drawn, with all its objects.
        EXPECT_EQ(gpu.current(), cube);
        EXPECT_EQ(liveCount(cubeNames), nameCount(cubeNames));
        EXPECT_EQ(namesOf(gpu).buffers, cubeNames.buffers);
    }
    // Rounded up: 10000 bytes with a budget of 4096 would take (10000 + 4095) / 4096 = 3 calls.
    EXPECT_EQ(calls, (bytes + kBudget - 1) / kBudget) << "each call hands over its budget, and no more";
    EXPECT_EQ(gpu.staged(), sphere);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Swapped in without a second upload: the staged buffers hold the records.
    const std::vector<GLuint> before = liveBuffers();
    // The model is the staged one, so upload takes over its buffers, and the main sets must be
    // found among the names that existed before.
    gpu.upload(sphere);
    EXPECT_EQ(gpu.current(), sphere);
    EXPECT_EQ(gpu.staged(), nullptr);
    EXPECT_EQ(liveCount(cubeNames), 0u) << "the cube's objects are deleted at the swap";
    // (The shape's clean wire and points follow the swap, as a loaded model's do.)
    for (const GpuPrimitive& primitive : gpu.primitives())
        EXPECT_TRUE(std::find(before.begin(), before.end(), primitive.main.vertexBuffer) != before.end())
            << "main set buffer " << primitive.main.vertexBuffer << " is new";
    ASSERT_EQ(gpu.primitives().size(), sphere->primitives.size());
    const BuiltPrimitive& record = sphere->primitives[0];
    const size_t recordBytes = record.vertices.size() * sizeof(ModelVertex);
    const std::vector<uint8_t> held = bufferBytes(gpu.primitives()[0].main.vertexBuffer, recordBytes);
    EXPECT_EQ(std::memcmp(held.data(), record.vertices.data(), recordBytes), 0);
    gpu.release();
}

TEST_F(GpuModelTest, PicturesArriveOneACallAndAnotherModelMidwayDropsWhatWasStaged) {
    const auto textured = skinnedTexturedCube();
    GpuModel gpu(true);
    gpu.upload(buildShape(kShapeSphere));
    // The state to return to: only the sphere's buffers are alive.
    const std::vector<GLuint> withSphere = liveBuffers();

    // The records first, then a picture a call (the empty one counts for
    // nothing, so the short one after it comes in the same call).
    size_t recordBytes = 0;
    for (const BuiltPrimitive& record : textured->primitives)
        recordBytes += record.vertices.size() * sizeof(ModelVertex) + record.skinVertices.size() * sizeof(SkinVertex);
    EXPECT_FALSE(gpu.prepare(textured, recordBytes)) << "the records spend the whole budget";
    // The budget is a single byte, yet a whole picture goes over: pictures are not cut into
    // slices, and the budget only stops the next one from following in the same call.
    EXPECT_FALSE(gpu.prepare(textured, 1)) << "the first picture";
    EXPECT_FALSE(gpu.prepare(textured, 1)) << "the empty and the short picture";
    EXPECT_TRUE(gpu.prepare(textured, 1)) << "the last picture";
    EXPECT_GT(liveBuffers().size(), withSphere.size());

    // Another model in its place: the staged objects go at once.
    const auto cone = buildShape(kShapeCone);
    // Starting on another model lets go of the earlier one's staged buffers, although that staging
    // was complete.
    EXPECT_FALSE(gpu.prepare(cone, 64));
    gpu.upload(buildShape(kShapeSphere));  // neither: the first sphere again, whole
    EXPECT_EQ(gpu.staged(), nullptr);
    // Sizes are compared and not names, since the sphere was uploaded again and its buffers may
    // have new names.
    EXPECT_EQ(liveBuffers().size(), withSphere.size()) << "nothing staged is left behind";
    gpu.release();
    // Looks at the whole context, so it also depends on the earlier tests of this suite having
    // released their buffers.
    EXPECT_TRUE(liveBuffers().empty());
}

TEST_F(GpuModelTest, ForgetDropsTheModelButKeepsItsObjectsUntilRelease) {
    const auto model = skinnedTexturedCube();
    GpuModel gpu;
    gpu.upload(model);
    const HeldNames names = namesOf(gpu);
    ASSERT_GT(nameCount(names), 0u);

    gpu.forget();
    // The model is dropped at once, but its GL objects stay alive and the primitives keep their
    // names; without those, the release below would have nothing to delete by.
    EXPECT_EQ(gpu.current(), nullptr);
    EXPECT_EQ(liveCount(names), nameCount(names));
    EXPECT_EQ(gpu.primitives().size(), model->primitives.size());

    gpu.release();
    EXPECT_EQ(liveCount(names), 0u);
    EXPECT_TRUE(gpu.primitives().empty());
    EXPECT_EQ(gpu.modelTextureCount(), 0u);
    EXPECT_EQ(gpu.jointTextureCount(), 0u);
    gpu.release();  // a second release finds nothing to delete
}

}  // namespace
}  // namespace pl::test
