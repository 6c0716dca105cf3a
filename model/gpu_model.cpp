// The GPU model: vertex arrays in the fixed attribute layout of the model
// program, model textures with mipmaps, joint textures. Sections: vertex sets,
// textures, upload and release, joints.
#include "model/gpu_model.h"

#include "model/picture_texture.h"

#include "ffgl/ffglex/gl_errors.h"
#include "ffgl/ffglex/scoped_bindings.h"
#include "ffgl/ffglex/textures.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <string_view>

namespace pl {
namespace {

constexpr GLsizei kVertexStride = sizeof(ModelVertex);
constexpr GLsizei kSkinStride = sizeof(SkinVertex);

const void* byteOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }

// --- vertex sets ---------------------------------------------------------------

void describeModelVertex() {
    struct FloatAttribute {
        GLuint location;
        GLint size;
        GLenum type;
        GLboolean normalised;
        size_t offset;
    };
    static constexpr FloatAttribute kAttributes[] = {
        {kAttribPosition, 3, GL_FLOAT, GL_FALSE, offsetof(ModelVertex, position)},
        {kAttribNormal, 4, GL_INT_2_10_10_10_REV, GL_TRUE, offsetof(ModelVertex, normal)},
        {kAttribUV, 2, GL_FLOAT, GL_FALSE, offsetof(ModelVertex, uv)},
        {kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(ModelVertex, color)},
        {kAttribCenter, 3, GL_FLOAT, GL_FALSE, offsetof(ModelVertex, center)},
        {kAttribFaceNormal, 4, GL_INT_2_10_10_10_REV, GL_TRUE, offsetof(ModelVertex, faceNormal)},
        {kAttribBary, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(ModelVertex, bary)},
    };
    for (const FloatAttribute& a : kAttributes) {
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, a.size, a.type, a.normalised, kVertexStride, byteOffset(a.offset));
    }
    // The piece id must reach the shader bit-exact: it seeds the shard hash.
    glEnableVertexAttribArray(kAttribPiece);
    glVertexAttribIPointer(kAttribPiece, 1, GL_UNSIGNED_INT, kVertexStride, byteOffset(offsetof(ModelVertex, piece)));
}

void describeSkinVertex() {
    // Joint slots are converted to float (the shader reads a vec4).
    glEnableVertexAttribArray(kAttribJoints);
    glVertexAttribPointer(kAttribJoints, 4, GL_UNSIGNED_SHORT, GL_FALSE, kSkinStride,
                          byteOffset(offsetof(SkinVertex, joints)));
    glEnableVertexAttribArray(kAttribWeights);
    glVertexAttribPointer(kAttribWeights, 4, GL_FLOAT, GL_FALSE, kSkinStride,
                          byteOffset(offsetof(SkinVertex, weights)));
}

// Whether vertex buffers may read the built model's own arrays in place: a
// software rasteriser that can wrap client memory (GL_AMD_pinned_memory)
// draws from system memory anyway, so a copy would only cost the time to
// allocate and fill it (about a second for 300 MB on a busy machine) and the
// memory twice over. A hardware driver gets copies: its vertex fetch from
// pinned system memory would be slow.
bool clientMemoryDrawable() {
    if (!epoxy_has_gl_extension("GL_AMD_pinned_memory")) return false;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) return false;
    const std::string_view name(renderer);
    return name.find("llvmpipe") != std::string_view::npos || name.find("softpipe") != std::string_view::npos;
}

// Gives the bound array buffer its contents: the caller's memory itself when
// pin is set and the driver takes it (the memory must then outlive the
// buffer), a copy otherwise. True when pinned.
bool storeArray(GLuint buffer, const void* data, size_t bytes, bool pin) {
    if (pin) {
        glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, buffer);
        glBufferData(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, static_cast<GLsizeiptr>(bytes), const_cast<void*>(data),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, 0);
        if (glGetError() == GL_NO_ERROR) return true;
        ffglex::DrainGlErrors();
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    return false;
}

GpuVertexSet createVertexSet(const std::vector<ModelVertex>& vertices, const std::vector<SkinVertex>& skin,
                             bool pin, bool& pinned) {
    GpuVertexSet set;
    if (vertices.empty()) return set;
    // The built model keeps skin records parallel to the vertices or leaves them out.
    assert(skin.empty() || skin.size() == vertices.size());
    set.vertexCount = static_cast<int32_t>(vertices.size());

    glGenVertexArrays(1, &set.vertexArray);
    glGenBuffers(1, &set.vertexBuffer);
    ffglex::ScopedVAOBinding vaoBinding(set.vertexArray);
    {
        ffglex::ScopedVBOBinding vboBinding(set.vertexBuffer);
        pinned |= storeArray(set.vertexBuffer, vertices.data(), vertices.size() * sizeof(ModelVertex), pin);
        describeModelVertex();
    }
    if (!skin.empty()) {
        glGenBuffers(1, &set.skinBuffer);
        ffglex::ScopedVBOBinding vboBinding(set.skinBuffer);
        pinned |= storeArray(set.skinBuffer, skin.data(), skin.size() * sizeof(SkinVertex), pin);
        describeSkinVertex();
    }
    return set;
}

