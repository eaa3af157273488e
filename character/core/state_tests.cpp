// Questions modules, the message handler and the per-frame update ask a character about its
// state: option bits, its type and definition, its animation, its knowledge records, whether
// its own held item is engaged, how long to wait by how many of its group hold the delay key,
// whether it may pursue its primary target or start an attention reaction, whether it is
// engaged with the local player, and whether its action block still holds.

#include <cmath>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_area.h"
#include "character/class/character_component_table.h"
#include "character/class/distinguished_view.h"
#include "character/class/item_records.h"
#include "character/core/character_definition.h"
#include "character/core/direction_math.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "engine/actors/blocked_state.h"
#include "engine/actors/held_item.h"
#include "engine/animation/animation.h"
#include "engine/core/game_time.h"
#include "engine/core/global_mode.h"
#include "engine/core/random.h"
#include "engine/platform/session.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "events/sorted_key_vector.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/area_pool.h"
#include "options/tier_record1.h"
#include "world/handle_and_transform.h"
#include "world/tracker/tracker_queries.h"

namespace {

constexpr uint8_t kOptionFlag7 = 0x80;  // busyFlags2
constexpr uint64_t kClosingStates[] = {0x153a1d81ae0725e, 0x4014f925a08db18c, 0x65901d10a23ccbf2,
                                       0xdfe364d210123a3b};
constexpr float kProgressLimit = 0.9f;
// Without a state object the graph counts as all the way through.
constexpr float kFullProgress = 1.0f;

constexpr uint64_t kDelayKey = 0xd75af9d2df7c4ed8;
constexpr float kDefaultDelay = 2.0f;
struct DelayBand {
    int32_t upTo;  // the last holder count of the band
    float span;
    float base;
};
// The bands must stay in rising order of upTo and end with INT32_MAX, since the lookup walks
// forward with no bound of its own. With 4 holders the second band applies and the wait is 2 to 4
// seconds; with 9 it is 6 to 10.
constexpr DelayBand kDelayBands[] = {
    {2, 1.0f, 1.0f}, {5, 2.0f, 2.0f}, {8, 2.0f, 4.0f}, {INT32_MAX, 4.0f, 6.0f}};

constexpr uint64_t kReachModuleId = 0xf7ca8952742d0638;

constexpr GameTime kBlockHeldFor = GameTime{150} << 32;
constexpr GameTime kBlockGoneAfter = GameTime{450} << 32;
constexpr int32_t kBlockLevelWithoutType4 = 3;

}  // namespace

bool Character::IsOptionFlag7Set(const Character* character) {
    return (BusyFlags2(character) & kOptionFlag7) != 0;
}

bool Character::IsTypeKind4578(const Character* character) {
    const CharacterTypeRecord* record = character->typeRef.typeRecord;
    if (record == nullptr) return false;
    const int32_t type = record->typeCode;
    return type == 4 || type == 5 || type == 7 || type == 8;
}

// True near the end of a closing state: progress must be above 0.9, so exactly 0.9 is still false.
// A closing state id with no state object behind it reads as progress 1 and passes.
bool Character::IsGraphStateProgressed(const Character* character) {
    const AnimationComponent* animation = Entity::GetAnimationComponent(character);
    const uint64_t state = AnimationComponent::GetGraphBStateId(animation);
    bool closing = false;
    for (const uint64_t id : kClosingStates) closing = closing || id == state;
    if (!closing) return false;
    const AnimationState* current = AnimationComponent::GetGraphBCurrentState(animation);
    const float progress = current != nullptr ? current->GetTime() : kFullProgress;
    return progress > kProgressLimit;
}

// Two seconds, not zero: it is the fixed wait handed out when nobody in the group holds the delay
// key, or there is no coordinator.
const GameTime Character::kNoDelay = SecondsToTime(kDefaultDelay);

GameTime* Character::RandomDelayByLevel(const Character* character, GameTime* out) {
    const ActorCoordinator* coordinator = GetCoordinator(character);
    const int32_t holders =
        coordinator != nullptr ? ActorCoordinator::CountRoleHolders(coordinator, kDelayKey) : 0;
    if (holders == 0) {
        *out = kNoDelay;
        return out;
    }
    const DelayBand* band = kDelayBands;
    while (holders > band->upTo) ++band;
    *out = SecondsToTime(RandomFloat01() * band->span + band->base);
    return out;
}

