/*
 * Sizes and tests what an observer can see. A parameter block starts in Init with neutral factors,
 * then Compute reads the team relation, the knowledge entry and the difficulty factors to set its
 * scale, limits and flags. TestViewVolume takes the sphere into the eye's frame, finds the two
 * scaled samples around its depth and compares it with the cross-section interpolated between
 * them. Compute works on the profile stored by Init, so Init must run first, and the same profile
 * should be passed to the test. BuildPitchedProfile yields a profile of the same form with taller
 * or deeper samples, which can stand in for its source.
 */
#include "navigation/sight/view_volume.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/shared_settings.h"
#include "engine/actors/sight_world.h"
#include "engine/memory/memory.h"
#include "engine/render/debug_draw_interface.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/sight/character_reads.h"
#include "navigation/sight/sight_profile.h"
#include "options/tier_record4.h"

uint8_t SightScaleOverrideOn = 0;
float SightScaleOverride = 1.0f;
uint8_t SightDifficultySwitchA = 0;
uint8_t SightDifficultySwitchB = 0;

namespace {

constexpr float kDirectionEpsilon = 1.0e-6f;

// The result has w 0, so it works as a direction. Vectors shorter than kDirectionEpsilon give the
// fallback, which avoids dividing by a length near zero; a forward axis pointing straight up,
// flattened to the ground, is such a case.
Vec4 NormalisedOr(const Vec4& v, const Vec4& fallback) {
    const float length = std::sqrt(Dot3(v, v));
    if (length < kDirectionEpsilon) return fallback;
    return {v.x / length, v.y / length, v.z / length, 0.0f};
}

// The count is written on every path, so callers can test it alone: 0 covers a null profile and a
// profile without a list.
const ViewProfilePoint* Samples(const ViewProfile* profile, int32_t* count) {
    *count = 0;
    if (profile == nullptr || profile->points == nullptr) return nullptr;
    *count = profile->points->count;
    return profile->points->points;
}

// The smallest marker a tested sphere is drawn with, so that a point test stays visible.
constexpr float kMinMarkerSize = 0.05f;

struct CrossSection {
    float halfWidth;
    float up;
    float down;
};

// A developer's picture of one test: the sphere, red when outside and green when inside, and
// the outline of the volume's cross-section at the sphere's distance along the eye's forward axis.
void DrawTestedSphere(const Transform& eye, const Vec4& sphere, float distance, const CrossSection& section,
                      bool inside) {
    DebugDrawParams params;
    DebugDraw::InitParams(&params);
    params.colour[0] = inside ? 0 : 0xff;
    params.colour[1] = inside ? 0xff : 0;
    params.colour[2] = params.colour[3] = 0xff;
    DebugDrawInterface* drawing = DebugDrawInterface::Get();
    const Vec4 point{sphere.x, sphere.y, sphere.z, 1.0f};
    drawing->DrawMarker(params, point, std::max(sphere.w, kMinMarkerSize));
    const Vec4 forward = RotateByQuat(eye.rotation, {0.0f, 0.0f, 1.0f, 0.0f});
    const Vec4 side = RotateByQuat(eye.rotation, {1.0f, 0.0f, 0.0f, 0.0f});
    const Vec4 up = RotateByQuat(eye.rotation, {0.0f, 1.0f, 0.0f, 0.0f});
    const Vec4 centre = eye.position + forward * distance;
    // The corners run round the rectangle, so joining each to the next, with the modulo leading
    // from the last to the first, draws a closed outline without diagonals.
    const Vec4 corners[4] = {centre + side * section.halfWidth + up * section.up,
                             centre - side * section.halfWidth + up * section.up,
                             centre - side * section.halfWidth - up * section.down,
                             centre + side * section.halfWidth - up * section.down};
    for (int32_t i = 0; i < 4; ++i) drawing->DrawLine(params, corners[i], corners[(i + 1) % 4]);
}

// The alternate width needs both the known-hostile flag and a non-negative value in the sample.
// The choice is made per sample, so one segment may run from an alternate width to a normal one.
float HalfWidthAt(const ViewProfilePoint& point, const ViewVolumeParams* params) {
    const bool alternate = params != nullptr && (params->flags & ViewVolumeParams::kKnownHostile) != 0 &&
                           point.altHalfWidth >= 0.0f;
    return alternate ? point.altHalfWidth : point.halfWidth;
}

// Null means that nothing is known of the target, or that the observer is no character or has no
// knowledge; Compute treats these alike, as not confirmed.
const KnowledgeEntryBase* NewestEntry(const WorldEntity* observer, const WorldEntity* target) {
    if (observer == nullptr || target == nullptr) return nullptr;
    const Character* character = CastToCharacter(const_cast<WorldEntity*>(observer));
    if (character == nullptr || KnowledgeOf(character) == nullptr) return nullptr;
    return ActorKnowledge::FindNewestByHandle(KnowledgeOf(character), target->GetHandle());
}

// A target without an actor makes this false even for a player's character, so the settings factor
// and the distance cap then apply to that view too.
bool IsPlayerView(const WorldEntity* observer, const WorldEntity* target) {
    if (target == nullptr || observer == nullptr) return false;
    if (const_cast<WorldEntity*>(target)->GetActor() == nullptr) return false;
    const Character* character = CastToCharacter(const_cast<WorldEntity*>(observer));
    return character != nullptr && IsCharacterControlledByPlayer(character);
}

bool DifficultyHasBit6() {
    const uint8_t* state = GetDifficultyState();
    return state != nullptr && (*state & 0x40) != 0;
}

// Without a tier record the factor is a neutral 1. The second factor joins only with both switches
// on and the difficulty bit clear: factors 0.8 and 0.5 then give 0.4, otherwise 0.8.
float TierSightFactor() {
    const TierRecord4* tier = GetTierRecord4();
    if (tier == nullptr) return 1.0f;
    if (SightDifficultySwitchA != 0 && SightDifficultySwitchB != 0 && !DifficultyHasBit6()) {
        return tier->sightFactors[1] * tier->sightFactors[0];
    }
    return tier->sightFactors[0];
}

void ComputeScale(const WorldEntity* observer, const WorldEntity* target, const SightProfile* sight,
                  ViewVolumeParams* params, bool hostile, bool playerView) {
    // The override replaces the whole product, the profile's own scale included, and leaves the
    // separate factor fields as they were.
    if (SightScaleOverrideOn != 0) {
        params->flags |= ViewVolumeParams::kDeveloperScale;
        params->scale = SightScaleOverride;
        return;
    }
    // The tier, settings and state factors concern hostile targets only; other views use the plain
    // sight scale.
    if (target == nullptr || !hostile) {
        params->scale = sight->scale;
        return;
    }
    // The factors multiply in turn, and each is also stored on its own. A sight scale of 1.2, a
    // tier factor of 0.5 and a settings factor of 0.9 give 0.54 for a view that is not the
    // player's.
    const float f = TierSightFactor();
    params->tierFactor = f;
    params->scale = sight->scale * f;
    if (!playerView) {
        params->settingsFactor = GetSharedSettingsRecord()->sightFactor;
        params->scale *= params->settingsFactor;
    }
    const Character* character =
        observer != nullptr ? CastToCharacter(const_cast<WorldEntity*>(observer)) : nullptr;
    // The state factor needs a character as observer, a target with an actor and both character
    // conditions. It comes from the view profile, so it can differ from view to view.
    if (character != nullptr && const_cast<WorldEntity*>(target)->GetActor() != nullptr &&
        HasDistinguishedEntry(character) && HasFlagB(character)) {
        params->flags |= ViewVolumeParams::kStateFactorApplied;
        params->stateFactor = params->profile->stateFactor;
        params->scale *= params->stateFactor;
    }
}

}  // namespace

