/*
 * Works out, per character and frame, a mask of conditions about the character and the subject it
 * tracks, and keeps for each condition a timer of how long it has held. UpdateAll walks the entity
 * pool and calls Update, which joins the masks of the helper functions, lays the pending overrides
 * over them and then moves the timers. The current and the previous mask are both kept, since a
 * timer grows only while its bit is set in both. The caps and decay rates are shared by all
 * records: they are filled with defaults at load and rewritten by a configuration callback.
 * Threshold tests and the debug page read the timers against those caps.
 */
#include "tasks/situation_record.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "components/character_component3.h"
#include "components/slot_components.h"
#include "engine/actors/component_table.h"
#include "engine/actors/entity_actions.h"
#include "engine/actors/held_item.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/configuration.h"
#include "engine/data/data_loader.h"
#include "engine/interaction/interaction.h"
#include "engine/memory/memory.h"
#include "engine/navigation/locomotion.h"
#include "engine/spatial/line_tests.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/frame_state.h"
#include "tasks/character_reads.h"
#include "tasks/option_list.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

// One index, 0 to 61, names the same condition in the masks, the timers, the caps, the rates and
// the name table.
constexpr int32_t kCount = SituationRecord::kConditionCount;

// ---- tuning values of the condition tests ----
constexpr float kSlowSpeed = 0.5f;     // bit 0: below this the subject counts as still
constexpr float kFastSpeed = 3.0f;     // bit 1: above this it counts as hurrying
constexpr float kKnownSeconds = 5.0f;  // bit 19: known within this span
constexpr float kNearDistance = 10.0f;
// Just under the cosine of 45 degrees (0.707), so a flat motion meets at least one of the four
// straight directions, and an exact diagonal meets two.
constexpr float kMotionHigh = 0.7f;  // the motion-direction limits
constexpr float kMotionLow = -0.7f;
// A squared speed of 0.0001 is a speed of 0.01.
constexpr float kStillSquared = 1.0e-4f;  // a motion below this squared speed has no direction
constexpr uint64_t kSpecialItemKind = 0x112e5f48b23f7920;
constexpr uint64_t kCoordinatorKeyA = 0x685cb05372a4a120;
constexpr uint64_t kCoordinatorKeyB = 0x150d50340ed615b9;
constexpr int32_t kRecentKind = 7;
// GameTime carries whole units in its upper 32 bits, hence the shift.
constexpr GameTime kRecentAge = GameTime{30} << 32;
constexpr GameTime kRecentStamp = GameTime{150} << 32;
constexpr uint64_t kWatchedAnimationState = 0xcd5ee89bc6d7a77b;
constexpr uint64_t kKnownTag = 0x17e35e014a95764d;  // bit 19: the owner's tag that counts as knowing
// Bit 6: the subject faces C when C lies in the front quadrant of its frame.
constexpr uint16_t kFacingSectors = CharacterComponent3::kSectorFront;
constexpr float kRouteRadius = 1.0f;       // bit 28: how near the route S must stand
constexpr float kInteractionRange = 2.0f;  // bit 37
constexpr int32_t kInteractionKind = 78;   // bit 37
constexpr float kSpatialReach = 2.0f;      // bits 17 and 18: how far ahead and behind
constexpr float kSpatialHeight = 1.0f;     // the height above C's feet the test looks at
constexpr uint8_t kCaptureMode = 0x04;

// Each number is atomic by itself, so it can be rewritten while records are updated. A cap and its
// rate are separate loads and are not guaranteed to come from the same configuration.
struct Tables {
    std::atomic<float> caps[kCount];
    std::atomic<float> rates[kCount];
};

// Built on first use, which makes it usable from other static initialisers such as kBound. It is
// not freed, so it also stays valid during shutdown.
Tables& GetTables() {
    static Tables* tables = [] {
        auto* t = new Tables;
        for (int32_t i = 0; i < kCount; ++i) {
            t->caps[i].store(ConditionTables::kDefaultCap, std::memory_order_relaxed);
            t->rates[i].store(ConditionTables::kDefaultRate, std::memory_order_relaxed);
        }
        return t;
    }();
    return *tables;
}

bool ValidIndex(int32_t index) {
    return index >= 0 && index < kCount;
}

// Sets but does not clear. Repeated calls in a loop therefore mean "true for at least one".
void SetBit(uint64_t* mask, int32_t bit, bool on) {
    if (on) *mask |= uint64_t{1} << bit;
}

