#include "behaviour/modules/behaviour_module34.h"

#include <cfloat>
#include <cmath>

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "components/cooldown_stamps.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/navigation/location_ref.h"
#include "engine/world/world.h"
#include "events/sorted_key_vector.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "tasks/controller_slots.h"
#include "tasks/task_controller.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

// Tuning values.
constexpr float kVerticalWeight = 2.0f;    // the up component of a weighted distance counts double
constexpr float kDetourFactor = 1.25f;     // the straight distance stands for the path
constexpr float kBreakRadius = 6.0f;
constexpr float kModeOneRadius = 30.0f;
constexpr float kUnitValue = 1.0f;
constexpr float kPointUserWait[2] = {20.0f, 60.0f};  // seconds, by personality
constexpr float kPlainWait[2] = {30.0f, 90.0f};
constexpr float kUnitRadius = 1.0f;
constexpr uint64_t kSlotOneControllerType = 0xa1b073aa819d8bc9;
constexpr float kSlotOneRequestSeconds = 0.5f;
constexpr int32_t kNavAgentMode = 2;

constexpr GameTime Units(int64_t n) {
    return GameTime{n} << 32;
}

float WeightedDistance(const Vec4& a, const Vec4& b) {
    const float x = a.x - b.x;
    const float y = (a.y - b.y) * kVerticalWeight;
    const float z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

bool HoldsStandAsideKey(Character* character) {
    LockedKeyVector* values = character->GetNamedValues();
    if (values == nullptr) return false;
    TypedValue value;
    const uint64_t key = BehaviourModule34::kStandAsideKey;
    return LockedKeyVector::TryGetValue(values, &key, &value) && value.payload[0] != 0;
}

bool IsRelated(const Character* owner, Character* other) {
    return other != nullptr && other != owner && TeamRelations::Test(owner->team, other->team) &&
           !other->IsActBlocked() && !other->IsExcludedFromGroup();
}

bool IsFighterCode(int32_t code) {
    return code == 3 || code == 4 || code == 5 || code == 7;
}

int32_t TypeCodeOf(const Character* character) {
    const CharacterTypeRecord* record = character->typeRef.typeRecord;
    return record != nullptr ? record->typeCode : -1;
}

// The player character's knowledge entry that a character holds, under that knowledge's lock.
struct PlayerKnowledge {
    bool valid = false;
    bool alerted = false;
    bool confirmed = false;
};

PlayerKnowledge KnowledgeAbout(const Character* character, const WorldEntity* subject) {
    PlayerKnowledge result;
    const ActorKnowledge* knowledge = character->knowledge;
    if (knowledge == nullptr || subject == nullptr) return result;
    RwSharedHold hold(const_cast<RwLock*>(&knowledge->Lock));
    const KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(knowledge, subject->GetHandle());
    if (entry == nullptr || !entry->IsValid()) return result;
    result.valid = true;
    result.alerted = entry->IsAlerted();
    result.confirmed = entry->IsConfirmed();
    return result;
}

template <typename Visit>
void WalkCharacters(Visit&& visit) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default, [&](WorldEntity* entity) {
        if (Character* character = Character::Cast(entity)) visit(character);
        return true;
    });
}

// The five states: the point and approach rules come with the hold, move, approach, follow
// and opportunity behaviour; the task states cancel their task when left.
class QuietState : public RunnerState {
public:
    bool Tick() override { return true; }
    bool IsIdle() const override { return true; }

protected:
    BehaviourModule34* Module() const { return static_cast<BehaviourModule34*>(owner); }
};

class TaskState : public QuietState {
public:
    void Exit() override {
        Character* character = Module()->owner;
        if (character != nullptr && character->taskController != nullptr)
            TaskControllerBase::CancelCurrent(character->taskController);
    }
};

class HoldPointState : public TaskState {
public:
    int32_t blockedTicks = 0;
};
class MoveToPointState : public TaskState {
public:
    int32_t blockedTicks = 0;
    Vec4 startPosition{};
    uint8_t pointAccepted = 0;
    uint8_t repushRequested = 0;
};
class ApproachPlayerState : public QuietState {};
class FollowTrackedState : public QuietState {};
class OpportunityState : public TaskState {};

}  // namespace

