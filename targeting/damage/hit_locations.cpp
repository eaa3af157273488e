/*
 * Turns a hit's keys and impact points into body regions that damage rules can be matched against.
 * GatherHitLocations opens a temporary memory scope and GatherInScope does the work inside it:
 * explicit keys first, then impact points, then removal of lower limb segments and a final
 * compaction. UsedKeys carries the keys seen in the first pass into the second, where unranked
 * points leave out repeats. Callers must pass reset candidates, because Add leaves the score
 * alone.
 */
#include "targeting/damage/hit_locations.h"

#include <cfloat>
#include <cmath>

#include "engine/memory/zone_scope.h"
#include "targeting/damage/damage_body.h"
#include "targeting/damage/damage_lookup.h"
#include "targeting/damage/damage_page.h"
#include "targeting/damage/debug_text.h"
#include "targeting/damage/hit_event_message.h"

namespace {

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr uint64_t kReferenceParameter = 0x48700d32a6186fb;
constexpr uint64_t kReferenceParameterAlt = 0x1e9c0abd3ba3e3e;
constexpr Vec4 kDefaultPoint{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Vec4 kAimForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kMinAimDistance = 0.01f;
constexpr float kInitialBestAim = 0.0f;
constexpr float kAimWeightAtZero = 1.0f;
constexpr float kAimWeightAtLimit = 0.1f;
constexpr float kAimBandAngle = 0.7853982f;  // the first band angle of the directional keys
constexpr float kAngleDisplayFactor = 57.29578f;
// Every hit key and up to two keys per impact point.
constexpr int32_t kUsedCapacity = HitEventMessage::kMaxHitKeys + 2 * HitEventMessage::kMaxImpacts;

// Zone 1, 3, 5 and 7's upper keys with zone 2, 4, 6 and 8's lower keys.
constexpr uint64_t kLimbPairs[4][2] = {
    {0xe0a58303a5847ea3, 0x8c46982f53f909f2},
    {0xaeb046fcf6f8d769, 0xeb3be360b1d19c4c},
    {0xb76290b3456cf6e3, 0x52055f4aafe4ebbc},
    {0x6a33b3a74fb9abbd, 0xd41ed9b92cd54446},
};

// Room for kUsedCapacity keys, taken from the gathering's temporary scope.
struct UsedKeys {
    uint64_t* keys;
    int32_t count = 0;

    bool Has(uint64_t key) const {
        for (int32_t i = 0; i < count; ++i) {
            if (keys[i] == key) return true;
        }
        return false;
    }
    // Repeats and keys beyond the capacity are dropped silently; 16 hit keys plus 2 for each of 16
    // impact points give 48, which the two passes cannot exceed.
    void Add(uint64_t key) {
        if (count < kUsedCapacity && !Has(key)) keys[count++] = key;
    }
};

// One NaN or infinite lane makes the aim unusable for ranking; the impact points are then added
// like those of other hits.
bool IsFinite(const Transform& t) {
    const float lanes[8] = {t.position.x, t.position.y, t.position.z, t.position.w,
                            t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w};
    for (float lane : lanes) {
        if (!std::isfinite(lane)) return false;
    }
    return true;
}

// Does no bounds check, so callers test count against kMaxHitLocations first. The score keeps its
// reset value unless the caller sets it.
DamageCandidate* Add(DamageCandidate out[kMaxHitLocations], int32_t* count, const HitRegion* region,
                     const void* bone, uint8_t directional) {
    DamageCandidate* location = &out[(*count)++];
    location->region = region;
    location->bone = bone;
    location->directional = directional;
    return location;
}

// The anchor bone of the place key: by its own name, else the first bone of zone 0.
int32_t FindAnchorBone(const Skeleton* skeleton) {
    if (skeleton == nullptr) return -1;
    const int32_t bone = Skeleton::FindBone(skeleton, BodyZones::kDefaultAnchorBone);
    return bone >= 0 ? bone : Skeleton::FindBone(skeleton, BodyZones::kFallbackAnchorBone);
}

// Clears the lower segment of every limb whose upper segment is also a location. All pairs are
// noted in one walk before any is cleared, so a cleared location cannot end a later pair's walk.
void DropLowerOfPairs(DamageCandidate out[kMaxHitLocations], int32_t count) {
    int32_t end = 0;
    while (end < count && out[end].region != nullptr) ++end;
    int32_t lowerOf[4] = {-1, -1, -1, -1};
    for (int32_t p = 0; p < 4; ++p) {
        bool upper = false;
        for (int32_t i = 0; i < end; ++i) {
            if (out[i].region->key == kLimbPairs[p][0]) upper = true;
            if (out[i].region->key == kLimbPairs[p][1]) lowerOf[p] = i;
        }
        if (!upper) lowerOf[p] = -1;
    }
    for (const int32_t lower : lowerOf) {
        if (lower < 0) continue;
        out[lower].region = nullptr;
        out[lower].bone = nullptr;
    }
}

// Closes gaps in order and resets the freed tail: with the middle of three cleared, the third
// moves to index 1, index 2 is reset and 2 is returned.
int32_t Compact(DamageCandidate out[kMaxHitLocations], int32_t count) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (out[i].region == nullptr) continue;
        if (kept != i) out[kept] = out[i];
        ++kept;
    }
    for (int32_t i = kept; i < count; ++i) DamageCandidate::Reset(&out[i]);
    return kept;
}