// Vertical motion counts here, unlike in MotionDirectionBits, which flattens it.
float Speed(const WorldEntity* entity) {
    Vec4 motion;
    entity->GetMotion(&motion);
    motion.w = 0.0f;
    return Length3(motion);
}

// Bits 14 and 15: the subject character's held item, drawn ready; owned by it and not in use.
void HeldItemBits(const Character* subject, uint64_t* bits) {
    const auto* item = static_cast<const HeldItem*>(EntityOf(subject)->GetHeldItem());
    if (item == nullptr) return;
    SetBit(bits, 14, HeldItem::IsActive(item));
    SetBit(bits, 15,
           HeldItem::GetCarrier(item) == EntityOf(subject) && (item->stateWord & HeldItem::kInUseState) == 0);
}

uint64_t CoordinatorConditions(const Character* owner, const WorldEntity* subject,
                               const Vec4& trackedPosition);
bool BehindView(const Character* owner, const WorldEntity* subject);

CharacterComponent3* HitReactionOf(const Character* character) {
    if (EntityOf(character)->componentTable == nullptr) return nullptr;
    // The dynamic cast also turns a component of another type in that slot into null.
    return dynamic_cast<CharacterComponent3*>(
        ComponentTable::Get(EntityOf(character)->componentTable, CharacterComponentTable::kHitReactionSlot));
}

// Bits 6 and 12: the subject character's hit reaction component takes the line from it to C
// as a direction it faces (6), and reports a reaction under way (12).
void HitReactionBits(const Character* owner, const Character* subject, uint64_t* bits) {
    CharacterComponent3* component = HitReactionOf(subject);
    if (component == nullptr) return;
    HitInfo line{};
    // The line runs from the subject to the owner: with the subject at the origin and the owner at
    // (0,0,5) it is (0,0,5). It is not normalised.
    line.direction = EntityOf(owner)->transform.position - EntityOf(subject)->transform.position;
    SetBit(bits, 6,
           CharacterComponent3::SectorMatches(CharacterComponent3::ClassifyDirection(component, line),
                                              kFacingSectors));
    SetBit(bits, 12, CharacterComponent3::IsReacting(component));
}

// The bits set by the record and its subject; the caller set none yet.
uint64_t ComputeConditions(const Character* owner, KnowledgeEntryBase* record, const WorldEntity* subject) {
    uint64_t bits = 0;
    const Character* form = subject != nullptr ? CastToCharacter(subject) : nullptr;
    // The handle can be set while its entity no longer resolves. The subject's own bits then stay
    // clear, but the record and coordinator bits below are still worked out.
    if (subject != nullptr) {
        const float speed = Speed(subject);
        SetBit(&bits, 0, speed < kSlowSpeed);
        if (form != nullptr) {
            // Hurrying needs the record's test as well as the speed. A subject moving at 2.0 sets
            // neither bit 0 nor bit 1.
            SetBit(&bits, 1, record->StateTestA() && speed > kFastSpeed);
            SetBit(&bits, 2, record->StateTestB());
            SetBit(&bits, 3, record->StateTestC());
            SetBit(&bits, 4, record->StateTestC() && (EntityOf(owner)->flags & 0x01) != 0);
            SetBit(&bits, 5, record->StateTestD());
            SetBit(&bits, 11, record->StateTestE());
            HeldItemBits(form, &bits);
            HitReactionBits(owner, form, &bits);
        }
    }
    GameTime age = 0;
    record->TimeSince(&age);
    SetBit(&bits, 16, record->Kind == kRecentKind && age < kRecentAge);
    HandleAndTransform position;
    record->GetPosition(&position);
    // The distance uses the position held by the record, which need not be where the subject
    // stands now.
    const bool known =
        IsEntityKnownToCharacter(owner, subject, kKnownSeconds) ||
        Distance3(position.transform.position, EntityOf(owner)->transform.position) < kNearDistance;
    // Being known counts only together with StateTestB, while the owner's tag is enough alone.
    SetBit(&bits, 19, (known && record->StateTestB()) || HasTag(EntityOf(owner), kKnownTag));
    // The same test as bit 3, but without requiring the subject to be a character.
    SetBit(&bits, 22, record->StateTestC());
    SetBit(&bits, 13, BehindView(owner, subject));
    SetBit(&bits, 28,
           record->IsValid() && subject != nullptr &&
               Locomotion::IsOnCurrentPath(EntityOf(owner), subject->transform.position, kRouteRadius));
    return bits | CoordinatorConditions(owner, subject, position.transform.position);
}

