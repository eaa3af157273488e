/*
 * Carries out a character's item action, aimed at a target or fired straight ahead. The targeted
 * path picks an aim point, settles hit, critical, secondary and amount, and gathers them in one
 * ItemActionRequest. That request goes to the item's action sink first and to the item itself
 * afterwards; between the two, the team's action history may hold the action back. Stamps,
 * counters, events and the state of the aim override are updated around these calls, so their
 * order matters. The untargeted path shares the request and the counting but makes no hit
 * decision.
 */
#include <algorithm>
#include <cmath>

#include "behaviour/behaviour_module.h"
#include "character/class/aim_point.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/keyed_aim_point.h"
#include "character/class/shared_settings.h"
#include "character/core/action_record.h"
#include "character/core/aim_run_counts.h"
#include "character/core/item_action_switches.h"
#include "character/core/item_data.h"
#include "character/core/look_ahead_validator.h"
#include "character/core/override_aim_point.h"
#include "character/core/spawn_flag.h"
#include "character/core/team_action_history.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "components/table_parts.h"
#include "engine/actors/sight_world.h"
#include "engine/core/random.h"
#include "engine/interaction/item_component.h"
#include "engine/navigation/point_list.h"
#include "engine/platform/session.h"
#include "engine/platform/stats.h"
#include "engine/render/debug_draw.h"
#include "engine/world/developer_selection.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "navigation/inventory.h"
#include "options/level_settings.h"
#include "options/tier_record0.h"
#include "options/tier_record1.h"
#include "world/attached_state.h"
#include "world/entity_pool.h"
#include "world/handle_and_transform.h"
#include "world/world_entity_manager.h"

// The no-hit switch is applied before the always-hit switch, so with both set the action hits and
// is critical. Neither reaches an action whose result is forced by forcedResultCount.
uint8_t ItemActionNoHitSwitch = 0;
uint8_t ItemActionAlwaysHitSwitch = 0;
uint8_t ItemActionEventSwitch = 0;
uint8_t ItemActionDebugDrawSwitch = 0;