void deleteVertexSet(GpuVertexSet& set) {
    if (set.vertexBuffer) glDeleteBuffers(1, &set.vertexBuffer);
    if (set.skinBuffer) glDeleteBuffers(1, &set.skinBuffer);
    if (set.vertexArray) glDeleteVertexArrays(1, &set.vertexArray);
    set = GpuVertexSet{};
}

// --- textures ------------------------------------------------------------------

// An RGBA32F row of 4 texels per joint (a skin listing none counts as one
// joint), without data: the animation step fills it every frame.
GLuint createJointTexture(const ImportedSkin& skin) {
    if (skin.joints.size() > kMaxJointTextureJoints) return 0;
    const GLsizei jointCount = static_cast<GLsizei>(std::max<size_t>(skin.joints.size(), 1));

    return ffglex::CreateClampedTexture(4 * jointCount, 1, GL_RGBA32F, GL_FLOAT, GL_NEAREST);
}

}  // namespace

// --- upload and release --------------------------------------------------------

void GpuModel::upload(std::shared_ptr<const BuiltModel> model) {
    release();
    if (!model || !model->error.empty()) return;

    model_ = std::move(model);
    glActiveTexture(GL_TEXTURE0);

    pinVertices_ = !copyVertices_ && clientMemoryDrawable();
    bool pinned = false;
    primitives_.resize(model_->primitives.size());
    for (size_t i = 0; i < model_->primitives.size(); ++i) {
        const BuiltPrimitive& record = model_->primitives[i];
        primitives_[i].main = createVertexSet(record.vertices, record.skinVertices, pinVertices_, pinned);
    }
    if (pinned) bufferMemory_ = model_;
    lateSetsPending_ = true;
    takeLateSets();

    const float anisotropy = maxAnisotropy();
    modelTextures_.assign(model_->images.size(), 0);
    for (size_t i = 0; i < model_->images.size(); ++i)
        modelTextures_[i] = createPictureTexture(model_->images[i], GL_REPEAT, anisotropy);

    jointTextures_.assign(model_->skins.size(), 0);
    for (size_t i = 0; i < model_->skins.size(); ++i) jointTextures_[i] = createJointTexture(model_->skins[i]);
}

void GpuModel::takeLateSets() {
    if (!lateSetsPending_ || !model_ || model_->derivedSetsPending()) return;
    lateSetsPending_ = false;
    bool pinned = false;
    for (size_t i = 0; i < primitives_.size(); ++i) {
        const DerivedSets* sets = model_->derivedSetsOf(i);
        primitives_[i].cleanWire = createVertexSet(sets->wireVertices, sets->wireSkinVertices, pinVertices_, pinned);
        primitives_[i].pointCloud = createVertexSet(sets->pointVertices, sets->pointSkinVertices, pinVertices_, pinned);
    }
    if (pinned) bufferMemory_ = model_;
}

void GpuModel::release() {
    for (GpuPrimitive& primitive : primitives_) {
        deleteVertexSet(primitive.main);
        deleteVertexSet(primitive.cleanWire);
        deleteVertexSet(primitive.pointCloud);
    }
    primitives_.clear();
    for (GLuint& texture : modelTextures_)
        if (texture) glDeleteTextures(1, &texture);
    modelTextures_.clear();
    for (GLuint& texture : jointTextures_)
        if (texture) glDeleteTextures(1, &texture);
    jointTextures_.clear();
    if (bufferMemory_) {
        // Buffers that read the model's arrays in place are gone; the driver
        // finishes any work still reading them before the arrays may go.
        glFinish();
        bufferMemory_.reset();
    }
    model_.reset();
    lateSetsPending_ = false;
}

GLuint GpuModel::modelTexture(int imageIndex) const {
    if (imageIndex < 0 || static_cast<size_t>(imageIndex) >= modelTextures_.size()) return 0;
    return modelTextures_[static_cast<size_t>(imageIndex)];
}

GLuint GpuModel::jointTexture(int skinIndex) const {
    if (skinIndex < 0 || static_cast<size_t>(skinIndex) >= jointTextures_.size()) return 0;
    return jointTextures_[static_cast<size_t>(skinIndex)];
}

// --- joints --------------------------------------------------------------------

void GpuModel::uploadJoints(int skinIndex, std::span<const Matrix4> matrices) {
    const GLuint texture = jointTexture(skinIndex);
    if (!texture || matrices.empty()) return;
    // One RGBA float texel is 16 bytes: four texels carry one matrix's columns.
    const GLsizei width = static_cast<GLsizei>((matrices.size_bytes() / 16) / 4 * 4);
    ffglex::Scoped2DTextureBinding binding(texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, 1, GL_RGBA, GL_FLOAT, matrices.data());
}

}  // namespace pl