// Looks for one member of the group that runs the reach module and can get to its target. The
// character is not left out, so if it is in the member set its own module counts too.
bool Character::AnyCoordinatedMemberCanReach(const Character* character) {
    const ActorCoordinator* coordinator = GetCoordinator(character);
    if (coordinator == nullptr) return false;
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members); ++h) {
        const Character* member = Cast(h->ResolveAndTouch());
        if (member == nullptr) continue;
        uint64_t module = 0;
        if (*GetActiveModuleId(member, &module) != kReachModuleId) continue;
        // Members that are not of variant A count as soon as the module runs; a variant A member
        // must also know a position for its primary target, and that point must pass the
        // navigation test.
        if (CharacterVariantA::CastAny(const_cast<Character*>(member)) == nullptr) return true;
        const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(member);
        if (record == nullptr || !record->HasPosition()) continue;
        HandleAndTransform known;
        HandleAndTransform::Init(&known);
        if (NavTestPoint(member, record->GetPosition(&known)->transform.position, 0)) return true;
    }
    return false;
}

// Decides whether the action block still holds against a request of the given level and type. The
// level and type rules come first and can end it whatever the age; after them the block's age
// decides.
bool Character::TestBlockedWindow(const Character* character, int32_t level, int32_t type,
                                  int32_t /*extra*/) {
    if (!character->IsActionBlocked()) return false;
    // With blockedLevel 3, level 2 gives false here, while level 3 goes on to the tests below.
    if (type >= 0 && type <= 2 && level < character->blockedLevel) return false;
    if (type == 3) return false;
    if (type == 4 && character->blockedLevel == kBlockLevelWithoutType4) return false;
    // A block without a stamp has no age to measure, so it holds for as long as the character is
    // blocked. This must come before the subtraction.
    if (character->blockedStamp == kNeverTime) return true;
    const GameTime age = NowOf(character) - character->blockedStamp;
    // Age 100 gives true, 500 gives false, and 300 lies between the limits, where the state object
    // is asked. These numbers count in the upper 32 bits of the time.
    if (age > kBlockGoneAfter) return false;
    if (age < kBlockHeldFor) return true;
    return BlockedState::IsActive(character->blockedState);
}

