// The GPU model: vertex arrays in the fixed attribute layout of the model
// program, model textures with mipmaps, joint textures. Sections: vertex sets,
// textures, upload and release, joints.
#include "model/gpu_model.h"

#include "model/picture_texture.h"
#include "model/software_rasteriser.h"

#include "ffgl/ffglex/gl_errors.h"
#include "ffgl/ffglex/scoped_bindings.h"
#include "ffgl/ffglex/textures.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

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
    return epoxy_has_gl_extension("GL_AMD_pinned_memory") && softwareRasteriser();
}

// Gives the bound array buffer its contents: the caller's memory itself when
// pin is set and the driver takes it (the memory must then outlive the
// buffer); otherwise storage of the full size, whose bytes go into later
// (filled by a later call) or, without later, are copied at once. True when pinned.
bool storeArray(GLuint buffer, const void* data, size_t bytes, bool pin, std::vector<PendingCopy>* later) {
    if (pin) {
        glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, buffer);
        glBufferData(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, static_cast<GLsizeiptr>(bytes), const_cast<void*>(data),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, 0);
        if (glGetError() == GL_NO_ERROR) return true;
        ffglex::DrainGlErrors();
    }
    if (!later) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
        return false;
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
    later->push_back(PendingCopy{buffer, static_cast<const std::byte*>(data), bytes, 0});
    return false;
}