// Bits 23..25, 31 and 38..42: what C's coordinator and its other members say.
uint64_t CoordinatorConditions(const Character* owner, const WorldEntity* subject,
                               const Vec4& trackedPosition) {
    const ActorCoordinator* coordinator = CoordinatorOf(owner);
    // Without a coordinator all of these bits stay clear, the ordering bits 29 and 30 included.
    if (coordinator == nullptr) return 0;
    uint64_t bits = 0;
    const EntityHandle self = EntityOf(owner)->GetHandle();
    const float ordering = Entity::GetOrderingValue(EntityOf(owner));
    // Both start true and are disproved by other members, so an owner with nobody to compare
    // against is lowest and highest at once. Ties do not disprove: an owner at 5 among members at
    // 5 and 8 is lowest, but not highest.
    bool lowest = true;
    bool highest = true;
    bool member = false;
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members); ++h) {
        if (*h == self) {
            member = true;
            continue;
        }
        const Character* other = CastToCharacter(h->Resolve());
        if (other == nullptr) continue;
        // Blocked members are left out of the ordering only; their timer and held item still count
        // below.
        if (!IsCharacterActionBlocked(other)) {
            const float theirs = Entity::GetOrderingValue(EntityOf(other));
            lowest = lowest && !(ordering > theirs);
            highest = highest && !(ordering < theirs);
        }
        // Members updated earlier in the same pass already show this frame's timer, the later ones
        // still the last frame's. The timer is above zero only after bit 34 has held for two
        // updates in a row, or while it is still decaying.
        if (const SituationRecord* situation = SituationRecordOf(other))
            SetBit(&bits, 42, situation->timers[34] > 0.0f);
        const auto* item = static_cast<const HeldItem*>(EntityOf(other)->GetHeldItem());
        // From here on only members that carry their item themselves count. Bits 38 to 41 gather
        // over all of them, so 39 and 40 together do not mean that one member meets both.
        if (item == nullptr || HeldItem::GetCarrier(item) != EntityOf(other)) continue;
        SetBit(&bits, 38, true);
        SetBit(&bits, 39, subject != nullptr && TrackedEntityOf(other) == subject);
        SetBit(&bits, 40,
               Distance3(EntityOf(other)->transform.position, EntityOf(owner)->transform.position) <
                   kNearDistance);
        SetBit(&bits, 41, Distance3(EntityOf(other)->transform.position, trackedPosition) < kNearDistance);
    }
    SetBit(&bits, 23, member);
    SetBit(&bits, 29, lowest);
    SetBit(&bits, 30, highest);
    SetBit(&bits, 24, ActorCoordinator::HasRole(coordinator, EntityOf(owner), kCoordinatorKeyA));
    SetBit(&bits, 25, ActorCoordinator::HasRole(coordinator, EntityOf(owner), kCoordinatorKeyB));
    // Tests the count alone; bit 23 tells whether the owner is that member.
    SetBit(&bits, 31, ActorCoordinator::MemberCount(coordinator) == 1);
    return bits;
}

