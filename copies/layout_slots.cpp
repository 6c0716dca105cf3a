/*
 * Builds the raw slot list for one Multiply mode. layoutSlots clears the list, derives the shared
 * counts and pitches once with commonOf, and hands both to the builder of the mode, which appends
 * slots in a fixed order. That order matters, because a slot without a slotId is identified by its
 * index. Builders either bound their counts beforehand or ask full before each slot. Nothing is
 * kept between calls: motion comes in only through flowPhase, so equal settings give equal slots.
 */
#include "copies/copy_layout.h"
#include "copies/solid_points.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pl {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kGoldenAngle = 2.3999631f;  // radians, 137.5°

// Values every layout derives from the settings the same way.
struct Common {
    int32_t copies;     // Copies plus the bass's extra copies, at most kMaxCopies
    int64_t rawCopies;  // the same before the cap
    int32_t layers;     // at least 1
    float gap;          // Row Gap, at least 0
    float pitch;        // basic copy pitch, twice Spacing
    float minPitch;     // pitch, but never so small that counts derived from it explode
    // Grid, spiral, scatter and golden spiral wrap their copies round only when this is set; the
    // other layouts read flowPhase directly.
    bool flowing;
};

Common commonOf(const MultiplySettings& st) {
    Common c{};
    // Summed in 64 bits, so two large counts cannot overflow before the cap on the next line. A
    // count below 1 becomes 1 and negative extras become 0.
    c.rawCopies = int64_t{std::max(st.extraCopies, 0)} + std::max(st.copies, 1);
    c.copies = static_cast<int32_t>(std::min<int64_t>(c.rawCopies, kMaxCopies));
    c.layers = std::max(st.layers, 1);
    c.gap = std::max(st.rowGap, 0.0f);
    c.pitch = 2.0f * std::max(st.spacing, 0.0f);
    // With Spacing 0 the pitch is 0 and this stays 0.05, so it can be used as a divisor.
    c.minPitch = std::max(c.pitch, 0.05f);
    c.flowing = st.flowPhase != 0.0f && c.pitch > 1e-4f;
    return c;
}

float smooth(float x) { return x * x * (3.0f - 2.0f * x); }
float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// v wrapped into [lo, lo + period); period > 0.
float wrapInto(float v, float lo, float period) {
    // fmod keeps the sign of its first argument, so a value below lo needs one period added: v =
    // -3 with lo = -2 and period 4 gives -1, then 3, and the result is 1.
    float r = std::fmod(v - lo, period);
    if (r < 0.0f) r += period;
    if (r >= period) r -= period;  // a tiny negative remainder can round up to period
    return lo + r;
}

// A rounded copy count; the cap on the float keeps lround defined when a
// huge radius asks for more copies than could ever be placed.
int64_t roundedCount(float value) { return std::lround(std::min(value, 1e9f)); }

// Asked before a slot is added, so the list never outgrows the capacity layoutSlots reserved.
bool full(const std::vector<LayoutSlot>& slots) { return slots.size() >= static_cast<size_t>(kMaxCopies); }

// Radial in the screen plane: at angle a (given as its cosine and sine) and
// radius r, with the copy's +Y pointing away from the centre.
void setRadial(LayoutSlot& slot, float cosA, float sinA, float r) {
    // At the top of the circle (cosA 0, sinA 1) the orientation comes out as the identity, so a
    // ring's first copy stands upright when nothing flows.
    slot.position[0] = r * cosA;
    slot.position[1] = r * sinA;
    slot.position[2] = 0.0f;
    float* o = slot.orientation;  // Rz(a - π/2)
    o[0] = sinA, o[1] = -cosA;
    o[4] = cosA, o[5] = sinA;
    // At the centre there is no outward direction in the plane, so the slot keeps its default +Z
    // and the wave moves it in depth instead of sideways.
    if (r > 1e-4f) {
        slot.direction[0] = cosA;
        slot.direction[1] = sinA;
        slot.direction[2] = 0.0f;
    }
}

