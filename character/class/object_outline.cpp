// Whether the local player stands inside (or near) the outline of an object in front of a
// character: two straight sides from behind the object to an arc around its front end, tested
// on the ground by winding number, with a margin around the edges.

#include <algorithm>
#include <cmath>

#include "character/class/aim_point.h"
#include "character/class/character.h"
#include "engine/platform/session.h"
#include "engine/spatial/outline_object.h"
#include "engine/world/vector_math.h"
#include "options/frame_state.h"

namespace {

// Three points before the arc, sixteen on it and three after; a change to kArcPoints also moves
// the fixed indices 19 to 21.
constexpr int32_t kOutlinePoints = 22;
constexpr int32_t kArcPoints = 16;
constexpr float kArcDivisor = 17.0f;
constexpr float kArcSpan = kHalfTurn;
constexpr float kArcStart = 0.5f * kHalfTurn;
constexpr Vec4 kBackScale{3.0f, 3.0f, 3.0f, 0.0f};
constexpr Vec4 kReferenceAxis{1.0f, 0.0f, 0.0f, 0.0f};
constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
constexpr float kSideWidthA = 1.0f;
constexpr float kSideWidthB = 0.6f;
constexpr float kInnerWidthB = 0.5f;
constexpr float kFarRadiusA = 2.0f;
constexpr float kFarRadiusB = 1.2f;
constexpr float kForwardOffsetA = -1.0f;
constexpr float kForwardOffsetB = 0.5f;
constexpr float kWideMarginA = 1.0f;
constexpr float kWideMarginB = 0.5f;
constexpr float kNarrowMargin = 0.25f;
constexpr float kSmallObjectFactor = 0.5f;
constexpr float kBlendStart = 2.0f;
constexpr float kBlendEnd = 10.0f;
constexpr float kBlendMinimum = 0.0f;
constexpr float kMaxHeight = 2.0f;
constexpr float kSmallTolerance = 1.0e-4f;
constexpr float kFarDistance = 1.0e30f;

Vec4 Scaled(const Vec4& a, const Vec4& b) {
    return Vec4{a.x * b.x, a.y * b.y, a.z * b.z, 0.0f};
}

// The point of segment a-b nearest to p across the ground (a for a segment of no length there).
Vec4 NearestOnSegment(const Vec4& a, const Vec4& b, const Vec4& p) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float squared = dx * dx + dz * dz;
    // The limit applies to the squared length, so a segment under 0.01 counts as a point and the
    // division below never meets zero.
    if (squared < kSmallTolerance) return a;
    const float t = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / squared, 0.0f, 1.0f);
    return a + (b - a) * t;
}

float Cross2(const Vec4& a, const Vec4& b, const Vec4& p) {
    return (b.x - a.x) * (p.z - a.z) - (p.x - a.x) * (b.z - a.z);
}

}  // namespace

bool Character::IsWithinObjectOutline(const Character* character, const WorldEntity* object, bool wide,
                                      Transform* outPlayer) {
    const LocalPlayerRecord* player = GetLocalPlayerRecord();
    if (character == nullptr || (character->worldFlags & kPlayerTeamFlag) == 0 || object == nullptr ||
        player == nullptr)
        return false;
    // Written before the outline tests, so the caller gets the player's position even when they
    // answer false; the early return above leaves it untouched.
    if (outPlayer != nullptr) {
        Transform::InitIdentity(outPlayer);
        outPlayer->position = player->position;
    }
    const Vec4 o = OutlineObject::GetCentre(object);
    const Vec4 d = player->position;
    // Distances 2 to 10 map to 0 to 1: at 6 the tested segment ends halfway to the marker point,
    // at 2 or nearer it shrinks to the player's position.
    const float blend = RemapClamped(kBlendStart, kBlendEnd, kBlendMinimum, 1.0f,
                                     Distance3(character->transform.position, o));
    const Vec4 t = d + (player->markerPoint - d) * blend;

    const Vec4 a = OutlineObject::GetAxis(object);
    const Vec4 s = Transform::Rotate(&object->transform, kReferenceAxis);
    // The part along the axis of the step from centre to object position. If it is 0.4, the back
    // corners lie 3.4 along the axis from the centre and a small object's front line at -0.1.
    const Vec4 c = a * Dot3(object->transform.position - o, a);
    const bool small = OutlineObject::GetPartCount(object) <= 1;
    const float w = small ? kSideWidthB : kSideWidthA;
    const float n = small ? kInnerWidthB : 1.0f;
    const float g = small ? kFarRadiusB : kFarRadiusA;
    const Vec4 e = small ? c - a * kForwardOffsetB : a * kForwardOffsetA;

    Vec4 outline[kOutlinePoints];
    outline[0] = Scaled(kBackScale, a) + o + c + s * w;
    outline[1] = o + e + s * w;
    // For a large object n equals w, so this repeats the point before; an edge of no length adds
    // no crossing.
    outline[2] = o + e + s * n;
    for (int32_t i = 0; i < kArcPoints; ++i) {
        const float angle = static_cast<float>(i + 1) / kArcDivisor * kArcSpan + kArcStart;
        Vec4 turned;
        RotateAboutAxis(&turned, a, kUp, angle);
        // The negated cosine is near 0 at the arc's ends and near 1 in its middle, so the radius
        // swells from n towards g: for a large object about 1.18 at i = 0 and 2.0 at i = 7.
        outline[3 + i] = o + e + turned * (n + (g - n) * -std::cos(angle));
    }
    outline[19] = o + e - s * n;
    outline[20] = o + e - s * w;
    outline[21] = Scaled(kBackScale, a) + o + c - s * w;

    const Vec4 test = NearestOnSegment(d, t, o);
    if (std::fabs(test.y - o.y) > kMaxHeight) return false;

    int32_t winding = 0;
    float nearest = kFarDistance;
    for (int32_t i = 0; i < kOutlinePoints; ++i) {
        const Vec4& from = outline[i == 0 ? kOutlinePoints - 1 : i - 1];
        const Vec4& to = outline[i];
        // Half-open in z, so a corner level with the test point counts once: at z 1, of edges
        // running 0 to 1 and 1 to 2, only the second counts.
        if (from.z <= test.z) {
            if (to.z > test.z && Cross2(from, to, test) > 0.0f) ++winding;
        } else if (to.z <= test.z && Cross2(from, to, test) < 0.0f) {
            --winding;
        }
        const Vec4 onEdge = NearestOnSegment(from, to, test);
        nearest = std::min(nearest, HorizontalDistance(onEdge, test));
    }
    // Either sign means inside, so the direction in which the corners run does not matter.
    if (winding != 0) return true;
    const bool wideFlag = (player->markerFlags & LocalPlayerRecord::kMarkerHeld) != 0;
    // A margin of 0 admits nothing outside the outline, since nearest is not negative. Wide and
    // held gives 1.0, halved to 0.5 for a small object.
    float margin = wide ? (wideFlag ? kWideMarginA : kWideMarginB) : (wideFlag ? kNarrowMargin : 0.0f);
    if (small) margin *= kSmallObjectFactor;
    return nearest < margin;
}