// Bit 13: the distinguished character's lookup has a record for C and S stands behind C's view.
bool BehindView(const Character* owner, const WorldEntity* subject) {
    if (subject == nullptr || !HasCharacterLookupEntry(owner)) return false;
    Transform view;
    ProbeTransformOf(owner, &view);
    const Vec4 forward = Transform::Rotate(&view, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    // Strictly behind the plane through the view position. With the view at the origin looking
    // along +z, a subject at (3,0,-1) gives -1 and counts, while one at (3,0,0) gives 0 and does
    // not.
    return Dot3(forward, subject->transform.position - view.position) < 0.0f;
}

// Bit 37: C holds a kind-78 point within reach that is in use, or that C's use component (slot
// 8, which serves the point) would take now.
bool InteractionInRange(const Character* owner) {
    const InteractionRecord* held = InteractionRecordOf(owner);
    if (!InteractionRecord::IsValid(held) || InteractionRecord::GetKind(held) != kInteractionKind)
        return false;
    if (!IsCharacterInteractionPointInRange(owner, kInteractionRange)) return false;
    // Any user makes the condition hold, the owner or someone else.
    if (InteractionPoints::GetUser(held->pointId) != nullptr) return true;
    const auto* use = dynamic_cast<const CharacterComponent8*>(OwnerComponentOf(owner, 8));
    return use != nullptr && CharacterComponent8::IsReadyToUse(use);
}

// Bits 34..36: C's ordering value against the value its option list reports; 36 waits for
// bit 42, which the coordinator's members decide.
uint64_t OptionValueConditions(const Character* owner, uint64_t bits) {
    const OptionList* list = OptionListOf(owner);
    // Bits 34 and 35 are opposites while a list exists; both clear means there is none.
    if (list == nullptr) return 0;
    uint64_t out = 0;
    const bool below = Entity::GetOrderingValue(EntityOf(owner)) < list->reportedValue;
    SetBit(&out, 34, below);
    SetBit(&out, 35, !below);
    // Reads bit 42 from the mask passed in, so the coordinator's bits must be joined before this
    // call. With an ordering value of 3 and a reported value of 5, bit 34 is set, and bit 36 too
    // unless bit 42 is.
    SetBit(&out, 36, below && (bits >> 42 & 1u) == 0);
    return out;
}

// The bits the owner alone decides.
uint64_t OwnerConditions(const Character* owner) {
    uint64_t bits = 0;
    const AnimState* state = AnimGraph::GetActiveState(
        AnimationComponent::GetGraph(Entity::GetAnimationComponent(EntityOf(owner))));
    SetBit(&bits, 21, state != nullptr && AnimState::GetNameHash(state) == kWatchedAnimationState);
    SetBit(&bits, 26, IsCharacterVetoedByLink(owner));
    SetBit(&bits, 27, Entity::QueryStateFlagE(EntityOf(owner)));
    SetBit(&bits, 37, InteractionInRange(owner));
    if (const CharacterComponent13* component = CharacterComponent13::Of(owner)) {
        SetBit(&bits, 32, CharacterComponent13::GetCurrentItemKind(component) == kSpecialItemKind);
        SetBit(&bits, 33, CharacterComponent13::IsLinkedRecordSpecial(component));
    }
    const WorldEntity* ownerEntity = EntityOf(owner);
    // Strictly less than 150 units since the stamp; at exactly 150 the bit is clear.
    SetBit(&bits, 43, NowOf(ownerEntity) - Entity::GetStamp(ownerEntity) < kRecentStamp);
    return bits;
}

// Bits 17 and 18: the scene has something within reach ahead of C (17) or behind it (18);
// under the test's capture mode the record keeps where each was found.
uint64_t SpatialConditions(SituationRecord* record, const Character* owner) {
    const Vec4 start = EntityOf(owner)->transform.position + Vec4{0.0f, kSpatialHeight, 0.0f, 0.0f};
    const Vec4 ahead = Transform::Rotate(&EntityOf(owner)->transform, Vec4{0.0f, 0.0f, kSpatialReach, 0.0f});
    const bool capture = (SituationSpatialMode & kCaptureMode) != 0;
    uint64_t bits = 0;
    // Cleared on every pass, so the flags speak for the latest one only. The transforms themselves
    // keep their old values when nothing is found.
    record->capturedFlags = 0;
    const struct {
        Vec4 end;
        int32_t bit;
        Transform* captured;
        uint8_t flag;
    } probes[] = {{start + ahead, 17, &record->transformA, 0x01},
                  {start - ahead, 18, &record->transformB, 0x02}};
    for (const auto& probe : probes) {
        ProbeHit hit{};
        if (!SpatialScene::CastNearest(start, probe.end, LineTests::kAllShapes, owner, &hit)) continue;
        SetBit(&bits, probe.bit, true);
        // The capture mode affects the stored transforms only; the condition bit is set either
        // way.
        if (!capture) continue;
        // Both captures take the owner's rotation, so the one behind does not face backwards.
        probe.captured->rotation = EntityOf(owner)->transform.rotation;
        // The fraction runs along the probe: 0.25 of the 2-unit reach places the point 0.5 from
        // the start.
        probe.captured->position = start + (probe.end - start) * hit.fraction;
        record->capturedFlags |= probe.flag;
    }
    return bits;
}

void UpdateTimers(SituationRecord* record, float dt) {
    const Tables& tables = GetTables();
    for (int32_t i = 0; i < kCount; ++i) {
        const float cap = tables.caps[i].load(std::memory_order_relaxed);
        const float rate = tables.rates[i].load(std::memory_order_relaxed);
        const bool now = (record->conditions >> i & 1u) != 0;
        const bool before = (record->previousConditions >> i & 1u) != 0;
        float& timer = record->timers[i];
        // Three cases: held in both masks, the timer grows to its cap; newly held, it restarts at
        // zero; not held, it decays to zero. With dt 0.5, cap 2 and rate 1, three frames held give
        // 0, 0.5, 1.0 and the next frame off gives 0.5. If the condition then returns, the timer
        // restarts at 0 instead of going on from 0.5.
        if (now && before) {
            timer = std::min(cap, timer + dt);
        } else if (now) {
            timer = 0.0f;
        } else {
            timer = std::max(0.0f, timer - rate * dt);
        }
    }
}

void ClearTimers(SituationRecord* record) {
    for (float& timer : record->timers) timer = 0.0f;
}

uint64_t Key(const char* name) {
    return HashName64(name, std::strlen(name));
}

// Accepts two forms. A list such as [34, 5, 0.5] gives index 34, cap 5 and rate 0.5, and items
// past the third are ignored; a keyed entry is read by name.
bool ReadOverride(const PropertyValue* item, ConditionTables::Override* out) {
    if (item == nullptr || item->tree == nullptr) return false;
    const PropertyTree* tree = item->tree;
    if (item->kind == PropertyKind::kList) {
        if (tree->Count() < 3) return false;
        out->index = static_cast<int32_t>(tree->At(0)->intValue);
        // In a list the key is the item's index; either number may be whole or a fraction.
        out->cap = static_cast<float>(tree->GetFloat(1, 0.0));
        out->rate = static_cast<float>(tree->GetFloat(2, 0.0));
        return true;
    }
    // A missing index becomes -1, which ApplyEntries refuses. A missing cap or rate falls back to
    // its default.
    out->index = static_cast<int32_t>(tree->GetInt(Key("index"), -1));
    out->cap = static_cast<float>(tree->GetFloat(Key("cap"), ConditionTables::kDefaultCap));
    out->rate = static_cast<float>(tree->GetFloat(Key("rate"), ConditionTables::kDefaultRate));
    return true;
}

// Configuration is handed the address of this record, hence its static lifetime.
ConfigCallbackRecord g_callback{ConditionTables::kTreeId, kConfigCallbackKind, &ConditionTables::Apply,
                                nullptr};

// Declared after g_callback so that the record is filled in before it is registered.
const bool kBound = [] {
    ConditionTables::Reset();
    return true;
}();

// The order must match the bit numbers, since the page and ConditionName index it directly. The
// "forced" names stand for bits that no helper here works out; they come on through SetOverride.
// The last entry, 62, has a name but no timer.
constexpr const char* kConditionNames[kCount + 1] = {
    "subject still",
    "subject hurrying",
    "subject state B",
    "subject state C",
    "state C, flagged",
    "subject state D",
    "facing accepted",
    "forced 7",
    "forced 8",
    "forced 9",
    "forced 10",
    "subject state E",
    "member reports",
    "behind view",
    "item ready",
    "item own, free",
    "recent record",
    "spatial A",
    "spatial B",
    "subject known",
    "forced 20",
    "animation state",
    "record test C",
    "coordinator member",
    "coordinator key A",
    "coordinator key B",
    "linked veto",
    "engine state",
    "subject on route",
    "ordering lowest",
    "ordering highest",
    "coordinator alone",
    "special item",
    "special record",
    "below option value",
    "at option value",
    "below, unshared",
    "interaction in range",
    "member item",
    "member item, same",
    "member item, near",
    "member item, tracked",
    "member timer 34",
    "recently stamped",
    "forced 44",
    "moving away",
    "moving toward",
    "moving left",
    "moving right",
    "away left",
    "away right",
    "toward left",
    "toward right",
    "away",
    "toward",
    "left",
    "right",
    "away or left",
    "away or right",
    "toward or left",
    "toward or right",
    "forced 61",
    "condition 62",
};

}  // namespace