// The copy's +Z along the unit vector d, its +X level where it can be; near
// the poles the level reference switches to -Z or +Z so +X stays defined.
void setFacing(LayoutSlot& slot, const float d[3]) {
    float up[3] = {0.0f, 1.0f, 0.0f};
    if (std::fabs(d[1]) > 0.99f) {
        up[1] = 0.0f;
        up[2] = d[1] > 0.0f ? -1.0f : 1.0f;
    }
    // The cross product up x d, at right angles to both. The sign chosen for the pole reference
    // makes it +X at both poles: d = (0, 1, 0) and d = (0, -1, 0) both give (1, 0, 0).
    float x[3] = {up[1] * d[2] - up[2] * d[1], up[2] * d[0] - up[0] * d[2], up[0] * d[1] - up[1] * d[0]};
    const float length = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    if (length > 0.0f) {
        for (float& c : x) c /= length;
    } else {
        x[0] = 0.0f, x[1] = 1.0f, x[2] = 0.0f;
    }
    float* o = slot.orientation;
    o[0] = x[0], o[1] = x[1], o[2] = x[2];
    // +Y is d x X, which completes a right-handed frame; swapping the operands would mirror the
    // copy. For d = (0, 0, 1) the whole frame is the identity.
    o[4] = d[1] * x[2] - d[2] * x[1];
    o[5] = d[2] * x[0] - d[0] * x[2];
    o[6] = d[0] * x[1] - d[1] * x[0];
    o[8] = d[0], o[9] = d[1], o[10] = d[2];
}

// Fills layers, then rows from the top, then columns from the left. A line is the same grid with
// one row and one layer, its length taken from Copies instead of Columns.
void gridSlots(const MultiplySettings& st, const Common& c, bool line, std::vector<LayoutSlot>& slots) {
    int64_t columns = c.copies, rows = 1, depth = 1;
    if (!line) {
        // The bass adds its copies to both columns and rows, so 2 extra turn a 4 x 3 grid into 6 x
        // 5.
        const int64_t extra = std::max(st.extraCopies, 0);
        columns = extra + std::max(st.columns, 1);
        rows = extra + std::max(st.rows, 1);
        depth = c.layers;
    }
    // The loop below lowers any count above kMaxCopies before the others,
    // so starting each there lands on the same grid with fewer steps.
    columns = std::min<int64_t>(columns, kMaxCopies);
    rows = std::min<int64_t>(rows, kMaxCopies);
    depth = std::min<int64_t>(depth, kMaxCopies);
    // Layers go first, then the longer side loses one at a time, with columns giving way on a tie.
    // 40 x 40 x 2 drops to one layer (1600), then shrinks in turns to 32 x 32 = 1024.
    while (columns * rows * depth > kMaxCopies) {
        if (depth > 1) --depth;
        else if (columns < rows) --rows;
        else --columns;
    }

    const float g = c.pitch;
    const float span = static_cast<float>(columns) * g;
    const float halfSpan = span / 2.0f;
    const float midColumn = static_cast<float>(columns - 1) / 2.0f;
    const float midRow = static_cast<float>(rows - 1) / 2.0f;
    const float midLayer = static_cast<float>(depth - 1) / 2.0f;

    // Flow scrolls whole columns, so each column's place and fade is worked out once.
    float columnX[kMaxCopies], columnFade[kMaxCopies];
    // The trimming above leaves at most kMaxCopies columns, which is what keeps i inside the two
    // arrays.
    for (int64_t i = 0; i < columns; ++i) {
        float x = (static_cast<float>(i) - midColumn) * g;
        float fade = 1.0f;
        if (c.flowing) {
            // The span is one pitch wider than the distance between the outer columns, so spacing
            // stays even across the seam. With 4 columns at pitch 2 the range is [-4, 4): at
            // flowPhase 0.75 the column at 3 moves to 4.5 and comes back at -3.5.
            x = span > 0.0f ? wrapInto(x + st.flowPhase * g, -halfSpan, span) : -halfSpan;
            const float inside = halfSpan - std::fabs(x);
            // Size falls to 0 over the last half pitch before the seam, which hides the jump. The
            // column at -3.5 is 0.5 inside, half of that half pitch, so its fade is 0.5. A column
            // in its resting place has fade 1.
            fade = g / 2.0f > 0.0f ? smooth(clamp01(inside / (g / 2.0f))) : (inside >= 0.0f ? 1.0f : 0.0f);
        }
        columnX[i] = x;
        columnFade[i] = fade;
    }
    for (int64_t k = 0; k < depth; ++k) {
        const float z = (midLayer - static_cast<float>(k)) * g;  // layer 0 nearest the viewer
        for (int64_t j = 0; j < rows; ++j) {
            const float y = (midRow - static_cast<float>(j)) * g * c.gap;
            // The index belongs to the column, not to its current place, so a copy keeps its hue
            // and random values while it scrolls.
            for (int64_t i = 0; i < columns; ++i) {
                const float x = columnX[i];
                LayoutSlot& slot = slots.emplace_back();
                slot.position[0] = x, slot.position[1] = y, slot.position[2] = z;
                // The wave spreads from the middle at 1.1 radians per pitch. It depends on the
                // current place, so columns flow through a standing pattern, and it leaves out z,
                // so all layers move together.
                slot.phase = std::sqrt(x * x + y * y) / c.minPitch * 1.1f;
                slot.fade = columnFade[i];
            }
        }
    }
}