namespace {

// The amount a forced hit carries in both amount fields, in place of a computed one.
constexpr int32_t kForcedFullAmount = 10000;
constexpr uint64_t kNetworkedActionMessage = 0xe40d2417f1c35a9c;
constexpr int32_t kFirstLookAheadPoint = 4;
constexpr int32_t kSecondLookAheadPoint = 5;
constexpr int32_t kTargetStateNeedsFlag = 18;
constexpr uint64_t kBodyPoint = 0x51135e2ed62c85c3;
constexpr uint64_t kSecondaryPoint = 0x64eba9cab4cfd43d;
// A character told to aim where its active module points (bit 2 of status byte 14) takes the
// point of this module while the module's flag bit 3 is set.
constexpr uint64_t kPointingModuleId = 0xa501febad14d223c;
constexpr uint8_t kModulePointBit = 0x04;  // statusFlags byte 14
constexpr uint8_t kModulePointFlag = 0x08;
constexpr uint64_t kApproachHitEvent = 0x7806e6b289c4b941;
constexpr uint64_t kShownHitEvent = 0x793f23f39c2e90e0;
constexpr const char* kHeldBackStat = "team history held an action back";
// Serves two purposes in the untargeted action: the distance of the aim point in units, and the
// full width of the spread in degrees, which gives 25 degrees to either side.
constexpr float kDefaultRange = 50.0f;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
// A target faster than this (units a second) and coming along the line of the action dodges
// free hits; so does one whose own state says it is on the move.
constexpr float kDodgeSpeed = 3.0f;
// The cosine of about 45.6 degrees. Motion at 40 degrees to the line (0.77) counts as along it,
// motion at 50 degrees (0.64) does not. The test for a player running at the target uses it too.
constexpr float kDodgeCosine = 0.7f;
// Without knowledge of the target this recent, a character in its override state or in the
// default module does not hit.
constexpr float kKnownWithinSeconds = 3.0f;
constexpr uint32_t kNoHitInLookupBit = 0x80000000;  // option word A
// A critical hit of a socketed item goes to the nearer of these sockets of the target.
constexpr uint64_t kCriticalSocketA = 0xe0a58303a5847ea3;
constexpr uint64_t kCriticalSocketB = 0xaeb046fcf6f8d769;
// An item of this id aims at where its target stands, never at a point on it.
constexpr uint64_t kPositionAimedItem = 0x91fc90c9d58f48fd;
constexpr int32_t kAimFlagCritical = 0x08;  // aimOverride.aimFlags
constexpr int32_t kAimFlagMissRoll = 0x04;
constexpr int32_t kAimFlagNoEquipmentNotice = 0x02;
constexpr int32_t kAimFlagShown = 0x01;
constexpr uint8_t kFlags1OverrideShown = 0x20;
constexpr uint8_t kFlags1AlwaysHits = 0x40;
// A spawned character near the player's side may miss on purpose, so the player notices it
// before it lands a hit: distances, tracker windows and the chances of each reason.
constexpr float kMissNearDistance = 15.0f;
constexpr float kMissCloseDistance = 5.0f;
constexpr float kMissApproachDistance = 8.0f;
constexpr float kMissLowCondition = 0.5f;
// These windows keep their count above the low 32 bits of GameTime, so they compare directly with
// differences of stamps and must not be mixed with plain seconds.
constexpr GameTime kMissQuietWindow = GameTime{2400} << 32;
constexpr GameTime kMissLongQuietWindow = GameTime{5400} << 32;
constexpr GameTime kMissContactWindow = GameTime{720} << 32;
constexpr GameTime kMissFirstStampWindow = GameTime{450} << 32;
constexpr GameTime kMissActedWindow = GameTime{600} << 32;
// The chances do not add up: the largest one whose reason holds is the one rolled.
constexpr float kMissWhileRunning = 0.3f;
constexpr float kMissWhileInContact = 0.4f;
constexpr float kMissWhileTargeted = 0.5f;
constexpr float kMissWhileActing = 0.6f;
constexpr float kMissWhileMarked = 0.7f;
constexpr uint64_t kMissMarkA = 0x2755ac451e25edb8;
constexpr uint64_t kMissMarkB = 0x1f0d05eb8a0e0f3f;
// A hit on a target that the character's group has not known freshly is announced, at most
// once in a while for the character and for the target.
constexpr int32_t kShownMissLevel = 5;
constexpr uint64_t kShownMissMarkerType = 0x4754550f8c8f3b59;
constexpr uint64_t kUnseenTargetEvent = 0xe354108ef03a0d46;
constexpr GameTime kUnseenTargetEventGap = GameTime{1500} << 32;
constexpr GameTime kUnseenTargetAge = GameTime{3000} << 32;
constexpr uint64_t kEventTargetIdKey = 0x16f3e46051eee3e8;
constexpr uint64_t kEventTargetItemKey = 0xa0b610205f2c6e01;
constexpr uint64_t kEventEngagementKey = 0x84c4b0daa1b548c2;
constexpr uint64_t kEventNoEngagementKey = 0xaf998a5619a768de;

const ActionRecord* ActionRecordOf(const Character* c) {
    return static_cast<const ActionRecord*>(c->GetActionRecord());
}

ItemComponent* ItemComponentOf(const Character* c) {
    return Entity::GetItemComponent(static_cast<const WorldEntity*>(c->GetPrimaryItem()));
}

// Both conditions must hold: the default module is active and so is the override. The targeted
// action asks this twice, once to let the override aim and once, after the item has acted, to
// decide whether the override is used up.
bool IsDefaultModuleOverride(const Character* c) {
    uint64_t id = 0;
    Character::GetActiveModuleId(c, &id);
    return id == Character::kDefaultModuleId && c->control.aimOverride.overrideActive != 0;
}

// Takes the position the primary knowledge record gives, not the entity's own transform, so the
// aim follows what the character knows. Without a record the view point stands in.
Vec4 PrimaryAimPoint(const Character* c) {
    if (const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(c)) {
        HandleAndTransform at;
        HandleAndTransform::Init(&at);
        record->GetPosition(&at);
        return at.transform.position;
    }
    Vec4 view{};
    return *Character::GetViewPoint(c, &view);
}

// The validator's point while point 4 passes (or there is no look-ahead), else the secondary.
Vec4 ChooseAimPoint(const Character* c) {
    PointList* points = c->lookAheadPoints;
    const LookAheadValidator* validator = c->lookAheadValidator;
    const bool noLookAhead = PointList::GetState(points) == PointList::kNoLookAhead;
    // Without a validator the first point cannot pass. The secondary point is then used, unless
    // there is no look-ahead at all, in which case the primary point is.
    const bool firstPasses =
        validator != nullptr && validator->AcceptsPoint(PointList::GetPoint(points, kFirstLookAheadPoint));
    Vec4 point{};
    if (noLookAhead || firstPasses) {
        // The validator may have no point to give even here; the primary aim point is the
        // fallback.
        if (validator != nullptr && validator->GetAimPoint(&point, 0, 0)) return point;
        return PrimaryAimPoint(c);
    }
    // The result is not used: the secondary point is taken whether or not the second look-ahead
    // point is accepted.
    if (validator != nullptr) validator->AcceptsPoint(PointList::GetPoint(points, kSecondLookAheadPoint));
    return *Character::GetSecondaryAimPoint(c, &point);
}

// The active module's point in place of the aim point, when the character and the module ask it.
void TakeModulePoint(Character* c, Vec4* aim) {
    // The aim stays as it was unless the status bit is set, the active module is the pointing one
    // and that module's own flag is set.
    if ((c->statusFlags[14] & kModulePointBit) == 0) return;
    const BehaviourModule* module = Character::GetActiveModule(c);
    if (module == nullptr || module->nameId != kPointingModuleId || (module->flags & kModulePointFlag) == 0)
        return;
    module->GetNamedPoint(aim);
}

Vec4 NamedPointOf(const WorldEntity* target, uint64_t name) {
    // The position is the starting value, so a target that is not a character yields the place
    // where it stands.
    Vec4 point = target->transform.position;
    if (const Character* other = Character::Cast(const_cast<WorldEntity*>(target)))
        other->GetNamedPoint(name, &point);
    return point;
}

// Characters report motion through their own vector, other entities through the general one. No
// target gives a zero vector, which callers rely on to treat it as standing still.
Vec4 MotionOf(const WorldEntity* target) {
    Vec4 motion{};
    if (target == nullptr) return motion;
    if (const Character* other = Character::Cast(const_cast<WorldEntity*>(target)))
        other->GetMotionVector(&motion);
    else
        target->GetMotion(&motion);
    return motion;
}

// Whether the target moves along the line of the action (toward or away from the shooter).
bool IsDodging(const Character* c, const WorldEntity* target, const Vec4& aim) {
    const Character* actor = Character::Cast(const_cast<WorldEntity*>(target));
    const Vec4 motion = MotionOf(target);
    const float speed = Length3(motion);
    const bool moving =
        (actor != nullptr && (actor->IsStateFlagJ() || actor->IsStateFlagN())) || speed > kDodgeSpeed;
    // The line runs from the aim point back to the character, so a cosine above the limit means
    // the target is coming closer. A target running straight away gives -1 and does not count as
    // dodging.
    const Vec4 line = c->transform.position - aim;
    const float lineLength = Length3(line);
    // The zero checks keep the divisions below valid. They also mean that a state flag alone is
    // not enough: a target flagged as moving but with no speed is not dodging.
    if (!moving || speed <= 0.0f || lineLength <= 0.0f) return false;
    return Dot3(motion * (1.0f / speed), line * (1.0f / lineLength)) > kDodgeCosine;
}

// Every action, held back or performed, stamps and counts the character.
void CountAction(Character* c, GameTime now) {
    c->lastActionStamp = now;
    ++c->actionCount;
    if (c->eventTracker != nullptr) EventTracker::CountAction(c->eventTracker);
    c->statusFlags[2] &= static_cast<uint8_t>(~0x01);
}

// In a networked session the item's entity hears of every action the item performs.
void TellItemInNetworkedSession(const Character* c) {
    const auto* entity = static_cast<const WorldEntity*>(c->GetPrimaryItem());
    if (!IsNetworkedSession() || entity == nullptr) return;
    TypedValue answer;
    SendNamedMessage(&answer, entity->GetHandle(), kNetworkedActionMessage, EntityHandle{});
}

// The newest record about the target remembers that the character acted on it.
void MarkTargetRecord(Character* c, const WorldEntity* target) {
    if (target == nullptr || c->knowledge == nullptr) return;
    // The hold spans both the lookup and the mark, because the record found belongs to the
    // knowledge that this lock guards.
    RwSharedHold hold(&c->knowledge->Lock);
    KnowledgeEntryBase* record = ActorKnowledge::FindNewestByHandle(c->knowledge, target->GetHandle());
    if (record != nullptr) ActorKnowledge::MarkEntry9(c->knowledge, record);
}

// Three ages must all be large enough: the coordinator's stamp for the target, this character's
// own last event, and the group's freshest record of the target. The first two limit how often the
// event is raised, the third makes sure the target really is news.
void RaiseUnseenTargetEvent(Character* c, const Character* target, GameTime now) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(c);
    if (coordinator == nullptr || target == nullptr) return;
    // Starting from zero holds the event back unless the coordinator writes a larger age; the same
    // goes for the freshness value below.
    GameTime sincePost = 0;
    ActorCoordinator::ElapsedSinceMemberStamp(coordinator, &sincePost, target->GetHandle());
    if (sincePost <= kUnseenTargetEventGap || now - c->eventStamp <= kUnseenTargetEventGap) return;
    GameTime freshest = 0;
    ActorCoordinator::MinRecordValueFor(coordinator, &freshest, target->GetHandle());
    if (freshest <= kUnseenTargetAge) return;
    KeyedValue inline_[4];
    LockedKeyVector values;
    values.vector.items = inline_;
    values.vector.capacity = 4;
    SortedKeyInsertResult result;
    const auto* item = static_cast<const InventoryItem*>(target->GetActionItem());
    const int32_t engagements = target->engagement.attackerCount;
    // The third key depends on whether the target is engaged. With 3 attackers the engagement key
    // carries 3; with none the other key is used and carries 1, so the value is at least 1 either
    // way.
    const uint64_t keys[3] = {kEventTargetIdKey, kEventTargetItemKey,
                              engagements > 0 ? kEventEngagementKey : kEventNoEngagementKey};
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[0], TypedValue::MakeKey(target->scriptId));
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[1],
                                    TypedValue::MakeKey(item != nullptr ? Item::GetKey(item) : 0));
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[2],
                                    TypedValue::MakeInt(engagements > 0 ? engagements : 1));
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, c->GetHandle(), 0, 1, nullptr);
    EventService::RaiseFromContext(EventService::Get(), kUnseenTargetEvent, &context, &values, nullptr, 0);
    // The values are handed to the event by address, so they may be freed only after it has been
    // raised.
    SortedKeyVector::Free(&values.vector);
    // Stamped only when the event was raised; a refused attempt does not restart the gap.
    c->eventStamp = now;
}