// ---- the record ----

SituationRecord::SituationRecord() {
    Transform::InitIdentity(&transformA);
    Transform::InitIdentity(&transformB);
}

// Returns null when the allocation fails. The caller owns the record and must hand it back through
// Release, because the block comes from MemAlloc and not from plain new.
SituationRecord* SituationRecord::Create(const EntityHandle& owner) {
    void* block = MemAlloc(sizeof(SituationRecord));
    if (block == nullptr) return nullptr;
    auto* record = new (block) SituationRecord;
    Init(record, owner);
    return record;
}

void SituationRecord::Release(SituationRecord* record) {
    if (record == nullptr) return;
    // The record was built by placement new, so its destructor is called by hand before the block
    // goes back with the same size.
    record->~SituationRecord();
    MemFree(record, sizeof(SituationRecord));
}

void SituationRecord::Init(SituationRecord* record, const EntityHandle& owner) {
    record->owner = owner;
    record->subject.Clear();
    record->previousConditions = 0;
    record->conditions = 0;
    record->overrideMask = 0;
    record->overrideValues = 0;
}

float SituationRecord::GetTimer(const float* timers, int32_t index) {
    return ValidIndex(index) ? timers[index] : 0.0f;
}

// An override lasts for one Update, which consumes it, so a caller that wants a condition held
// must set it every frame. For the same index the last call wins.
void SituationRecord::SetOverride(SituationRecord* record, int32_t index, bool value) {
    if (!ValidIndex(index)) {
        LogToChannel(1, "situation record: override of condition %d refused (0 to 61)", index);
        return;
    }
    const uint64_t bit = uint64_t{1} << index;
    record->overrideMask |= bit;
    record->overrideValues = value ? record->overrideValues | bit : record->overrideValues & ~bit;
}