// Concentric rings, or for the mandala one centre copy with rings round it. The radius grows from
// ring to ring, so the rings must be built from the inside out. With 6 copies the polygon factor
// is 1 / (2 sin 30°) = 1, which puts the first ring one pitch from the centre.
void ringSlots(const MultiplySettings& st, const Common& c, bool mandala, std::vector<LayoutSlot>& slots) {
    // Circumradius of a polygon of c.copies copies one unit apart.
    const float polygon = c.rawCopies >= 2 ? 1.0f / (2.0f * std::sin(kPi / static_cast<float>(c.copies))) : 0.0f;
    float previousPitch = 0.0f;
    float radius = 0.0f;
    for (int32_t m = 0; m < c.layers; ++m) {
        // A single ring counts as the outermost, which also avoids dividing by 0.
        const float f = st.layers >= 2 ? static_cast<float>(m) / static_cast<float>(c.layers - 1) : 1.0f;
        // The same factor later scales the copies through ringFraction; applying it to the pitch
        // here keeps the gaps in proportion to the copy sizes.
        const float taper = taperScale(st.taper, f);
        const float pitch = c.pitch * taper;
        int64_t count = c.copies;
        if (m == 0) {
            radius = mandala ? 0.0f : polygon * pitch;
            if (mandala) count = 1;
        } else {
            const float meanPitch = (previousPitch + pitch) / 2.0f;
            // The mandala's first ring must be wide enough for all its copies as well as clear of
            // the centre, so it takes the larger radius. Later rings step out by the mean pitch of
            // the two rings they lie between.
            radius = mandala && m == 1 ? std::max(polygon * pitch, meanPitch * c.gap) : radius + meanPitch * c.gap;
            // With no spacing or no gap to the centre the rings would collapse onto one point, so
            // building stops here.
            if (radius < 1e-4f) return;
            // Outer rings take as many copies as their circumference holds, never fewer than the
            // first. With 6 copies, pitch 2, gap 1 and no taper, the second ring has radius 4 and
            // 25.1 / 2 rounds to 13 copies.
            count = std::max<int64_t>(c.copies, roundedCount(kTwoPi * radius / (taper * c.minPitch)));
        }
        previousPitch = pitch;

        // Neighbouring rings turn against each other as they flow.
        const float sign = m % 2 == 0 ? 1.0f : -1.0f;
        const float step = kTwoPi / static_cast<float>(count);
        for (int64_t k = 0; k < count; ++k) {
            if (full(slots)) return;
            const float angle = (sign * st.flowPhase + static_cast<float>(k)) * step + kPi / 2.0f;
            LayoutSlot& slot = slots.emplace_back();
            setRadial(slot, std::cos(angle), std::sin(angle), radius);
            // Twice the angle makes two whole waves round the ring, so the phase closes without a
            // step between the last copy and the first.
            slot.phase = static_cast<float>(m) * 1.1f + static_cast<float>(k) * 2.0f * step;
            slot.ringFraction = f;
        }
    }
}