const StateDescriptor BehaviourModule34::kHoldPointState = MakeStateDescriptor<HoldPointState>("hold point");
const StateDescriptor BehaviourModule34::kMoveToPointState = MakeStateDescriptor<MoveToPointState>("move to point");
const StateDescriptor BehaviourModule34::kApproachPlayerState =
    MakeStateDescriptor<ApproachPlayerState>("approach player");
const StateDescriptor BehaviourModule34::kFollowTrackedState =
    MakeStateDescriptor<FollowTrackedState>("follow tracked");
const StateDescriptor BehaviourModule34::kOpportunityState = MakeStateDescriptor<OpportunityState>("opportunity");

BehaviourModule34::BehaviourModule34() : BehaviourModule("engage player") {
    personality = RandomFloat01();
    stateFlags &= static_cast<uint8_t>(~kStopRequested);
}

size_t BehaviourModule34::GetLargestStateSize() const {
    return sizeof(MoveToPointState);
}

GameTime BehaviourModule34::Now() const {
    return GetOwnerClock(this)->now;
}

const StateDescriptor* BehaviourModule34::CurrentState() const {
    return runner.GetCurrentDescriptor();
}

int32_t BehaviourModule34::SwitchAndSync(const StateDescriptor* state) {
    StateRunner::SwitchTo(&runner, state);
    StateRunner::Sync(&runner);
    return kSwitched;
}

bool BehaviourModule34::IsEligible(const Character* character) {
    if (character == nullptr || CharacterVariantD::CastAny(const_cast<Character*>(character)) == nullptr) return false;
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr || player->IsActBlocked()) return false;
    return !Character::HasRequestDefinitionFlag(character);
}

bool BehaviourModule34::HasFirstTargetSpec(const EventTracker* tracker) {
    if (tracker == nullptr) return false;
    const EventTracker::TargetSpec& spec = tracker->targetSpecs[EventTracker::kFirstSpec];
    if (spec.pointMode != 0)
        return spec.point.x != kNoPosition.x || spec.point.y != kNoPosition.y || spec.point.z != kNoPosition.z;
    return spec.entity.IsLive();
}

int32_t BehaviourModule34::GetPointKind(const Character* /*owner*/, int32_t variantFlag) const {
    // The variant shifts the kind only for an owner whose engine counter A runs; no character
    // keeps one here.
    (void)variantFlag;
    const int32_t v = 0;
    if (mode != 2 && ((stateFlags & kRelatedIdle) == 0 || (relatedFlags & kNearestIsVariantE) != 0)) return 33 + v;
    if (mode == 0) return 25 + v;
    if (mode == 2) return ((extraFlags & kPathFree) != 0 ? 29 : 31) + v;
    return 27 + v;
}

bool BehaviourModule34::IsPointInUseRange(const Character* /*owner*/) const {
    return false;
}

int32_t BehaviourModule34::FindOpportunity() {
    return 0;
}

void BehaviourModule34::EnterModeTwo(Character* /*owner*/, uint8_t flag) {
    mode = 2;
    extraFlags = static_cast<uint8_t>((extraFlags & ~kPathFree) | ((flag & 1) != 0 ? kPathFree : 0));
    modeTwoStamp = Now();
}

const char* BehaviourModule34::GetModeName() const {
    switch (mode) {
        case 0:
            return "calm";
        case 1:
            return "pressing";
        case 2:
            return "engaging";
        default:
            return "unknown mode";
    }
}

bool BehaviourModule34::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    if (!IsEligible(character)) return false;
    const EventTracker* tracker = character->eventTracker;
    if (HasFirstTargetSpec(tracker) && EventTracker::MayTrigger(tracker, character, nullptr)) return true;
    const Character* player = Character::Cast(GetPlayerCharacter());
    bool knowsPlayer = false;
    bool knowsOwner = false;
    WalkCharacters([&](Character* other) {
        if (!IsRelated(character, other) || other->IsBusy() || Character::IsOwnedHeldItemEngaged(other) ||
            HoldsStandAsideKey(other))
            return;
        const PlayerKnowledge aboutPlayer = KnowledgeAbout(other, player);
        if (aboutPlayer.valid && aboutPlayer.alerted) knowsPlayer = true;
        const PlayerKnowledge aboutOwner = KnowledgeAbout(other, character);
        if (aboutOwner.valid && aboutOwner.alerted) knowsOwner = true;
    });
    if (!knowsPlayer) return knowsOwner && tracker != nullptr && tracker->watchByte != 0;
    return true;
}

