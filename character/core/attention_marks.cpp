/*
 * Keeps the points a character attends to and the object it holds to throw or drop.
 * BuildAttentionRecord chooses a mark kind from the character's state, and SetAttentionMark stores
 * the point under that kind with a time stamp. Aiming and throwing later pick among mark B, mark A
 * and the primary knowledge record by age. Points are stored in the character's frame and turned
 * back to world space on reading. The held object lives in localTargetHandle, which both the throw
 * and the drop empty.
 */
#include "character/class/character.h"
#include "character/core/attention_record.h"
#include "engine/core/services.h"
#include "engine/motion/projectile.h"
#include "engine/platform/stats.h"
#include "engine/platform/stats_service.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/handle_and_transform.h"

namespace {

// A mark counts while it is younger than this; mark B is thrown at for longer.
constexpr GameTime kMarkRecent = GameTime{150} << 32;
// Whole time units sit above the low 32 bits, hence the shift. At 3000 against 150, mark B stays a
// throw target twenty times as long as it counts as recent.
constexpr GameTime kMarkBThrowWindow = GameTime{3000} << 32;
constexpr GameTime kLocalTargetLifetime = GameTime{1500} << 32;
constexpr int32_t kMarkAIndex = 0;
constexpr int32_t kMarkBIndex = 1;
constexpr int32_t kNoIndex = -1;
constexpr uint64_t kDefaultModuleKeepsTarget = 0xd237a7bbcbca6556;
constexpr uint64_t kThrownMessage = 0x70e63b82c642076a;
constexpr uint64_t kDroppedMessage = 0x1433dcc5597761c6;
// Tuning: the base values (special or not), the plain record's weight and range, the pair's
// weight, ranges and the factor of mark A, and the settings of a subject close above.
constexpr float kSpecialBase = 1.0f;
constexpr float kPlainBase = 0.5f;
constexpr float kPlainWeight = 0.5f;
constexpr float kPlainRange = 2.0f;
constexpr float kPairWeight = 0.75f;
constexpr float kRangeA = 10.0f;
constexpr float kRangeB = 20.0f;
constexpr float kFactorA = 0.5f;
constexpr float kHeightLimit = 2.0f;
constexpr float kHorizontalLimit = 3.0f;
constexpr float kCloseValue = 0.25f;
constexpr float kDefaultThrowSpeed = 12.0f;
// The throw leaves the hand that holds the object: this bone for the variant object, that one
// for the plain one.
constexpr uint64_t kVariantThrowBone = 0x98b1c9c760c09e6c;
constexpr uint64_t kPlainThrowBone = 0x2d4583d39e2ede7e;
constexpr const char* kArmedThrowSample = "throw armed";
// A dropped object counts for the one who brought the character down, while that hit is this
// recent; the player's drops are counted.
constexpr GameTime kDropCreditWindow = GameTime{10} << 32;
constexpr uint64_t kCountedDropperType = 0x333dc56ddffd8ea0;
constexpr uint64_t kDroppedObjectStat = 0x9ea6ac4e16a8c121;
constexpr int32_t kStatsServiceId = 9;

// Starts from a zeroed record with an identity transform, so fields not passed in have defined
// values.
AttentionRecord MakeRecord(uint64_t kind, float weight, float range, float value) {
    AttentionRecord r{};
    Transform::InitIdentity(&r.transform);
    r.markKind = kind;
    r.weight = weight;
    r.channel = AttentionRecord::kChannel;
    r.range = range;
    r.value = value;
    return r;
}

// Exact comparison that leaves out w: it matches a copied point, not one recomputed with rounding.
bool SamePoint(const Vec4& a, const Vec4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool IsUnset(const Vec4& p) {
    return SamePoint(p, kNoPosition);
}

// Mark points are kept in the character's own frame, so they move with it.
Vec4 ToCharacterFrame(const Character* c, const Vec4& world) {
    // The position comes off before the inverse rotation, the reverse of what ToWorld applies.
    // Setting w to 1 marks the result as a point, since subtracting two points would leave 0
    // there.
    Vec4 local = Transform::InverseRotate(&c->transform, world - c->transform.position);
    local.w = 1.0f;
    return local;
}

Vec4 ToWorld(const Character* c, const Vec4& local) {
    Vec4 world = Transform::TransformPoint(&c->transform, local);
    world.w = 1.0f;
    return world;
}

// The subject's address serves purely as a key to compare, and is not dereferenced through it. A
// null record gives 0.
uintptr_t SubjectKeyOf(const KnowledgeEntryBase* record) {
    return record != nullptr ? reinterpret_cast<uintptr_t>(record->GetSubjectEntity()) : 0;
}

// The record must not be null; callers test it first.
Vec4 RecordAimPosition(const KnowledgeEntryBase* record) {
    HandleAndTransform at;
    HandleAndTransform::Init(&at);
    record->GetPosition(&at);
    return at.transform.position;
}

// The limit itself is excluded: an age of exactly 150 units is no longer recent.
bool IsRecent(GameTime now, GameTime stamp) {
    return now - stamp < kMarkRecent;
}

}  // namespace

GameTime Character::NowOfCharacter(const Character* c) {
    return NowOf(c);
}

// The first case that applies wins: no attention definition, a positive attentionCount, a subject
// close above, then the pair. The index matters only for the pair, so for the earlier cases every
// index yields the same record.
AttentionRecord* Character::BuildAttentionRecord(const Character* c, AttentionRecord* out, int32_t index) {
    const bool special = HasAttentionDefinition(c);
    const float base = special ? kSpecialBase : kPlainBase;
    if (!special) {
        *out = MakeRecord(AttentionRecord::kPlain, kPlainWeight, kPlainRange, base);
        return out;
    }
    if (c->attentionCount > 0) {
        *out = MakeRecord(AttentionRecord::kMarkA, kPlainWeight, kPlainRange, c->attentionValue);
        return out;
    }
    if (const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(c)) {
        const Vec4 at = RecordAimPosition(record);
        // Both limits must hold. A subject 2.5 higher and 1.0 away across the ground gets mark A
        // with value 0.25; at 4.0 away it falls through to the pair. The height is signed, so a
        // subject below does not qualify.
        if (at.y - c->transform.position.y > kHeightLimit &&
            HorizontalDistance(at, c->transform.position) < kHorizontalLimit) {
            *out = MakeRecord(AttentionRecord::kMarkA, kPlainWeight, kPlainRange, kCloseValue);
            return out;
        }
    }
    *out = (index & 1) == kMarkAIndex
               ? MakeRecord(AttentionRecord::kMarkA, kPairWeight, kRangeA, base * kFactorA)
               : MakeRecord(AttentionRecord::kMarkB, kPairWeight, kRangeB, base);
    // The pair goes by the lowest bit of the index: 0 gives mark A with range 10 and value 1.0 *
    // 0.5 = 0.5, while 1 gives mark B with range 20 and value 1.0.
    return out;
}

// Files the point under the kind that BuildAttentionRecord picks now, which need not follow from
// the index alone. Without a primary knowledge record nothing changes.
void Character::SetAttentionMark(Character* c, int32_t index, const Vec4& point, int32_t extra) {
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(c);
    if (record == nullptr) return;  // no control-record point stands in for a record here
    const uintptr_t subject = SubjectKeyOf(record);
    // A new subject drops the marks made for the old one. This must come before the new mark is
    // written, or the reset would wipe it too. The stamps are left as they are.
    if (subject != c->focusSubject) {
        c->focusSubject = subject;
        c->markFocusPoint = kNoPosition;
        c->attentionMarkFlags &= static_cast<uint8_t>(~(kMarkASet | kMarkBSet));
        c->lookAtIndex = kNoIndex;
    }
    (void)extra;
    AttentionRecord built{};
    BuildAttentionRecord(c, &built, index);
    const GameTime now = NowOf(c);
    Vec4* slot = nullptr;
    if (built.markKind == AttentionRecord::kMarkB) {
        c->attentionMarkFlags |= kMarkBSet;
        c->markStampB = now;
        slot = &c->markPointB;
    } else if (built.markKind == AttentionRecord::kMarkA) {
        c->attentionMarkFlags |= kMarkASet;
        c->markStampA = now;
        slot = &c->markPointA;
    } else {
        // Plain marks share one slot, held by the first index to take it. With index 1 holding it,
        // a call with 2 returns without storing; 1 itself may refresh its point. Age alone does
        // not free the slot here; ClearAttentionMark or a change of subject does.
        if (c->lookAtIndex != kNoIndex && c->lookAtIndex != index) return;
        c->lookAtIndex = index;
        c->markStampIndexed = now;
        slot = &c->markPointIndexed;
    }
    *slot = ToCharacterFrame(c, point);
}

// Works out the kind again from the character's present state and clears that kind's flag, then
// returns the kind. Stamp and point stay, which GetMarkedWorldPoint relies on.
uint64_t Character::ClearAttentionMark(Character* c, int32_t index, int32_t extra) {
    (void)extra;
    AttentionRecord built{};
    BuildAttentionRecord(c, &built, index);
    if (built.markKind == AttentionRecord::kMarkB) {
        c->attentionMarkFlags &= static_cast<uint8_t>(~kMarkBSet);
    } else if (built.markKind == AttentionRecord::kMarkA) {
        c->attentionMarkFlags &= static_cast<uint8_t>(~kMarkASet);
    } else if (index == c->lookAtIndex) {
        c->lookAtIndex = kNoIndex;
    }
    return built.markKind;
}

// Needs both the flag and a young stamp, so clearing the mark ends it at once, whatever its age.
bool Character::IsMarkARecent(const Character* c) {
    return (c->attentionMarkFlags & kMarkASet) != 0 && IsRecent(NowOf(c), c->markStampA);
}

bool Character::IsMarkBRecent(const Character* c) {
    return (c->attentionMarkFlags & kMarkBSet) != 0 && IsRecent(NowOf(c), c->markStampB);
}

bool Character::GetIndexedMarkRecordForSubject(const Character* c, const KnowledgeEntryBase* record,
                                               AttentionRecord* out) {
    // The index test also keeps kNoIndex from reaching BuildAttentionRecord, where -1 has its
    // lowest bit set and could pass for mark B.
    if (SubjectKeyOf(record) != c->focusSubject || c->lookAtIndex == kNoIndex ||
        !IsRecent(NowOf(c), c->markStampIndexed))
        return false;
    if (out != nullptr) BuildAttentionRecord(c, out, c->lookAtIndex);
    return true;
}

bool Character::GetIndexedMarkRecordForPoint(const Character* c, const Vec4& point, AttentionRecord* out,
                                             int32_t extra) {
    (void)extra;
    // The unset test comes first because markFocusPoint is itself kNoPosition after a change of
    // subject; two unset points would otherwise match.
    if (IsUnset(point) || !SamePoint(point, c->markFocusPoint) || c->lookAtIndex == kNoIndex ||
        !IsRecent(NowOf(c), c->markStampIndexed))
        return false;
    if (out != nullptr) BuildAttentionRecord(c, out, c->lookAtIndex);
    return true;
}

Vec4* Character::GetMarkedWorldPoint(const Character* c, Vec4* out, uint64_t a, uint64_t b) {
    // Only the stamps count here: a cleared mark is still aimed at while it is recent.
    const GameTime now = NowOf(c);
    // Mark B is tried before mark A, so it wins when both are recent. With no mark and no record
    // the output is a zero vector, so out is written on every path.
    if (now - c->markStampB <= kMarkRecent) {
        *out = ToWorld(c, c->markPointB);
    } else if (now - c->markStampA <= kMarkRecent) {
        *out = ToWorld(c, c->markPointA);
    } else if (const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecordFor(c, a, b)) {
        *out = RecordAimPosition(record);
    } else {
        *out = Vec4{};
    }
    return out;
}

bool Character::SetLocalTargetPoint(Character* c, const Vec4& worldPoint, bool flag) {
    SetStamp(c, kLocalTargetStampSlot, NowOf(c));
    // Replaces the caller flag, adds the set flag and leaves the other bits alone, among them the
    // variant bit of a held object.
    c->localTargetFlags = static_cast<uint8_t>((c->localTargetFlags & ~kLocalTargetCallerFlag) |
                                               (flag ? kLocalTargetCallerFlag : 0) | kLocalTargetSet);
    c->localTargetPoint = ToCharacterFrame(c, worldPoint);
    return (c->localTargetFlags & kLocalTargetSet) != 0;
}

bool Character::HasFreshLocalTarget() const {
    if ((localTargetFlags & kLocalTargetSet) == 0) return false;
    // A character for which KeepsLocalTarget holds skips the age test; otherwise the target lasts
    // under 1500 units from its stamp.
    return KeepsLocalTarget() || NowOf(this) - GetStamp(this, kLocalTargetStampSlot) < kLocalTargetLifetime;
}

// Not a plain getter: unless the stored point may be kept, it is overwritten. Keeping takes a
// fresh target, or the one module that keeps it, and also a recent mark. A target 500 units old is
// thus replaced when both marks are 200 old.
Vec4* Character::GetLocalTargetWorldPoint(Character* c, Vec4* out, const Vec4& fallback) {
    uint64_t module = 0;
    GetActiveModuleId(c, &module);
    const bool keep = (c->HasFreshLocalTarget() || module == kDefaultModuleKeepsTarget) &&
                      (IsMarkARecent(c) || IsMarkBRecent(c));
    if (!keep) {
        // Both sources are world points: they go into the character's frame before they are kept.
        const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(c);
        // Storing the replacement lets later calls see it move with the character. Neither the
        // stamp nor the set flag is renewed, so this does not make the target fresh.
        c->localTargetPoint = ToCharacterFrame(c, record != nullptr ? RecordAimPosition(record) : fallback);
    }
    *out = ToWorld(c, c->localTargetPoint);
    return out;
}

// Forgets the object and the set flag; the stored point and its stamp remain.
void Character::ClearLocalTargetHandle(Character* c) {
    c->localTargetFlags &= static_cast<uint8_t>(~kLocalTargetSet);
    c->localTargetHandle = EntityHandle{};
}

void Character::SpawnLocalTargetObject(Character* c, uint64_t name, bool variant) {
    (void)name;
    // The variant bit recorded here later selects the hand bone in ThrowOrigin and the launch
    // variant.
    c->localTargetFlags = static_cast<uint8_t>((c->localTargetFlags & ~kLocalTargetObjectVariant) |
                                               (variant ? kLocalTargetObjectVariant : 0));
    if (c->localTargetHandle.IsLive()) c->localTargetHandle = EntityHandle{};
}

// Prepares a throw without launching anything. It needs a live held object, and a refusal leaves
// the aim state unchanged.
bool Character::ArmThrow(Character* c, const Vec4* aimPoint) {
    if (!c->localTargetHandle.IsLive()) return false;
    Stats::Record(kArmedThrowSample, 1, c->transform.position);
    // Cleared first, so that a call without a point does not leave an earlier explicit point in
    // force.
    c->aimPointSet = 0;
    if (aimPoint != nullptr) {
        c->explicitAimPoint = *aimPoint;
        c->aimPointSet = 1;
    }
    c->localTargetFlags |= kAimPointPending;
    return true;
}

namespace {

// The hand bone's position, or the aim origin for a character without that bone.
Vec4 ThrowOrigin(Character* c) {
    // The aim origin is filled in first and replaced only if the bone exists and its transform can
    // be read, so either failure leaves a usable origin.
    Vec4 origin{};
    c->GetAimOrigin(&origin);
    const Skeleton* skeleton = c->GetAnimationDriver()->skeleton;
    const bool variant = (c->localTargetFlags & Character::kLocalTargetObjectVariant) != 0;
    const int32_t bone = Skeleton::FindBone(skeleton, variant ? kVariantThrowBone : kPlainThrowBone);
    Transform transform;
    if (bone >= 0 && Skeleton::GetBoneTransform(skeleton, bone, &transform)) origin = transform.position;
    return origin;
}

// Who a drop counts for: the last attacker while its hit is recent, else the character.
const WorldEntity* DropCredit(const Character* c) {
    if (NowOf(c) - c->lastHitStamp < kDropCreditWindow) {
        // An attacker that no longer resolves falls through to the character, so callers get a
        // non-null entity without testing.
        if (const WorldEntity* attacker = c->lastAttackerHandle.ResolveAndTouch()) return attacker;
    }
    return c;
}

}  // namespace

// Launches the held object at a mark or at the primary record's position. Each failing return
// comes before the handle is emptied, so after false the character still holds what it held.
bool Character::ThrowLocalTargetObject(Character* c, const Vec4* aimPoint) {
    if (!c->localTargetHandle.IsLive()) return false;
    AttentionRecord record{};
    BuildAttentionRecord(c, &record, kMarkAIndex);
    const GameTime now = NowOf(c);
    Vec4 target{};
    // Mark A is used only while B is not recent. With A 100 units old and B 2000, the throw goes
    // to A; once A is 200 old it goes to B, still inside its 3000. The B branch looks at the stamp
    // alone, so a cleared mark B can still be thrown at.
    if (IsMarkARecent(c) && !IsMarkBRecent(c)) {
        target = ToWorld(c, c->markPointA);
    } else if (now - c->markStampB < kMarkBThrowWindow) {
        target = ToWorld(c, c->markPointB);
        BuildAttentionRecord(c, &record, kMarkBIndex);
    } else if (const KnowledgeEntryBase* primary = GetPrimaryKnowledgeRecord(c)) {
        target = RecordAimPosition(primary);
    } else {
        return false;
    }
    // The caller's point overrides the chosen target but does not replace the need for one:
    // without a mark or record the function has already returned false.
    if (aimPoint != nullptr) target = *aimPoint;
    // The handle is copied before the member is emptied, since the launch still needs it. Code
    // reached from the launch or the message then finds no held object.
    const EntityHandle object = c->localTargetHandle;
    c->localTargetHandle = EntityHandle{};
    const Vec4 origin = ThrowOrigin(c);
    ProjectileLaunch launch{};
    launch.object = object;
    launch.thrower = c->GetHandle();
    launch.origin = origin;
    launch.target = target;
    launch.variant = (c->localTargetFlags & kLocalTargetObjectVariant) != 0 ? 1 : 0;
    launch.speed = kDefaultThrowSpeed;
    launch.spread = c->throwSpread;
    Projectile::Launch(launch);
    TypedValue answer{};
    SendNamedMessage(&answer, c->GetHandle(), kThrownMessage, EntityHandle{});
    // Only the set flag goes; the variant bit stays until SpawnLocalTargetObject writes it again.
    c->localTargetFlags &= static_cast<uint8_t>(~kLocalTargetSet);
    c->throwStamp = now;
    return true;
}

// Lets go of the held object where it is. Unlike a throw it needs no target, and it does nothing
// when the handle does not resolve.
void Character::DropLocalTargetObject(Character* c) {
    const WorldEntity* object = c->localTargetHandle.ResolveAndTouch();
    if (object == nullptr) return;
    const WorldEntity* credit = DropCredit(c);
    // This is whoever the drop is credited to, not necessarily the holder. An attacker of the
    // counted type therefore raises the statistic when its recent hit made another character drop
    // something.
    const Character* dropper = Character::CastAny(const_cast<WorldEntity*>(credit));
    StatsService* stats = ServiceLocator::GetAs<StatsService>(kStatsServiceId);
    if (dropper != nullptr && dropper->typeKey == kCountedDropperType && stats != nullptr)
        StatsService::Notify(stats, 1, kDroppedObjectStat, 0);
    TypedValue answer{};
    SendNamedMessage(&answer, c->GetHandle(), kDroppedMessage, EntityHandle{});
    c->localTargetFlags &= static_cast<uint8_t>(~kLocalTargetSet);
    ProjectileLaunch launch{};
    launch.object = c->localTargetHandle;
    launch.thrower = credit->GetHandle();
    launch.origin = object->transform.position;
    // Origin and target are the same point, so the launch gives the object no direction to travel
    // in.
    launch.target = object->transform.position;
    Projectile::Launch(launch);
    // Emptied last, because the launch above reads the handle from the member.
    c->localTargetHandle = EntityHandle{};
}
