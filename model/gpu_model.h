// The graphics-side copy of the current built model: one vertex array per
// vertex set of every draw record (main, clean wire, point cloud), a texture
// per model image and a joint texture per skin. Built when a new model becomes
// current, released when the model changes again or at DeInitGL; the model
// pass draws from it and the animation step rewrites its joint textures.
//
// [GL thread] Every call that touches GL needs the context the objects were
// made in to be current. Construction and destruction make no GL calls: the
// owner releases the objects at DeInitGL, while its context is current.
#pragma once

#include "model/built_model.h"
#include "model/model_slot.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pl {

// Attribute locations of the model program's vertex inputs.
inline constexpr GLuint kAttribPosition = 0;    // aPos: 3 x float, offset 0
inline constexpr GLuint kAttribNormal = 1;      // aNormal: INT_2_10_10_10_REV normalised, offset 12
inline constexpr GLuint kAttribUV = 2;          // aUV: 2 x float, offset 16
inline constexpr GLuint kAttribColor = 3;       // aColor: 4 x ubyte normalised, offset 24
inline constexpr GLuint kAttribCenter = 4;      // aCenter: 3 x float, offset 28
inline constexpr GLuint kAttribFaceNormal = 5;  // aFaceNormal: INT_2_10_10_10_REV normalised, offset 40
inline constexpr GLuint kAttribBary = 6;        // aBary: 4 x ubyte normalised, offset 44
inline constexpr GLuint kAttribJoints = 7;      // aJoints: 4 x ushort converted to float (vec4), skin offset 0
inline constexpr GLuint kAttribWeights = 8;     // aWeights: 4 x float, skin offset 8
inline constexpr GLuint kAttribPiece = 9;       // aPiece: 1 x uint, integer attribute, offset 48

// A skin with more joints than this gets no joint texture; its records draw unskinned.
inline constexpr size_t kMaxJointTextureJoints = 4096;

// One vertex set on the GPU. vertexCount 0 means empty: no object was created.
struct GpuVertexSet {
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint skinBuffer = 0;  // 0 when the set has no skin records
    int32_t vertexCount = 0;
};

// The three vertex sets of one draw record. An empty clean-wire or point-cloud
// set means the record draws its main set in their place (also while a loaded
// model's derived sets are still to come).
struct GpuPrimitive {
    GpuVertexSet main;
    GpuVertexSet cleanWire;
    GpuVertexSet pointCloud;
};

// Buffer contents still to be handed to the driver: the bytes at data go into
// buffer from offset done on.
struct PendingCopy {
    GLuint buffer = 0;
    const std::byte* data = nullptr;
    size_t bytes = 0;
    size_t done = 0;
};

class GpuModel final : public ModelSlot {
public:
    GpuModel() = default;
    // copyVertices: always copy the vertex records into the buffers, even on
    // a software rasteriser that could read them in place.
    explicit GpuModel(bool copyVertices) : copyVertices_(copyVertices) {}
    ~GpuModel() override = default;  // no GL here; see release()
    GpuModel(const GpuModel&) = delete;
    GpuModel& operator=(const GpuModel&) = delete;

    // The model the objects were made from; null when empty, after forget(),
    // and after uploading a null model or one whose error is set.
    const std::shared_ptr<const BuiltModel>& current() const override { return model_; }

    // Builds model's vertex arrays, textures and joint textures beside the
    // current ones, which stay drawable: buffers are made at full size on the
    // first call and filled up to byteBudget bytes a call (whole textures,
    // one a call at least), so that a big model reaches the driver over
    // several frames instead of stalling one. A different model than last
    // time drops what was staged. True once everything is there, or when
    // there is nothing to upload (null or failed model). On a software
    // rasteriser with GL_AMD_pinned_memory the vertex buffers read the
    // model's arrays in place (no copy), so they are there at once. Leaves
    // texture unit 0 active and no vertex array, array buffer or texture
    // bound; unpack alignment is 4 afterwards.
    // [GL thread] Allocates on the call that starts a model.
    bool prepare(const std::shared_ptr<const BuiltModel>& model, size_t byteBudget) override;