void BehaviourModule34::AssessRelated(Character* owner, const Character* player) {
    nearestRelatedDistance = targetedByRelatedDistance = nearestTypeFourDistance = FLT_MAX;
    nearestFighterDistance = nearestTypeCodeDistance = nearestReadyToPlayerDistance = FLT_MAX;
    nearestToPlayerDistance = secondNearestToPlayerDistance = nearestSightingDistanceSq = FLT_MAX;
    relatedFlags = 0;
    nearestRelatedPosition = kNoPosition;
    playerSightingAge = kFarFuture;
    relatedCount = freeRelatedCount = alertedRelatedCount = 0;
    stateFlags &= static_cast<uint8_t>(~(kNearSighting | kSeenRecently | kLineBlocked));
    nearestRelatedStamp = kNeverTime;

    const Vec4 o = owner->transform.position;
    const Vec4 p = player->transform.position;
    const Character* nearest = nullptr;
    WalkCharacters([&](Character* other) {
        if (!IsRelated(owner, other)) return;
        const PlayerKnowledge aboutPlayer = KnowledgeAbout(other, player);
        if (aboutPlayer.valid && aboutPlayer.alerted) relatedFlags |= kRelatedKnowsPlayer;
        ++relatedCount;
        if (Character::IsOwnedHeldItemEngaged(other)) return;
        ++freeRelatedCount;
        if (other->IsBusy()) return;
        const Vec4 e = other->transform.position;
        const float dP = WeightedDistance(p, e);
        if (HoldsStandAsideKey(other)) return;
        if (dP < nearestToPlayerDistance) {
            secondNearestToPlayerDistance = nearestToPlayerDistance;
            nearestToPlayerDistance = dP;
            nearestRelatedPosition = e;
        } else {
            secondNearestToPlayerDistance = std::fmin(secondNearestToPlayerDistance, dP);
        }
        const PlayerKnowledge aboutOwner = KnowledgeAbout(other, owner);
        if (aboutOwner.valid && aboutOwner.alerted) relatedFlags |= kRelatedKnowsOwner;
        if (aboutPlayer.valid && aboutPlayer.confirmed) ++alertedRelatedCount;
        const float dO = WeightedDistance(o, e);
        const int32_t code = TypeCodeOf(other);
        if (dO < nearestRelatedDistance) {
            EntityHandle tracked;
            other->GetFallbackTrackedHandle(&tracked);
            const WorldEntity* target = tracked.Resolve();
            if (target != nullptr && target->scriptId == owner->scriptId) targetedByRelatedDistance = dO;
            nearestRelatedDistance = dO;
            nearest = other;
        }
        if (Character::IsTypeCode16(other) || IsFighterCode(code))
            nearestFighterDistance = std::fmin(nearestFighterDistance, dO);
        if (code == 4) nearestTypeFourDistance = std::fmin(nearestTypeFourDistance, dO);
        if (IsFighterCode(code)) nearestTypeCodeDistance = std::fmin(nearestTypeCodeDistance, dO);
        if (other->IsIdleState()) stateFlags |= kRelatedIdle;
    });
    if (nearest != nullptr && CharacterVariantE::CastAny(const_cast<Character*>(nearest)) != nullptr)
        relatedFlags |= kNearestIsVariantE;
}