// On level setting 5 a spawned character's misses are shown too while the level's marker is
// in the world.
bool ShowsSpawnedMisses() {
    // The cheap level test comes first, so the entity pool is walked, under its lock, only on that
    // one level.
    if (LevelSettings::GetLevelSetting() != kShownMissLevel) return false;
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return false;
    bool present = false;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::All, [&](WorldEntity* entity) {
        // The flag is overwritten for each entity visited, so the walk has to stop at the first
        // match. Returning false asks for that; going on would let the next entity clear the
        // result.
        present = IsKindOf(entity->GetHandle(), kShownMissMarkerType);
        return !present;
    });
    return present;
}

// A developer sees where a selected character (or, under the switch, every character) aims a
// decided action: from its aim origin to the point, and on to the target.
void DrawDecidedAim(const Character* c, const WorldEntity* target, const Vec4& aim) {
    const DebugContext* context = GetDebugContext();
    const bool selected = context != nullptr && DebugContext::IsSelected(context, c->scriptId);
    if (!selected && ItemActionDebugDrawSwitch == 0) return;
    Vec4 origin{};
    c->GetAimOrigin(&origin);
    DebugDraw::Line(origin, aim, kDebugColourRed);
    DebugDraw::Text(origin, "aim origin", kDebugColourRed);
    DebugDraw::Text(aim, "aim point", kDebugColourRed);
    if (target == nullptr) return;
    DebugDraw::Line(aim, target->transform.position, kDebugColourRed);
    DebugDraw::Text(target->transform.position, "target", kDebugColourRed);
}