// Rings that grow by a constant ratio as flowPhase rises; a ring that passes the outer limit
// starts again at the centre.
void zoomSlots(const MultiplySettings& st, const Common& c, std::vector<LayoutSlot>& slots) {
    const int32_t perRing = c.copies;
    // Neighbours on a ring of radius R are 2R sin(π/n) apart, so d is the copy radius, as a share
    // of R, at which they touch. The upper limit keeps 1 - d away from 0, which 2 copies would
    // otherwise reach.
    const float d = std::clamp(std::sin(kPi / static_cast<float>(perRing)), 0.15f, 0.85f);
    // At a gap of 1 each ring's copies just touch those of the next ring.
    const float ratio = std::max(1.03f, ((1.0f + d) / (1.0f - d) - 1.0f) * c.gap + 1.0f);
    const int32_t rings = st.layers < 3 ? 2 : st.layers;
    // When fitted, the limit lies 15% beyond the corner of the view: aspect 4/3 and half height 1
    // give 1.667 x 1.15 = 1.92. fitFactor leaves this mode alone, so the fit has to happen here.
    const float outer = st.fitInFrame ? std::sqrt(st.aspect * st.aspect + 1.0f) * st.viewHalfHeight * 1.15f : 6.0f;
    const float ringCount = static_cast<float>(rings);

    auto placeOf = [&](int32_t m) {  // the ring's place u in [0, rings)
        float u = std::fmod(static_cast<float>(m) + st.flowPhase, ringCount);
        if (u < 0.0f) u += ringCount;
        if (u >= ringCount) u -= ringCount;
        return u;
    };
    // u is (m + flowPhase) mod rings, so falling u is the ring indices
    // counting down from the outermost ring, wrapping round: no sort needed.
    int32_t outermost = 0;
    for (int32_t m = 1; m < rings; ++m)
        if (placeOf(m) > placeOf(outermost)) outermost = m;

    const float step = kTwoPi / static_cast<float>(perRing);
    for (int32_t n = 0; n < rings; ++n) {
        // For 4 rings at flowPhase 1.5 the places are 1.5, 2.5, 3.5 and 0.5, so the order is 2, 1,
        // 0, 3. Large rings come first, and the small inner ones are dropped if the list fills up.
        const int32_t m = (outermost - n + rings) % rings;
        const float u = placeOf(m);
        float radius = outer * std::pow(ratio, u - ringCount);
        if (u < 1.0f) radius *= smooth(std::max(u, 0.0f));  // the newest ring grows out of the centre
        // The room each copy has on its ring, measured in pitches, so copies grow along with their
        // ring.
        const float copyScale = 2.0f * radius * d / c.minPitch;
        // Skipped rings make the slot count and the indices change from frame to frame, which is
        // why each slot carries an explicit slotId.
        if (copyScale < 0.001f) continue;
        for (int32_t k = 0; k < perRing; ++k) {
            if (full(slots)) return;
            // A ring turns half a step for each place it moves out, so its copies sit between
            // those of the neighbouring rings.
            const float angle = static_cast<float>(k) * step + kPi / 2.0f + u * kPi / static_cast<float>(perRing);
            LayoutSlot& slot = slots.emplace_back();
            setRadial(slot, std::cos(angle), std::sin(angle), radius);
            slot.phase = u * 1.1f + static_cast<float>(k) * 2.0f * step;
            slot.ringFraction = u / ringCount;
            slot.scale = copyScale;
            slot.slotId = k + perRing * m;  // a copy keeps its identity as its ring moves out
        }
    }
}

// Up to 8 helices round the vertical axis, placed one whole arm after another, so a full list cuts
// the last arms short.
void spiralSlots(const MultiplySettings& st, const Common& c, std::vector<LayoutSlot>& slots) {
    const int32_t arms = std::min(c.layers, 8);
    const int32_t perArm = c.copies;
    // Ten copies make one turn, so the circumference is ten pitches. At gap 1 a turn climbs 10 x
    // 0.3 = 3 pitches.
    const float helixRadius = c.pitch > 1e-4f ? 10.0f * c.pitch / kTwoPi : 0.0f;
    const float rise = 0.3f * c.gap * c.pitch;
    const float count = static_cast<float>(perArm);
    for (int32_t a = 0; a < arms; ++a) {
        const float armAngle = static_cast<float>(a) * kTwoPi / static_cast<float>(arms);
        for (int32_t k = 0; k < perArm; ++k) {
            if (full(slots)) return;
            float t = static_cast<float>(k);
            float fade = 1.0f;
            if (c.flowing) {
                // The range starts half a step before the first copy, so resting copies keep full
                // size. With 10 copies, k = 9 at flowPhase 0.8 goes from 9.8 to -0.2, where the
                // fade is smooth(0.6) = 0.648.
                t = perArm > 0 ? wrapInto(t + st.flowPhase, -0.5f, count) : -0.5f;
                fade = smooth(clamp01(2.0f * std::min(count - 0.5f - t, t + 0.5f)));
            }
            const float theta = t * kTwoPi / 10.0f + armAngle;
            const float sinT = std::sin(theta), cosT = std::cos(theta);
            LayoutSlot& slot = slots.emplace_back();
            slot.position[0] = helixRadius * sinT;
            slot.position[1] = (t - (count - 1.0f) / 2.0f) * rise;
            slot.position[2] = helixRadius * cosT;
            float* o = slot.orientation;  // Ry(θ): facing out from the axis
            o[0] = cosT, o[2] = -sinT;
            o[8] = sinT, o[10] = cosT;
            slot.direction[0] = sinT, slot.direction[1] = 0.0f, slot.direction[2] = cosT;
            slot.phase = t * 0.6f;
            slot.fade = fade;
        }
    }
}