// The negative alternate width means none is set, and weights of 1 let width and height follow the
// distance scale in full.
ViewProfilePoint* ViewProfilePoint::Init(ViewProfilePoint* point) {
    *point = {0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    return point;
}

// A range-only profile starts at the eye, so its near value is 0 whatever samples it holds.
float GetFirstPointValue(const ViewProfile* profile) {
    int32_t count = 0;
    const ViewProfilePoint* points = Samples(profile, &count);
    if (profile == nullptr || profile->rangeOnly != 0 || count <= 0) return 0.0f;
    return points[0].distance;
}

// For a range-only profile the fixed range answers before the samples are looked at. Otherwise the
// last sample is taken as the farthest, which relies on samples being in ascending distance.
float GetLastPointValue(const ViewProfile* profile) {
    if (profile == nullptr) return 0.0f;
    if (profile->rangeOnly != 0) return profile->fixedRange;
    int32_t count = 0;
    const ViewProfilePoint* points = Samples(profile, &count);
    return count > 0 ? points[count - 1].distance : 0.0f;
}

ViewVolumeParams* ViewVolumeParams::Init(ViewVolumeParams* params, const ViewProfile* profile) {
    *params = {};
    // Neutral factors and a scale of 1 agree with the unscaled limits set below, so a block that
    // has only been through Init describes the profile as it stands.
    params->scale = params->tierFactor = params->settingsFactor = params->stateFactor = 1.0f;
    params->heightScale = 1.0f;
    params->reach = -1.0f;
    params->distanceCap = params->curveCap = kSightNoLimit;
    params->profile = profile;
    if (profile == nullptr) {
        params->nearLimit = params->farLimit = -1.0f;
        return params;
    }
    params->nearLimit = GetFirstPointValue(profile);
    params->farLimit = GetLastPointValue(profile);
    return params;
}

// Outside the interval the nearer end's value is returned, also when x0 is greater than x1. Equal
// ends never reach the division, since any x then meets one of the two comparisons.
float ClampedLerp(float x0, float x1, float y0, float y1, float x) {
    const bool reversed = x1 < x0;
    if (x <= std::min(x0, x1)) return reversed ? y1 : y0;
    if (x >= std::max(x0, x1)) return reversed ? y0 : y1;
    return (x - x0) / (x1 - x0) * (y1 - y0) + y0;
}

// The form v + 2w(u x v) + 2u x (u x v) needs a unit quaternion; another length would also scale
// the vector. The w of v passes through unchanged.
Vec4 RotateByQuat(const Quat& q, const Vec4& v) {
    const Vec4 u{q.x, q.y, q.z, 0.0f};
    const Vec4 t = Cross3(u, v) * 2.0f;
    const Vec4 r = v + t * q.w + Cross3(u, t);
    return {r.x, r.y, r.z, v.w};
}

Vec4 RotateByConjugate(const Quat& q, const Vec4& v) {
    return RotateByQuat(Quat{-q.x, -q.y, -q.z, q.w}, v);
}

bool TestViewVolume(const Transform& eye, const Vec4& sphere, const ViewProfile* profile,
                    const ViewVolumeParams* params, bool draw) {
    // In the eye's frame z is the depth along the view, x the sideways offset and y the height, so
    // each can be compared directly with the profile.
    const Vec4 local = RotateByConjugate(eye.rotation, sphere - eye.position);
    const float r = sphere.w;
    int32_t count = 0;
    const ViewProfilePoint* points = Samples(profile, &count);
    // A cross-section is interpolated between two samples, so a profile with fewer contains
    // nothing.
    if (count < 2) return false;

    float nearLimit = 0.0f;
    float farLimit = 0.0f;
    float t = 1.0f;
    if (params != nullptr) {
        nearLimit = params->nearLimit;
        farLimit = params->farLimit;
        t = params->scale;
    } else if (profile->rangeOnly != 0) {
        farLimit = profile->fixedRange;
    } else {
        nearLimit = points[0].distance;
        farLimit = points[count - 1].distance;
    }
    // The limits in params already include the scale and the caps, so they are not multiplied by t
    // again. The radius lets a sphere that only touches a limit pass on to the next step.
    if (nearLimit - r > local.z || local.z > farLimit + r) return false;

    // Sample distances are stretched by t here. With samples at 0, 10 and 40 and t 0.5 they lie at
    // 0, 5 and 20, so a depth of 8 stops at i = 2, between the second and third.
    int32_t i = 1;
    while (i < count && local.z > t * points[i].distance) ++i;
    if (i == count) return false;

    const ViewProfilePoint& s = points[i - 1];
    const ViewProfilePoint& e = points[i];
    const float z0 = t * s.distance;
    const float z1 = t * e.distance;
    const float h = params != nullptr ? params->heightScale : 1.0f;
    // A weight says how far a sample's size follows the scale: with t 1.5, weight 0 keeps the
    // size, 0.5 gives 1.25 times and 1 gives 1.5 times.
    const float widthS = 1.0f + s.widthWeight * (t - 1.0f);
    const float widthE = 1.0f + e.widthWeight * (t - 1.0f);
    const float heightS = (1.0f + s.heightWeight * (t - 1.0f)) * h;
    const float heightE = (1.0f + e.heightWeight * (t - 1.0f)) * h;
    // Continuing with depth 8 between 5 and 20, the fraction is 0.2, so half-widths of 2 and 7
    // with zero weights give 3.
    const float d =
        ClampedLerp(z0, z1, HalfWidthAt(s, params) * widthS, HalfWidthAt(e, params) * widthE, local.z);
    const float u = ClampedLerp(z0, z1, s.up * heightS, e.up * heightE, local.z);
    const float b = ClampedLerp(z0, z1, s.down * heightS, e.down * heightE, local.z);
    // The radius widens each side on its own. The width is symmetric, while up and down are
    // separate extents, so the height is tested once against each.
    const bool inside = std::fabs(local.x) <= d + r && local.y <= u + r && -local.y <= b + r;
    if (draw) DrawTestedSphere(eye, sphere, local.z, {d, u, b}, inside);
    return inside;
}

void ViewVolumeParams::Compute(const WorldEntity* observer, const WorldEntity* target,
                               const SightProfile* sight, ViewVolumeParams* params, float maxDistance) {
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    const ViewProfile* profile = params->profile;
    // The limits are read afresh from the profile, so calling this again on the same block does
    // not compound the scale.
    params->nearLimit = GetFirstPointValue(profile);
    params->farLimit = GetLastPointValue(profile);
    // The unscaled far limit and reach limit are compared first; the scale is applied to the
    // smaller one at the end.
    params->reach = std::min(params->farLimit, profile != nullptr ? profile->reachLimit : 0.0f);

    const KnowledgeEntryBase* entry = NewestEntry(observer, target);
    const bool hostile =
        target != nullptr && observer != nullptr && TeamRelations::Test(observer->team, target->team);
    // The flag must be settled before the height scale below, which reads it. It is cleared as
    // well as set, so a block used again does not keep an earlier answer.
    if (hostile && entry != nullptr && entry->IsConfirmed()) {
        params->flags |= kKnownHostile;
    } else {
        params->flags &= static_cast<uint8_t>(~kKnownHostile);
    }
    params->heightScale = sight->heightScale;
    // The extra height factor is left out only for a hostile target that is not yet confirmed; a
    // confirmed hostile, a non-hostile or a missing target gets it.
    if (!(hostile && (params->flags & kKnownHostile) == 0)) params->heightScale *= sight->heightScaleFactor;

    const bool playerView = IsPlayerView(observer, target);
    ComputeScale(observer, target, sight, params, hostile, playerView);
    params->nearLimit *= params->scale;
    params->farLimit *= params->scale;

    // The cap from the settings does not bind a player's view, and a negative value there means no
    // cap.
    params->distanceCap =
        !playerView && settings->sightDistanceCap >= 0.0f ? settings->sightDistanceCap : kSightNoLimit;
    // No settings record carries a visibility-cap curve yet, nor answers the engine's visibility
    // query: no curve caps the view.
    params->curveCap = kSightNoLimit;
    const float limit = std::min({params->curveCap, params->distanceCap, maxDistance});
    if (limit != kSightNoLimit) {
        params->nearLimit = std::min(limit, params->nearLimit);
        params->farLimit = std::min(limit, params->farLimit);
    }
    // This runs after the caps so that reach never exceeds the final far limit. A far limit of 50,
    // a reach limit of 40 and scale 0.5 give reach 20 and far limit 25; a cap of 15 brings both to
    // 15.
    params->reach = std::min(params->scale * params->reach, params->farLimit);
}

ViewProfile* BuildPitchedProfile(const Transform& eye, const ViewProfile* source) {
    auto* copy = static_cast<ViewProfile*>(MemAlloc(sizeof(ViewProfile)));
    auto* list = static_cast<ViewProfilePointList*>(MemAlloc(sizeof(ViewProfilePointList)));
    if (copy == nullptr || list == nullptr) return nullptr;
    int32_t count = 0;
    const ViewProfilePoint* p = Samples(source, &count);
    auto* samples =
        count > 0 ? static_cast<ViewProfilePoint*>(MemAlloc(sizeof(ViewProfilePoint) * count)) : nullptr;
    if (count > 0 && samples == nullptr) return nullptr;
    for (int32_t i = 0; i < count; ++i) ViewProfilePoint::Init(&samples[i]);
    new (copy)
        ViewProfile{list, source->rangeOnly, source->fixedRange, source->stateFactor, source->reachLimit};
    *list = {count, samples};
    if (source->rangeOnly != 0 || count < 2) return copy;

    const Vec4 forward = NormalisedOr(RotateByQuat(eye.rotation, {0, 0, 1, 0}), {0, 0, 1, 0});
    const Vec4 up = RotateByQuat(eye.rotation, {0, 1, 0, 0});
    const Vec4 horizontal = NormalisedOr({forward.x, 0.0f, forward.z, 0.0f}, {0, 0, 1, 0});
    const bool lookingUp = forward.y > 0.0f;
    // The distance along the ground covered by the upper edge at this sample, or the lower edge
    // when looking down. Tilting the eye shifts it away from the sample's own distance.
    const auto reachOf = [&](const ViewProfilePoint& point) {
        const Vec4 edge =
            lookingUp ? forward * point.distance + up * point.up : forward * point.distance - up * point.down;
        return Dot3(horizontal, edge);
    };
    for (int32_t i = 0; i < count; ++i) {
        samples[i] = p[i];
        const float t = p[i].distance;
        // Finds the segment whose edge reaches ground distance t. The search stops at the last
        // segment, which is then extended beyond its end when no sample reaches that far.
        int32_t j = 1;
        while (j < count - 1 && reachOf(p[j]) < t) ++j;
        const ViewProfilePoint& a = p[j - 1];
        const ViewProfilePoint& b = p[j];
        const float ua = reachOf(a);
        const float ub = reachOf(b);
        // Equal reaches leave the sample as it was copied.
        if (ub == ua || b.distance == a.distance) continue;
        // tPrime is the distance along the eye's axis at which the edge stands over t. With
        // forward (0, 0.6, 0.8), up (0, 0.8, -0.6) and samples at 0 and 10 whose up is 0 and 5,
        // the reaches are 0 and 5, so t = 10 gives tPrime 20.
        const float tPrime = (t - ua) / (ub - ua) * (b.distance - a.distance) + a.distance;
        const float k = (tPrime - a.distance) / (b.distance - a.distance);
        if (lookingUp) {
            const float g = a.up + k * (b.up - a.up);
            // In that example k is 2, g is 10 and the edge is 20 high, so up grows from 5 to 20.
            // The maximum means a sample is never made smaller, and reading from p keeps one
            // widened sample from affecting the next.
            samples[i].up = std::max(samples[i].up, (forward * tPrime + up * g).y);
        } else {
            const float g = a.down + k * (b.down - a.down);
            samples[i].down = std::max(samples[i].down, -(forward * tPrime - up * g).y);
        }
    }
    return copy;
}

void DrawViewProfile(const ViewProfile*, const ViewVolumeParams*, const Transform&, const uint32_t*) {}