// Where a hit lands: the override's transform, entity and point; else, for a socketed item, the
// target with a critical hit on its nearer critical socket.
void PlaceHit(const Character* c, const ItemComponent* item, const WorldEntity* target, bool critical,
              const Vec4& aim, ItemActionRequest* request) {
    const AimOverride& override = c->control.aimOverride;
    if (override.overrideActive != 0) {
        request->hasTransform = override.hasTransform;
        request->hitTransform = override.overrideTransform;
        request->hitEntity = override.overrideHandle;
        request->hitPointKey = AimOverride::GetPointKey(override);
        return;
    }
    const ItemCooldownRecord* timing = Item::GetCooldownRecord(item);
    if (timing == nullptr || timing->socketFlag == 0 || target == nullptr) return;
    Vec4 origin{};
    c->GetAimOrigin(&origin);
    // The default key remains when the hit is not critical or when neither socket is found close
    // enough.
    request->hitPointKey = AimOverride::kDefaultPointKey;
    if (critical) {
        // Squared distances are compared, starting at twice the squared distance to the aim point,
        // so a socket may lie up to about 1.41 times as far away. With the aim point 10 units off
        // the limit is 200: a socket at 14 units (196) qualifies, one at 15 (225) does not.
        float nearest = 2.0f * Dot3(aim - origin, aim - origin);
        for (const uint64_t key : {kCriticalSocketA, kCriticalSocketB}) {
            Vec4 socket{};
            if (!FindSocketPoint(target, key, &socket) || !(Dot3(socket - origin, socket - origin) < nearest))
                continue;
            nearest = Dot3(socket - origin, socket - origin);
            request->hitPointKey = key;
        }
    }
    request->hitEntity = target->GetHandle();
}

// The default module's override aims the action itself and passes its flags on.
void ApplyOverrideAim(const Character* c, Vec4* aim, ItemActionRequest* request) {
    const AimOverride& override = c->control.aimOverride;
    const OverridePoint source = FindOverrideAimPoint(override, aim);
    if (source == OverridePoint::kSocket) request->overrideKey = override.pointKey;
    request->flags1 &=
        static_cast<uint8_t>(~(ItemActionRequest::kSpawnFlagOne | kFlags1OverrideShown | kFlags1AlwaysHits));
    if ((override.aimFlags & kAimFlagShown) != 0) request->flags1 |= kFlags1OverrideShown;
    if (override.hitMode == 3) request->flags1 |= kFlags1AlwaysHits;
    request->flags0 &= static_cast<uint8_t>(~ItemActionRequest::kMissRoll);
    if ((override.aimFlags & kAimFlagMissRoll) != 0) request->flags0 |= ItemActionRequest::kMissRoll;
    // This replaces the whole word, so a critical bit put there earlier stays only if the
    // override's aim flags contain it too.
    request->flagWord = override.aimFlags;
}