void sphereSlots(const MultiplySettings& st, const Common& c, std::vector<LayoutSlot>& slots) {
    // Chosen so that each copy has about one pitch² of the surface: 50 copies at pitch 2 give a
    // radius near 3.99. A lone copy sits at the centre.
    const float baseRadius = c.rawCopies >= 2 && c.pitch > 1e-4f
                                 ? std::sqrt(static_cast<float>(c.copies) / (4.0f * kPi)) * c.pitch
                                 : 0.0f;
    // One unit of flow is an eighth of a turn; neighbouring shells turn opposite ways.
    const float turn = st.flowPhase * kTwoPi / 8.0f;
    for (int32_t j = 0; j < c.layers; ++j) {
        const float radius = c.pitch * static_cast<float>(j) * c.gap + baseRadius;
        if (j > 0 && radius < 1e-4f) return;
        // About one copy per minPitch² of the outer shells' surface.
        const int64_t count = j == 0 ? c.copies
                                     : std::max<int64_t>(c.copies, roundedCount(4.0f * kPi * radius * radius /
                                                                                (c.minPitch * c.minPitch)));
        const float shellTurn = j % 2 == 0 ? turn : -turn;
        for (int64_t k = 0; k < count; ++k) {
            if (full(slots)) return;
            float point[3] = {0.0f, 0.0f, 1.0f};
            if (count != 1) {
                // Equal steps in height cut a sphere into bands of equal area, and the golden
                // angle spreads the copies round them. The half step keeps copies off the poles: 4
                // copies lie at 0.75, 0.25, -0.25 and -0.75.
                const float y = 1.0f - (static_cast<float>(k) + 0.5f) * 2.0f / static_cast<float>(count);
                const float rho = std::sqrt(std::max(1.0f - y * y, 0.0f));
                const float phi = static_cast<float>(k) * kGoldenAngle + shellTurn;
                point[0] = rho * std::sin(phi), point[1] = y, point[2] = rho * std::cos(phi);
            }
            LayoutSlot& slot = slots.emplace_back();
            for (int i = 0; i < 3; ++i) {
                slot.position[i] = radius * point[i];
                slot.direction[i] = point[i];
            }
            setFacing(slot, point);
            slot.phase = point[1] * 3.0f + static_cast<float>(j) * 1.1f;
        }
    }
}

void scatterSlots(const MultiplySettings& st, const Common& c, std::vector<LayoutSlot>& slots) {
    // Half the side of a cube with 1.3 pitches per copy along each edge: 8 copies at pitch 2 give
    // 2 x 2 x 1.3 / 2 = 2.6. The volume follows the count, so the density stays constant.
    const float half = std::cbrt(static_cast<float>(c.copies)) * c.minPitch * 1.3f * 0.5f;
    const float a = std::sqrt(std::max(st.aspect, 0.2f));  // the box follows the frame's shape
    for (int32_t k = 0; k < c.copies; ++k) {
        // Hashing the index gives a copy the same place in every frame. The stride of 7 keeps the
        // three draws of one copy apart from those of the next.
        const uint32_t key = 7u * static_cast<uint32_t>(k);
        const float x = (2.0f * copyHash01(key + 1u) - 1.0f) * half * a;
        const float y = (2.0f * copyHash01(key + 2u) - 1.0f) * half / a;
        float z = (2.0f * copyHash01(key + 3u) - 1.0f) * half;
        if (c.flowing && half > 0.0f) z = wrapInto(z + st.flowPhase * c.minPitch, -half, 2.0f * half);
        // Copies fade in at the back face and out at the front one.
        const float inside = std::min(half - z, half + z);
        // Full size is reached a quarter of the half depth inside either face. Unlike the grid's,
        // this fade applies even when nothing flows.
        const float fade = half > 0.0f ? smooth(clamp01(inside / (0.25f * half))) : (inside >= 0.0f ? 1.0f : 0.0f);
        LayoutSlot& slot = slots.emplace_back();
        slot.position[0] = x, slot.position[1] = y, slot.position[2] = z;
        slot.phase = std::sqrt(x * x + y * y + z * z) / c.minPitch * 1.1f;
        slot.fade = fade;
    }
}