GpuVertexSet createVertexSet(const std::vector<ModelVertex>& vertices, const std::vector<SkinVertex>& skin,
                             bool pin, bool& pinned, std::vector<PendingCopy>* later) {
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
        pinned |= storeArray(set.vertexBuffer, vertices.data(), vertices.size() * sizeof(ModelVertex), pin, later);
        describeModelVertex();
    }
    if (!skin.empty()) {
        glGenBuffers(1, &set.skinBuffer);
        ffglex::ScopedVBOBinding vboBinding(set.skinBuffer);
        pinned |= storeArray(set.skinBuffer, skin.data(), skin.size() * sizeof(SkinVertex), pin, later);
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

// Deletes every vertex set and texture in the lists and empties them.
void deleteAll(std::vector<GpuPrimitive>& primitives, std::vector<GLuint>& textures,
               std::vector<GLuint>& jointTextures) {
    for (GpuPrimitive& primitive : primitives) {
        deleteVertexSet(primitive.main);
        deleteVertexSet(primitive.cleanWire);
        deleteVertexSet(primitive.pointCloud);
    }
    primitives.clear();
    for (std::vector<GLuint>* list : {&textures, &jointTextures}) {
        for (GLuint& texture : *list) ffglex::DeleteTexture(texture);
        list->clear();
    }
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

void GpuModel::startStaging(const std::shared_ptr<const BuiltModel>& model) {
    deleteObjects(incoming_);
    incoming_.model = model;
    if (!model || !model->error.empty()) return;

    pinVertices_ = !copyVertices_ && clientMemoryDrawable();
    incoming_.primitives.resize(model->primitives.size());
    incoming_.copies.reserve(2 * model->primitives.size());
    for (size_t i = 0; i < model->primitives.size(); ++i) {
        const BuiltPrimitive& record = model->primitives[i];
        incoming_.primitives[i].main =
            createVertexSet(record.vertices, record.skinVertices, pinVertices_, incoming_.pinned, &incoming_.copies);
    }
    incoming_.textures.assign(model->images.size(), 0);
    // Joint textures have no contents until the animation step writes them.
    incoming_.jointTextures.assign(model->skins.size(), 0);
    for (size_t i = 0; i < model->skins.size(); ++i) incoming_.jointTextures[i] = createJointTexture(model->skins[i]);
}

bool GpuModel::advance(Staging& staging, size_t byteBudget) {
    size_t spent = 0;
    while (staging.nextCopy < staging.copies.size() && spent < byteBudget) {
        PendingCopy& copy = staging.copies[staging.nextCopy];
        const size_t bytes = std::min(copy.bytes - copy.done, byteBudget - spent);
        ffglex::ScopedVBOBinding binding(copy.buffer);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(copy.done), static_cast<GLsizeiptr>(bytes),
                        copy.data + copy.done);
        copy.done += bytes;
        spent += bytes;
        if (copy.done == copy.bytes) ++staging.nextCopy;
    }
    if (staging.nextCopy < staging.copies.size()) return false;
    // A picture goes up whole with its mipmaps; at least one a call, so every
    // model arrives. (Staged derived sets have no pictures.)
    const size_t pictures = staging.textures.size();
    if (staging.texturesMade < pictures) {
        glActiveTexture(GL_TEXTURE0);
        const float anisotropy = maxAnisotropy();
        while (staging.texturesMade < pictures && (spent == 0 || spent < byteBudget)) {
            const RgbaImage& image = staging.model->images[staging.texturesMade];
            staging.textures[staging.texturesMade++] = createPictureTexture(image, GL_REPEAT, anisotropy);
            spent += image.pixels.size();
        }
    }
    return staging.texturesMade == pictures;
}

bool GpuModel::prepare(const std::shared_ptr<const BuiltModel>& model, size_t byteBudget) {
    if (model != incoming_.model) startStaging(model);
    if (!model || !model->error.empty()) return true;
    return advance(incoming_, byteBudget);
}

void GpuModel::upload(std::shared_ptr<const BuiltModel> model) {
    if (model != incoming_.model) startStaging(model);
    advance(incoming_, kWholeModel);
    deleteCurrent();
    deleteObjects(late_);
    if (!model || !model->error.empty()) {
        deleteObjects(incoming_);
        return;
    }
    model_ = std::move(model);
    primitives_ = std::move(incoming_.primitives);
    modelTextures_ = std::move(incoming_.textures);
    jointTextures_ = std::move(incoming_.jointTextures);
    if (incoming_.pinned) bufferMemory_ = model_;
    incoming_ = Staging{};
    lateSetsPending_ = true;
    takeLateSets(kWholeModel);
}

void GpuModel::takeLateSets(size_t byteBudget) {
    if (!lateSetsPending_ || !model_ || model_->derivedSetsPending()) return;
    if (late_.model != model_) {
        deleteObjects(late_);
        late_.model = model_;
        late_.primitives.resize(primitives_.size());
        for (size_t i = 0; i < primitives_.size(); ++i) {
            const DerivedSets* sets = model_->derivedSetsOf(i);
            late_.primitives[i].cleanWire =
                createVertexSet(sets->wireVertices, sets->wireSkinVertices, pinVertices_, late_.pinned, &late_.copies);
            late_.primitives[i].pointCloud = createVertexSet(sets->pointVertices, sets->pointSkinVertices,
                                                             pinVertices_, late_.pinned, &late_.copies);
        }
    }
    if (!advance(late_, byteBudget)) return;
    lateSetsPending_ = false;
    for (size_t i = 0; i < primitives_.size(); ++i) {
        primitives_[i].cleanWire = late_.primitives[i].cleanWire;
        primitives_[i].pointCloud = late_.primitives[i].pointCloud;
    }
    if (late_.pinned) bufferMemory_ = model_;
    late_ = Staging{};
}

void GpuModel::forget() {
    model_.reset();
    lateSetsPending_ = false;
    // The objects went with the old context; the references they held go too.
    incoming_ = Staging{};
    late_ = Staging{};
}

void GpuModel::deleteObjects(Staging& staging) {
    // Staged buffers were never drawn from: no wait before pinned memory may go.
    deleteAll(staging.primitives, staging.textures, staging.jointTextures);
    staging = Staging{};
}

void GpuModel::deleteCurrent() {
    deleteAll(primitives_, modelTextures_, jointTextures_);
    if (bufferMemory_) {
        // Buffers that read the model's arrays in place are gone; the driver
        // finishes any work still reading them before the arrays may go.
        glFinish();
        bufferMemory_.reset();
    }
    model_.reset();
    lateSetsPending_ = false;
}

void GpuModel::release() {
    deleteCurrent();
    deleteObjects(incoming_);
    deleteObjects(late_);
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