bool AimsAtPosition(const Character* c) {
    const auto* item = static_cast<const InventoryItem*>(c->GetActionItem());
    return item != nullptr && Item::GetKey(item) == kPositionAimedItem;
}

// Reads the override's flags, so it has to run before the override is reset at the end of the
// action.
void NoteEquipment(const Character* c) {
    if ((c->control.aimOverride.aimFlags & kAimFlagNoEquipmentNotice) != 0) return;
    if (EquipmentComponent* equipment = CharacterComponentTable::GetEquipmentObject(c->GetComponentTable()))
        equipment->OnItemUsed();
}

// The player is exposed to the target: weak, or running at it while the target knows it.
bool IsPlayerExposedTo(const Character* player, const Character* target, float distance) {
    if (ConditionComponent::GetCondition(&player->condition) < kMissLowCondition) return true;
    if (distance >= kMissApproachDistance || !player->IsStateFlagJ()) return false;
    Vec4 motion{};
    player->GetMotionVector(&motion);
    const Vec4 toTarget = target->transform.position - player->transform.position;
    const float speed = Length3(motion);
    if (speed <= 0.0f || distance <= 0.0f ||
        !(Dot3(motion * (1.0f / speed), toTarget * (1.0f / distance)) > kDodgeCosine))
        return false;
    if (target->knowledge == nullptr) return false;
    RwSharedHold hold(&target->knowledge->Lock);
    const KnowledgeEntryBase* record =
        ActorKnowledge::FindNewestByHandle(target->knowledge, player->GetHandle());
    return record != nullptr && record->StateTestG();
}

bool IsPlayerTargeting(const Character* player) {
    const TargetingObject* targeting = Entity::GetTargetingObject(player);
    return targeting != nullptr && targeting->target.IsLive();
}

// Whether a spawned character's action misses the player's side on purpose: each reason that
// holds raises the chance, and only the last group of reasons rolls it (one draw).
bool RollsDeliberateMiss(const Character* c, const WorldEntity* target, GameTime now) {
    const Character* player = Character::CastAny(GetPlayerCharacter());
    const Character* t = Character::Cast(const_cast<WorldEntity*>(target));
    if (player == nullptr || t == nullptr || c->eventTracker == nullptr) return false;
    const CharacterComponent0* motion = CharacterComponentTable::GetMotionComponent(t->GetComponentTable());
    if (motion == nullptr || motion->IsLocked()) return false;
    // A target with a distinguished lookup entry is not missed on purpose, unless it is a variant
    // E character.
    if (Character::HasDistinguishedLookupEntry(t) &&
        CharacterVariantE::CastAny(const_cast<Character*>(t)) == nullptr)
        return false;
    const float distance = Distance3(t->transform.position, player->transform.position);
    const bool near = distance < kMissNearDistance;
    const GameTime quiet = EventTracker::TimeSinceB(c->eventTracker, now);
    const bool playerTracked = Character::ResolveFallbackTrackedEntity(t) == player;
    float chance = 0.0f;
    Vec4 probe{};
    t->GetProbeVelocity(&probe);
    // This reason and the next only prepare a chance. It takes effect if the conditions further
    // down hold as well; otherwise the function returns false and the chance is dropped.
    if (near && quiet > kMissLongQuietWindow && Length3(probe) > kDodgeSpeed) chance = kMissWhileRunning;
    if (distance < kMissCloseDistance && quiet > kMissQuietWindow && playerTracked && t->IsStateFlagE() &&
        t->IsIdle() && now - t->contactStamp < kMissContactWindow)
        chance = std::max(chance, kMissWhileInContact);
    // The gate for every deliberate miss: the target is near the player and tracks the player, the
    // character's tracker has been quiet long enough, and the player is exposed.
    if (!near || quiet <= kMissQuietWindow || !playerTracked || !IsPlayerExposedTo(player, t, distance))
        return false;
    if (now - CharacterComponent0::GetFirstStamp(motion) <= kMissFirstStampWindow ||
        now - CharacterComponent0::GetContactStamp(motion) <= kMissQuietWindow)
        return false;
    if (IsPlayerTargeting(player)) chance = std::max(chance, kMissWhileTargeted);
    if (t->IsStateFlagE() && t->IsIdle() && now - t->lastActionStamp < kMissActedWindow)
        chance = std::max(chance, kMissWhileActing);
    if (HasTag(player, kMissMarkA) || HasTag(player, kMissMarkB)) chance = std::max(chance, kMissWhileMarked);
    // For example, contact (0.4) and targeting (0.5) together give 0.5, and a draw of 0.45 then
    // misses. With no reason the chance is 0 and no random number is drawn.
    return chance > 0.0f && RandomFloat01() < chance;
}