void tunnelSlots(const MultiplySettings& st, const Common& c, std::vector<LayoutSlot>& slots) {
    const int32_t perRing = c.copies;
    // As many rings as fit under kMaxCopies, but at least one.
    const int32_t rings = std::min(st.layers < 3 ? 2 : st.layers, std::max(kMaxCopies / perRing, 1));
    const float ringPitch = std::max(c.gap * c.minPitch * 1.5f, 0.05f);
    const float radius = tunnelRadius(st);
    // This must equal what fitFactor returns for the tunnel, because layoutCopies multiplies
    // positions by that factor afterwards. With radius 3 and a wide frame it is 1/4, so at camera
    // distance 4.5 the near end is 5 / 0.25 = 20, which scales back to 5.
    const float fit = st.fitInFrame ? std::min(std::max(st.aspect, 0.2f), 1.0f) / (radius + 1.0f) : 1.0f;
    const float nearEnd = (st.cameraDistance + 0.5f) / fit;  // just past the camera distance once fitted
    const float length = static_cast<float>(rings) * ringPitch;
    const float farEnd = nearEnd - length;
    const float step = kTwoPi / static_cast<float>(perRing);
    // Even rings share their angles, and so do odd ones: the sines and
    // cosines are worked out once for each.
    const int32_t angles = std::min(perRing, kMaxCopies);
    float cosines[2][kMaxCopies], sines[2][kMaxCopies];
    // A single ring uses only the first row of the tables, so the second is then left unfilled and
    // must not be read.
    for (int parity = 0; parity < std::min(rings, 2); ++parity)
        for (int32_t k = 0; k < angles; ++k) {
            const float alpha = ((parity == 1 ? 0.5f : 0.0f) + static_cast<float>(k)) * step + kPi / 2.0f;
            cosines[parity][k] = std::cos(alpha);
            sines[parity][k] = std::sin(alpha);
        }
    for (int32_t i = 0; i < rings; ++i) {
        float z = nearEnd - (static_cast<float>(i) + 0.5f) * ringPitch + st.flowPhase * ringPitch;
        // A ring that passes the near end comes back at the far one.
        z = length > 0.0f ? wrapInto(z, farEnd, length) : farEnd;
        // Only the far end fades, over one and a half ring pitches; the near end lies beyond the
        // camera distance.
        const float fade = smooth(clamp01((z - farEnd) / (1.5f * ringPitch)));
        const int parity = i % 2;  // odd rings sit half a step round, between their neighbours' copies
        for (int32_t k = 0; k < perRing; ++k) {
            if (full(slots)) return;
            const float cosA = cosines[parity][k], sinA = sines[parity][k];
            LayoutSlot& slot = slots.emplace_back();
            slot.position[0] = radius * cosA, slot.position[1] = radius * sinA, slot.position[2] = z;
            float* o = slot.orientation;  // Rz(α + π/2): +Y at the axis, feet on the wall
            o[0] = -sinA, o[1] = cosA;
            o[4] = -cosA, o[5] = -sinA;
            slot.direction[0] = -cosA, slot.direction[1] = -sinA, slot.direction[2] = 0.0f;
            slot.phase = (nearEnd - z) / ringPitch * 0.9f;
            slot.ringFraction = (z - farEnd) / std::max(length, 1e-4f);
            slot.fade = fade;
        }
    }
}

