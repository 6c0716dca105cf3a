// The model pass: per-frame uniforms, then per record the pass, vertex set,
// surface, material, culling and one instanced draw.
#include "render/model_pass.h"

#include "model/node_transforms.h"
#include "render/hidden_back_faces.h"

#include <algorithm>
#include <cmath>

namespace pl {
namespace {

// Texture units of the model program.
constexpr GLint kUnitBase = 0, kUnitEmissive = 1, kUnitVideo = 2, kUnitJoints = 3, kUnitCopies = 4,
                kUnitNormal = 5, kUnitMR = 6, kUnitOcclusion = 7, kUnitLogo = 8;

// These four modes change the set, blending or depth state below; every other mode draws the main
// set with premultiplied blending and the depth test on.
constexpr int32_t kModeWireframe = 2, kModeHiddenWire = 3, kModePoints = 5, kModeXRay = 7;
constexpr int32_t kFaceBaseStep = 7919;

// out must not overlap a or b: out[0] is written before a[0] and b[0] are read for the other two
// components.
void cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Leaves the given unit active, which the clean-up at the end of drawModelPass relies on to finish
// on unit 0.
void bindUnit(GLint unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

GLuint orWhite(GLuint texture, GLuint white) { return texture ? texture : white; }

// Modes whose fragments are depth-tested and write depth (no wire-only pass, no
// additive X-ray, no dots), so a nearer opaque face wins every pixel.
bool depthResolvedMode(int32_t mode) {
    // Of the modes 0 to 9 this leaves out 2, 3, 5 and 7. An unknown mode also gives false, which
    // only costs the culling, never the picture.
    return mode == 0 || mode == 1 || mode == 4 || mode == 6 || mode == 8 || mode == 9;
}

// Whether every fragment of a record drawn from its main set is opaque (alpha
// exactly 1, nothing discarded) for the colour source it shows. surface is the
// program's surface value (0: the material or plain white, times vertex colours).
bool opaqueFragments(const BuiltModel& model, const ImportedMaterial* material, bool useMaterial, int32_t surface,
                     const SurfaceClosure& closure, const SceneSetup& scene) {
    // Stricter than the pass split in drawModelPass, which takes alpha from 0.999 up as opaque: a
    // factor of 0.9995 is drawn in the opaque pass but fails here, so its back faces stay. A
    // cut-off of exactly 0 counts as active, as it does in variantOf. A texture index outside
    // opaqueImages does not rule the record out.
    if (useMaterial && material) {
        const int32_t texture = material->baseColorTexture;
        const bool opaqueTexture = texture < 0 || static_cast<size_t>(texture) >= model.opaqueImages.size() ||
                                   model.opaqueImages[static_cast<size_t>(texture)] != 0;
        return material->baseColorFactor[3] >= 1.0f && !material->blend && material->alphaCutoff < 0.0f &&
               opaqueTexture && closure.opaqueColors;
    }
    // Reached when the record does not show its own material. Surface 2 needs both colours opaque,
    // and a surface not listed here counts as see-through, so a new one keeps its back faces until
    // it is added.
    switch (surface) {
        case 0: return closure.opaqueColors;
        case 1: return scene.color[3] >= 1.0f;
        case 2: return scene.color[3] >= 1.0f && scene.color2[3] >= 1.0f;
        case 3: return true;
        default: return false;
    }
}

// Only compared with a small threshold, to tell a glowing material from a plain one; the emissive
// texture is not looked at.
float emissiveSum(const ImportedMaterial& m) {
    return m.emissiveFactor[0] + m.emissiveFactor[1] + m.emissiveFactor[2];
}

// Which of the record's sets this mode draws; null when the record is left out.
const GpuVertexSet* chooseSet(const GpuPrimitive& gpu, const BuiltPrimitive& record,
                              const ImportedMaterial* material, int32_t mode) {
    // The main set is both the default and the fallback, so a record without a wire or cloud set
    // can still be drawn.
    const GpuVertexSet* set = &gpu.main;
    if (mode == kModeWireframe || mode == kModeHiddenWire) {
        if (material) {
            const float baseAlpha = material->baseColorFactor[3];
            // For untextured materials only blended ones below 0.3 are dropped: blended at 0.25 is
            // left out, blended at 0.3 is kept, and unblended at 0.1 is kept too.
            if (material->baseColorTexture >= 0) {
                // Alpha-masked or blended textured cards have no meaningful wire.
                if (material->blend || material->alphaCutoff >= 0.0f) return nullptr;
            } else if (material->blend && baseAlpha < 0.3f) {
                return nullptr;
            }
        }
        set = &gpu.cleanWire;
    } else if (mode == kModePoints && !record.isPoints) {
        set = &gpu.pointCloud;
    }
    // The main set may be empty as well, so the caller has to test vertexCount again. When an
    // empty point cloud falls back here, the caller sees that the set is not the cloud and treats
    // the record as a mesh drawn as dots.
    if (set->vertexCount <= 0) set = &gpu.main;
    return set;
}

// glUniform writes into the program in use, so the caller must make this program current first.
// The values stay in the program object, which is why once per program and frame is enough.
// Locations of -1 are ignored by GL, so no variant needs its own list.
void setFrameUniforms(const SceneSetup& scene, const ModelPassFrame& frame, const ModelUniforms& u) {
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, scene.viewProjection.m);
    glUniformMatrix4fv(u.user, 1, GL_FALSE, scene.userMatrix.m);
    glUniformMatrix3fv(u.userN, 1, GL_FALSE, scene.userNormalMatrix);
    // Samplers take the unit number, not the texture name; the textures themselves are bound
    // separately with bindUnit.
    glUniform1i(u.baseTex, kUnitBase);
    glUniform1i(u.emissiveTex, kUnitEmissive);
    glUniform1i(u.video, kUnitVideo);
    glUniform1i(u.jointTex, kUnitJoints);
    glUniform1i(u.instTex, kUnitCopies);
    glUniform1i(u.normalTex, kUnitNormal);
    glUniform1i(u.mrTex, kUnitMR);
    glUniform1i(u.occlusionTex, kUnitOcclusion);
    glUniform1i(u.logo, kUnitLogo);
    glUniform1f(u.hueShift, frame.hueShift);
    glUniform1f(u.logoTexAspect, frame.logoAspect);
    glUniform1f(u.logoSize, frame.logoSize);
    glUniform1f(u.explode, scene.explode);
    glUniform1i(u.explodeMode, frame.explodeMode);
    glUniform1f(u.scatter, frame.scatter);
    glUniform1f(u.shardSpin, frame.shardSpin);
    glUniform1f(u.shrink, frame.shrink);
    glUniform1f(u.stagger, frame.stagger);
    glUniform1i(u.staggerBy, frame.staggerBy);
    glUniform1f(u.twist, frame.twist);
    glUniform1f(u.wobble, scene.wobble);
    glUniform1f(u.wobbleFreq, scene.wobbleFrequency);
    glUniform1f(u.wobbleTime, frame.wobbleTime);
    glUniform1f(u.pointSize, frame.pointSize);
    glUniform1f(u.resScale, frame.resScale);
    glUniform1f(u.camDist, frame.camDist);
    glUniform2f(u.viewport, static_cast<float>(frame.width), static_cast<float>(frame.height));
    glUniform4fv(u.color, 1, scene.color);
    glUniform4fv(u.color2, 1, scene.color2);
    glUniform4fv(u.wireColor, 1, scene.wireColor);
    glUniform1f(u.wireWidth, frame.wireWidth);
    glUniform1f(u.cycle, frame.cycle);
    glUniform1f(u.time, frame.time);
    glUniform3fv(u.camPos, 1, scene.cameraPosition);
    glUniform3fv(u.lightDir, 1, scene.lightDirection);
    glUniform1f(u.ambient, frame.ambient);
    glUniform1f(u.gloss, frame.gloss);
    glUniform1f(u.rim, frame.rim);
    glUniform1f(u.phase, frame.phase);
    glUniform1f(u.tintHue, frame.tintHue);
    glUniform2fv(u.videoMaxUV, 1, frame.videoMaxUV);
}

// Material textures and values, or the plain defaults without one.
void setMaterialUniforms(const ImportedMaterial* material, bool useMaterial, bool plainRoughness,
                         const GpuModel& gpu, const ModelPassFrame& frame, const ModelUniforms& u) {
    // Runs for every drawn record, because both the uniforms and the texture units keep what the
    // previous record left there. Every value set in this branch must therefore also be set in the
    // defaults below, or a record without a material would show its predecessor's.
    if (useMaterial && material) {
        const GLuint base = gpu.modelTexture(material->baseColorTexture);
        const GLuint emissive = gpu.modelTexture(material->emissiveTexture);
        const GLuint normal = gpu.modelTexture(material->normalTexture);
        const GLuint mr = gpu.modelTexture(material->metallicRoughnessTexture);
        const GLuint occlusion = gpu.modelTexture(material->occlusionTexture);
        glUniform4fv(u.baseColor, 1, material->baseColorFactor);
        bindUnit(kUnitBase, orWhite(base, frame.whiteTexture));
        bindUnit(kUnitEmissive, orWhite(emissive, frame.whiteTexture));
        bindUnit(kUnitNormal, normal ? normal : frame.flatNormalTexture);
        bindUnit(kUnitMR, orWhite(mr, frame.whiteTexture));
        bindUnit(kUnitOcclusion, orWhite(occlusion, frame.whiteTexture));
        glUniform3fv(u.emissive, 1, material->emissiveFactor);
        glUniform1f(u.metallic, material->metallicFactor);
        glUniform1f(u.roughness, material->roughnessFactor);
        glUniform1f(u.normalScale, material->normalScale);
        glUniform1f(u.occlusionStrength, material->occlusionStrength);
        glUniform1f(u.alphaCutoff, material->alphaCutoff);
        // Scale goes in the first two components and offset in the last two, so the default of 1,
        // 1, 0, 0 leaves the coordinates unchanged.
        glUniform4f(u.uvXform, material->uvScale[0], material->uvScale[1], material->uvOffset[0],
                    material->uvOffset[1]);
        glUniform1f(u.uvRot, material->uvRotation);
        return;
    }
    glUniform4f(u.baseColor, 1.0f, 1.0f, 1.0f, 1.0f);
    bindUnit(kUnitBase, frame.whiteTexture);
    bindUnit(kUnitEmissive, frame.whiteTexture);
    bindUnit(kUnitNormal, frame.flatNormalTexture);
    bindUnit(kUnitMR, frame.whiteTexture);
    bindUnit(kUnitOcclusion, frame.whiteTexture);
    glUniform3f(u.emissive, 0.0f, 0.0f, 0.0f);
    glUniform1f(u.metallic, 0.0f);
    // The caller passes materialSurface for plainRoughness, so 0.6 goes to a record that would
    // show its material but has none, and 0.35 to one showing the video or a picked surface.
    glUniform1f(u.roughness, plainRoughness ? 0.6f : 0.35f);
    glUniform1f(u.normalScale, 1.0f);
    glUniform1f(u.occlusionStrength, 1.0f);
    glUniform1f(u.alphaCutoff, -1.0f);
    glUniform4f(u.uvXform, 1.0f, 1.0f, 0.0f, 0.0f);
    glUniform1f(u.uvRot, 0.0f);
}

// The program variant of one record: its choices, and the amounts that may be
// on. ownMaterial is the material whose values the record shows, or null.
ModelVariant variantOf(int32_t mode, bool points, bool pointSet, bool videoOn, int32_t videoMap, int32_t surface,
                       bool logoOn, bool skinned, const ImportedMaterial* ownMaterial, const GpuModel& gpu,
                       const ModelPassFrame& frame) {
    // Any field that differs selects another program, so values are reduced to what matters for
    // this record; needless differences would mean more programs to compile and more switches.
    ModelVariant v;
    v.mode = mode;
    v.points = points;
    v.pointPrim = pointSet;
    v.videoOn = videoOn;
    // The map is read only with the video on, the surface only without it;
    // maps past the last are the last.
    v.videoMap = videoOn ? std::clamp(videoMap, 0, 6) : 0;
    v.surface = videoOn ? 0 : surface;
    v.logoOn = logoOn;
    v.skinned = skinned;
    if (ownMaterial) {
        const ImportedMaterial& m = *ownMaterial;
        v.baseTex = gpu.modelTexture(m.baseColorTexture) != 0;
        v.emissiveTex = gpu.modelTexture(m.emissiveTexture) != 0;
        v.normalTex = gpu.modelTexture(m.normalTexture) != 0;
        v.mrTex = gpu.modelTexture(m.metallicRoughnessTexture) != 0;
        v.occlusionTex = gpu.modelTexture(m.occlusionTexture) != 0;
        // Both the material's tint flag and a hue above 0.001 are needed, so at hue 0 tinted and
        // untinted materials share a program.
        v.tint = m.tint && frame.tintHue > 0.001f;
        v.metallicOn = m.metallicFactor != 0.0f;
        v.uvRotOn = m.uvRotation != 0.0f;
        v.alphaCutoffOn = m.alphaCutoff >= 0.0f;
    } else {
        // These three flags start as true in ModelVariant and must be cleared here, while the map
        // flags already start as false.
        v.metallicOn = v.uvRotOn = v.alphaCutoffOn = false;
    }
    // The phase counts as off at both ends of its range: 0.0005 and 0.9995 are off, 0.5 is on.
    v.phaseOn = frame.phase > 0.001f && frame.phase < 0.999f;
    v.hueOn = frame.hueOn;
    v.explodeOn = frame.explodeOn;
    // Shrink and twist are tested by value, so reaching exactly 0 switches to another program.
    // Hue, explode and wobble come as flags from the frame and do not switch when their amount
    // passes through 0.
    v.shrinkOn = frame.shrink != 0.0f;
    v.twistOn = frame.twist != 0.0f;
    v.wobbleOn = frame.wobbleOn;
    v.oneCopy = frame.oneCopy;
    return v;
}

}  // namespace

// Computed as c0 · (c1 x c2); the offsets 4 and 8 step over the fourth element of each column. A
// negative result means the matrix mirrors: scaling by (-1, 1, 1) gives -1. drawModelPass uses
// that sign to choose the front-face winding.
float determinant3(const Matrix4& m) {
    float c12[3];
    cross(m.m + 4, m.m + 8, c12);
    return m.m[0] * c12[0] + m.m[1] * c12[1] + m.m[2] * c12[2];
}

// Keeps normals perpendicular under uneven scaling. For a scale of (2, 1, 1) the cross products
// are (1, 0, 0), (0, 2, 0) and (0, 0, 2) and the determinant is 2, so the result is the diagonal
// 0.5, 1, 1.
void normalMatrixOf(const Matrix4& m, float out[9]) {
    // Columns of the inverse transpose: (c1 x c2, c2 x c0, c0 x c1) / det.
    float cols[9];
    cross(m.m + 4, m.m + 8, cols);
    cross(m.m + 8, m.m + 0, cols + 3);
    cross(m.m + 0, m.m + 4, cols + 6);
    const float det = m.m[0] * cols[0] + m.m[1] * cols[1] + m.m[2] * cols[2];
    // A flattened matrix has no inverse, and dividing by its determinant would give infinities or
    // NaN. A very small uniform scale ends here too: 1e-11 gives a determinant of about 1e-33 and
    // so a zero matrix.
    if (std::fabs(det) <= 1e-30f) {
        for (int i = 0; i < 9; ++i) out[i] = 0.0f;
        return;
    }
    for (int i = 0; i < 9; ++i) out[i] = cols[i] / det;
}

// Walks the same record list once per pass. A record's choices are worked out afresh each time
// from the model and the frame, and the transparent test decides which pass takes it, so nothing
// is stored between passes.
void drawModelPass(const BuiltModel& model, const GpuModel& gpu, const SceneSetup& scene,
                   const ModelPassFrame& frame, ModelPrograms& programs) {
    const int32_t mode = scene.renderMode;
    const int32_t s = frame.surfaceChoice;
    const bool hasVideo = frame.videoTexture != 0;

    glBindFramebuffer(GL_FRAMEBUFFER, frame.framebuffer);
    glViewport(0, 0, frame.width, frame.height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // The write masks must be open before glClear, which obeys them; with depth writes off the old
    // depth would survive the clear.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glBlendEquation(GL_FUNC_ADD);
    glEnable(GL_BLEND);
    // Less-or-equal is needed for Hidden Wire: its colour pass draws the same triangles as the
    // pre-pass at the same depth, and a strict less would reject them all.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    // With the depth test disabled GL does not write depth either, whatever the depth mask says.
    if (mode == kModeWireframe || mode == kModeXRay) glDisable(GL_DEPTH_TEST);
    else glEnable(GL_DEPTH_TEST);
    if (mode == kModeXRay) glBlendFunc(GL_ONE, GL_ONE);
    else glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // Must come before the first programs.get. It raises the frame number, so each program's
    // uniformsFrame is out of date and its per-frame uniforms are set again on first use.
    programs.beginFrame();
    GLuint boundProgram = 0;
    // These three units hold the same texture for the whole pass; the joint and material units are
    // bound again for each record.
    bindUnit(kUnitCopies, frame.instanceTexture);
    bindUnit(kUnitLogo, orWhite(frame.logoTexture, frame.whiteTexture));
    bindUnit(kUnitVideo, orWhite(frame.videoTexture, frame.whiteTexture));

    // Choice 5 asks for screen 1, and 6 or more for screen 2. If the model's mask lacks that
    // screen, the video goes everywhere: for choice 5, a mask of 2 has bit 1 set and keeps to the
    // screen, while a mask of 4 does not and covers the model.
    const int32_t wantedScreen = s == 5 ? 1 : (s >= 6 ? 2 : 0);
    const bool videoEverywhere = s == 4 || (s >= 5 && ((model.screenMask >> wantedScreen) & 1u) == 0);
    const float userDet = determinant3(scene.userMatrix);
    const GLsizei instances = frame.copyCount > 1 ? frame.copyCount : 1;
    const auto gpuPrimitives = gpu.primitives();
    // The shorter list wins, so the index is valid in both the built and the uploaded records.
    const size_t recordCount = std::min(model.primitives.size(), gpuPrimitives.size());
    // Every copy lies outside the view: the target stays cleared.
    const size_t drawnRecords = frame.copyCount > 0 ? recordCount : 0;

    // Back faces may be left out only when nothing moves the triangles apart;
    // each record then checks the rest.
    const bool cullableFrame = depthResolvedMode(mode) && !frame.explodeOn && !frame.wobbleOn &&
                               frame.shrink == 0.0f && frame.twist == 0.0f;

    const int firstPass = mode == kModeHiddenWire ? -1 : 0;
    for (int pass = firstPass; pass <= 1; ++pass) {
        glColorMask(pass >= 0, pass >= 0, pass >= 0, pass >= 0);
        // Hidden Wire writes depth only in the pre-pass and other modes only in pass 0.
        // Transparent records still test against that depth but never write it, so they cannot
        // hide one another; they blend in record order.
        glDepthMask(pass == -1 || (pass == 0 && mode != kModeHiddenWire));
        int32_t faceBase = 0;
        // faceBase advances in the loop header so that records skipped by continue count too.
        // Record 3 has 23757 in every pass and frame, whatever else is drawn.
        for (size_t r = 0; r < drawnRecords; ++r, faceBase += kFaceBaseStep) {
            const BuiltPrimitive& record = model.primitives[r];
            const ImportedMaterial* material =
                (record.material >= 0 && static_cast<size_t>(record.material) < model.materials.size())
                    ? &model.materials[record.material]
                    : nullptr;
            const bool hollow = material && material->hollow;
            const float baseAlpha = material ? material->baseColorFactor[3] : 1.0f;
            const bool noBaseTexture = material && material->baseColorTexture < 0;
            // An untextured logo record with almost no alpha is only a place for the logo: it
            // never takes the video, and without a logo it is skipped below.
            const bool invisiblePatch = material && record.logo && baseAlpha < 0.001f && noBaseTexture;
            // The wantedScreen != 0 test matters because records that are no screen hold 0 as well
            // and would otherwise match the choices that ask for no screen.
            const bool videoOn = hasVideo && !invisiblePatch &&
                                 (videoEverywhere ? !hollow : (wantedScreen != 0 && wantedScreen == record.screen));
            // A hollow record keeps its material whatever surface is picked, and a video choice
            // falls back to the material on records the video does not reach.
            const bool materialSurface = s <= 0 || hollow || (s >= 4 && !videoOn);
            const bool useMaterial = material && materialSurface;
            // Only a material that is shown can make a record transparent; under a picked surface
            // or the video a blended material goes through the opaque pass.
            const bool transparent =
                useMaterial && mode != kModePoints && (material->blend || baseAlpha < 0.999f);
            const bool plain = !material || emissiveSum(*material) <= 0.05f;

            // A record marked for the logo comes first. If the model has such a record elsewhere,
            // no other record gets the logo; otherwise it goes on screen 1, unless that is hollow
            // or glows.
            bool logoOn = false;
            if (frame.logoTexture != 0 && record.hasUVs && !model.hideLogo) {
                if (record.logo) logoOn = true;
                else if (model.hasLogo) logoOn = false;
                else logoOn = record.screen == 1 && !hollow && plain;
            }

            if (material && !videoOn && !logoOn && baseAlpha < 0.001f && noBaseTexture) continue;
            // Pass 1 takes the transparent records; passes -1 and 0 both take the opaque ones, so
            // Hidden Wire draws those twice.
            if (transparent != (pass == 1)) continue;

            const GpuVertexSet* set = chooseSet(gpuPrimitives[r], record, material, mode);
            if (!set || set->vertexCount <= 0) continue;

            // Skinning needs the record's skin, the set's skin buffer and a joint texture
            // together. If one is absent, the record is drawn unskinned and placed by its node
            // instead.
            const GLuint jointTexture = record.skin >= 0 ? gpu.jointTexture(record.skin) : 0;
            const bool skinned = record.skin >= 0 && set->skinBuffer != 0 &&
                                 static_cast<size_t>(record.skin) < gpu.jointTextureCount() && jointTexture != 0;
            const bool points = mode == kModePoints || record.isPoints;
            // The sampled point cloud is itself a point set: every one of its
            // points is a dot. Only a mesh drawn from its triangles (no cloud)
            // thins to one dot per triangle.
            const bool pointSet = record.isPoints || set == &gpuPrimitives[r].pointCloud;

            // A choice of 0 means the model's own map. That map is dropped on a screen record that
            // is showing the video as a screen, and kept when the video covers the whole model.
            int32_t videoMap = frame.videoMapChoice;
            if (videoMap == 0) {
                videoMap = model.videoMap;
                if (videoMap != 0 && !videoEverywhere && record.screen != 0) videoMap = 0;
            }

            const int32_t surface = (useMaterial || hollow) ? 0 : scene.surface;
            const ModelVariant variant = variantOf(mode, points, pointSet, videoOn, videoMap, surface, logoOn,
                                                   skinned, useMaterial ? material : nullptr, gpu, frame);
            const ModelPrograms::Program program = programs.get(variant);
            // Must precede the use of the uniform pointers below, which are null in an empty
            // Program.
            if (program.id == 0) continue;
            const ModelUniforms& u = *program.uniforms;
            if (*program.uniformsFrame != programs.frame()) {
                // Its first record this frame (or it was just compiled).
                glUseProgram(program.id);
                setFrameUniforms(scene, frame, u);
                *program.uniformsFrame = programs.frame();
            } else if (program.id != boundProgram) {
                // Already has this frame's uniforms, so switching to it is enough; nothing is
                // called when it is still bound from the record before.
                glUseProgram(program.id);
            }
            boundProgram = program.id;

            // The node matrix is applied only to records that are not skinned. A node index
            // outside nodeWorld, which may be empty, leaves just the fit matrix.
            Matrix4 fitNode = scene.fitMatrix;
            if (!skinned && record.node >= 0 && static_cast<size_t>(record.node) < frame.nodeWorld.size())
                fitNode = multiply(scene.fitMatrix, frame.nodeWorld[record.node]);
            float fitNodeN[9];
            normalMatrixOf(fitNode, fitNodeN);
            glUniformMatrix4fv(u.fitNode, 1, GL_FALSE, fitNode.m);
            glUniformMatrix3fv(u.fitNodeN, 1, GL_FALSE, fitNodeN);
            bindUnit(kUnitJoints, skinned ? jointTexture : frame.whiteTexture);

            glUniform1i(u.faceBase, faceBase);
            glUniform1i(u.matte, hollow ? 1 : 0);
            // Set only for a glowing material whose own screen shows the video, not when the video
            // covers the whole model.
            glUniform1i(u.videoGlow, material && videoOn && !videoEverywhere && !plain ? 1 : 0);
            // The logo uniforms are left alone otherwise, since logoOn is part of the variant and
            // a program built with it gets them for each record it draws.
            if (logoOn) {
                glUniform4fv(u.logoRect, 1, record.uvRect);
                glUniform1f(u.logoAspect, record.uvAspect);
                glUniform1f(u.logoMargin, (material && record.logo && baseAlpha < 0.001f) ? 1.6f : 1.0f);
            }

            setMaterialUniforms(material, useMaterial, materialSurface, gpu, frame, u);

            // With Double Sided off, culling needs no further proof. With it on, the tests below
            // go from cheap to costly: flags first, then the material, and the walk over the
            // copies last, so copy depths are measured only for a record that passed all the
            // others. A record without derived sets keeps its back faces.
            bool cull = !frame.doubleSided && !points;
            if (!cull && cullableFrame && pass == 0 && !points && !skinned && !videoOn && !logoOn &&
                set == &gpuPrimitives[r].main) {
                // Double Sided, but the back faces cannot show anyway.
                const DerivedSets* derived = model.derivedSetsOf(r);
                cull = derived && opaqueFragments(model, material, useMaterial, surface, derived->closure, scene) &&
                       backFacesOutOfSight(derived->closure, multiply(scene.userMatrix, fitNode), scene,
                                           frame.copyDepths);
            }
            if (!cull) {
                glDisable(GL_CULL_FACE);
            } else {
                // The sign of the user determinant times the fit-and-node determinant picks the
                // winding: -1 times 8 is -8, so clockwise faces count as front. Two mirrorings
                // cancel out.
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                // A mirroring transform turns the winding around.
                glFrontFace(userDet * determinant3(fitNode) < 0.0f ? GL_CW : GL_CCW);
            }

            // Lets the vertex shader set the dot size; it is switched off again after the draw so
            // that the state does not leak out.
            if (points) glEnable(GL_PROGRAM_POINT_SIZE);
            glBindVertexArray(set->vertexArray);
            glDrawArraysInstanced(points ? GL_POINTS : GL_TRIANGLES, 0, set->vertexCount, instances);
            if (points) glDisable(GL_PROGRAM_POINT_SIZE);
        }
    }

    glBindVertexArray(0);
    // Counts down so that unit 0 is the one left active. It starts at kUnitLogo as the highest
    // unit, so a unit added above it would stay bound.
    for (GLint unit = kUnitLogo; unit >= 0; --unit) bindUnit(unit, 0);
    glUseProgram(0);
    // The last pass leaves depth writes off, and a later glClear by other code would then not
    // clear the depth.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

}  // namespace pl