// The shot's final point: a keyed aim point near the line of fire when the record's miss
// chance asks for one, else the validator's confirmed point, else the aim solver's.
void RefineAimPoint(Character* c, WorldEntity* target, const ActionRecord* record, bool known, Vec4* aim) {
    Vec4 origin;
    c->GetAimOrigin(&origin);
    const Character* targetCharacter = Character::Cast(target);
    TargetSlots* slots = targetCharacter != nullptr ? targetCharacter->targetSlots : nullptr;
    if (record->missAim > RandomFloat01() &&
        SelectKeyedTargetNearSegment(c->GetHandle(), slots, origin, aim, nullptr, nullptr))
        return;
    const LookAheadValidator* validator = c->lookAheadValidator;
    if (validator != nullptr && validator->ConfirmsPoint(*aim)) return;
    const Vec4 velocity = MotionOf(target);
    const EntityHandle targetHandle = target != nullptr ? target->GetHandle() : EntityHandle{};
    ComputeAimPoint(aim, c->GetHandle(), targetHandle, !known, origin, *aim, velocity, record);
}

}  // namespace

// Returns false only when the action cannot start: no item, no action record, or a target state
// the record does not allow. An action held back by the team history still returns true, since it
// has been submitted and counted.
bool Character::PerformActionOnTarget(WorldEntity* target, const uint64_t* option, bool aimAtBody) {
    const ActionRecord* record = ActionRecordOf(this);
    ItemComponent* item = ItemComponentOf(this);
    if (target == nullptr) target = ResolveFallbackTrackedEntityTouched(this);
    const AimOverride& override = control.aimOverride;
    // An override with its own transform aims at a place, so even a target passed in is dropped.
    // All steps that need a target character, the team history among them, are then skipped.
    if (override.overrideActive != 0 && override.hasTransform != 0) target = nullptr;
    if (item == nullptr || record == nullptr) return false;
    const Character* targetCharacter = Cast(target);
    if (targetCharacter != nullptr && targetCharacter->stateWord == kTargetStateNeedsFlag &&
        record->stateFlag == 0)
        return false;

    // Read once, so that all stamps and intervals of this action agree.
    const GameTime now = NowOf(this);
    Vec4 aim = ChooseAimPoint(this);
    TakeModulePoint(this, &aim);
    ItemActionRequest request{};
    request.shooter = GetHandle();
    if (option != nullptr) request.option = *option;
    if (record->flagA != 0 || GetTierRecord0()->actionFlag != 0)
        request.flags1 |= ItemActionRequest::kFlaggedAction;
    // Has to follow the step above: the near distance takes back the flag that the record or the
    // tier has just set.
    if (record->flagB != 0 && Distance3(aim, transform.position) < GetTierRecord1()->nearDistance)
        request.flags1 &= static_cast<uint8_t>(~ItemActionRequest::kFlaggedAction);

    bool hit = false;
    bool critical = false;
    bool secondary = false;
    // The count runs down to one full hit. With 3, the next two actions carry amount 0 and do not
    // hit, the third carries 10000 and hits, and the one after that is decided normally. Critical
    // and secondary stay false throughout, and the aim is the view point.
    if (forcedResultCount != 0) {
        const bool full = forcedResultCount == 1;
        request.amount = request.amountB = full ? kForcedFullAmount : 0;
        hit = full;
        if (full) request.flags0 |= ItemActionRequest::kHit;
        request.flags0 &= static_cast<uint8_t>(~ItemActionRequest::kShownMiss);
        --forcedResultCount;
        GetViewPoint(this, &aim);
    } else {
        // Hit modes 1 and 3 both force the hit, but only mode 3 also holds against a target the
        // character does not know of. A forced hit does not use up a free hit.
        const bool forced = override.overrideActive != 0 && (override.hitMode == 1 || override.hitMode == 3);
        // One local player: every actor's interval is timed by the first target stamp.
        const bool intervalOk =
            targetCharacter != nullptr && now - targetStamps[0] > SecondsToClockTicks(record->interval);
        bool free = freeHitCount >= 1 && !(record->needsReady != 0 && !intervalOk) &&
                    !IsDodging(this, target, aim) && !forced;
        const TierRecord1* tier = GetTierRecord1();
        // The tier does not just refuse a free hit for this action: it discards all that were
        // saved up.
        if (tier->noFreeHits != 0 || (tier->noFreeHitsWithinInterval != 0 && !intervalOk)) {
            freeHitCount = 0;
            free = false;
        }
        const bool blocked = IsTargetBlocked(this, target, nullptr);
        const float chance = GetHitChanceFor(target, record, nullptr, true);
        // A blocked target skips the roll, so the hit pattern does not advance for it.
        bool rolled = !blocked && HitPattern::Roll(&hitPattern, chance);
        // A free hit is spent whatever the roll gave, and it does not turn a failed roll into a
        // hit. Unless the record sets freeHitAlways, a successful roll counts only if the record
        // also has freeHit.
        if (free && freeHitCount >= 0) {
            --freeHitCount;
            if (record->freeHitAlways == 0) rolled = rolled && record->freeHit != 0;
        }
        hit = forced || rolled;
        const bool known = IsEntityKnownWithin(this, target, kKnownWithinSeconds);
        if (target != nullptr && !known && (IsInOverrideState() || IsModuleZeroActive(this)) &&
            !(override.overrideActive != 0 && override.hitMode == 3))
            hit = false;
        const uint32_t optionA = behaviourState != nullptr ? behaviourState->optionWordA : 0;
        const bool inLookup = (optionA & kNoHitInLookupBit) != 0 && HasDistinguishedLookupEntry(this);
        // Comes after the forced hit was taken into account, so the lookup bit and the switch
        // cancel even that.
        if (inLookup || ItemActionNoHitSwitch != 0) hit = false;
        // The tests stop at the first that holds, so a free critical draws no random number. The
        // result is then tied to the hit: a critical that does not hit is dropped.
        critical = (free && record->freeHitAlways != 0 && intervalOk) ||
                   GetActionFactorFor(target, record, nullptr) > RandomFloat01() ||
                   (override.aimFlags & kAimFlagCritical) != 0;
        critical = critical && hit;
        if (ItemActionAlwaysHitSwitch != 0) hit = critical = true;
        if (critical) {
            request.flags0 |= ItemActionRequest::kCritical;
            request.flagWord |= ItemActionRequest::kCriticalWord;
        }
        // Tested only for a hit that is not critical, so a request carries at most one of the two.
        secondary = hit && !critical && TestActionValue();
        if (secondary) request.flags2 |= ItemActionRequest::kSecondary;
        if (HasSpawnFlagOne(this) && RollsDeliberateMiss(this, target, now))
            request.flags0 |= ItemActionRequest::kMissRoll;
        if (override.overrideActive != 0 && (override.aimFlags & 0x100) != 0)
            request.flags0 |= ItemActionRequest::kOverrideBit8;
        if (hit) request.flags0 |= ItemActionRequest::kHit;
        // A miss by a character with the spawn flag is left unmarked, except on the level where
        // such misses are shown.
        if (!hit && (!HasSpawnFlagOne(this) || ShowsSpawnedMisses()))
            request.flags0 |= ItemActionRequest::kShownMiss;
        // Later rules win. A critical replaces the computed amount with the record's critical
        // amount if it has one, and a free hit on a record with freeHit ends at 1 even then.
        int32_t amount = inLookup ? 0 : ComputeActionAmount(this, target, hit, secondary);
        if (critical && record->criticalAmount != 0) amount = record->criticalAmount;
        if (free && record->freeHit != 0) amount = 1;
        if (hit) PlaceHit(this, item, target, critical, aim, &request);
        // Each step may replace the point of the one before: the secondary point wins over the
        // body point, and an item aimed at positions wins over both and also skips the override's
        // aim and the refinement.
        if (target != nullptr && aimAtBody) aim = NamedPointOf(target, kBodyPoint);
        if (target != nullptr && secondary) aim = NamedPointOf(target, kSecondaryPoint);
        if (target != nullptr && AimsAtPosition(this)) {
            aim = target->transform.position;
        } else {
            if (IsDefaultModuleOverride(this)) ApplyOverrideAim(this, &aim, &request);
            // A hit keeps the point chosen for it; the solver's miss offset is for shots that miss.
            if (!hit) RefineAimPoint(this, target, record, known, &aim);
        }
        request.amount = amount;
        request.amountB = record->amountB;
        DrawDecidedAim(this, target, aim);
    }

    // Zero only while an active override has hit mode 2; the mode left in an inactive override is
    // ignored.
    request.hitValue.x = override.hitMode == 2 && override.overrideActive != 0 ? 0.0f : 1.0f;
    request.target = target != nullptr ? target->GetHandle() : EntityHandle{};
    request.aimPoint = aim;
    request.hasAimPoint = 1;
    if (HasSpawnFlagOne(this)) request.flags1 |= ItemActionRequest::kSpawnFlagOne;
    // The sink receives the request before the team history is asked, so it hears of held-back
    // actions too, and it does not see the critical flag that may be added further down.
    ItemComponent::GetActionSink(item)->Submit(request);

    CountAction(this, now);
    const int32_t members = GetCoordinatorCount(this);
    if (targetCharacter != nullptr) {
        // Stamped for an amount other than zero even if the action is then held back. The
        // deliberate miss roll reads this stamp on a character that is the target.
        if (request.amount != 0) contactStamp = now;
        const bool noOverride = override.overrideActive == 0;
        const TeamHistoryLimits* limits = TeamActionHistory::GetLimits(GetSharedSettingsRecord()->historyKey);
        const GameTime window = SecondsToClockTicks(limits->windowSeconds);
        // Once the window is full, the curve's value for the group size is the chance of acting
        // anyway: at 0.8 a draw of 0.5 goes ahead and a draw of 0.9 is held back. An active
        // override is held back only in repeat mode 3.
        if (TeamActionHistory::CountRecent(team, now, window) >= limits->maxCount &&
            Curve::Evaluate(static_cast<float>(members), &limits->curve) < RandomFloat01() &&
            (noOverride || override.repeatMode == 3)) {
            TeamActionHistory::Insert(now, scriptId, members, team);
            // Flags the entry inserted just above, so nothing may be inserted in between.
            // Returning here leaves the override in place and skips the item, the events and the
            // record's mark.
            TeamActionHistory::FlagNewest(team);
            Stats::Record(kHeldBackStat, 1, transform.position);
            ++heldBackActions;
            AimRunCounts::NoteAction(true);
            return true;
        }
    }
    if (hit && !critical && targetCharacter != nullptr && IsTargetApproachable(this, false))
        EventQueue::PostNamed(GetGlobalMessageQueue(), kApproachHitEvent, TypedValue::MakeKey(scriptId));
    if (ItemActionEventSwitch != 0 && hit && !critical &&
        (request.flags0 & ItemActionRequest::kShownMiss) == 0) {
        // Changes the request after the sink had it, so only the item's own action below treats
        // this hit as critical.
        request.flags0 |= ItemActionRequest::kCritical;
        EventQueue::PostNamed(GetGlobalMessageQueue(), kShownHitEvent);
    }
    ItemComponent::PerformAction(item, &request);
    NoteEquipment(this);
    AimRunCounts::NoteAction(false);
    // The override is a reference to the live control state, so it is read here as it stands after
    // the item acted. Repeat modes 0 and 1 end it after one action but leave its other fields; the
    // next action that finds it inactive resets them all.
    if (IsDefaultModuleOverride(this) && (override.repeatMode == 0 || override.repeatMode == 1)) {
        control.aimOverride.overrideActive = 0;
    } else if (override.overrideActive == 0) {
        control.aimOverride = AimOverride{};
    }
    TellItemInNetworkedSession(this);
    // An action that went ahead is entered only now and without the flag, so it did not count
    // against its own limit.
    if (targetCharacter != nullptr) TeamActionHistory::Insert(now, scriptId, members, team);
    RaiseUnseenTargetEvent(this, targetCharacter, now);
    MarkTargetRecord(this, target);
    return true;
}