// Flower of Life (hexagonal lattice rings) and Metatron (six copies a ring).
void hexagonSlots(const MultiplySettings& st, const Common& c, bool flower, std::vector<LayoutSlot>& slots) {
    // The count includes the centre, so it is at least 2 and the division by rings - 1 is defined.
    // Flower ring m holds 6m copies: 18 rings make 1 + 3 x 17 x 18 = 919 slots, while 19 would
    // make 1027 and break the cap.
    const int32_t rings = std::min(c.layers + 1, flower ? 18 : 40);
    const float pitch = c.pitch * c.gap;
    float corners[7][2];
    // The seventh corner repeats the first, so the last side can read corner side + 1 without
    // wrapping.
    for (int i = 0; i < 7; ++i) {
        const float angle = static_cast<float>(i % 6) * kPi / 3.0f + kPi / 2.0f;
        corners[i][0] = std::cos(angle), corners[i][1] = std::sin(angle);
    }
    const float fractionStep = 1.0f / static_cast<float>(rings - 1);

    LayoutSlot& centre = slots.emplace_back();
    centre.ringFraction = 0.0f;
    for (int32_t m = 1; m < rings; ++m) {
        const int32_t count = flower ? 6 * m : 6;
        const float step = kTwoPi / static_cast<float>(count);
        const float turn = (m % 2 == 1 ? 1.0f : -1.0f) * st.flowPhase * step;
        const float cosTurn = std::cos(turn), sinTurn = std::sin(turn);
        const float ringFraction = static_cast<float>(m) * fractionStep;
        for (int32_t k = 0; k < count; ++k) {
            if (full(slots)) return;
            float px, py;
            if (flower) {
                // Copies walk along the hexagon's sides, m to a side. On ring 2, k = 3 is side 1
                // with along 1, halfway between corners 1 and 2.
                const int32_t side = k / m, along = k % m;
                const float toCorner = static_cast<float>(m - along), toNext = static_cast<float>(along);
                px = (corners[side][0] * toCorner + corners[side + 1][0] * toNext) * pitch;
                py = (corners[side][1] * toCorner + corners[side + 1][1] * toNext) * pitch;
            } else {
                px = corners[k][0] * static_cast<float>(m) * pitch;
                py = corners[k][1] * static_cast<float>(m) * pitch;
            }
            const float x = px * cosTurn - py * sinTurn;
            const float y = px * sinTurn + py * cosTurn;
            LayoutSlot& slot = slots.emplace_back();
            const float r = std::sqrt(x * x + y * y);
            if (r > 1e-4f) {
                setRadial(slot, x / r, y / r, r);
            } else {
                slot.position[0] = x, slot.position[1] = y;  // collapsed: keep the plain frame
            }
            slot.phase = static_cast<float>(m) * 1.1f + static_cast<float>(k) * 2.0f * step;
            slot.ringFraction = ringFraction;
        }
    }
}

void goldenSpiralSlots(const MultiplySettings& st, const Common& c, std::vector<LayoutSlot>& slots) {
    const int32_t total = static_cast<int32_t>(std::min<int64_t>(int64_t{c.copies} * c.layers, kMaxCopies));
    // With the radius growing as the square root of t, each copy gets the same area, about 1.1
    // pitch², from the centre to the rim.
    const float radialPitch = c.pitch / std::sqrt(kPi) * 1.05f;
    const float count = static_cast<float>(total);
    for (int32_t k = 0; k < total; ++k) {
        // The half step keeps the first copy off the exact centre.
        float t = static_cast<float>(k) + 0.5f;
        float fade = 1.0f;
        if (c.flowing) {
            t = wrapInto(t + st.flowPhase, 0.0f, count);
            // Copies grow over the first three steps from the centre and shrink over the last two
            // at the rim, which hides the jump from rim to centre.
            fade = smooth(clamp01(t / 3.0f)) * smooth(clamp01((count - t) / 2.0f));
        }
        const float root = std::sqrt(t);
        const float theta = t * kGoldenAngle + kPi / 2.0f;
        LayoutSlot& slot = slots.emplace_back();
        setRadial(slot, std::cos(theta), std::sin(theta), radialPitch * root);
        slot.phase = root * 1.3f;
        slot.fade = fade;
        slot.slotId = k;
    }
}