// True picks the capture ahead of the owner, false the one behind. Ask IsCaptured first, since the
// transform may be left over from an earlier pass.
const Transform* SituationRecord::SelectTransform(const SituationRecord* record, bool which) {
    return which ? &record->transformA : &record->transformB;
}

bool SituationRecord::IsCaptured(const SituationRecord* record, bool which) {
    return (record->capturedFlags & (which ? 0x01 : 0x02)) != 0;
}

void SituationRecord::Update(SituationRecord* record, float dt) {
    const Character* owner = CastToCharacter(record->owner.Resolve());
    // With the owner gone the record goes idle: its handles are dropped and its timers cleared,
    // and pending overrides are not consumed.
    if (owner == nullptr) {
        record->owner.Clear();
        record->subject.Clear();
        ClearTimers(record);
        return;
    }
    KnowledgeEntryBase* tracked = TrackedKnowledgeRecordOf(owner);
    EntityHandle subject;
    if (tracked != nullptr) tracked->GetSubjectHandle(&subject);
    // Nothing learned about one subject may count for the next, so masks and timers start afresh.
    // Losing the subject comes through here as well, because an unset handle differs from the
    // stored one.
    if (subject != record->subject) {
        record->previousConditions = 0;
        record->conditions = 0;
        ClearTimers(record);
        record->subject = subject;
    }
    // Without a subject no bits are worked out, not even those that depend on the owner alone.
    if (tracked != nullptr && subject.IsSet()) {
        // Must be saved before the new mask is stored. It includes last frame's overrides, so a
        // forced bit counts as held before.
        record->previousConditions = record->conditions;
        const WorldEntity* subjectEntity = subject.Resolve();
        uint64_t bits = ComputeConditions(owner, tracked, subjectEntity) | OwnerConditions(owner) |
                        SpatialConditions(record, owner);
        // A separate step because bit 36 depends on bit 42 from the masks joined above.
        bits |= OptionValueConditions(owner, bits);
        uint64_t motion = 0;
        bits |= *MotionDirectionBits(&motion, EntityOf(owner), subjectEntity);
        record->conditions = bits & kConditionMask;
    }
    // Laid over the computed bits but before the timers, so a forced condition builds up or loses
    // time just like a computed one. Both directions work: an override can also switch a true
    // condition off.
    const uint64_t forced = record->overrideMask & kConditionMask;
    record->conditions = (record->conditions & ~forced) | (record->overrideValues & forced);
    record->overrideMask = 0;
    record->overrideValues = 0;
    // Runs last, since it compares the finished mask with the previous one.
    UpdateTimers(record, dt);
}