namespace {

constexpr uint8_t kNoAttentionBit = 0x10;  // status byte 1
constexpr uint8_t kEntityFlag1 = 0x02;     // entityFlags
constexpr uint64_t kDefinitionKey28ec = 0x28ec0f449952ed5e;
constexpr int32_t kRecordKind7 = 7;
constexpr int32_t kRecordKind8 = 8;
constexpr int32_t kGlobalMode3 = 3;
const Vec4 kDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
// The squared length below which the direction to the tracked entity is no direction.
constexpr float kSmallDirectionSq = 1.0e-6f;

constexpr GameTime kPursuitStateAge = GameTime{600} << 32;
constexpr int32_t kPursuitState = 2;

// Attention: the caller's flag of the local target, how recent a mark counts, how far a
// record may lie from the fallback entity, and the radius the marked entities are counted in.
constexpr uint8_t kCallerFlag = 0x20;  // localTargetFlags
constexpr GameTime kRecentMark = GameTime{300} << 32;
constexpr float kTrackingLimit = 20.0f;
constexpr uint32_t kMarkedCountFlag = 1u << 10;  // behaviour-state flags
constexpr float kMarkedSearchRadius = 15.0f;
constexpr int32_t kMostMarked = 32;

// Engagement with the local player: ages, the relevance floor, when the player counts as
// moving and close, the screen margins near and far, and the engagement distance and cone.
constexpr GameTime kRecentHit = GameTime{900} << 32;
constexpr GameTime kRecentPartner = GameTime{900} << 32;
constexpr GameTime kPlayerIdle = GameTime{1200} << 32;
constexpr GameTime kContactIdle = GameTime{1800} << 32;
constexpr uint64_t kEngagedStoreKey = 0xd99e026ed62e5812;
constexpr float kRelevanceFloor = 0.1f;
constexpr float kMovingSpeedSq = 0.25f;
constexpr float kCloseDistance = 30.0f;
constexpr float kNearDistance = 10.0f;
constexpr float kNearMargin = 0.1f;
constexpr float kFarMargin = 0.25f;
constexpr float kEngagementDistance = 12.0f;
constexpr float kEngagementCone = 0.5f;  // the cosine of the half angle

// After a hit: how long the hit counts as fresh (seconds), and the two point kinds.
constexpr float kHitQuietTime = 5.0f;
constexpr int32_t kAfterHitKind = 3;
constexpr int32_t kLockedStateKind = 79;

bool HasEntityFlag1(const WorldEntity* entity) {
    return (entity->flags & kEntityFlag1) != 0;
}

// Runs the test over the records the character's knowledge hands out and stops at the first match.
// Without a knowledge object the answer is false, even for a test that accepts everything.
template <typename Test>
bool AnyQueriedRecord(const Character* character, Test test) {
    if (character->knowledge == nullptr) return false;
    PointerList64 records;
    PointerList64::Clear(&records);
    character->knowledge->QueryRecords(&records);
    for (int32_t i = 0; i < PointerList64::Count(&records); ++i)
        if (test(*static_cast<const KnowledgeEntryBase*>(PointerList64::At(&records, i)))) return true;
    return false;
}

// A record whose state test fails and whose entity is no character, or a character without
// entity flag 1.
bool IsUnflaggedRecord(const KnowledgeEntryBase& record) {
    if (record.HasStateC()) return false;
    const WorldEntity* entity = record.GetSubjectEntity();
    return Character::Cast(const_cast<WorldEntity*>(entity)) == nullptr || !HasEntityFlag1(entity);
}

// A record with no subject entity matches whichever script id is asked for.
bool IsAboutScriptId(const KnowledgeEntryBase& record, uint64_t scriptId) {
    const WorldEntity* entity = record.GetSubjectEntity();
    return entity == nullptr || entity->scriptId == scriptId;
}

// Turns down just one case, a character with entity flag 1. A record with no entity, or about
// something that is no character, passes.
bool RecordEntityIsCharacter(const KnowledgeEntryBase& record) {
    const WorldEntity* entity = record.GetSubjectEntity();
    return entity == nullptr || Character::Cast(const_cast<WorldEntity*>(entity)) == nullptr ||
           !HasEntityFlag1(entity);
}

Vec4 KnownPositionOf(const KnowledgeEntryBase* record) {
    if (!record->HasPosition()) return Vec4{};
    HandleAndTransform known;
    HandleAndTransform::Init(&known);
    return record->GetPosition(&known)->transform.position;
}

// The marker test comes first because a stamp that was never set has no meaningful age. The window
// is exclusive: an age equal to it is no longer recent.
bool IsRecent(const Character* character, GameTime stamp, GameTime window) {
    return stamp != kNeverTime && NowOf(character) - stamp < window;
}

// The marked entities of other teams within the radius of the point, up to `most`.
int32_t CountMarkedNear(const Vec4& point, float radius, uint8_t team, int32_t most) {
    EntityHandle handles[256];
    const int32_t found = GatherWorldHandles(handles, 256);
    int32_t count = 0;
    for (int32_t i = 0; i < found && count < most; ++i) {
        const WorldEntity* entity = handles[i].Resolve();
        if (entity == nullptr || entity->team == team || !WorldEntity::IsMarked(entity)) continue;
        if (DistanceSquared3(entity->transform.position, point) <= radius * radius) ++count;
    }
    return count;
}

bool IsMovementStopped(const Character* character) {
    const auto* movement = CharacterComponentTable::GetMotionComponent(character->GetComponentTable());
    return movement != nullptr && movement->IsInStopState();
}

bool IsVariantE(const Character* character) {
    return CharacterVariantE::CastAny(const_cast<Character*>(character)) != nullptr;
}

bool IsTypeKind34578(const Character* character) {
    const CharacterTypeRecord* record = character->typeRef.typeRecord;
    return record != nullptr && (record->typeCode == 3 || Character::IsTypeKind4578(character));
}

// The player within the engagement distance and inside the cone of the character's forward.
bool IsWithinEngagement(const Character* character, const WorldEntity* player) {
    const Vec4 d = player->transform.position - character->transform.position;
    const float distance = Length3(d);
    if (distance > kEngagementDistance) return false;
    // At zero distance there is no direction to compare, so the player counts as inside the cone.
    if (!(distance > 0.0f)) return true;
    // The cosine is multiplied by the distance instead of dividing the dot product by it. With a
    // unit forward axis and the player 10 away, the part of the offset along forward must be at
    // least 5, which is 60 degrees to either side.
    return Dot3(ForwardAxis(character->transform.rotation), d) >= kEngagementCone * distance;
}

bool HeldItemFreesPlayerEngagement(const Character* character) {
    const auto* item = static_cast<const HeldItem*>(character->GetHeldItem());
    if (item == nullptr) return false;
    return IsDescriptorKind20(item) || HeldItem::GetUserB(item) == nullptr;
}

}  // namespace

