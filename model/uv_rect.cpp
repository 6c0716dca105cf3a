// uv rectangle and aspect: how long one unit of u and one unit of v are on the
// surface, averaged over the triangles weighted by their area.
#include "model/uv_rect.h"

#include <cmath>

namespace pl {

// Measures how a triangle list's uvs lie on its surface, reading three records per triangle.
// dominantAxis picks a projection axis from the summed cross products; measureUvRect can take such
// an axis, finds the uv bounds, then sums area-weighted lengths of the position derivatives. The
// primitive is written only at the very end, so an early return leaves its rectangle and aspect
// untouched.
int32_t dominantAxis(const std::vector<ModelVertex>& vertices) {
    double sum[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const float* a = vertices[i].position;
        const float* b = vertices[i + 1].position;
        const float* c = vertices[i + 2].position;
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        sum[0] += e1[1] * e2[2] - e1[2] * e2[1];
        sum[1] += e1[2] * e2[0] - e1[0] * e2[2];
        sum[2] += e1[0] * e2[1] - e1[1] * e2[0];
    }
    // Signs are dropped after summing, so triangles facing opposite ways cancel rather than add
    // up.
    const double x = std::fabs(sum[0]), y = std::fabs(sum[1]), z = std::fabs(sum[2]);
    // Strict tests settle ties towards the later axis: sums 3, 3, 1 give 1, and an empty list
    // gives 2.
    if (x > y && x > z) return 0;
    return y > z ? 1 : 2;
}

void measureUvRect(BuiltPrimitive& primitive, int32_t axis) {
    const std::vector<ModelVertex>& vertices = primitive.vertices;
    if (!primitive.hasUVs || primitive.isPoints || vertices.size() < 3) return;

    float minU = 1e9f, minV = 1e9f, maxU = -1e9f, maxV = -1e9f;
    for (const ModelVertex& v : vertices) {
        if (v.uv[0] < minU) minU = v.uv[0];
        if (v.uv[0] > maxU) maxU = v.uv[0];
        if (v.uv[1] < minV) minV = v.uv[1];
        if (v.uv[1] > maxV) maxV = v.uv[1];
    }
    // Equal bounds, such as u = 0.5 in every record, stop here; the height is a divisor in the
    // aspect below.
    if (!(minU < maxU && minV < maxV)) return;

    double su = 0.0, sv = 0.0, weight = 0.0;
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const ModelVertex& c0 = vertices[i];
        const ModelVertex& c1 = vertices[i + 1];
        const ModelVertex& c2 = vertices[i + 2];
        const float du1 = c1.uv[0] - c0.uv[0], dv1 = c1.uv[1] - c0.uv[1];
        const float du2 = c2.uv[0] - c0.uv[0], dv2 = c2.uv[1] - c0.uv[1];
        float e1[3], e2[3];
        for (int k = 0; k < 3; ++k) {
            e1[k] = c1.position[k] - c0.position[k];
            e2[k] = c2.position[k] - c0.position[k];
        }
        const float det = du1 * dv2 - du2 * dv1;
        // A triangle with almost no uv area would blow up the divisions by det, so it adds neither
        // length nor weight.
        if (std::fabs(det) < 1e-12f) continue;
        float dPdu[3], dPdv[3];
        for (int k = 0; k < 3; ++k) {
            // Solves e1 = du1 * dPdu + dv1 * dPdv and the same for e2. With uv steps (1, 0) and
            // (0, 1) and edges (2, 0, 0) and (0, 3, 0), det is 1 and the lengths are 2 and 3.
            dPdu[k] = (dv2 * e1[k] - dv1 * e2[k]) / det;
            dPdv[k] = (du1 * e2[k] - du2 * e1[k]) / det;
        }
        if (axis >= 0 && axis <= 2) {
            dPdu[axis] = 0.0f;
            dPdv[axis] = 0.0f;
        }
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        // Twice the triangle's area; the factor cancels because only the ratio of su to sv is
        // used.
        const float w = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const float lengthU = std::sqrt(dPdu[0] * dPdu[0] + dPdu[1] * dPdu[1] + dPdu[2] * dPdu[2]);
        const float lengthV = std::sqrt(dPdv[0] * dPdv[0] + dPdv[1] * dPdv[1] + dPdv[2] * dPdv[2]);
        su += static_cast<double>(w) * lengthU;
        sv += static_cast<double>(w) * lengthV;
        weight += w;
    }
    if (!(weight > 0.0 && su > 0.0 && sv > 0.0)) return;
    primitive.uvRect[0] = minU;
    primitive.uvRect[1] = minV;
    primitive.uvRect[2] = maxU;
    primitive.uvRect[3] = maxV;
    // Width over height in surface units; the total weight would divide both sums and so drops
    // out. Lengths 2 and 3 over a rectangle 1 wide and 0.5 high give 2 / 1.5 = 1.33.
    primitive.uvAspect = static_cast<float>((su * (maxU - minU)) / (sv * (maxV - minV)));
}

}  // namespace pl
