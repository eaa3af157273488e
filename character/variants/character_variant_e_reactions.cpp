/*
 * Starts, runs and ends the event reaction of variant E characters. An event message passes a
 * chain of refusals under one class-wide lock; a single owner id, zero when free, then bars
 * further starts by message until it is cleared. TriggerEvaluatedReaction puts the character into
 * selected entry 1 and stamps the time, and UpdateReaction and UpdateReactionPose do their
 * reaction work only in that entry. UpdateReaction also feeds a motion accumulator that both
 * blocks new starts and stops a running reaction. Registered points and property volumes add
 * places where a reaction stops or cannot start, and four atomic counters supply the run summary.
 */
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "character/class/character_component_table.h"
#include "character/class/character_snapshot_e.h"
#include "character/class/shared_settings.h"
#include "character/core/keyed_counters_hook.h"
#include "character/variants/character_variants.h"
#include "components/character_component5.h"
#include "components/event_reaction_component.h"
#include "engine/actors/held_item.h"
#include "engine/actors/reaction_starts.h"
#include "engine/animation/character_pose.h"
#include "engine/animation/limb_ik_requests.h"
#include "engine/bodies/shape_host.h"
#include "engine/core/app_state_base.h"
#include "engine/core/event_log.h"
#include "engine/core/random.h"
#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/memory/zone_scope.h"
#include "engine/platform/stats_service.h"
#include "engine/spatial/point_data.h"
#include "engine/spatial/property_volumes.h"
#include "engine/sync/sync.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_component.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/event_target_evaluation.h"
#include "tasks/task934b.h"
#include "tasks/task_controller.h"
#include "world/value_binding.h"
#include "world/world_entity_manager.h"