// Fires along the item's own direction with no target, so there is no hit roll, team history or
// change to the override. Without an item it returns before anything is counted.
void Character::PerformActionUntargeted(uint32_t units, bool spread, const uint64_t* option, bool flagged) {
    const float scale = behaviourState != nullptr ? behaviourState->amountScale : 1.0f;
    // The fraction is cut off, not rounded: 7 units at a scale of 1.5 give 10.
    const int32_t amount = static_cast<int32_t>(std::trunc(static_cast<float>(units) * scale));
    ItemComponent* item = ItemComponentOf(this);
    if (item == nullptr) return;
    ItemActionRequest request{};
    request.shooter = GetHandle();
    request.amount = request.amountB = amount;
    if (option != nullptr) request.option = *option;
    if (!flagged) request.flags1 |= ItemActionRequest::kFlaggedAction;
    const ItemData* data = Item::GetData(static_cast<const InventoryItem*>(GetActionItem()));
    // The character's own transform serves as the muzzle when the item has no data; otherwise the
    // item's transform is combined with it.
    Transform muzzle = transform;
    if (data != nullptr) Transform::Multiply(&muzzle, Item::GetTransform(data), &transform);
    Vec4 direction = Transform::Rotate(&muzzle, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    if (spread) {
        // A draw of 0.5 gives no turn and a draw of 0.8 gives 15 degrees. Yaw and pitch are drawn
        // separately, so the spread fills a square rather than a cone.
        const float yaw = (RandomFloat01() * kDefaultRange - kDefaultRange * 0.5f) * kDegreesToRadians;
        const float pitch = (RandomFloat01() * kDefaultRange - kDefaultRange * 0.5f) * kDegreesToRadians;
        const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
        const Vec4 turned{direction.x * cy + direction.z * sy, direction.y,
                          -direction.x * sy + direction.z * cy, 0.0f};
        // Yaw turns about the y axis first, then pitch about the fixed x axis. Both keep the
        // vector's length, so the aim point stays at the full range.
        direction = Vec4{turned.x, turned.y * cp - turned.z * sp, turned.y * sp + turned.z * cp, 0.0f};
    }
    request.aimPoint = muzzle.position + direction * kDefaultRange;
    request.hasAimPoint = 1;
    ItemComponent::GetActionSink(item)->Submit(request);
    ItemComponent::PerformAction(item, &request);
    AimRunCounts::NoteAction(false);
    TellItemInNetworkedSession(this);
    CountAction(this, NowOf(this));
}