// Describes the subject's horizontal motion relative to the line from observer to subject. It
// returns the pointer it was given, so the result can be used within an expression; a null entity
// or a subject at rest gives 0.
uint64_t* SituationRecord::MotionDirectionBits(uint64_t* out, const WorldEntity* observer,
                                               const WorldEntity* subject) {
    *out = 0;
    if (observer == nullptr || subject == nullptr) return out;
    Vec4 toSubject = subject->transform.position - observer->transform.position;
    toSubject.y = 0.0f;
    toSubject.w = 0.0f;
    // A frame whose z axis points from the observer to the subject, turned about the vertical.
    Quat look;
    Quat::FromDirection(&look, toSubject, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    Vec4 motion;
    subject->GetMotion(&motion);
    motion.y = 0.0f;
    motion.w = 0.0f;
    const float squared = Dot3(motion, motion);
    // Also keeps the division below away from zero.
    if (squared < kStillSquared) return out;
    motion = motion * (1.0f / std::sqrt(squared));
    Transform frame{};
    frame.rotation = look;
    // Near 1 the subject moves straight away from the observer, near -1 straight toward it; the
    // next value measures the sideways part in the same way.
    const float v = Dot3(motion, Transform::Rotate(&frame, Vec4{0.0f, 0.0f, 1.0f, 0.0f}));
    const float w = Dot3(motion, Transform::Rotate(&frame, Vec4{1.0f, 0.0f, 0.0f, 0.0f}));
    struct Row {
        bool holds;
        int32_t bits[4];
    };
    // The first four rows are the straight directions, the last four the quadrants; their bits are
    // joined. For v 0.8 and w 0.6 the first and the fifth row hold, which sets bits 45, 49, 53,
    // 55, 57 and 58. On an axis, where one value is 0, both neighbouring quadrants hold.
    const Row rows[] = {
        {v >= kMotionHigh, {45, 53, 57, 58}},       {v <= kMotionLow, {46, 54, 59, 60}},
        {w >= kMotionHigh, {47, 55, 57, 59}},       {w <= kMotionLow, {48, 56, 58, 60}},
        {v >= 0.0f && w >= 0.0f, {49, 53, 55, 57}}, {v >= 0.0f && w <= 0.0f, {50, 53, 56, 58}},
        {v <= 0.0f && w >= 0.0f, {51, 54, 55, 59}}, {v <= 0.0f && w <= 0.0f, {52, 54, 56, 60}},
    };
    for (const Row& row : rows) {
        if (!row.holds) continue;
        for (const int32_t bit : row.bits) *out |= uint64_t{1} << bit;
    }
    return out;
}

int32_t SituationRecord::UpdateAll() {
    const FrameState* clock = GetFrameState();
    WorldEntityManager* manager = GetWorldEntityManager();
    if (clock == nullptr || manager == nullptr) return 0;
    return UpdateAll(manager, clock->frameStepSeconds);
}

int32_t SituationRecord::UpdateAll(WorldEntityManager* manager, float dt) {
    // Written this way round so that a NaN step is refused too. On a frame without time, masks,
    // timers and pending overrides stay as they are.
    if (!(dt > 0.0f)) return 0;
    int32_t updated = 0;
    // Held until the function returns, so it covers the whole walk over the pool.
    const ScopedSharedLock hold(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
    while (!it.AtEnd()) {
        Character* character = CastToCharacter(EntityPoolIterator::Deref(&it)->ResolveAndTouch());
        // A blocked character's record is skipped, which freezes its conditions and timers instead
        // of letting them decay.
        if (character != nullptr && !IsCharacterActionBlocked(character) &&
            SituationRecordOf(character) != nullptr) {
            Update(SituationRecordOf(character), dt);
            OptionList::KeepStateBits(OptionListOf(character));
            ++updated;
        }
        EntityPoolIterator::Advance(&it);
    }
    return updated;
}

// When not zero, the debug page shows just the conditions that the owner's options name.
uint8_t SituationPageListedOnly = 0;
// Only the 0x04 bit is read here; it is on by default, so captures are kept.
uint8_t SituationSpatialMode = 0x04;

namespace {

bool ListNames(const OptionStatList* list, int32_t index) {
    if (list == nullptr) return false;
    for (int32_t i = 0; i < list->count; ++i)
        if (list->entries[i].condition == index) return true;
    return false;
}

// Whether a stat list of the owner's options names the condition.
bool IsListed(const SituationRecord* record, int32_t index) {
    // Without an owner or an option list nothing is listed, and a filtered page holds no condition
    // rows.
    const Character* owner = CastToCharacter(record->owner.Resolve());
    const OptionList* list = owner != nullptr ? OptionListOf(owner) : nullptr;
    if (list == nullptr) return false;
    for (int32_t i = 0; i < list->count; ++i) {
        const OptionDefinition* d = list->entries[i].definition;
        if (d != nullptr &&
            (ListNames(d->allOf, index) || ListNames(d->anyOf, index) || ListNames(d->noneOf, index)))
            return true;
    }
    return false;
}

}  // namespace

void SituationRecord::DrawDebug(const SituationRecord* record, std::string* page) {
    size_t width = 0;
    // The widest name sets the column, so the padding subtracted from it below cannot go negative.
    for (const char* name : kConditionNames) width = std::max(width, std::strlen(name));
    *page += "situation " + std::string(width > 9 ? width - 9 : 0, ' ') + "held\n";
    for (int32_t i = kCount - 1; i >= 0; --i) {
        if (SituationPageListedOnly != 0 && !IsListed(record, i)) continue;
        const float cap = ConditionTables::GetCap(i);
        // A cap of zero or less shows an empty bar instead of dividing by it.
        const float fill = std::clamp(cap > 0.0f ? record->timers[i] / cap : 0.0f, 0.0f, 1.0f);
        // Ten marks are a full timer: 1.5 of a cap of 2 is 0.75, and 7.5 rounds to 8 marks.
        const auto bars = static_cast<size_t>(std::lround(fill * 10.0f));
        const std::string name = kConditionNames[i];
        *page += name + std::string(width - name.size() + 1, ' ') + "[" + std::string(bars, '#') +
                 std::string(10 - bars, ' ') + "]\n";
    }
    *page += "end of situation\n";
}

// A timer does not grow past its cap, so a larger threshold is brought down to it: with cap 5 and
// x 8, a timer of 5 passes. A limit of 0 asks for a timer above zero, as otherwise an idle
// condition would pass.
bool MeetsClampedThreshold(const float* timers, int32_t index, float x) {
    if (!ValidIndex(index)) return false;
    const float limit = std::clamp(x, 0.0f, ConditionTables::GetCap(index));
    return limit == 0.0f ? timers[index] > 0.0f : timers[index] >= limit;
}

const char* ConditionName(int32_t index) {
    // Index 62 is let through on purpose, as the table has a name for it although it is no valid
    // timer index.
    if (ValidIndex(index) || index == kCount) return kConditionNames[index];
    return "unknown condition";
}

// ---- the tables ----

namespace ConditionTables {

void Get(int32_t index, float* outCap, float* outRate) {
    // An index out of range gets the defaults, so both outputs are written in every case.
    if (!ValidIndex(index)) {
        *outCap = kDefaultCap;
        *outRate = kDefaultRate;
        return;
    }
    const Tables& tables = GetTables();
    *outCap = tables.caps[index].load(std::memory_order_relaxed);
    *outRate = tables.rates[index].load(std::memory_order_relaxed);
}

float GetCap(int32_t index) {
    float cap = kDefaultCap;
    float rate = kDefaultRate;
    Get(index, &cap, &rate);
    return cap;
}

void InitDefaults() {
    Tables& tables = GetTables();
    for (int32_t i = 0; i < kCount; ++i) {
        tables.caps[i].store(kDefaultCap, std::memory_order_relaxed);
        tables.rates[i].store(kDefaultRate, std::memory_order_relaxed);
    }
}

int32_t ApplyEntries(const Override* entries, int32_t count) {
    // Defaults come first, so a condition the new entries leave out does not keep a value from an
    // earlier configuration. If an index occurs twice the later entry wins, and both are counted.
    InitDefaults();
    Tables& tables = GetTables();
    int32_t applied = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Override& entry = entries[i];
        if (!ValidIndex(entry.index)) {
            LogToChannel(1, "condition tables: entry %d names condition %d; refused (0 to 61)", i,
                         entry.index);
            continue;
        }
        tables.caps[entry.index].store(entry.cap, std::memory_order_relaxed);
        tables.rates[entry.index].store(entry.rate, std::memory_order_relaxed);
        ++applied;
    }
    return applied;
}

void Apply(const ConfigCallbackRecord* /*record*/, const PropertyTree* /*tree*/, uint64_t treeId,
           const PropertyTree* list) {
    if (treeId != kTreeId) return;
    std::vector<Override> entries;
    // A null list gives no entries, which puts every cap and rate back to its default.
    const size_t items = list != nullptr ? list->Count() : 0;
    for (size_t i = 0; i < items; ++i) {
        Override entry{};
        if (ReadOverride(list->At(i), &entry)) {
            entries.push_back(entry);
        } else {
            LogToChannel(1, "condition tables: entry %zu is no {index, cap, rate}; refused", i);
        }
    }
    ApplyEntries(entries.data(), static_cast<int32_t>(entries.size()));
}

// Runs once at load through kBound. It returns the registered record, which stays owned by this
// code.
ConfigCallbackRecord* Reset() {
    Configuration::Register(&g_callback);
    InitDefaults();
    return &g_callback;
}

}  // namespace ConditionTables