namespace {

// ---- the class-wide reaction owner ----
RwLock g_reactionLock;
// Holds the script id of the reacting character. Zero means free, so an id of zero can never own
// the reaction.
uint64_t g_reactionOwner = 0;  // guarded by g_reactionLock
CharacterVariantE::ReactionCounts g_reactionCounts;

// Holds the reaction lock exclusively for a scope; every return releases it.
class ExclusiveReactionLock {
public:
    // The default argument is evaluated where the lock object is built, so the location names the
    // function that took the lock. It is stored so that the unlock reports the same place.
    explicit ExclusiveReactionLock(std::source_location loc = std::source_location::current()) : loc_(loc) {
        g_reactionLock.LockExclusive(loc_);
    }
    ~ExclusiveReactionLock() { g_reactionLock.UnlockExclusive(loc_); }
    // A copy would unlock a second time in its destructor, so one object stands for exactly one
    // hold of the lock.
    ExclusiveReactionLock(const ExclusiveReactionLock&) = delete;
    ExclusiveReactionLock& operator=(const ExclusiveReactionLock&) = delete;

private:
    std::source_location loc_;
};

// Relaxed order is enough because each counter is an independent tally and no other data is
// published through it.
void Count(std::atomic<uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

// ---- tuning ----
constexpr float kAccumulatorLimit = 2.0f;
// The cap lies 1 above the limit. A character that has reached 3.0 therefore needs more than one
// second of low motion ratio before it falls below 2.0 and may react again.
constexpr float kAccumulatorCap = 3.0f;
constexpr float kMotionRatioThreshold = 1.5f;
// Lower bound for the divisor of the motion ratio, so level or downward motion neither divides by
// zero nor flips the sign.
constexpr float kMotionFloor = 0.1f;
constexpr float kTrackedRatioLimit = 1.0f;
constexpr float kTrackedDistance = 4.0f;
constexpr GameTime kTrackedStampSpan = Units(60);
constexpr GameTime kReactionSettleSpan = Units(600);
constexpr GameTime kBusyHoldSpan = Units(1200);
constexpr float kMovementFactor = 1.0f;
// Compared with a squared length, so it stands for a distance of 2.
constexpr float kSubjectNearSquared = 4.0f;
constexpr float kPointDataFloor = 0.25f;
constexpr float kRegisteredPointRadius = 3.0f;
constexpr float kInterruptionValue = 1.0f;
constexpr uint32_t kItemFlagBit4 = 0x10;
constexpr uint8_t kControlFlagBit0 = 0x01;
constexpr uint8_t kEngineStateBit4 = 0x10;
constexpr int32_t kReactionEngineState = 4;
constexpr uint64_t kReactionListOverride = 0x978beae9ae1d00e;
constexpr uint64_t kCompletedReactionEvent = 0x1b0fdb83e45926f6;
constexpr int32_t kStatisticsServiceId = 9;

// Event arguments that keep a character from reacting, by key or by the name of their value.
constexpr uint64_t kIgnoredArguments[] = {0x8b29524672c308d3, 0xde75e557e1bbbaee, 0xe5986422566daccf};

// The first known argument key of a kind-0 event decides the side and its weight.
enum class SideRule { kSideAWithWeight, kSideA, kSideB, kSideBWithWeight };
struct KnownArgument {
    uint64_t key;
    SideRule rule;
};
constexpr KnownArgument kKnownArguments[] = {
    {0x13cb594e4a7a7f5f, SideRule::kSideAWithWeight}, {0x1932141f23d602f1, SideRule::kSideB},
    {0x229c93152722f404, SideRule::kSideB},           {0x32e5af0ee7ca6d65, SideRule::kSideB},
    {0x3fb3d54ac76797af, SideRule::kSideB},           {0x9235c0b22295b632, SideRule::kSideB},
    {0x61212bb72e527fd3, SideRule::kSideA},           {0x7613f909fef96ca2, SideRule::kSideA},
    {0x78c11121f30a230b, SideRule::kSideA},           {0xb35089339429a0b0, SideRule::kSideA},
    {0xd8a2fb5d70cc6241, SideRule::kSideA},           {0x6cec45bbf938cb91, SideRule::kSideBWithWeight},
};

// The evaluation requests of each side, by whether the side has a weight.
constexpr uint64_t kEventRequest = 0x5ea401d6b32a0dcc;
constexpr uint64_t kSideARequests[2] = {0xafed0ebc2c75ea4a, 0xd9250da09c1e6d36};
constexpr uint64_t kSideBRequests[2] = {0xafed10bc2c75edb0, 0xd92507a09c1e6304};

// The table is indexed by type code and its size is also the range check in RecordReactionEvents.
// Raising the number without adding texts would leave null pointers at the end, which the %s
// format cannot take.
constexpr int32_t kTypeKindNames = 27;
const char* const kTypeKindTexts[kTypeKindNames] = {
    "kind 0",  "kind 1",  "kind 2",  "kind 3",  "kind 4",  "kind 5",  "kind 6",  "kind 7",  "kind 8",
    "kind 9",  "kind 10", "kind 11", "kind 12", "kind 13", "kind 14", "kind 15", "kind 16", "kind 17",
    "kind 18", "kind 19", "kind 20", "kind 21", "kind 22", "kind 23", "kind 24", "kind 25", "kind 26"};
constexpr const char* kOtherTypeKind = "other kind";

bool IsIgnoredArgument(uint64_t value) {
    return std::find(std::begin(kIgnoredArguments), std::end(kIgnoredArguments), value) !=
           std::end(kIgnoredArguments);
}

// The order of the event's parts decides, not the order of the table: with parts
// 0x1932141f23d602f1 and then 0x61212bb72e527fd3 the first one wins and gives side B. The result
// points into the constant table, and null means that no part is known.
const KnownArgument* FindKnownArgument(const EventMessage* record) {
    for (uint32_t i = 0; i < record->hit.partCount && i < kMaxHitParts; ++i)
        for (const KnownArgument& known : kKnownArguments)
            if (known.key == record->hit.partNames[i]) return &known;
    return nullptr;
}

// An event's arguments are its part names, each with the name of its point's value.
bool HasIgnoredArgument(const EventMessage* record) {
    for (uint32_t i = 0; i < record->hit.partCount && i < kMaxHitParts; ++i) {
        if (IsIgnoredArgument(record->hit.partNames[i])) return true;
        // There can be fewer points than parts, so the point index needs its own bound.
        if (i < record->hit.pointCount && IsIgnoredArgument(record->hit.points[i].partKey)) return true;
    }
    return false;
}

// Gives null when the character has no table or one of another type, and callers have to allow for
// that.
const CharacterComponentTable* TableOf(const Character* character) {
    return dynamic_cast<const CharacterComponentTable*>(character->componentTable);
}

bool IsSlotFiveBusy(const Character* character) {
    const auto* five =
        dynamic_cast<const CharacterComponent5*>(ComponentTable::Get(character->componentTable, 5));
    return five != nullptr && CharacterComponent5::BusyOrPlaying(five);
}

// A missing table or second object counts as not busy.
bool IsSecondObjectBusy(const Character* character) {
    const CharacterComponentTable* table = TableOf(character);
    const TableComponent* second = table != nullptr ? table->GetSecondObject() : nullptr;
    return second != nullptr && second->IsBusyForModules();
}

bool HeldItemBlocksReaction(const Character* character) {
    const auto* item = static_cast<const HeldItem*>(character->GetHeldItem());
    return item != nullptr && (item->stateWord & HeldItem::kInUseState) != 0;
}

// Both conditions must hold: the source is of type X and the global flag byte is set. A source
// that no longer resolves, or a missing app interface, gives false and so does not block the
// reaction.
bool SourceIsHeldOccupant(const EventMessage* record) {
    const WorldEntity* source = record->source.Resolve();
    if (source == nullptr || !CharacterVariantB::IsTypeX(source)) return false;
    auto* state = ServiceLocator::GetAs<AppInterface>(0);
    return state != nullptr && state->GetGlobalFlagByte() != 0;
}

Vec4 WorldPosition(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

float HorizontalLength(const Vec4& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// Both reaction records of the gameplay log: the character's type kind, then its name.
void RecordReactionEvents(const CharacterVariantE* character) {
    const auto* type = character->typeRef.typeRecord;
    // A missing type record becomes -1, which fails the range check and is logged as "other kind",
    // as is a code of 27 or more. Code 5 gives "kind 5".
    const int32_t kind = type != nullptr ? type->typeCode : -1;
    char text[160];
    std::snprintf(text, sizeof(text), "variant E reacts: %s",
                  kind >= 0 && kind < kTypeKindNames ? kTypeKindTexts[kind] : kOtherTypeKind);
    EventLog::Record(text, character->scriptId);
    std::snprintf(text, sizeof(text), "variant E reacts: %s", character->GetDisplayName());
    EventLog::Record(text, character->scriptId);
}

// ---- registered points (game thread only) ----
RegisteredPoint g_points[kRegisteredPointCapacity];
uint32_t g_pointCount = 0;

// Zeroed values alone are not an empty point: the transform has to be the identity and the second
// value -1. Removal and reset both write this form.
RegisteredPoint EmptyPoint() {
    RegisteredPoint point{};
    Transform::InitIdentity(&point.transform);
    point.values[1] = -1;
    return point;
}

}  // namespace

// ---- the owner ----

void CharacterVariantE::SetReactionOwner(uint64_t scriptId) {
    // Replaces whatever owner is set, without a test. Passing zero frees the reaction.
    ExclusiveReactionLock lock;
    g_reactionOwner = scriptId;
}

void CharacterVariantE::ReleaseReactionOwner(uint64_t scriptId) {
    ExclusiveReactionLock lock;
    // Clears the owner only if it is still the caller, so a late release cannot free a reaction
    // that another character has taken since.
    if (g_reactionOwner == scriptId) g_reactionOwner = 0;
}

uint64_t CharacterVariantE::GetReactionOwner() {
    ExclusiveReactionLock lock;
    return g_reactionOwner;
}

void CharacterVariantE::ResetReactionOwner() {
    ExclusiveReactionLock lock;
    g_reactionOwner = 0;
}

void CharacterVariantE::SetReactionOption(CharacterVariantE* character, bool on) {
    // The bit operations promote to int, hence the cast back. With this bit off, CanStartReaction
    // refuses whatever the other conditions are.
    character->variantFlagsA = static_cast<uint8_t>(on ? (character->variantFlagsA | kReactionOption)
                                                       : (character->variantFlagsA & ~kReactionOption));
}

// Needs control bit 0 set and engine state bit 4 clear, besides an enabled reaction record. A true
// result also guarantees that requiredEntry and its reactionRecord are not null, which
// ReactToEventMessage relies on when it reads them without a test.
bool CharacterVariantE::CanStartReaction() const {
    if (ActionGate() || (controlFlags & kControlFlagBit0) == 0 || (engineState & kEngineStateBit4) != 0)
        return false;
    const VariantEReactionRecord* record = requiredEntry != nullptr ? requiredEntry->reactionRecord : nullptr;
    if (record == nullptr || record->enabled == 0 || (variantFlagsA & kReactionOption) == 0) return false;
    if (reactionAccumulator >= kAccumulatorLimit) return false;
    return !HeldItemBlocksReaction(this);
}

// ---- starting a reaction ----

void CharacterVariantE::ReactToEventMessage(const NamedMessage* message, bool* handled) {
    *handled = false;
    // An event that arrives during a reaction does not start another. It leaves a stop request for
    // UpdateReaction, and the message stays unhandled.
    if (selectedEntry == 1) {
        variantFlagsC |= kReactionStopRequest;
        return;
    }
    if (!CanStartReaction()) return;
    // Held from the owner test to the assignment at the end. If it were released in between, two
    // characters could both see a free owner and both start.
    ExclusiveReactionLock lock;
    // Any owner refuses, even this character itself. Only this refusal is counted; the other early
    // returns leave no trace in the counters.
    if (g_reactionOwner != 0) {
        Count(g_reactionCounts.ownerRefusals);
        return;
    }
    const EventMessage* record = message != nullptr ? GetFirstListItem(message) : nullptr;
    if (record == nullptr) return;
    const auto* definition =
        static_cast<const EventReactionDefinition*>(NameRegistry::Get(record->definitionId));
    if (definition == nullptr || definition->reacts == 0 || GetEngineObject() != nullptr ||
        record->hit.partCount == 0)
        return;
    if (SourceIsHeldOccupant(record) || HasIgnoredArgument(record)) return;
    EntityComponent* primary = Entity::GetMainComponent(this);
    if (primary == nullptr) return;
    const float count = static_cast<float>(EntityComponent::GetStatusValue(primary));
    const float amount = record->hit.amount;
    const VariantEReactionRecord* reaction = requiredEntry->reactionRecord;
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();

    bool a = false;
    bool b = false;
    uint8_t c = 0;
    uint8_t d = 0;
    bool spacing = false;
    uint64_t key = 0;
    // Here the amount must reach the status value and a random draw must succeed. With a status
    // value of 40, an amount of 30 is refused without a draw, while 55 goes on to the draw. The
    // pool is reduced before either test, so a refused event still lowers it.
    if (record->kind == kEventKindBlast) {
        reactionPool -= amount;
        // A negative chance in the reaction record means that the shared setting applies. Zero is
        // a real value, and with it the draw cannot succeed.
        const float chance =
            reaction->kindTwoChance < 0.0f ? settings->reactionChanceKindTwo : reaction->kindTwoChance;
        if (!(amount >= count && chance > RandomFloat01())) return;
        spacing = reaction->useSpacing != 0;
        key = record->typeHash;
    } else if (record->kind == kEventKindCharacter) {
        // Events of this kind need a known argument, and an unknown one returns before the pool is
        // touched.
        const KnownArgument* known = FindKnownArgument(record);
        if (known == nullptr) return;
        a = known->rule == SideRule::kSideAWithWeight || known->rule == SideRule::kSideA;
        if (known->rule == SideRule::kSideAWithWeight) c = definition->sideWeight;
        if (known->rule == SideRule::kSideBWithWeight) d = definition->sideWeight;
        // Exactly one side is set for this kind, and at most one of the two weights is filled in.
        b = !a;
        reactionPool -= amount;
        // The pool has to be used up first: from 50, an amount of 30 leaves 20 and nothing
        // happens, and a second 30 brings it to -10 and goes on.
        if (reactionPool > 0.0f) return;
        const float chance =
            reaction->kindZeroChance < 0.0f ? settings->reactionChanceKindZero : reaction->kindZeroChance;
        // The status test is the opposite of the blast case: a status value above the amount
        // passes at once, and the chance matters only otherwise. With a status value of 40, an
        // amount of 30 passes without a draw and 55 needs one.
        if (!(count > amount || chance > RandomFloat01())) return;
        key = record->impact.nameHash;
    } else {
        return;
    }

    // A key of zero skips the lookup, and a key without a record does not block. Only a record
    // that exists and is disabled refuses.
    if (key != 0) {
        const auto* keyed = static_cast<const ReactionKeyRecord*>(NameRegistry::Get(key));
        if (keyed != nullptr && keyed->enabled == 0) return;
    }
    if (IsInNoReactionVolume(this)) return;
    // This test comes last because passing it writes the shared time. Any refusal placed after it
    // would use up the spacing interval without a reaction. The time lives in the manager, so the
    // interval counts across all characters that use spacing.
    if (spacing) {
        WorldEntityManager* manager = GetWorldEntityManager();
        const GameTime now = NowOfCharacter(this);
        if (manager != nullptr) {
            if (TimeToSeconds(now - manager->lastSpacedReactionTime) < settings->reactionSpacing) return;
            manager->lastSpacedReactionTime = now;
        }
    }
    RecordReactionEvents(this);
    TriggerEvaluatedReaction(this, a, b, c, d, false, record->kind == kEventKindBlast, record);
    // Written directly because the lock is already held here; SetReactionOwner would take it
    // again.
    g_reactionOwner = scriptId;
    *handled = true;
    Count(g_reactionCounts.started);
}

// Sends the evaluation requests, picks a side and then moves the character into the reaction
// state. With f set, the event request replaces the requests of both sides. The result only tells
// whether a stored or default value was applied at the end, so false does not mean that no
// reaction started, except when the reaction record is missing.
bool CharacterVariantE::TriggerEvaluatedReaction(CharacterVariantE* character, bool a, bool b, uint8_t c,
                                                 uint8_t d, bool e, bool f, const void* event) {
    const VariantEEntry* entry = character->requiredEntry;
    if (entry == nullptr || entry->reactionRecord == nullptr) return false;
    const VariantEReactionRecord* reaction = entry->reactionRecord;
    const int32_t mode = e ? 1 : 2;
    if (f) {
        EvaluateTargets(kEventRequest, character, mode, nullptr, nullptr, 1, event, 1);
    } else {
        if (a) EvaluateTargets(kSideARequests[c != 0], character, mode, nullptr, nullptr, 1, event, 1);
        if (b) EvaluateTargets(kSideBRequests[d != 0], character, mode, nullptr, nullptr, 1, event, 1);
    }
    // Side a when its weight is the larger; equal weights are a coin toss on the random value's
    // lowest bit.
    const int32_t h = a ? c + 1 : 0;
    const int32_t l = b ? d + 1 : 0;
    const bool sideA = l < h || (l == h && (RandomUInt() & 1u) != 0);
    if (EventReactionComponent* component = EventReactionComponent::Of(TableOf(character)))
        component->StartReaction(sideA, event);
    ReactionStarts::Start(character);

    // One time serves both the stamp and the end of the window. UpdateReactionPose measures its
    // blend from the stamp, and GetReactionStopReason reports "window over" once the time has
    // passed suppressUntil.
    const GameTime now = NowOfCharacter(character);
    character->reactionPool = 0.0f;
    character->reactionStamp = now;
    character->suppressUntil = now + SecondsToClockTicks(reaction->windowSeconds);
    ReactionStarts::ChangeState(character, kReactionEngineState, -1);
    // Entry 1 marks the running reaction: the event handler, UpdateReaction and UpdateReactionPose
    // all test for it.
    Character::SetSelectedEntry(character, 1);
    if (EntityComponent* primary = Entity::GetMainComponent(character)) EntityComponent::Trigger(primary, 1);
    character->reactionAccumulator = 0.0f;
    if (ShapePart* channel = ShapeHost::FindPart(character->GetShapeHost(), 1)) ShapePart::Trigger(channel);
    Character::SetListOverrideKey(character, kReactionListOverride);
    character->movementTuning[0] = character->movementTuning[1] = reaction->movementValue * kMovementFactor;
    return ApplyStoredOrDefaultValue(&character->storedValueRecord, true) != nullptr;
}

// ---- ending a reaction ----

bool CharacterVariantE::IsInSelectedMode() const {
    return selectedEntry == 1 && !IsSecondObjectBusy(this) && !IsSlotFiveBusy(this);
}

// Returns true when the reaction should end. Only "window over" also sets ended, which makes the
// caller treat it as completed; every other reason is an interruption. The checks run in order and
// the first match wins, and the reason is always a string literal.
bool CharacterVariantE::GetReactionStopReason(bool* ended, const char** reason) {
    *ended = false;
    *reason = "";
    // Tested before everything else, so a request works even when the record turns its stop checks
    // off or something is busy.
    if ((variantFlagsC & kReactionStopRequest) != 0) {
        *reason = "asked to stop";
        return true;
    }
    const VariantEReactionRecord* reaction =
        requiredEntry != nullptr ? requiredEntry->reactionRecord : nullptr;
    // With stop checks off, the end of the window does not stop the reaction either. A busy second
    // object postpones all the checks below for as long as it lasts.
    if (reaction == nullptr || reaction->stopChecks == 0 || IsSecondObjectBusy(this)) return false;
    const GameTime now = NowOfCharacter(this);
    // A busy slot five holds off the checks for the first 1200 units of the state. After that, it
    // does so only while the held item's definition has flag bit 4.
    if (IsSlotFiveBusy(this)) {
        if (now < stateStamp + kBusyHoldSpan) return false;
        const auto* item = static_cast<const HeldItem*>(GetHeldItem());
        if (item != nullptr && item->definition != nullptr && (item->definition->flags & kItemFlagBit4) != 0)
            return false;
    }
    // The comparison is strict, so a reaction still runs on the exact tick at which its window
    // ends.
    if (suppressUntil < now) {
        *ended = true;
        *reason = "window over";
        return true;
    }
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(this);
    const WorldEntity* subject = primary != nullptr ? primary->GetSubjectEntity() : nullptr;
    if (subject == nullptr || subject->attachedState == nullptr) {
        *reason = "no subject";
        return true;
    }
    if (!primary->IsValid()) {
        *reason = "subject stale";
        return true;
    }
    // Closeness stops the reaction only for a subject that is not a character; a character may
    // stand nearer than 2 without ending it.
    const Vec4 offset = WorldPosition(subject) - WorldPosition(this);
    if (Character::Cast(const_cast<WorldEntity*>(subject)) == nullptr &&
        Dot3(offset, offset) < kSubjectNearSquared) {
        *reason = "subject close";
        return true;
    }
    if (reactionAccumulator >= kAccumulatorLimit) {
        *reason = "moving too much";
        return true;
    }
    Vec4 probe{};
    GetProbePosition(&probe);
    PointDataSample sample;
    if (!PointData::Query(probe, &sample)) {
        *reason = "no point data";
        return true;
    }
    if (sample.value < kPointDataFloor) {
        *reason = "point data low";
        return true;
    }
    // Index -1 is the only case that lets the reaction go on, provided that no registered point is
    // near. Any other index stops it.
    if (sample.index == -1) {
        if (!IsNearRegisteredPoint(this)) return false;
        *reason = "near a registered point";
        return true;
    }
    *reason = "indexed point";
    return true;
}

void CharacterVariantE::UpdateReaction() {
    Vec4 motion{};
    GetMotionVector(&motion);
    // Horizontal motion over upward motion. A motion of (3, 2, 4) gives 5 / 2 = 2.5, which is
    // above 1.5 and counts up. With no upward motion the divisor is 0.1, so a horizontal length of
    // 0.2 already gives 2.
    float t = HorizontalLength(motion) / std::max(kMotionFloor, motion.y);
    EntityHandle trackedHandle;
    const WorldEntity* tracked = Character::GetTrackedHandle(this, &trackedHandle)->Resolve();
    if (tracked != nullptr && tracked->attachedState != nullptr &&
        Character::IsWithinTimeOfStamp(this, kTrackedStampSpan) && t < kTrackedRatioLimit) {
        const Vec4 u = WorldPosition(tracked) - WorldPosition(this);
        const float across = HorizontalLength(u);
        // Straight above or below gives no ratio: the division is left out, not made infinite.
        if (across < kTrackedDistance && across > 0.0f) t = std::min(t, std::fabs(u.y) / across);
    }
    const float frameSeconds = clock != nullptr ? static_cast<float>(TimeToSeconds(clock->elapsed)) : 0.0f;
    // Counts seconds up above the threshold and down below it, kept between 0 and 3. Without a
    // clock the frame time is zero and the value stays as it is.
    reactionAccumulator = t > kMotionRatioThreshold
                              ? std::min(kAccumulatorCap, reactionAccumulator + frameSeconds)
                              : std::max(reactionAccumulator - frameSeconds, 0.0f);

    // The accumulator is updated before this return because CanStartReaction reads it while no
    // reaction runs. Stop reasons, a stop request included, wait until the state is 600 units old.
    if (selectedEntry != 1 || ActionGate() || NowOfCharacter(this) - stateStamp < kReactionSettleSpan) return;
    bool ended = false;
    const char* reason = nullptr;
    if (!GetReactionStopReason(&ended, &reason)) return;
    EntityComponent* primary = Entity::GetMainComponent(this);
    EndReaction(primary != nullptr ? static_cast<float>(primary->completionCount) : 0.0f);
    EventReactionComponent* component = EventReactionComponent::Of(TableOf(this));
    if (ended) {
        SendKeyedCounters(ServiceLocator::GetAs<StatsService>(kStatisticsServiceId), this,
                          GetPlayerCharacter(), kCompletedReactionEvent, false);
        // The reaction record needs no test here, since ended is set only after
        // GetReactionStopReason has found it.
        if (component != nullptr) component->Complete(requiredEntry->reactionRecord->completionValue);
        Count(g_reactionCounts.completed);
        return;
    }
    ReactionInterruption block;
    block.values[0] = block.values[1] = kInterruptionValue;
    block.count = primary != nullptr ? EntityComponent::GetStatusValue(primary) : 0;
    if (component != nullptr) component->Interrupt(block);
    Count(g_reactionCounts.interrupted);
}

// ---- the pose alignment ----

const uint64_t CharacterVariantE::kPoseBoneNames[kPoseLimbCount][3] = {
    {HashName64("bone.shoulder_left"), HashName64("bone.elbow_left"), HashName64("bone.hand_left")},
    {HashName64("bone.shoulder_right"), HashName64("bone.elbow_right"), HashName64("bone.hand_right")},
    {HashName64("bone.hip_left"), HashName64("bone.knee_left"), HashName64("bone.foot_left")},
    {HashName64("bone.hip_right"), HashName64("bone.knee_right"), HashName64("bone.foot_right")}};

namespace {

ZoneRecord g_poseZone{"CharacterVariantE::UpdateReactionPose", 0, 0};

// Bone indices depend on the pose's setup, so they are looked up by name; -1 means that this pose
// lacks the bone.
int32_t FindPoseBone(const CharacterPose* pose, uint64_t name) {
    for (int32_t i = 0; i < pose->setup.boneCount; ++i)
        if (pose->setup.names[i] == name) return i;
    return -1;
}

bool HasAllBones(const int32_t (&bones)[3]) {
    return bones[0] >= 0 && bones[1] >= 0 && bones[2] >= 0;
}

}  // namespace

void CharacterVariantE::UpdateReactionPose() {
    if (selectedEntry != 1 || pose == nullptr) return;
    ZoneScope zone;
    // Begin and End are paired by hand, so a return added between them would skip the End call.
    ZoneScope::Begin(&zone, 0, &g_poseZone);
    CharacterPose::Place(pose, transform);
    int32_t bones[kPoseLimbCount][3];
    Transform ends[kPoseLimbCount];
    for (int32_t limb = 0; limb < kPoseLimbCount; ++limb) {
        for (int32_t i = 0; i < 3; ++i) bones[limb][i] = FindPoseBone(pose, kPoseBoneNames[limb][i]);
        Transform::InitIdentity(&ends[limb]);
        // Takes the transform of the hand or foot, the third name of a limb, before any limb
        // request is applied. A missing bone leaves the identity, so SensorSet::Finish still gets
        // a defined transform for every limb.
        if (bones[limb][2] >= 0) ends[limb] = pose->bones[bones[limb][2]];
    }
    const float since = static_cast<float>(TimeToSeconds(NowOfCharacter(this) - reactionStamp));
    // Rises by 2 per second and stays at kPoseBlendFull once kPoseBlendSeconds have passed since
    // the stamp. A quarter of a second before that point it is 0.5 below full.
    const float blend = kPoseBlendFull - 2.0f * std::max(0.0f, kPoseBlendSeconds - since);
    Transform world;
    Transform::GetWorld(&transform, &world);
    SensorSet::Begin(&sensorSet, Transform::Forward(&world),
                     Transform::Rotate(&world, Vec4{-1.0f, 0.0f, 0.0f, 0.0f}));
    bool submitted = false;
    for (int32_t limb = 0; limb < kPoseLimbCount; ++limb) {
        const SensorLimb& sensor = sensorSet.limbs[limb];
        // The negated comparison also skips a limb whose activity is not a number.
        if (!HasAllBones(bones[limb]) || !(sensor.activity > kPoseSensorThreshold)) continue;
        LimbIkRequest request;
        request.pose = pose;
        request.limb = limb;
        std::copy(std::begin(bones[limb]), std::end(bones[limb]), request.bones);
        request.target = sensor.target;
        request.blend = blend;
        // Submit stands on the left so that it runs for every limb; the other way round, the first
        // success would short-circuit the remaining requests.
        submitted = LimbIkRequests::Submit(request) || submitted;
    }
    if (submitted) LimbIkRequests::MarkChanged(pose);
    SensorSet::Finish(&sensorSet, ends);
    LimbIkRequests::Apply(pose);
    ZoneScope::End(&zone);
}

void CharacterVariantE::PoseStep() {
    // The base step runs first, so the reaction works on the pose that step leaves behind.
    Character::PoseStep();
    UpdateReactionPose();
}

// ---- the snapshot ----

void CharacterVariantE::WriteSnapshot(AttachedState* snapshot) const {
    Character::WriteSnapshot(snapshot);
    // A snapshot of another type keeps just the base part written above.
    CharacterSnapshotE* own = CharacterSnapshotE::Cast(snapshot);
    if (own == nullptr) return;
    const Task934B* tour = nullptr;
    // Follows the chain of subtasks from the current state and stops at the first task of the
    // wanted type, so the outermost match is the one recorded.
    for (TaskNode* node = taskController != nullptr ? TaskControllerBase::GetCurrentState(taskController)
                                                    : nullptr;
         node != nullptr && tour == nullptr; node = node->subTask)
        if (TaskNode::IsOfType(node, Task934B::StaticType())) tour = static_cast<const Task934B*>(node);
    // Every tour field is reset as well as the flag, so a reused snapshot does not keep values
    // from an earlier task.
    if (tour == nullptr) {
        own->hasMoveTask = 0;
        own->moveTaskBlock = SnapshotTourBlock{};
        own->moveTaskKind = CharacterSnapshotE::kDefaultTourKind;
        own->moveTaskPoint = kDefaultVector;
        return;
    }
    const Task934BParams& p = tour->params;
    own->hasMoveTask = 1;
    own->moveTaskBlock =
        SnapshotTourBlock{p.startActing, p.actOnArrival, {},           p.minDuration, p.maxDuration,
                          p.minVisits,   p.maxVisits,    p.nearRadius, p.farRadius,   p.locationRadius};
    own->moveTaskKind = p.pointKind;
    own->moveTaskPoint = p.location.position;
}

AttachedState* GetSnapshotRecordOfHandle(const EntityHandle& handle) {
    // Returns null for a handle that does not resolve, an entity without a state, or a state that
    // is not valid. The pointer refers to the entity's own attached state, not to a copy.
    WorldEntity* entity = handle.Resolve();
    if (entity == nullptr || entity->attachedState == nullptr || !entity->attachedState->IsValid())
        return nullptr;
    return entity->attachedState;
}

// ---- registered points and volumes ----

bool AddRegisteredPoint(uint64_t value, const Vec4& position) {
    // A full table refuses the point and reports false. Duplicates are not checked, so the same
    // value can occupy several entries.
    if (g_pointCount >= kRegisteredPointCapacity) return false;
    RegisteredPoint point = EmptyPoint();
    point.key[0] = value;
    point.transform.position = position;
    g_points[g_pointCount++] = point;
    return true;
}

void RemoveRegisteredPoint(uint64_t value) {
    for (uint32_t i = 0; i < g_pointCount; ++i) {
        if (g_points[i].key[0] != value) continue;
        // Fills the gap with the last point, which keeps the used entries contiguous but changes
        // their order: removing 7 from 7, 8, 9 leaves 9, 8. Only the first match goes, and a
        // pointer from GetRegisteredPoint may then show a different point.
        g_points[i] = g_points[g_pointCount - 1];
        g_points[--g_pointCount] = EmptyPoint();
        return;
    }
}

bool IsNearRegisteredPoint(const Character* character) {
    if (character == nullptr) return false;
    const Vec4 at = WorldPosition(character);
    for (uint32_t i = 0; i < g_pointCount; ++i) {
        const Vec4 offset = g_points[i].transform.position - at;
        // Compares squared lengths, and the edge counts as near: an offset of (2, 2, 1) gives 9,
        // which equals 3 * 3.
        if (Dot3(offset, offset) <= kRegisteredPointRadius * kRegisteredPointRadius) return true;
    }
    return false;
}

uint32_t GetRegisteredPointCount() {
    return g_pointCount;
}

const RegisteredPoint* GetRegisteredPoint(uint32_t index) {
    // Null past the last used entry, so unused slots are never handed out.
    return index < g_pointCount ? &g_points[index] : nullptr;
}

void ResetRegisteredPoints() {
    for (RegisteredPoint& point : g_points) point = EmptyPoint();
    g_pointCount = 0;
}

bool IsInNoReactionVolume(const Character* character) {
    if (character == nullptr) return false;
    return PropertyVolumes::VisitAt(
        WorldPosition(character),
        [](void*, const PropertyVolume* volume) {
            // The default of false means that a volume without this property does not count as a
            // no-reaction volume.
            return PropertyVolume::GetBool(volume, kNoReactionProperty, false);
        },
        nullptr);
}

// ---- counts and the run's summary ----

CharacterVariantE::ReactionCounts& CharacterVariantE::GetReactionCounts() {
    // Hands out the live atomics rather than a copy, so the values can change while the caller
    // reads them.
    return g_reactionCounts;
}

void CharacterVariantE::ResetReactionCounts() {
    // The counters are cleared one after another, not as one step, so an increment from another
    // thread can fall between two of them.
    for (std::atomic<uint64_t>* count : {&g_reactionCounts.started, &g_reactionCounts.ownerRefusals,
                                         &g_reactionCounts.completed, &g_reactionCounts.interrupted})
        count->store(0, std::memory_order_relaxed);
}

namespace {

uint64_t Read(const std::atomic<uint64_t>& count) {
    return count.load(std::memory_order_relaxed);
}

// "variant-E reactions: 0 started (0 refused while owned), 0 completed, 0 interrupted; owner
// free; 1 readiness countdowns run out"
std::string DescribeReactions() {
    // Taken through the locked accessor, so this must not be called by code that already holds the
    // reaction lock exclusively.
    const uint64_t owner = CharacterVariantE::GetReactionOwner();
    char ownerText[64];
    if (owner == 0)
        std::snprintf(ownerText, sizeof(ownerText), "owner free");
    else
        std::snprintf(ownerText, sizeof(ownerText), "owner held by 0x%" PRIx64, owner);
    // Each counter is loaded separately, so the totals may be slightly out of step with each other
    // if reactions are still being counted.
    const CharacterVariantE::ReactionCounts& c = g_reactionCounts;
    return std::to_string(Read(c.started)) + " started (" + std::to_string(Read(c.ownerRefusals)) +
           " refused while owned), " + std::to_string(Read(c.completed)) + " completed, " +
           std::to_string(Read(c.interrupted)) + " interrupted; " + ownerText + "; " +
           std::to_string(CharacterVariantE::ReadinessRunOutCount()) + " readiness countdowns run out";
}

// Constructed during static initialisation, which ties the summary line to its function without a
// call from elsewhere in this code.
const RunSummary::Registration kReactionSummary{"variant-E reactions", &DescribeReactions};

}  // namespace