bool BehaviourModule34::ChooseMode(Character* owner) {
    if (((relatedFlags & kRelatedKnowsFlagged) == 0 && mode == 2) || freeRelatedCount == 0) return true;
    const EventTracker* tracker = owner->eventTracker;
    const bool watching = tracker != nullptr && tracker->watchByte != 0;
    if ((relatedFlags & kRelatedKnowsOwner) != 0 && (relatedFlags & kRelatedKnowsPlayer) == 0 && watching) {
        if (mode != 2) {
            mode = 2;
            modeTwoStamp = Now();
            extraFlags &= static_cast<uint8_t>(~kPathFree);
        }
        return true;
    }
    if ((relatedFlags & (kRelatedKnowsOwner | kRelatedKnowsPlayer)) == 0) {
        if (mode == 2) return true;
        // Without a navigation location of the player there is no path to check.
        EnterModeTwo(owner, 0);
        return true;
    }
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player != nullptr &&
        DistanceSquared3(owner->transform.position, player->transform.position) > kModeOneRadius * kModeOneRadius) {
        mode = 1;
        return true;
    }
    if ((stateFlags & kHoldsBack) != 0) mode = 1;
    return true;
}

bool BehaviourModule34::ModeTwoAllows(const Character* owner, const Character* player) const {
    const GameTime now = Now();
    const StateDescriptor* state = CurrentState();
    const GameTime inState = runner.GetCurrent() != nullptr ? now - runner.GetCurrent()->entryTime : 0;
    const bool holding = state == &kHoldPointState;
    if ((extraFlags & kPathFree) != 0) {
        if (now - modeTwoStamp <= Units(300)) return true;
        if (playerDistance < kBreakRadius && holding) return false;
        return !(holding && inState > Units(300));
    }
    const EventTracker* tracker = owner->eventTracker;
    if (tracker != nullptr && tracker->watchByte != 0) {
        return relatedCount == 0 || (relatedFlags & (kRelatedKnowsPlayer | kRelatedKnowsOwner)) != 0 ||
               player->IsActBlocked() || now - modeTwoStamp <= Units(480);
    }
    if (!(holding && now - modeTwoStamp > Units(480))) return true;
    if ((stateFlags & kNearSighting) == 0) return false;
    if (inState > Units(480)) return false;
    if (now - modeTwoStamp <= Units(2250)) return true;
    return playerDistance >= kBreakRadius;
}

int32_t BehaviourModule34::OpenOpportunity(int32_t kind) {
    CooldownStamps* table = GetCooldownStamps();
    CooldownStamps::Lock(table);
    if (CooldownStamps::ElapsedSince(table, kCooldownSlot, Now()) <= kOpportunityCooldown) {
        CooldownStamps::Unlock(table);
        return kNoChange;
    }
    CooldownStamps::Stamp(table, kCooldownSlot, Now());
    extraFlags = static_cast<uint8_t>((extraFlags & ~kSecondKindOpportunity) | (kind == 2 ? kSecondKindOpportunity : 0));
    SwitchAndSync(&kOpportunityState);
    CooldownStamps::Unlock(table);
    return kSwitched;
}

int32_t BehaviourModule34::Decide(Character* owner) {
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr) return kNoEngagement;
    EventTracker* tracker = owner->eventTracker;
    if (HasFirstTargetSpec(tracker) && EventTracker::MayTrigger(tracker, owner, nullptr)) {
        if (CurrentState() == &kOpportunityState) return kNoChange;
        extraFlags &= static_cast<uint8_t>(~kSecondKindOpportunity);
        return SwitchAndSync(&kOpportunityState);
    }
    const bool trackedBefore = linkedCharacter != nullptr && tracker != nullptr && tracker->tracked.IsLive();
    stateFlags = static_cast<uint8_t>((stateFlags & ~kLinkedTracked) | (trackedBefore ? kLinkedTracked : 0));
    linkedCharacter = nullptr;
    playerDistance = WeightedDistance(owner->transform.position, player->transform.position) * kDetourFactor;
    stateFlags &= static_cast<uint8_t>(~kRelatedIdle);
    AssessRelated(owner, player);

    const StateDescriptor* state = CurrentState();
    if (tracker != nullptr && tracker->tracked.IsLive()) {
        if (state == &kHoldPointState || state == &kMoveToPointState || state == &kApproachPlayerState)
            return SwitchAndSync(&kFollowTrackedState);
    } else if (state == &kFollowTrackedState) {
        return SwitchAndSync(&kHoldPointState);
    }

    if (LockedKeyVector* values = owner->GetNamedValues()) {
        const uint64_t key = kAlertMarkerKey;
        if (mode == 2) {
            SortedKeyInsertResult result;
            LockedKeyVector::InsertOrAssign(values, &result, &key, TypedValue::MakeBool(true));
        } else {
            LockedKeyVector::Remove(values, &key);
        }
    }

    const float* wait = owner->IsInStateA() ? kPointUserWait : kPlainWait;
    const float seconds = (kUnitValue - personality) * wait[0] + personality * wait[1];
    if (tracker == nullptr || EventTracker::TimeSinceOrNever(tracker, Now()) > SecondsToClockTicks(seconds))
        return kNoEngagement;
    if (!ChooseMode(owner)) return kNoEngagement;
    if (mode == 2 && !ModeTwoAllows(owner, player)) return kNoEngagement;

    if (CurrentState() == &kOpportunityState) return kNoChange;
    const int32_t kind = FindOpportunity();
    if (kind == 0) return kNoChange;
    return OpenOpportunity(kind);
}