    // Releases the current contents and makes model current: what prepare()
    // staged for it is swapped in, the rest is uploaded at once. The derived
    // sets follow through takeLateSets(). Something was uploaded exactly when
    // current() is non-null afterwards.
    // [GL thread] Allocates; runs only when the model changes.
    void upload(std::shared_ptr<const BuiltModel> model) override;

    // Uploads the current model's clean wire and point cloud once the loader
    // has published them, up to byteBudget bytes a call, and swaps them in
    // once complete; until then those looks draw the main sets. Leaves no
    // vertex array or array buffer bound.
    // [GL thread, every frame] Allocates only on the frame that starts them.
    void takeLateSets(size_t byteBudget = kWholeModel) override;

    // Drops the model references without deleting GL objects (the next upload
    // or release deletes them), so that the next frame uploads again. Buffers
    // that read the model's arrays in place keep those alive until then.
    // [GL thread, makes no GL call]
    void forget() override;

    // Deletes every buffer, vertex array and texture, the staged ones too,
    // empties the lists and drops the model references; when buffers read
    // the model's arrays in place, first waits for the driver to finish with
    // them (glFinish). [GL thread] Safe on an empty object.
    void release();

    // Writes a skin's joint matrices (column-major 4x4, one per joint) into its
    // joint texture: texel row from x 0, 4 texels per matrix. Does nothing when
    // the skin has no joint texture or matrices is empty. Leaves no texture bound
    // on the active unit. [GL thread, every frame] Allocates nothing.
    void uploadJoints(int skinIndex, std::span<const Matrix4> matrices);

    // Whether some vertex buffer reads the model's arrays in place.
    bool readsModelInPlace() const { return bufferMemory_ != nullptr; }
    // The model prepare() is staging; null when none.
    const std::shared_ptr<const BuiltModel>& staged() const { return incoming_.model; }

    // Read access for the model pass.
    // Per draw record, in the model's order (empty when nothing is uploaded).
    std::span<const GpuPrimitive> primitives() const { return primitives_; }
    // GL texture of model image imageIndex; 0 when out of range or unusable.
    GLuint modelTexture(int imageIndex) const;
    size_t modelTextureCount() const { return modelTextures_.size(); }
    // Joint texture of skin skinIndex; 0 when out of range or none was made.
    GLuint jointTexture(int skinIndex) const;
    size_t jointTextureCount() const { return jointTextures_.size(); }

private:
    // A model's GL objects while they are being filled.
    struct Staging {
        std::shared_ptr<const BuiltModel> model;
        std::vector<GpuPrimitive> primitives;
        std::vector<GLuint> textures;
        std::vector<GLuint> jointTextures;
        size_t texturesMade = 0;
        std::vector<PendingCopy> copies;
        size_t nextCopy = 0;
        bool pinned = false;  // some buffer reads the model's arrays in place
    };
    // Fills pending copies, then model textures, until byteBudget is spent; true when done.
    static bool advance(Staging& staging, size_t byteBudget);
    static void deleteObjects(Staging& staging);
    void startStaging(const std::shared_ptr<const BuiltModel>& model);
    void deleteCurrent();

    std::shared_ptr<const BuiltModel> model_;
    bool lateSetsPending_ = false;  // the model's derived sets are still to be uploaded
    // On a software rasteriser the vertex buffers may wrap the model's own
    // arrays instead of copying them (pinVertices_); when some do,
    // bufferMemory_ keeps the model alive until those buffers are deleted.
    bool copyVertices_ = false;
    bool pinVertices_ = false;
    std::shared_ptr<const BuiltModel> bufferMemory_;
    std::vector<GpuPrimitive> primitives_;
    std::vector<GLuint> modelTextures_;
    std::vector<GLuint> jointTextures_;
    Staging incoming_;  // a new model on its way in
    Staging late_;      // the current model's derived sets on their way in (only primitives and copies)
};

}  // namespace pl