// Strictly older: a record stamped at the very time of the reset does not count. With no reset
// yet, or no record, the answer is false.
bool Character::IsRecordOlderThanReset(const Character* character, const KnowledgeEntryBase* record) {
    if (character->knowledgeResetStamp == kNeverTime || record == nullptr) return false;
    GameTime stamp = kNeverTime;
    return *record->GetNewestStamp(&stamp) < character->knowledgeResetStamp;
}

bool Character::HasAttentionDefinition(const Character* character) {
    if ((character->statusFlags[1] & kNoAttentionBit) != 0) return false;
    const LoadoutRecord* loadout = GetLoadoutDefinition(character);
    if (loadout == nullptr || loadout->entries[0] == nullptr) return false;
    const CharacterDefinition* definition = DefinitionOf(character);
    return definition->attention != 0;
}

int32_t Character::GetAttentionMode(const Character* character) {
    return HasAttentionDefinition(character) ? 2 : 1;
}

bool Character::HasKnowledgeRecordOfKind8(const Character* character, int32_t, int32_t, int32_t) {
    return AnyQueriedRecord(character, [](const KnowledgeEntryBase& r) { return r.Kind == kRecordKind8; });
}

bool Character::HasAnyKnowledgeRecord(const Character* character, int32_t, int32_t, int32_t) {
    return AnyQueriedRecord(character, [](const KnowledgeEntryBase&) { return true; });
}

bool Character::HasDefinitionKey28ec(const Character* character) {
    const CharacterDefinition* definition = DefinitionOf(character);
    return definition->key == kDefinitionKey28ec;
}

bool Character::IsGlobalMode3() {
    return GetGlobalMode() == kGlobalMode3;
}

void Character::UseDefinitionAction(Character* character) {
    const CharacterDefinition* definition = DefinitionOf(character);
    character->UseAction(definition->key, 0);
}

// Writes a unit vector in three dimensions, height included. Without a tracked entity, or with one
// no more than about 0.001 units away, out keeps the default +Z direction, which avoids dividing
// by a length near zero.
Vec4* Character::GetDirectionToTracked(const Character* character, Vec4* out) {
    const WorldEntity* tracked = GetTrackedEntity(character);
    *out = kDefaultDirection;
    if (tracked == nullptr) return out;
    const Vec4 d = tracked->transform.position - character->transform.position;
    const float squared = Dot3(d, d);
    if (squared > kSmallDirectionSq) *out = d * (1.0f / std::sqrt(squared));
    return out;
}

// The tier record switches this test on for all characters and is read first. The character must
// have state flag E and must not pass CanUseFeature; then the record has the last word.
bool Character::IsPrimaryRecordAlertable(const Character* character) {
    const TierRecord1* tier = GetTierRecord1();
    if (tier == nullptr || tier->alertablePrimary == 0) return false;
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    if (record == nullptr || !record->IsValid() || CanUseFeature(character) || !character->IsStateFlagE())
        return false;
    return record->IsAlertable();
}

bool Character::HasUnflaggedRecordEntity(const Character* character, int32_t, int32_t, int32_t) {
    if (GetRegistryEntry(character) == nullptr) return false;
    return AnyQueriedRecord(character, IsUnflaggedRecord);
}

// The tests must hold for one and the same record; two records that each meet a part of them do
// not add up.
bool Character::HasKind7RecordFor(const Character* character, uint64_t scriptId) {
    if (GetRegistryEntry(character) == nullptr) return false;
    return AnyQueriedRecord(character, [scriptId](const KnowledgeEntryBase& r) {
        return IsUnflaggedRecord(r) && r.Kind == kRecordKind7 && IsAboutScriptId(r, scriptId);
    });
}

bool Character::HasRecordFor(const Character* character, uint64_t scriptId) {
    if (GetRegistryEntry(character) == nullptr) return false;
    return AnyQueriedRecord(character, [scriptId](const KnowledgeEntryBase& r) {
        return RecordEntityIsCharacter(r) && IsAboutScriptId(r, scriptId);
    });
}

