// Packing of normals into the signed 10:10:10:2 vertex format and of skin
// weights into the skin record.
#include "model/built_model.h"
#include "model/normal_packing.h"

namespace pl {

uint32_t packNormal1010102(float x, float y, float z) {
    return packNormalInline(x, y, z);
}

SkinVertex makeSkinVertex(const uint16_t joints[4], const float weights[4]) {
    SkinVertex skin{};
    for (int i = 0; i < 4; ++i) skin.joints[i] = joints[i];
    const float sum = weights[0] + weights[1] + weights[2] + weights[3];
    if (sum <= 1e-6f) {
        skin.weights[0] = 1.0f;
        return skin;
    }
    for (int i = 0; i < 4; ++i) skin.weights[i] = weights[i] / sum;
    return skin;
}

}  // namespace pl