int32_t GatherInScope(DamageCandidate out[kMaxHitLocations], const HitEventMessage* hit, WorldEntity* target,
                      DebugText* cursor) {
    const DamageBody* body = DamageBodies::Find(target);

    // The frame for the directional lookup: the target's own transform unless the body has one of
    // the two parameters, the first being preferred.
    Transform reference = target->transform;
    if (body != nullptr) {
        const DamageAnchorParameter* parameter = DamageBody::FindParameter(body, kReferenceParameter);
        if (parameter == nullptr) parameter = DamageBody::FindParameter(body, kReferenceParameterAlt);
        if (parameter != nullptr) reference = parameter->transform;
    }
    const Vec4 aimPosition = hit->hitKind == 2 ? hit->impact.position : kDefaultPoint;
    UsedKeys used{static_cast<uint64_t*>(TempAlloc(kUsedCapacity * sizeof(uint64_t)))};
    auto* keys = static_cast<uint64_t*>(TempAlloc(2 * sizeof(uint64_t)));
    auto* flags = static_cast<uint8_t*>(TempAlloc(2));
    if (used.keys == nullptr || keys == nullptr || flags == nullptr) return 0;  // no room: no locations
    int32_t count = 0;

    const uint32_t keyCount =
        hit->hitKeyCount < HitEventMessage::kMaxHitKeys ? hit->hitKeyCount : HitEventMessage::kMaxHitKeys;
    for (uint32_t k = 0; k < keyCount && count < kMaxHitLocations; ++k) {
        const uint64_t key = hit->hitKeys[k];
        BoneRecord anchor{};
        // This key names a place rather than one region. It is resolved by the direction the hit
        // came from, seen from the anchor bone.
        if (key == BodyZones::kDefaultAnchorBone) {
            const Skeleton* skeleton = body != nullptr ? body->skeleton : nullptr;
            const int32_t bone = FindAnchorBone(skeleton);
            if (bone < 0) continue;  // not even recorded as used
            Skeleton::GetBoneTransform(skeleton, bone, &anchor.transform);
            anchor.name = skeleton->boneNames[bone];
            Vec4 source{};
            if (const WorldEntity* sender = hit->source.Resolve()) {
                source = sender->transform.position;
            } else if (hit->hitKind == 2) {
                source = hit->sourcePoint;
            }
            // Becomes a unit vector from target to source, or zero when both coincide, which
            // avoids dividing by zero. With the source 10 units along x, the probe sits 1 unit
            // along x from the bone and points back along -x.
            Vec4 d = source - target->transform.position;
            const float length = std::sqrt(Dot3(d, d));
            d = length > 0.0f ? d * (1.0f / length) : Vec4{};
            DirectionalProbe probe{anchor.transform.position + d, d * -1.0f, ReferenceId{&anchor}};
            // The lookup takes a writable transform, so each call gets a copy and reference stays
            // the same for later keys and points.
            Transform copy = reference;
            const int32_t n = GetDirectionalRegionKeys(key, probe, keys, flags, &copy);
            for (int32_t i = 0; i < n && count < kMaxHitLocations; ++i) {
                const HitRegion* region = FindHitRegion(keys[i], cursor);
                if (region == nullptr) continue;
                Add(out, &count, region, nullptr, flags[i])->score = kExplicitKeyScore;
            }
        }
        if (count < kMaxHitLocations) {
            if (const HitRegion* region = FindHitRegion(key, cursor)) {
                DamageCandidate* location = Add(out, &count, region, nullptr, 0);
                location->score = kExplicitKeyScore;
                const DamageAnchorParameter* parameter =
                    body != nullptr && hit->hitKind == 2 ? DamageBody::FindParameter(body, key) : nullptr;
                // A kind-2 hit swaps the fixed score of 1000 for a squared distance: a parameter
                // 0.5 away from the impact scores 0.25, low enough for ProcessHitDamage to treat
                // it as a priority anchor if the region qualifies.
                if (parameter != nullptr)
                    location->score = DistanceSquared3(parameter->transform.position, aimPosition);
            }
        }
        // Recorded even when no region was found, so an impact point naming the same key is
        // treated as a repeat.
        used.Add(key);
    }

    float best = kInitialBestAim;
    int32_t bestIndex = -1;
    const uint32_t impactCount =
        hit->impactCount < HitEventMessage::kMaxImpacts ? hit->impactCount : HitEventMessage::kMaxImpacts;
    for (uint32_t p = 0; p < impactCount && count < kMaxHitLocations; ++p) {
        const HitImpactPoint& point = hit->impacts[p];
        const BoneRecord* bone = ReferenceId::Resolve(point.bone);
        // The first nonzero source wins: the bone's own region key, then the table entry for its
        // name, then the entry for the point's key, and last that key itself.
        uint64_t w = 0;
        if (bone != nullptr) {
            w = BoneRecord::GetRegionKey(bone);
            if (w == 0) w = DamageTables::RegionOfBone(bone->name);
        }
        if (w == 0) {
            const uint64_t mapped = DamageTables::RegionOfBone(point.key);
            w = mapped != 0 ? mapped : point.key;
        }
        keys[0] = w;
        keys[1] = 0;
        flags[0] = flags[1] = 0;
        Transform copy = reference;
        const int32_t n = GetDirectionalRegionKeys(
            w, DirectionalProbe{point.position, point.direction, point.bone}, keys, flags, &copy);
        // Without directional keys the plain key w stands in as the single contribution.
        const int32_t contributed = n > 0 ? n : 1;
        if (n == 0) keys[0] = w;
        for (int32_t i = 0; i < contributed && count < kMaxHitLocations; ++i) {
            const uint64_t c = keys[i];
            if (c == 0) continue;
            // Asked before Add, which would otherwise make every key look used.
            const bool wasUsed = used.Has(c);
            used.Add(c);
            DebugText* keyCursor = wasUsed && DamagePage::verboseLocations == 0 ? nullptr : cursor;
            const HitRegion* region = FindHitRegion(c, keyCursor);
            if (region == nullptr) continue;
            // Ranking by aim is limited to kind-0 hits with a finite aim and no directional keys;
            // points within 0.01 of the aim position skip it as well, since they give no reliable
            // direction.
            if (hit->hitKind == 0 && n == 0 && IsFinite(hit->aim)) {
                const Vec4 toImpact = point.position - hit->aim.position;
                const float length = std::sqrt(Dot3(toImpact, toImpact));
                if (length > kMinAimDistance) {
                    const Vec4 forward = Transform::Rotate(&hit->aim, kAimForwardAxis);
                    float cosine = Dot3(forward, toImpact * (1.0f / length));
                    // Rounding can push the cosine just past 1, where acos returns NaN.
                    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
                    const float angle = std::acos(cosine);
                    const float v =
                        InterpolateClamped(0.0f, kAimBandAngle, kAimWeightAtZero, kAimWeightAtLimit, angle);
                    // Higher is better here, unlike the candidate score, and the value is not
                    // stored in the location. A point straight ahead at distance 2 scores 1 / 2 =
                    // 0.5; one 45 degrees or more off at distance 1 scores 0.1 and loses.
                    const float score = v / length;
                    if (DamagePage::verboseLocations != 0 && cursor != nullptr) {
                        DebugText::Printf(cursor, kWhite, "aim %.1f weight %.3f near %.3f score %.3f",
                                          angle * kAngleDisplayFactor, v, kAimWeightAtZero / length, score);
                    }
                    if (score > best) {
                        best = score;
                        // All ranked points share one slot: a better one overwrites it, so they
                        // raise count only once.
                        if (bestIndex >= 0) {
                            out[bestIndex].region = region;
                            out[bestIndex].bone = bone;
                            out[bestIndex].directional = 0;
                        } else {
                            // Read before Add, which advances count.
                            bestIndex = count;
                            Add(out, &count, region, bone, 0);
                        }
                    }
                    // Ends this contribution whether it won or not, so losers add no location.
                    continue;
                }
            }
            if (!wasUsed) Add(out, &count, region, bone, n > 0 ? flags[i] : 0);
        }
    }

    // Dropping leaves holes, so Compact has to run after it and supplies the final count.
    DropLowerOfPairs(out, count);
    return Compact(out, count);
}

}  // namespace

int32_t GatherHitLocations(DamageCandidate out[kMaxHitLocations], uint32_t /*damageTypes*/,
                           const HitEventMessage* hit, WorldEntity* target, DebugText* cursor) {
    if (hit == nullptr || target == nullptr) return 0;
    if (cursor != nullptr) DebugText::Printf(cursor, kWhite, "hit locations");
    ZoneRecord zone{"hit locations", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    // Both returns of GatherInScope, the early one included, come back here and reach End, which
    // closes the scope its arrays were taken from.
    const int32_t count = GatherInScope(out, hit, target, cursor);
    ZoneScope::End(&scope);
    return count;
}