bool BehaviourModule34::Update(Character* character) {
    if (!IsEligible(character) || (stateFlags & kStopRequested) != 0) return false;
    switch (Decide(character)) {
        case kNoEngagement:
            return false;
        case kSwitched:
            return true;
        case kNoChange:
            return IsIdle(this);
        default:
            AssertFail("decision", "module 34's decision gave an answer other than 0, 1 or 2");
    }
}

void BehaviourModule34::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    personality = RandomFloat01();
    itemAimStamp = itemNoAimStamp = interruptStamp = holdCheckStamp = kNeverTime;
    holdDeadline = modeTwoStamp = moveCalloutStamp = blockStamp = kNeverTime;
    linkedCharacter = nullptr;
    nearestRelatedPosition = kNoPosition;
    extraFlags &= static_cast<uint8_t>(~kTaskNoticeGiven);
    stateFlags &= static_cast<uint8_t>(~(kStopRequested | kLinkedTracked | kNearSighting | kLineBlocked));
    relatedFlags &= static_cast<uint8_t>(~(kNearestEngaged | kNearestHasLookup));

    Character::ResetControllerSlot(character, 6);
    if (character->controllerSlots != nullptr) {
        ControllerSlots::SetApplyFlag(character->controllerSlots, true);
        ControllerRequest request;
        request.hasParams = 0;
        request.type = kSlotOneControllerType;
        if (character->CanUseControllerSlot(1, request))
            ControllerSlots::ActivateInBothBanks(character->controllerSlots, 1, request,
                                                 SecondsToClockTicks(kSlotOneRequestSeconds));
    }
    Character::SetNavAgentMode(character, kNavAgentMode);
    character->pointHoldingFlags |= Character::kPointHoldingModule;
    Character::BeginOverrideA(character);
    Character::BeginOverrideB(character);
    Character::BeginOverrideC(character);

    relatedFlags &= static_cast<uint8_t>(~kNearestIsVariantE);
    mode = 0;
    nearestRelatedDistance = targetedByRelatedDistance = nearestFighterDistance = FLT_MAX;
    nearestTypeCodeDistance = nearestToPlayerDistance = secondNearestToPlayerDistance = FLT_MAX;
    alertedRelatedCount = 0;

    if (Decide(character) != kNoChange) return;
    if (!IsPointInUseRange(character)) {
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        Character::SetInteractionRecord(character, empty, 0);
    }
    SwitchAndSync(&kHoldPointState);
}

void BehaviourModule34::End(Character* character) {
    Character::ResetNavAgentMode(character);
    character->pointHoldingFlags &= static_cast<uint8_t>(~Character::kPointHoldingModule);
    Character::EndOverrideA(character);
    Character::EndOverrideB(character);
    Character::EndOverrideC(character);
    if (character->eventTracker != nullptr) character->eventTracker->tracked.Clear();
    if (LockedKeyVector* values = character->GetNamedValues()) {
        const uint64_t key = kAlertMarkerKey;
        LockedKeyVector::Remove(values, &key);
    }
    Character::ResetControllerSlot(character, 1);
    stateFlags &= static_cast<uint8_t>(~kStopRequested);
}