// Merkaba and Platonic: the corners of a solid, repeated in growing shells.
void solidSlots(const MultiplySettings& st, const Common& c, bool merkaba, std::vector<LayoutSlot>& slots) {
    SolidPoint points[kMaxSolidPoints];
    const int count = merkaba ? merkabaPoints(points) : platonicPoints(c.copies, points);

    // The distance between the two nearest corners sets the scale; it stays 2 if no pair is
    // closer. At pitch 2, corners 0.5 apart are scaled by 4.
    float closest = 2.0f;
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            const float dx = points[i].v[0] - points[j].v[0];
            const float dy = points[i].v[1] - points[j].v[1];
            const float dz = points[i].v[2] - points[j].v[2];
            closest = std::min(closest, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }
    const float base = c.pitch / std::max(closest, 0.2f);  // neighbouring corners one pitch apart

    const int32_t shells = std::min(c.layers, 12);
    // At gap 1 each shell is about 1.99 times the size of the one inside it.
    const float ratio = std::max(1.05f, std::max(st.rowGap, 0.1f) * 0.618034f * 1.6f + 1.0f);
    const float turn = st.flowPhase * kTwoPi / 3.0f;
    for (int32_t p = 0; p < shells; ++p) {
        const float shellScale = base * std::pow(ratio, static_cast<float>(p));
        const float shellTurn = p % 2 == 0 ? turn : -turn;
        const float cosW = std::cos(shellTurn), sinW = std::sin(shellTurn);
        // Testing for more than one layer keeps shells - 1 from being 0; a lone shell counts as
        // the outermost.
        const float ringFraction = st.layers > 1 ? static_cast<float>(p) / static_cast<float>(shells - 1) : 1.0f;
        for (int i = 0; i < count; ++i) {
            const float* v = points[i].v;
            const float sinS = points[i].sign * sinW;  // the corner's own turning direction
            // A turn about the vertical axis: heights stay as they are, and corners whose signs
            // differ go opposite ways.
            const float turned[3] = {v[0] * cosW + v[2] * sinS, v[1], v[2] * cosW - v[0] * sinS};
            LayoutSlot& slot = slots.emplace_back();
            for (int a = 0; a < 3; ++a) slot.position[a] = turned[a] * shellScale;
            const float length = std::sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2]);
            if (length >= 1e-4f) {
                const float d[3] = {turned[0] / length, turned[1] / length, turned[2] / length};
                setFacing(slot, d);
                for (int a = 0; a < 3; ++a) slot.direction[a] = d[a];
            }
            slot.phase = static_cast<float>(p) * 1.3f + 2.0f * v[1];
            slot.ringFraction = ringFraction;
        }
    }
}

}  // namespace

float tunnelRadius(const MultiplySettings& settings) {
    const Common c = commonOf(settings);
    // The circumference holds one pitch per copy, so 12 copies at pitch 2 give 24 / 2π = 3.82. One
    // pitch is the minimum, which keeps small rings open.
    return std::max(c.minPitch, c.minPitch * static_cast<float>(c.copies) / kTwoPi);
}

void layoutSlots(const MultiplySettings& settings, std::vector<LayoutSlot>& slots) {
    slots.reserve(kMaxCopies);
    slots.clear();
    const Common c = commonOf(settings);
    switch (settings.mode) {
        case kMultiplyGrid: gridSlots(settings, c, false, slots); break;
        case kMultiplyRing: ringSlots(settings, c, false, slots); break;
        case kMultiplyMandala: ringSlots(settings, c, true, slots); break;
        case kMultiplyZoom: zoomSlots(settings, c, slots); break;
        case kMultiplySpiral: spiralSlots(settings, c, slots); break;
        case kMultiplySphere: sphereSlots(settings, c, slots); break;
        case kMultiplyLine: gridSlots(settings, c, true, slots); break;
        case kMultiplyScatter: scatterSlots(settings, c, slots); break;
        case kMultiplyTunnel: tunnelSlots(settings, c, slots); break;
        case kMultiplyFlowerOfLife: hexagonSlots(settings, c, true, slots); break;
        case kMultiplyMetatron: hexagonSlots(settings, c, false, slots); break;
        case kMultiplyGoldenSpiral: goldenSpiralSlots(settings, c, slots); break;
        case kMultiplyMerkaba: solidSlots(settings, c, true, slots); break;
        case kMultiplyPlatonic: solidSlots(settings, c, false, slots); break;
        default: break;
    }
    // zoomSlots adds nothing when every ring is below its size limit, so the list can still be
    // empty here.
    if (slots.empty()) slots.emplace_back();
}

}  // namespace pl