// A chain of vetoes on pursuing the primary target. The character's own state is tested first, and
// the record is known to exist and be valid before its stamp, distance and subject are read.
bool Character::PassesPrimaryTargetGate(const Character* character) {
    if (HasEntityFlag1(character)) return false;
    if (character->carrierHandle.IsLive()) return false;
    if (CharacterVariantB::CastAny(const_cast<Character*>(character)) != nullptr) return false;
    EntityHandle hitReport;
    if (character->GetHitReportHandle(&hitReport)->Resolve() != nullptr) return false;
    if (character->GetLinkedEntity() != nullptr) return false;
    if (GetRegistryEntry(character) == nullptr) return false;
    if (!character->CanPursueTargets()) return false;
    ::AreaHandle area;
    if (IsAreaHandleValid(*GetCharacterAreaHandle(character, &area))) return false;
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    if (record == nullptr || !record->IsValid()) return false;
    GameTime stateStamp = kNeverTime;
    // Pursuit waits until the record's stamp for state 2 is at least 600 old, in the upper 32 bits
    // of the time.
    if (NowOf(character) - *record->GetStateStamp(&stateStamp, kPursuitState) < kPursuitStateAge)
        return false;
    const CharacterDefinition* definition = DefinitionOf(character);
    const float recordDistance = record->GetDistance();
    // The definition sets a least distance, not a greatest one, and stores it squared. With
    // pursuitDistanceSq 100 a record at distance 8 gives 64 and is refused, while one at 10 gives
    // 100 and passes.
    if (definition->pursuitDistanceSq > recordDistance * recordDistance) return false;
    EntityHandle subject;
    record->GetSubjectHandle(&subject);
    if (Cast(subject.Resolve()) == nullptr) return false;
    return definition->pursues != 0;
}

// The character must be free to react and have a cause, which is the caller's flag or a recent
// mark. The group and the marked entities near its aim can still hold it back at the end.
bool Character::CanStartAttentionReaction(const Character* character) {
    if (!HasAttentionDefinition(character)) return false;
    if (character->IsActionBlocked() || character->IsStateFlagF() || character->IsCarried() ||
        character->IsSequenceOverridden() || character->IsInOverrideStateB())
        return false;
    if (IsMovementStopped(character)) return false;
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    // Without a valid primary record this whole part is skipped, so knowing of no target does not
    // prevent a reaction; a valid record has to pass each test.
    if (record != nullptr && record->IsValid()) {
        if (!record->IsAlertable()) return false;
        const WorldEntity* fallback = character->GetFallbackTrackedEntity();
        if (fallback != nullptr &&
            Distance3(KnownPositionOf(record), fallback->transform.position) > kTrackingLimit)
            return false;
        const CharacterDefinition* definition = DefinitionOf(character);
        if (definition->minimumRecordValue > record->GetDistance()) return false;
    }
    if ((character->localTargetFlags & kCallerFlag) == 0 &&
        !IsRecent(character, character->markStampA, kRecentMark) &&
        !IsRecent(character, character->markStampB, kRecentMark))
        return false;
    if (AnyCoordinatedMemberCanReach(character)) return false;
    const BehaviourStateRecord* state = character->behaviourState;
    if (state == nullptr || (state->flags & kMarkedCountFlag) == 0 || GetPlayerCharacter() == nullptr)
        return true;
    Vec4 aim;
    character->GetAimPosition(&aim);
    return CountMarkedNear(aim, kMarkedSearchRadius, character->team, kMostMarked) == 0;
}

// The first test that applies settles the answer, so their order matters. A block, a busy state,
// an engaged item or the keyed store gives true even with no local player. The player record and
// the player entity are checked for null separately.
bool Character::IsEngagedWithLocalPlayer(const Character* character) {
    if (character->IsActionBlocked() || character->IsBusyState() || IsOwnedHeldItemEngaged(character))
        return true;
    if (KeyedStore::IsSet(character->GetKeyedStore(), kEngagedStoreKey)) return true;
    // A character with a distinguished lookup entry that fails the view test is ruled out here,
    // before hits, partners or distance are considered.
    if (HasDistinguishedLookupEntry(character) && !PassesDistinguishedViewTest(character)) return false;
    const LocalPlayerRecord* local = GetLocalPlayerRecord();
    if (local == nullptr) return false;
    if (IsRecent(character, character->lastHitTime, kRecentHit) && character->holdFlag == 0) return true;
    const WorldEntity* player = GetPlayerCharacter();
    const WorldEntity* partner = character->partnerHandle.Resolve();
    if (IsRecent(character, character->partnerStamp, kRecentPartner) && partner != nullptr &&
        player != nullptr && partner->scriptId == player->scriptId)
        return true;
    if (character->viewerRelevance < kRelevanceFloor) return false;
    const GameTime now = NowOf(character);
    // Idle needs both the player's activity and the character's contact to be old, 1200 and 1800
    // or more. A variant E character is never idle. Idle skips the movement and variant E tests
    // but not the tracking test at the end.
    const bool idle = !IsVariantE(character) && now - local->activityStamp >= kPlayerIdle &&
                      now - character->contactStamp >= kContactIdle;
    if (!idle) {
        const float distance = Distance3(local->position, character->transform.position);
        // A moving player counts when close enough with the character's marked point on screen.
        // The speed limit is squared, so 0.25 stands for a speed of 0.5. At distance 8 the margin
        // is 0.1, at 20 it is 0.25, and from 30 on the test fails.
        if (Dot3(local->motion, local->motion) > kMovingSpeedSq && distance < kCloseDistance &&
            IsMarkedPointOnScreen(character, distance < kNearDistance ? kNearMargin : kFarMargin))
            return true;
        if (IsVariantE(character) && player != nullptr && IsWithinEngagement(character, player) &&
            IsTypeKind34578(character))
            return HeldItemFreesPlayerEngagement(character);
    }
    if (player == nullptr) return false;
    EntityHandle tracked;
    if (!(*GetTrackedHandle(character, &tracked) == player->GetHandle())) return false;
    return !character->IsStateFlagE() && IsWithinEngagement(character, player);
}

// Searches for a free interaction point soon after a hit or while the state is locked. It needs a
// valid primary record, and each of the four vetoes below is enough to stop it.
void Character::FindInteractionPointAfterHit(Character* character) {
    // Without knowledge there is no primary record either.
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    if (record == nullptr || !record->IsValid()) return;
    if (record->BlocksInteraction(character) || HasEntityFlag1(character) || character->IsVetoedByLink() ||
        character->holdFlag != 0)
        return;
    int32_t kind = kAfterHitKind;
    // A hit in the last five seconds selects kind 3. Once it is older, or if there was none, only
    // a locked state still leads to a search, and then with kind 79.
    if (!IsRecent(character, character->lastHitTime, SecondsToTime(kHitQuietTime))) {
        if (!character->IsStateLocked()) return;
        kind = kLockedStateKind;
    }
    InteractionRecord found;
    FindFreeInteractionPoint(character, kind, &found, false, nullptr, false);
}

namespace {

// Use progress counts as reaching an item's threshold from one unit below it.
constexpr float kUnitConstant = 1.0f;

// The item must be held by this very character. The holder is resolved through its handle, so an
// item whose holder no longer resolves gives false.
bool IsItemEngagedFor(const HeldItem* item, const Character* character) {
    if (item == nullptr || item->definition == nullptr) return false;
    WorldEntity* holder = item->holder.ResolveAndTouch();
    if (holder != character) return false;
    const HeldItemDefinition* definition = item->definition;
    if ((definition->flags & HeldItemDefinition::kEngagesWhenUsed) != 0) {
        if (HeldItem::IsShared(item)) return true;
        float progress = 0.0f;
        const bool hasUse = HeldItem::GetUseProgress(item, character, &progress);
        // With a threshold of 4, progress of 3 is enough because of the one unit allowance. The
        // threshold is stored as a half float and is used just when the item has the property and
        // a use progress to compare.
        if ((definition->flags & HeldItemDefinition::kUsesThreshold) != 0 &&
            item->hasEngagementProperty != 0 && hasUse &&
            progress >= HalfToFloat(item->engagementThreshold) - kUnitConstant)
            return true;
    }
    // Reached also when the use tests above fail, so an item of the always engaged category, or
    // with alwaysEngaged set, counts as long as the holder matches.
    return definition->category == HeldItemDefinition::kAlwaysEngagedCategory ||
           definition->alwaysEngaged != 0;
}

}  // namespace

bool Character::IsHeldItemEngagedFor(const HeldItem* item, const Character* character) {
    return IsItemEngagedFor(item, character);
}

// The player's held item is tried too, but it can count only when that item's holder is this
// character, since the same holder test runs on it.
bool Character::IsOwnedHeldItemEngaged(const Character* character) {
    if (IsItemEngagedFor(static_cast<const HeldItem*>(character->GetHeldItem()), character)) return true;
    const WorldEntity* distinguished = GetPlayerCharacter();
    return distinguished != nullptr &&
           IsItemEngagedFor(static_cast<const HeldItem*>(distinguished->GetHeldItem()), character);
}
