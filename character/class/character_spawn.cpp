// Character::InitialiseFromSpawn: a freshly constructed character becomes a live one from its
// spawn description, or is refused with the code that says why. What was made before a
// refusal stays attached to the character and goes with it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "animation/limb_ik.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/area_record.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/camera_track_hook.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_run_counts.h"
#include "character/class/character_spawn_settings.h"
#include "character/class/cue_binding.h"
#include "character/class/item_records.h"
#include "character/class/pose_values.h"
#include "character/class/query_components.h"
#include "character/class/scalar_source.h"
#include "character/class/tier_override_table.h"
#include "character/core/character_group_registry.h"
#include "character/core/hit_response_set.h"
#include "character/core/look_ahead_validator.h"
#include "character/core/movement_corrections.h"
#include "character/variants/character_variants.h"
#include "components/occupant_holder.h"
#include "components/table_parts.h"
#include "engine/actors/anchor_records.h"
#include "engine/actors/attachment_record.h"
#include "engine/actors/channel_set.h"
#include "engine/animation/animation.h"
#include "engine/animation/character_pose.h"
#include "engine/animation/clip_events.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/phase_result.h"
#include "engine/core/random.h"
#include "engine/data/data_loader.h"
#include "engine/data/keyed_registrations.h"
#include "engine/data/service_records.h"
#include "engine/interaction/item_entity.h"
#include "engine/memory/debug_allocation.h"
#include "engine/memory/made_object.h"
#include "engine/memory/memory.h"
#include "engine/memory/zeroed_object.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/movement_body.h"
#include "engine/navigation/point_list.h"
#include "engine/platform/session.h"
#include "engine/platform/session_identity.h"
#include "engine/players/player_lookup_table.h"
#include "engine/render/debug_markers.h"
#include "engine/render/effect_component.h"
#include "engine/render/scene_node.h"
#include "engine/world/engine_listener.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_index_table.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "entities/door_casts.h"
#include "entities/effect_slot_list.h"
#include "entities/types/bone_effects.h"
#include "entities/types/limb_controller_set.h"
#include "gameplay/requests/request_holder.h"
#include "navigation/inventory.h"
#include "navigation/nav_reference_record.h"
#include "navigation/target_slots.h"
#include "options/frame_state.h"
#include "options/local_player_team.h"
#include "options/tiered_records.h"
#include "targeting/damage/inventory_entity.h"
#include "tasks/control_link_record.h"
#include "tasks/controller_slots.h"
#include "tasks/situation_record.h"
#include "tasks/task_controller.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kInWorldState = 1;
// The bit of stampFlags the type record's stamp flag decides.
constexpr uint8_t kTypeStampFlag = 0x80;

// Description flags of the first set: the value, or its inverse, goes to one bit.
constexpr uint64_t kSpawnControllerType = 0x8871e1d46b886b68;
constexpr uint64_t kOriginFlagKey = 0x6262c31472a9372d;       // default true; bit 4 of originFlags := !value
constexpr uint64_t kLimbIkForbiddenKey = 0x36d349e190afe8b2;  // default false
constexpr uint64_t kLifecycleNoticeKey = 0x343469c963d0ce81;  // default false
constexpr uint64_t kLifecycleNoticeNextKey = 0xccc99d590a5ece0;  // default true
constexpr uint64_t kRecentMarkKey = 0x431ddb1480c43b07;          // default false; bit 3 of recentMarkFlags
// Description flags of the second set, all default false.
constexpr uint64_t kRecentMarkBit0Key = 0x4495f4e24f80053b;
constexpr uint64_t kRecentMarkBit1Key = 0x82e8cb47f286a99c;
constexpr uint64_t kNavFlagBit0Key = 0x9b4c7df349ea9df8;
constexpr uint64_t kUpdateFlagABit2Key = 0x3237fa1ebca87242;
constexpr uint64_t kUpdateFlagABit3Key = 0x4dd00174c538df14;
constexpr uint64_t kAwarenessBit7Key = 0x1957527268da9e6;
constexpr uint64_t kLatchBit1Key = 0xf73ac5ade121ffd1;
constexpr uint64_t kModeFlagBit5Key = 0x2cf4ccf3be826be0;   // first set, default true
constexpr uint64_t kQueryFlagBit5Key = 0x7cee8a6edb0da259;  // first set, default false
// Integer options of updateFlagsC: a non-zero value sets the bit.
constexpr struct {
    uint64_t key;
    uint8_t bit;
} kUpdateFlagCOptions[] = {{0x62380cb3eccb435a, 0x02},
                           {0x55231c3bb404929d, 0x04},
                           {0xcf1d31152c6b9540, 0x08},
                           {0xe9a508778e83b257, 0x10}};
constexpr uint64_t kQueryFlagBit7Key = 0xb30a3adadb9fa66c;
// Description flags read alone: the engine's per-entity option, and the one that clears bit 3
// of the entity state flags.
constexpr uint64_t kEntityOptionKey = 0xa562e5a62e92db64;
// The pairing fields a spawn description may give: heading a pair, and the head to join.
constexpr uint64_t kPairHeadKey = HashName64(std::string_view("pairHead"));
constexpr uint64_t kPairPartnerKey = HashName64(std::string_view("pairPartner"));
// The script id of the entity a character starts linked to (one spawned before it).
constexpr uint64_t kLinkedEntityKey = HashName64(std::string_view("linkedEntity"));
constexpr uint64_t kEntityStateBit3Key = 0x52bdb79fd9669420;
// The channels a character drives: a fixed table of fifteen keys; a reduced character takes
// the mask the named record gives, when the data has one.
constexpr uint64_t kChannelSetFlagKey = 0x8629c52002ad1941;
// A character hostile to the local player is flagged and announced unless this says not to.
constexpr uint64_t kQuietHostileKey = 0x940e74a976054820;
constexpr uint64_t kCameraTrackKey = 0xfe796b2740594625;
constexpr uint64_t kCharacterRegistrationKey = 0x6cfe7b69b4b2a1df;
// Types that carry debug markers and start with their physics active.
constexpr uint64_t kTwoMarkerType = 0x89085211bf245603;
constexpr uint64_t kOneMarkerType = 0x2090090e610c1300;
constexpr uint64_t kSecondMarkerKey = 0x9abd7e20cc35bc03;
constexpr uint8_t kMarkerColour[4] = {255, 128, 0, 255};
constexpr uint32_t kMarkerFlags = 0x800;
// The allocation tag of the character's debug text.
constexpr int32_t kDebugTextTag = 11;
// A config that sets this keeps the character from its loadout.
constexpr uint64_t kNoLoadoutField = 0xec2f5e28f67d2ff1;
// A configuration field of the character's config record.
constexpr uint64_t kConfigValueField = 0xcfa20b5db1e37f27;

constexpr uint64_t kBehaviourStartKey = 0x15d42823c507d22b;
constexpr uint64_t kBehaviourSecondStartKey = 0xaf4b74f5c561e389;
constexpr uint64_t kBehaviourOptionKey = 0x5bfba533155f0736;
constexpr uint64_t kBehaviourTargetMessage = 0x26529d7496dedb8e;
constexpr uint64_t kSpawnedEvent = 0xd727ef76e0c881e6;
constexpr uint64_t kPlayerStartValueKey = 0xde619f7a24fffb8e;
constexpr uint64_t kPlayerStartKey = 0x125a98770fdf00b4;
constexpr uint64_t kStartAnnouncementMessage = 0x451f23c8b8d713f1;
constexpr uint64_t kAnimationStartKey = 0xd930ab77e0c17c91;
constexpr uint64_t kAnimationStartParameter = 0x8544630f064bd359;
constexpr uint64_t kTierOverrideTableName = 0x382eec43e2069a75;
constexpr uint64_t kDefinitionGroupTuned = 0x467e203709e2bb15;
constexpr uint64_t kDefinitionGroupTyped = 0x3976b46019a423a6;
constexpr uint64_t kDefaultDefinitionId = 0xac228f830cd1491;
// The text a type key is hashed with for the definition reference of its type.
constexpr char kDefinitionSuffix[] = ".definition";

// What a refused spawn says.
constexpr const char* kNoTypeDefinitionText = "the spawn names no type definition the data holds";
constexpr const char* kNoPoolSlotText = "the world's character pool has no room for the character";
constexpr const char* kDuplicateScriptIdText = "another entity of the world has the same script id";
constexpr const char* kNoTickProfileText = "the spawn's tick profile is not in the data";
constexpr const char* kNoChannelText = "an animation channel of the character does not resolve";
constexpr const char* kNoItemDefinitionText = "the character's item record names no item definition";
// Read from the spawn while the slot-19 component asks for it.
constexpr uint64_t kParameterByteKey = 0xe0a58303a5847ea3;

// The team a type code picks for a character whose spawn names none; kNoTeam for the rest.
uint8_t TeamOfTypeCode(int32_t code) {
    if (code >= 2 && code <= 8) return 6;
    if (code >= 9 && code <= 12) return 3;
    if (code >= 13 && code <= 17) return 4;
    if (code >= 18 && code <= 22) return 5;
    return kNoTeam;
}

void SetBit(uint8_t* flags, uint8_t bit, bool on) {
    *flags = on ? static_cast<uint8_t>(*flags | bit) : static_cast<uint8_t>(*flags & ~bit);
}

void Refuse(SpawnResult* out, Character* character, const char* text) {
    Entity::SetSpawnError(character, text);
    *out = SpawnResult{};
    out->code = Character::kSpawnRefused;
}

// For the classes that take their memory from the current heap through their own operator new.
template <typename T>
T* NewOrNull() {
    try {
        return new T;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Keeps only the turn about the vertical axis: x and z of the quaternion go, and (0, y, 0, w)
// is normalised with one refinement step of the reciprocal square root.
void KeepHeadingOnly(Quat* rotation) {
    const float lengthSq = rotation->y * rotation->y + rotation->w * rotation->w;
    if (lengthSq <= 0.0f) {
        *rotation = Quat{};
        return;
    }
    float inverse = 1.0f / std::sqrt(lengthSq);
    inverse = inverse * (1.5f - 0.5f * lengthSq * inverse * inverse);
    *rotation = {0.0f, rotation->y * inverse, 0.0f, rotation->w * inverse};
}

struct ScriptIdSearch {
    const Character* self;
    bool found;
};

bool VisitForScriptId(WorldEntity* entity, void* context) {
    auto* search = static_cast<ScriptIdSearch*>(context);
    if (entity == search->self || entity->scriptId != search->self->scriptId) return true;
    search->found = true;
    return false;
}

// Script id 0 is what most spawns leave unset, so only non-zero ids can be duplicates.
bool HasDuplicateScriptId(const Character* character) {
    if (character->scriptId == 0) return false;
    ScriptIdSearch search{character, false};
    WorldGroupIterator iterator{};
    ForEachInWorldList(&iterator, WorldGroup::Characters, &VisitForScriptId, &search, 0);
    return search.found;
}

void ReadIdentity(Character* character, const SpawnParameterSet* description, const TuningRecord& tuning) {
    uint64_t name = description != nullptr ? description->name : 0;
    uint64_t second = description != nullptr ? description->secondName : 0;
    uint64_t scriptId = description != nullptr ? description->scriptId : 0;
    if (scriptId == 0) {
        name = SpawnParameterSet::QueryName(description, character->nameHash);
        second = SpawnParameterSet::QuerySecondName(description, character->secondName);
        scriptId = SpawnParameterSet::QueryScriptId(description, character->scriptId);
        const bool placedBySession =
            description != nullptr && description->placement != nullptr &&
            (description->placement->flags & SpawnParameterSet::PlacementRecord::kPlacedBySession) != 0;
        if (placedBySession) Session::TranslateIdentity(description->sessionSlot, &name, &second, &scriptId);
    }
    (void)tuning;
    character->nameHash = name;
    character->secondName = second;
    character->scriptId = scriptId;
    std::snprintf(character->displayName, sizeof(character->displayName), "character %016llx",
                  static_cast<unsigned long long>(name));
}

// A character its placement starts held keeps this blocker until something sets another.
ActionBlocker g_placementBlocker;

// The world-entity flag bytes the placement gives, added to what the character has.
void ApplyPlacementFlags(Character* character, const SpawnParameterSet* description) {
    if (description == nullptr) return;
    character->auxFlags |= description->auxFlags;
    if (description->actionBlocked != 0) character->SetActionBlocker(&g_placementBlocker);
}

// What every life starts without: no override, empty override sets, the approach not yet
// seen and the character still since now.
void ResetOverrides(Character* character) {
    character->forceCondition = 0;
    character->overrideId = 0;
    character->overrideSet.count = 0;
    character->overrideSetB.count = 0;
    character->trackedStillStamp = GetFrameTime();
    character->playerApproachStamp = kNeverTime;
}

void ApplyReducedMode(Character* character, const TuningRecord& tuning) {
    const bool reduced = tuning.reducedModeRequested != 0 && !GetCharacterSpawnSettings().ignoreReducedMode;
    SetBit(&character->flags, Character::kReducedModeFlags, reduced);
}

void ResolveTeam(Character* character, const TuningRecord& tuning, const SpawnParameterSet* description,
                 const CharacterTypeRecord* type) {
    uint8_t team = kNoTeam;
    ReadTeamFromPropertyBag(&tuning, &team, description);
    if (team == kNoTeam) team = TeamOfTypeCode(type->typeCode);
    if (team != kNoTeam) character->SetTeam(team);
    // Once set, the player-team flag stays: a later team change does not clear it.
    if (character->team == 7 || character->team == 2) character->worldFlags |= Character::kPlayerTeamFlag;
}

bool IsPlayerTeam(const Character* character) {
    return (character->worldFlags & Character::kPlayerTeamFlag) != 0;
}

// The stamps a life starts with: what has not happened yet is unset, what starts now is now,
// and the hold that has no end yet never ends.
void ResetPerLifeStamps(Character* character, GameTime now) {
    GameTime* unset[] = {&character->linkVetoStamp,
                         &character->playerLookupStamp,
                         &character->timedModeEnd,
                         &character->screenSizeStamp,
                         &character->primaryRecordLostStamp,
                         &character->noticeStamp,
                         &character->lastActionStamp,
                         &character->pulseSignalStamp,
                         &character->randomSignalDue,
                         &character->externalPeakStamp,
                         &character->sightStamp};
    for (GameTime* stamp : unset) *stamp = kNeverTime;
    for (GameTime& stamp : character->slotStamps) stamp = kNeverTime;
    character->holdEndStamp = kFarFuture;
    character->linkClearStamp = now;
    character->placementStamp = now;
    Character::SetStamp(character, Character::kLocalTargetStampSlot, now);
}

void ResetPerLifeState(Character* character, const CharacterTypeRecord* type) {
    const bool reduced = character->IsReduced();
    const bool fullUpdate = !reduced || GetCharacterSpawnSettings().fullUpdateRateWhenReduced;
    ResetPerLifeStamps(character, GetFrameTime());
    character->recordItemValue = 0.0f;
    character->activityAccumulator = 0.0f;
    character->externalPeakPoint = kDefaultVector;
    character->listOverrideKey = 0;
    character->signalSettingsKey = type->postUpdateRecordKey;
    character->updateRateWord = fullUpdate ? Character::kFullUpdateRate : 0;
    SetBit(&character->latchFlags, 0x01, false);
    SetBit(&Character::InteractionFlags(character), 0xf0, false);
    SetBit(&character->awarenessFlags, 0x02, false);
    SetBit(&character->recentMarkFlags, 0x28, false);
    SetBit(&character->modeFlags, 0x05, false);
    SetBit(&character->navFlags, 0x20, false);
    SetBit(&character->updateFlagsB, 0x0b, false);
    if (!fullUpdate) SetBit(&character->updateFlagsB, 0x40, false);
    SetBit(&character->originFlags, 0x08, false);
    SetBit(&character->updateFlagsC, 0xc0, true);
    SetBit(&character->modeFlags, 0x10, true);
    SetBit(&character->recentMarkFlags, 0x10, true);
    HandleAndTransform::Init(&character->reference);
}

// A zero-filled object of a class with a virtual destructor, built in the current heap.
template <typename T>
T* MakeZeroedObject() {
    void* block = MemAlloc(sizeof(T));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(T));
    return ConstructZeroed<T>(block);
}

// The most team mates one refresh of a nearby list weighs.
constexpr uint32_t kNearbyCapacity = 32;

void CreateOwnedObjects(Character* character) {
    const CharacterSpawnSettings& settings = GetCharacterSpawnSettings();
    const bool reduced = character->IsReduced();
    if (character->lookAheadPoints == nullptr) {
        character->lookAheadPoints = MakeZeroed<PointList>();
        if (character->lookAheadPoints != nullptr) PointList::Construct(character->lookAheadPoints, reduced);
    }
    if (character->knowledge == nullptr) Character::AttachKnowledge(character);
    if (character->nearbyListA == nullptr) Character::CreateNearbyLists(character, kNearbyCapacity);
    PerceptionState::Init(&character->perception, character->GetHandle());
    if (character->areaRecord == nullptr) character->areaRecord = MakeZeroedObject<AreaRecord>();
    if (!reduced || settings.targetSlotsWhenReduced) character->targetSlots = MakeZeroed<TargetSlots>();
    if (character->ownedBlockC == nullptr) character->ownedBlockC = MakeZeroed<Character::SpawnBlockC>();
    if (character->behaviourState == nullptr) character->behaviourState = BehaviourStateRecord::Create();
    if (character->situationRecord == nullptr)
        character->situationRecord = SituationRecord::Create(character->GetHandle());
    if (!reduced || settings.inventoryWhenReduced) character->inventory = NewOrNull<Inventory>();
    if (character->inventory != nullptr) Inventory::SetOwner(character->inventory, character->GetHandle());
    // A reduced character's sight sensor starts disabled.
    VariantSelector::Construct(&character->variantSelector, (character->flags & 0x40) != 0 ? 1 : 0);
    if (!IsPlayerTeam(character)) {
        character->ownedBlockA = MakeZeroed<Character::SpawnBlockA>();
        if (character->ownedBlockA != nullptr) character->ownedBlockA->reduced = reduced ? 1 : 0;
    }
    if (character->hitResponses == nullptr) {
        character->hitResponses = HitResponseSet::Create();
        if (character->hitResponses != nullptr)
            character->hitResponses->Init(character->GetHitThresholdRecord(nullptr, 100.0f));
    }
    if (character->ownedBlockG == nullptr) character->ownedBlockG = MakeZeroed<ControlLinkRecord>();
    if (character->ownedBlockG != nullptr) {
        ControlLinkRecord::Construct(character->ownedBlockG);
        ControlLinkRecord::Bind(character->ownedBlockG, character->GetHandle());
    }
}

// The records the spawn made early take the character (and the area record its description)
// once the character has its stages behind it.
void BindEarlyRecords(Character* character, const SpawnParameterSet* description) {
    if (character->areaRecord != nullptr) AreaRecord::Init(character->areaRecord, character, description);
    if (character->ownedBlockC != nullptr) character->ownedBlockC->handle = character->GetHandle();
}

void ReadFirstFlagSet(Character* character, const SpawnParameterSet* d, const TuningRecord& tuning) {
    SetBit(&character->originFlags, 0x10, !SpawnParameterSet::GetBool(d, kOriginFlagKey, true));
    character->limbIkAllowed = SpawnParameterSet::GetBool(d, kLimbIkForbiddenKey, false) ? 0 : 1;
    const bool notice =
        SpawnParameterSet::GetBool(d, kLifecycleNoticeKey, false) && tuning.forceNoNotice == 0;
    character->lifecycleNoticeByte = notice ? 1 : 0;
    character->lifecycleNoticeNext = SpawnParameterSet::GetBool(d, kLifecycleNoticeNextKey, true) ? 1 : 0;
    SetBit(&character->modeFlags, 0x20, SpawnParameterSet::GetBool(d, kModeFlagBit5Key, true));
    SetBit(&character->queryFlags, 0x20, SpawnParameterSet::GetBool(d, kQueryFlagBit5Key, false));
    SetBit(&character->recentMarkFlags, 0x08, SpawnParameterSet::GetBool(d, kRecentMarkKey, false));
}

void ReadSecondFlagSet(Character* character, const SpawnParameterSet* d) {
    if (SpawnParameterSet::GetBool(d, kEntityStateBit3Key, false)) character->frameFlags &= ~0x08u;
    SetBit(&character->updateFlagsA, 0x04, SpawnParameterSet::GetBool(d, kUpdateFlagABit2Key, false));
    SetBit(&character->updateFlagsA, 0x08, SpawnParameterSet::GetBool(d, kUpdateFlagABit3Key, false));
    SetBit(&character->navFlags, 0x01, SpawnParameterSet::GetBool(d, kNavFlagBit0Key, false));
    SetBit(&character->modeFlags, 0x40, false);
    SetBit(&character->recentMarkFlags, 0x01, SpawnParameterSet::GetBool(d, kRecentMarkBit0Key, false));
    SetBit(&character->awarenessFlags, 0x80, SpawnParameterSet::GetBool(d, kAwarenessBit7Key, false));
    SetBit(&character->latchFlags, 0x02, SpawnParameterSet::GetBool(d, kLatchBit1Key, false));
    SetBit(&character->recentMarkFlags, 0x02, SpawnParameterSet::GetBool(d, kRecentMarkBit1Key, false));
}

void PlaceWithHeadingOnly(Character* character, const SpawnParameterSet* description) {
    Transform* placed = description != nullptr ? description->spawnTransform : nullptr;
    if (placed == nullptr) return;
    KeepHeadingOnly(&placed->rotation);
    character->transform.rotation = placed->rotation;
}

void ResolveMovementMode(Character* character, const TuningRecord& tuning) {
    int32_t mode = 0;
    character->ComputeMovementMode(&mode);
    int32_t named = 0;
    if (NameHashToEnum(&named, tuning.movementModeName)) mode = named;
    character->movementMode = mode;
    character->movementModeAtSpawn = mode;
}

void CreateLaterObjects(Character* character) {
    const CharacterSpawnSettings& settings = GetCharacterSpawnSettings();
    character->ownedBlockD = MakeZeroed<Character::SpawnBlockD>();
    if (character->ownedBlockD != nullptr) {
        character->ownedBlockD->owner = character->GetHandle();
        character->ownedBlockD->words[3] = -1;
    }
    if (!character->IsReduced() || settings.keyedRecordsWhenReduced)
        character->ownedBlockE = MakeZeroed<Character::SpawnBlockE>();
}

// The first pose record's scale words take the type's pose scale; one draw of the shared
// random sequence happens here whether or not it is used, so every spawn moves it alike.
void SetUpPose(Character* character, const CharacterTypeRecord* type) {
    AnimationComponent* animation = Entity::GetAnimationComponent(character);
    if (PoseRecord* pose = AnimationComponent::GetPoseRecord(animation, 0)) {
        pose->scales[0] = 1.0f;
        pose->scales[1] = 1.0f;
        pose->scales[2] = type->poseScale;
        pose->scales[3] = 1.0f;
    }
    SetEntityPoseScalarOne(character);
    (void)RandomFloat01();
}

// Bits of the behaviour state's flag word: its first byte is bits 0 to 7, its second 8 to 15,
// its third 16 to 23.
constexpr uint32_t kBehaviourFlagA = 1u << 0;
constexpr uint32_t kBehaviourOption = 1u << 9;
constexpr uint32_t kBehaviourFlagB = 1u << 13;
constexpr uint32_t kBehaviourTargetTaken = 1u << 16;

void SetFlag(uint32_t* flags, uint32_t bit, bool on) {
    *flags = on ? *flags | bit : *flags & ~bit;
}

void SetBehaviourFlags(BehaviourStateRecord* state, const SpawnParameterSet* d, const TuningRecord& tuning) {
    SetFlag(&state->flags, kBehaviourFlagA, tuning.behaviourFlagA != 0);
    SetFlag(&state->flags, kBehaviourOption, SpawnParameterSet::GetBool(d, kBehaviourOptionKey, false));
    SetFlag(&state->flags, kBehaviourFlagB, tuning.behaviourFlagB != 0);
}

// A target the spawn names that the behaviour does not hold yet is taken over and announced.
void TakeBehaviourTarget(Character* character, BehaviourStateRecord* state, const TuningRecord& tuning) {
    const bool differs = tuning.behaviourTargetObject != state->spawnTargetObject ||
                         tuning.behaviourTargetValue != state->spawnTargetValue;
    if (!differs && state->spawnTargetIndex == -1) return;
    state->spawnTargetObject = tuning.behaviourTargetObject;
    state->spawnTargetValue = tuning.behaviourTargetValue;
    state->spawnTargetIndex = -1;
    SetFlag(&state->flags, kBehaviourTargetTaken, false);
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, kBehaviourTargetMessage, character->GetHandle(),
                     TypedValue::MakeKey(tuning.behaviourTargetObject, 7),
                     TypedValue::MakeKey(tuning.behaviourTargetValue, 7),
                     TypedValue::MakeKey(static_cast<uint64_t>(-1), 2));
}

struct ScriptIdLookup {
    uint64_t id;
    WorldEntity* found;
};

bool VisitForAnchor(WorldEntity* entity, void* context) {
    auto* lookup = static_cast<ScriptIdLookup*>(context);
    if (entity->scriptId != lookup->id) return true;
    lookup->found = entity;
    return false;
}

// The entity of the world's lists whose script id is the anchor id; a missing one is named
// and the anchor kept. Id 0 takes the default anchor record's live entity, or none; without
// that record the anchor is kept.
void ResolveAnchor(Character* character, const TuningRecord& tuning) {
    if (tuning.anchorEntityId == 0) {
        const AnchorRecord* record = AnchorRecords::Get(AnchorRecords::kDefault);
        if (record == nullptr) return;
        WorldEntity* anchor = record->handle.ResolveAndTouch();
        character->anchorEntity = anchor != nullptr ? anchor->GetHandle() : EntityHandle{};
        return;
    }
    ScriptIdLookup lookup{tuning.anchorEntityId, nullptr};
    for (int32_t group = 0; group < kWorldGroupCount && lookup.found == nullptr; ++group) {
        WorldGroupIterator iterator{};
        ForEachInWorldList(&iterator, static_cast<WorldGroup>(group), &VisitForAnchor, &lookup, 0);
    }
    if (lookup.found == nullptr) {
        LogWarning("character 0x%016llx: no entity has its anchor id 0x%016llx; the anchor is kept",
                   static_cast<unsigned long long>(character->nameHash),
                   static_cast<unsigned long long>(tuning.anchorEntityId));
        return;
    }
    character->anchorEntity = lookup.found->GetHandle();
}

void AnnounceSpawn(Character* character) {
    EventQueue::PostNamed(
        GetGlobalMessageQueue(), kSpawnedEvent, TypedValue::MakeHandle(character->GetHandle()),
        TypedValue::MakeHandle(EntityHandle::FromEntity(character->anchorEntity.Resolve())));
    SetBit(&character->originFlags, 0x04, false);
}

void ApplyStartKey(Character* character, const SpawnParameterSet* d, const TuningRecord& tuning) {
    if (IsPlayerTeam(character)) {
        const uint64_t value = SpawnParameterSet::GetU64(d, kPlayerStartValueKey, 0);
        if (value != 0) character->SetStartKey(kPlayerStartKey, value);
        return;
    }
    if (tuning.startKey == 0) return;
    character->SetStartKey(tuning.startKey, 0);
    if (tuning.startAnnouncement == 0) return;
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, kStartAnnouncementMessage, character->GetHandle());
}

void SetAnimationStartValue(Character* character, const SpawnParameterSet* d) {
    const int32_t value = SpawnParameterSet::GetInt(d, kAnimationStartKey, -1);
    if (value < 0) return;
    AnimationComponent* animation = Entity::GetAnimationComponent(character);
    AnimParameter* parameter = AnimationComponent::FindParameter(animation, kAnimationStartParameter);
    if (parameter == nullptr)
        parameter = AnimationComponent::AddParameter(animation, kAnimationStartParameter);
    if (parameter != nullptr) AnimParameter::SetFloat(parameter, static_cast<float>(value), 0.0f, 0);
}

void SetPhaseValue(Character* character) {
    const CharacterSpawnSettings& settings = GetCharacterSpawnSettings();
    const float low = static_cast<float>(character->scriptId & 0xffff);
    character->phaseValue = low * settings.phaseScale / settings.phaseDivisor - settings.phaseOffset;
}

// A character whose type is not its behaviour root is drawn apart, and its items with it.
void MarkSeparateBehaviour(const Character* character) {
    SceneNode::SetFlag(character, SceneNode::kSeparateBehaviourFlag);
    if (character->inventory == nullptr) return;
    for (int32_t i = 0; i < Inventory::GetItemCount(character->inventory); ++i) {
        const ItemEntity* entity = Item::GetEntity(Inventory::GetItem(character->inventory, i));
        if (entity != nullptr) SceneNode::SetFlag(entity, SceneNode::kSeparateBehaviourFlag);
    }
}

// A reduced character joins no coordinator unless the developer setting asks for it; every
// spawned character is marked as past this step.
void JoinCoordinatorUnlessReduced(Character* character) {
    if (!character->IsReduced() || GetCharacterSpawnSettings().coordinatorWhenReduced)
        Character::JoinCoordinator(character);
    character->stateFlags |= Character::kSpawnCoordinatedStateBit;
}

void RegisterIndex(Character* character) {
    if (character->IsReduced() && !GetCharacterSpawnSettings().coordinatorWhenReduced) return;
    character->registeredIndex = EntityIndexTable::Acquire(character->GetHandle());
}

// The engine's hash of (type key, fixed text): the key's hex text with the suffix.
uint64_t TypeDefinitionKey(uint64_t typeKey) {
    char text[48];
    const int written = std::snprintf(text, sizeof(text), "%016llx%s",
                                      static_cast<unsigned long long>(typeKey), kDefinitionSuffix);
    return HashName64(text, static_cast<size_t>(written));
}

// Inventories are sized by the kind of character: two type-code ranges have their own
// classes; the rest get the larger plain class only when they start with items.
int32_t InventorySizeClass(const Character* character, const CharacterTypeRecord* type) {
    if (type->typeCode == 4 || type->typeCode == 5) return 6;
    if (type->typeCode == 7 || type->typeCode == 8) return 12;
    // The plain class is 8 for a character that starts with the items of a loadout, unless
    // its config keeps it from them.
    const PropertyTree* config = character->GetConfigRecord();
    const bool skipsLoadout = config != nullptr && config->GetBool(kNoLoadoutField, false);
    const LoadoutRecord* loadout = Character::GetLoadoutDefinition(character);
    return !skipsLoadout && loadout != nullptr && loadout->entries[0] != nullptr ? 8 : 4;
}

// The spawn hands the driver the definition value it names, then keeps what the driver holds.
void ExchangeDriverValue(Character* character) {
    AnimationDriver* driver = character->GetAnimationDriver();
    if (driver == nullptr || character->tuningRecord == nullptr) return;
    TuningRecord* tuning = character->tuningRecord;
    if (tuning->definitionHolderValue != 0) driver->SetValue(tuning->definitionHolderValue);
    tuning->definitionHolderValue = driver->GetValue();
}

void ResetAwarenessStamps(Character* character) {
    character->characterLookup = static_cast<uint64_t>(kNeverTime);
    character->playerTestStampA = kNeverTime;
    character->playerTestStampB = kNeverTime;
}

// Without a value module the target stays 1.0; the smoothing starts from 0.
void StartModuleValue(Character* character) {
    character->moduleValueTarget = 1.0f;
    if (character->lookAheadValidator != nullptr)
        character->moduleValueTarget = character->lookAheadValidator->GetValue();
    character->moduleValueSmoothed = 0.0f;
}

// The item value starts at the first value of the item record's curve, kept within the
// limit; without a curve, at the limit.
void SetItemValue(Character* character, const ItemRecord* item) {
    const float limit = GetCharacterSpawnSettings().itemLimit;
    if (item == nullptr || item->curve == nullptr || item->curve->count == 0) {
        character->itemValue = limit;
        return;
    }
    character->itemValue = std::clamp(item->curve->values[0], 0.0f, limit);
}

// The stance component takes its own stance again, at once: a new life starts from it.
void KeepStance(Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    EquipmentComponent* stance = table != nullptr ? table->GetEquipmentComponent() : nullptr;
    if (stance != nullptr) stance->SetState(stance->GetStance(), true, false, 0.0f, 0);
}

// The inventory takes part once the character has its items, with its first carried item
// selected.
void StartInventory(Character* character) {
    if (character->inventory == nullptr) return;
    Inventory::Start(character->inventory);
    Inventory::SelectItem(character->inventory, Inventory::FindIndexOfKind(character->inventory, 4));
}

// An item whose definition asks for it gets the larger validator; the rest the smaller one,
// unless the entity is a door.
void CreateValueModule(Character* character, const ItemRecord* item) {
    if (character->lookAheadValidator != nullptr) return;
    const bool extended = item != nullptr && item->definition->extended != 0;
    if (extended) {
        character->lookAheadValidator = new ExtendedLookAheadValidator;
    } else if (CastToEntityTypeC(character) == nullptr && CastToSwingDoorEntity(character) == nullptr) {
        character->lookAheadValidator = new LookAheadValidator;
    }
    // The validator is built on the character's trigger: the item-action tasks hold it down.
    if (character->lookAheadValidator != nullptr && character->handleRecord == nullptr)
        character->handleRecord = &character->lookAheadValidator->record;
}

// An inventory entity that shares the character's script id serves it.
void AttachInventoryEntity(Character* character) {
    if (InventoryEntity* entity = FindInventoryEntityById(character->scriptId, character))
        InventoryEntity::AttachCharacter(entity, character->GetHandle());
}

void ReadUpdateOptions(Character* character, const SpawnParameterSet* d) {
    for (const auto& option : kUpdateFlagCOptions)
        SetBit(&character->updateFlagsC, option.bit, SpawnParameterSet::GetInt(d, option.key, 0) != 0);
    SetBit(&character->queryFlags, 0x80, SpawnParameterSet::GetBool(d, kQueryFlagBit7Key, false));
    SetBit(&character->updateFlagsC, 0x20, true);
}

// The selector follows the spawn's variant; the off-team record is bound to the character.
void BindStartRecords(Character* character) {
    VariantSelector::Bind(&character->variantSelector, character);
    Character::SpawnBlockA* block = character->ownedBlockA;
    if (block == nullptr) return;
    block->owner = character->GetHandle();
    block->value = 1;
    block->word = 0;
}

void ReadConfigValue(Character* character) {
    const PropertyTree* config = character->GetConfigRecord();
    character->configValue =
        config != nullptr ? static_cast<uint64_t>(config->GetInt(kConfigValueField, 0)) : 0;
}

// Every keyed parameter of the mask loads, or the spawn is refused; each loaded one joins the
// channel set with its byte.
bool ResolveChannels(Character* character) {
    // A set kept from an earlier life starts over.
    if (character->channelSet != nullptr) character->channelSet->count = 0;
    PhaseResult result;
    return PhaseSucceeded(*Character::LoadKeyedParameters(character, &result, character->channelSet));
}

// A character hostile to the local player is flagged and its engine object announced to the
// engine's listener, unless its description keeps it quiet.
// A description naming a linked entity links the character to it when it is in the world
// already; an id no entity has leaves the character unlinked.
void LinkFromSpawn(Character* character, const SpawnParameterSet* d) {
    const uint64_t scriptId = SpawnParameterSet::GetU64(d, kLinkedEntityKey, 0);
    if (scriptId == 0) return;
    if (WorldEntity* linked = World::FindEntityById(scriptId); linked != nullptr && linked != character)
        character->linkedEntity = linked->GetHandle();
}

// A description with pairing fields gives the character its own body record carrying them
// (over a copy of the body it had), and a variant joins the pairs they name.
void JoinPairsFromSpawn(Character* character, const SpawnParameterSet* d) {
    const uint64_t head = SpawnParameterSet::GetBool(d, kPairHeadKey, false) ? 1 : 0;
    const uint64_t partner = SpawnParameterSet::GetU64(d, kPairPartnerKey, 0);
    if (head == 0 && partner == 0) return;
    if (character->bodyRecord != nullptr && character->bodyRecord != &character->ownBodyRecord)
        character->ownBodyRecord = *character->bodyRecord;
    character->ownBodyRecord.pairHeadFlag = head;
    character->ownBodyRecord.pairPartnerKey = partner;
    character->bodyRecord = &character->ownBodyRecord;
    if (CharacterVariantA::CastAny(character) == nullptr && CharacterVariantC::CastAny(character) == nullptr)
        return;
    CharacterGroupRegistry::JoinPairGroups(GetCharacterGroupRegistry(), character);
}

void AnnounceHostility(Character* character, const SpawnParameterSet* d) {
    uint8_t local = 0;
    GetLocalPlayerTeam(&local);
    if (!TeamRelations::Test(character->team, local)) return;
    if (SpawnParameterSet::GetBool(d, kQuietHostileKey, false)) return;
    Entity::SetEntityFlag(character, true);
    EngineListener::NoteObject(character->engineKey);
}

void PlaceDebugMarkers(Character* character) {
    if (character->typeKey == kTwoMarkerType) {
        DebugMarkers::Register(character, 0, kMarkerColour, kMarkerFlags);
        DebugMarkers::Register(character, kSecondMarkerKey, kMarkerColour, kMarkerFlags);
        character->SetPhysicsActive(true);
    } else if (character->typeKey == kOneMarkerType) {
        DebugMarkers::Register(character, 0, kMarkerColour, kMarkerFlags);
        character->SetPhysicsActive(true);
    }
}

// A byte the spawn carries goes to the character; an absent one leaves its byte.
void ReadParameterByte(Character* character, const SpawnParameterSet* d) {
    if (d == nullptr || SpawnParameterSet::Find(d, kParameterByteKey) == nullptr) return;
    character->parameterByte = static_cast<uint8_t>(SpawnParameterSet::GetInt(d, kParameterByteKey, 255));
}

WorldEntity* FindByScriptId(uint64_t id) {
    ScriptIdLookup lookup{id, nullptr};
    for (int32_t group = 0; group < kWorldGroupCount && lookup.found == nullptr; ++group) {
        WorldGroupIterator iterator{};
        ForEachInWorldList(&iterator, static_cast<WorldGroup>(group), &VisitForAnchor, &lookup, 0);
    }
    return lookup.found;
}

// What the character steers by: the entity the spawn names as its source, else the data
// service's record for the spawn's key with its radius, else the engine's default reference.
void PlaceReferencePoint(Character* character, const TuningRecord& tuning) {
    if (character->referenceRecord == nullptr) {
        character->referenceRecord = MakeZeroed<NavReferenceRecord>();
        character->ownsReferenceRecord = character->referenceRecord != nullptr ? 1 : 0;
    }
    WorldEntityManager* manager = GetWorldEntityManager();
    if (tuning.referencePointSource != 0) {
        WorldEntity* source = FindByScriptId(tuning.referencePointSource);
        if (source == nullptr) {
            LogWarning("character 0x%016llx: no entity has its reference source 0x%016llx",
                       static_cast<unsigned long long>(character->nameHash),
                       static_cast<unsigned long long>(tuning.referencePointSource));
        } else {
            WorldEntityManager::SetCharacterReferencePoint(manager, character, source);
        }
    } else if (const ServiceRecord* record =
                   FindServiceRecord(kDataServiceId, tuning.referencePointRecordKey, 0);
               tuning.referencePointRecordKey != 0 && record != nullptr) {
        const NavParameterRecord parameters{record->firstWord, Transform{}, nullptr};
        WorldEntityManager::UpdateCharacterReferencePoint(manager, character, &parameters,
                                                          tuning.referencePointValue);
    } else if (character->referenceRecord != nullptr) {
        CopyGlobalRecord128(character->referenceRecord);
    }
    SetBit(&character->navFlags, 0x04, false);
}

// A scalar source the character was given starts from the type's values at the spawn's level.
void StartScalarSource(Character* character, const CharacterTypeRecord* type, const TuningRecord& tuning) {
    if (character->scalarSource != nullptr) {
        ScalarSourceStart start{};
        const int32_t level = tuning.startLevelOverride >= 0 ? tuning.startLevelOverride : type->level;
        start.startLevel = level;
        start.currentLevel = level;
        std::copy(std::begin(type->scalarStartFloats), std::end(type->scalarStartFloats), start.startFloats);
        std::copy(std::begin(type->scalarStartInts), std::end(type->scalarStartInts), start.startInts);
        std::copy(std::begin(type->scalarStartExtras), std::end(type->scalarStartExtras), start.extras);
        start.word = 0x100;
        character->scalarSource->SetUp(start);
    }
    character->NotifyScalarSourceReady();
}

// The session player record a networked character starts with: its placing slot's (the
// first for slot 0) when the session placed it, else the session's default record.
const SessionPlayer* StartPlayerRecord(const SpawnParameterSet* d, const TuningRecord& tuning) {
    const bool placed = d != nullptr && d->placement != nullptr &&
                        (d->placement->flags & SpawnParameterSet::PlacementRecord::kPlacedBySession) != 0;
    if (!placed) return Session::GetDefaultPlayer();
    const SessionPlayerTable* table = GetSessionPlayerTable();
    const int32_t slot = tuning.sessionSlot;
    return slot >= 0 && slot < table->count ? table->players[slot] : nullptr;
}

// Offline a character starts without a session record; in a networked session it runs module
// 61 and starts from its session player's record unless the session overrides the start.
void ApplyStartState(Character* character, const SpawnParameterSet* d, const TuningRecord& tuning) {
    if (NetworkSessionFlag == 0) {
        character->ApplySessionRecord(nullptr);
    } else {
        Character::EnableModule(character, 61);
        character->lifeFlags |= 0x04;
        character->ApplySessionRecord(SessionStartOverrideFlag != 0 ? nullptr : StartPlayerRecord(d, tuning));
    }
    SetBit(&character->lifeFlags, 0x01, false);
}

CharacterSpawnSettings g_spawnSettings;

// The character's default request, in slot 0 of both banks when the character takes it.
void ActivateSpawnController(Character* c) {
    if (c->controllerSlots == nullptr) return;
    ControllerRequest request;
    request.hasParams = 0;
    request.type = kSpawnControllerType;
    if (c->CanUseControllerSlot(0, request))
        ControllerSlots::ActivateInBothBanks(c->controllerSlots, 0, request, kDefaultControllerDuration);
}

}  // namespace

CharacterSpawnSettings& GetCharacterSpawnSettings() {
    return g_spawnSettings;
}

void Character::InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) {
    *out = SpawnResult{};
    targetSlots = nullptr;
    inventory = nullptr;
    ownedBlockE = nullptr;
    limbIk = nullptr;
    serviceClockStamp = -2;
    spawnIndexWord = -1;
    if (debugText == nullptr && DebugAllocationEnabled(0))
        debugText = static_cast<char*>(DebugAllocate(kDebugTextSize, kDebugTextTag));

    // The record is read from a local copy, so a failed allocation of the character's own
    // copy leaves only the field null.
    TuningRecord tuning;
    TuningRecord::Construct(&tuning);
    TuningRecord::LoadFromPropertyBag(&tuning, params);
    tuningRecord = MakeZeroed<TuningRecord>();
    if (tuningRecord != nullptr) *tuningRecord = tuning;
    ApplyReducedMode(this, tuning);
    ResetOverrides(this);
    coordinatorIndex = -1;
    ReadIdentity(this, params, tuning);
    ApplyPlacementFlags(this, params);

    const CharacterTypeRecord* type = TuningRecord::FindTypeDefinition(&tuning);
    if (type == nullptr) {
        if (params != nullptr && params->spawnTransform != nullptr) transform = *params->spawnTransform;
        return Refuse(out, this, kNoTypeDefinitionText);
    }
    CharacterTypeRef built;
    CharacterTypeRef::FromKey(&built, tuning.typeDefinitionKey, type);
    typeRef = built;
    OnTypeRefChanged();
    if (type->definitionKey != 0 && taskController != nullptr) {
        taskController->definitionName = type->definitionKey;
        TaskController::RefreshDefinitionRef(taskController);
    }
    ResolveTeam(this, tuning, params, type);

    WorldEntityManager* manager = GetWorldEntityManager();
    const void* placement = params != nullptr ? params->placement : nullptr;
    if (manager == nullptr || !WorldEntityManager::EnterEntity(manager, this, placement)) {
        LogToChannel(3, "character 0x%016llx not spawned: the world's character pool is full",
                     static_cast<unsigned long long>(scriptId));
        return Refuse(out, this, kNoPoolSlotText);
    }
    SetBit(&entityOptionFlags, 0x02, GetCharacterSpawnSettings().entityOptionBit1);
    ResetPerLifeState(this, type);
    CreateOwnedObjects(this);
    if (requestSlot == nullptr) requestSlot = CreateRequestHolder<ActionRequestHolder>(GetHandle());
    if (reactionGate == nullptr) reactionGate = CreateRequestHolder<ReactionGateHolder>(GetHandle());
    // The engine sizes a body for the characters of a type whose data gives one.
    if (movementBody == nullptr) movementBody = MovementBodies::Take(tuning.typeDefinitionKey, GetHandle());

    const EventFlagDefinition* profile = TuningRecord::FindTickProfile(&tuning);
    SpawnFlags::CopyFrom(&baseFlags, profile);
    ReadFirstFlagSet(this, params, tuning);
    if (behaviourState != nullptr)
        behaviourState->startValue = SpawnParameterSet::GetU64(params, kBehaviourStartKey, 0);

    behaviourRoot = SpawnParameterSet::QueryBehaviourRoot(params);
    if (behaviourRoot == 0) {
        out->code = kNoBehaviourRoot;
        return;
    }
    PlaceWithHeadingOnly(this, params);
    ResolveMovementMode(this, tuning);
    if (tuning.dataIdFlag != 0 && tuning.dataId != 0) dataIdWord = tuning.dataId;

    CharacterBase::InitialiseFromSpawn(out, params);
    if (out->code > 0) return;
    // The spine's component registration runs with the base's step, as before.
    if (componentTable == nullptr) componentTable = CreateComponentTable();
    if (componentTable != nullptr) RegisterComponents(this);
    if (componentTable != nullptr) OccupantHolder::AttachFromSpawn(this, params);
    if (componentTable != nullptr) RegisterActionNodePairs(this);
    if (tuning.dataIdFlag != 0) WorldEntityManager::RememberKind(manager, kindId);
    Entity::SetEntityOption(this, SpawnParameterSet::GetBool(params, kEntityOptionKey, false));
    guardValue = tuning.guardValue;
    JoinCoordinatorUnlessReduced(this);
    if (QueryComponent19Flag(this)) ReadParameterByte(this, params);

    if (HasDuplicateScriptId(this)) return Refuse(out, this, kDuplicateScriptIdText);
    if (inventory != nullptr) Inventory::SetUp(inventory, InventorySizeClass(this, type));
    if (profile == nullptr) return Refuse(out, this, kNoTickProfileText);
    ExchangeDriverValue(this);
    if (Entity::GetAnimationComponent(this) == nullptr) {
        out->code = kNoAnimationComponent;
        return;
    }
    WorldGroups::Join(WorldGroup::Characters, this);
    uint64_t attachmentName = 0;
    if (attachmentRecord == nullptr)
        attachmentRecord = AttachmentRecord::Create(*GetAttachmentName(&attachmentName), 1);
    if (channelSet == nullptr) channelSet = ChannelSet::Create(this);
    if (!ResolveChannels(this)) return Refuse(out, this, kNoChannelText);
    if (channelSet != nullptr)
        SetFlag(&channelSet->flags, ChannelSet::kFlagBit1,
                SpawnParameterSet::GetBool(params, kChannelSetFlagKey, false));

    SpawnStageA(out);
    if (out->code > 0) return;
    Entity::SetEntityMode(this, 3);
    if (lookAheadPoints != nullptr) PointList::BindOwner(lookAheadPoints, this);
    AttachInventoryEntity(this);
    BindEarlyRecords(this, params);
    CreateLaterObjects(this);
    SpawnStageB(out);
    if (out->code > 0) return;
    AnnounceHostility(this, params);
    PlaceReferencePoint(this, tuning);

    if (behaviourState != nullptr) SetBehaviourFlags(behaviourState, params, tuning);
    StartScalarSource(this, type, tuning);
    // Every reader of the player's lookup asks by script id, so the entry is filed under it.
    if (WorldEntity* player = GetPlayerCharacter()) PlayerLookupTable::Add(player, scriptId);
    ResetModuleMask(this);
    if (behaviourState != nullptr) {
        TakeBehaviourTarget(this, behaviourState, tuning);
        behaviourState->secondStartValue = SpawnParameterSet::GetU64(params, kBehaviourSecondStartKey, 0);
    }
    if (behaviourModules == nullptr) behaviourModules = BehaviourModuleTable::Create(this);
    SetUpPose(this, type);
    lifeFlags |= 0x30;
    SetBit(&stampFlags, kTypeStampFlag, type->stampFlag);
    startStamp = GetFrameTime();
    startPosition = transform.position;
    ApplyStartState(this, params, tuning);
    BindStartRecords(this);
    GiveStartingItems(this);
    StartInventory(this);
    MakePrimaryItem(this);
    const ItemRecord* item = GetItemRecord();
    if (item != nullptr && item->definition == nullptr) return Refuse(out, this, kNoItemDefinitionText);
    CreateValueModule(this, item);
    RegisterIndex(this);
    JoinPairsFromSpawn(this, params);
    LinkFromSpawn(this, params);
    ResolveAnchor(this, tuning);
    AnnounceSpawn(this);
    ApplyStartKey(this, params, tuning);
    if (lookAheadValidator != nullptr) LookAheadValidator::Bind(lookAheadValidator, GetHandle());
    ResetAwarenessStamps(this);
    ReadSecondFlagSet(this, params);
    SetAnimationStartValue(this, params);
    if (type->cueRecordKey != 0) NamedRef::Init(&cueRef, type->cueRecordKey, kCueRecordGroup);
    StartModuleValue(this);
    SetItemValue(this, item);
    SetPhaseValue(this);
    for (int32_t slot = 0; slot < 4; ++slot) ClearSlotPointer(this, slot);
    ReadUpdateOptions(this, params);
    KeepStance(this);
    // A character in the world is in the first state of its state word; a target still in
    // state 0 is guarded from item actions.
    stateWord = kInWorldState;
    if (EngineStateRecord* engineRecord = Entity::GetEngineStateRecord(this)) engineRecord->startWord = 1;
    RegisterNavAgent(this);
    FileAsMover(this);
    if (TeamRelations::Test(2, team)) {
        if (CameraTrackHook track = GetCameraTrackHook()) track(this, kCameraTrackKey);
    }
    presenceStamp = GetFrameTime();
    ApplySessionTeamFlag(this);
    if (typeKey != behaviourRoot) MarkSeparateBehaviour(this);
    ReadConfigValue(this);
    KeyedRegistrations::Register(kCharacterRegistrationKey, this);
    KeyedRegistrations::Commit();
    if (LimbIKSolver::IsEligible(this) && limbIkAllowed != 0 &&
        (!IsReduced() || GetCharacterSpawnSettings().limbIkWhenReduced))
        limbIk = NewOrNull<LimbIKSolver>();
    ActivateSpawnController(this);
    keptTuningInt = tuning.keptInt;
    if (cueBinding == nullptr && type->cueSetKey != 0)
        cueBinding = CueBinding::Create(type->cueSetKey, type->cueValue);
    if (type->eventClipKey != 0) ClipEvents::Play(GetHandle(), type->eventClipKey, type->cueSetKey);
    TakePose(this);
    BoneEffectSlots::Create(&effectSlots, typeRecord);
    PlaceDebugMarkers(this);
    CreateOwnedSnapshot(this);
    *out = SpawnResult{};
    CharacterRunCounts::NoteSpawned();
}

void Character::TakePose(Character* character) {
    const CharacterTypeRecord* type = character->typeRef.typeRecord;
    if (type == nullptr || type->skeletonKey == 0 || character->pose != nullptr) return;
    character->pose = CharacterPose::Create(character, type->skeletonKey);
    if (character->pose == nullptr) return;
    character->animationDriver.skeleton = &character->pose->skeleton;
    if (character->physicsParts == nullptr) character->physicsParts = &character->pose->partList;
    if (type->limbControllers) character->limbControllers = LimbControllerSet::Create(character);
    if (character->effectComponent != nullptr) return;
    if (void* block = MemAlloc(sizeof(EffectComponent))) {
        character->ownedEffectComponent = new (block) EffectComponent{};
        character->effectComponent = character->ownedEffectComponent;
    }
}

void Character::RegisterNavAgent(Character* character) {
    if (character->IsReduced() && !character->MayRegisterNavAgent()) return;
    const void* body = character->GetMovementBody();
    if (body == nullptr) return;
    if (IsNavAgentRegistered(character)) {
        LogWarning("character 0x%016llx: its navigation agent is registered already; not registered again",
                   static_cast<unsigned long long>(character->scriptId));
        return;
    }
    Vec4 probe;
    character->GetProbePosition(&probe);
    NavAgentDescriptor descriptor = NavAgentRegistry::BuildDescriptor(body, character->transform, probe);
    descriptor.setting = GetCharacterSpawnSettings().navAgentSetting;
    descriptor.valueA = character->GetNavAgentValueA();
    descriptor.valueB = character->GetNavAgentValueB();
    const int32_t index = NavAgentRegistry::Register(kNavAgentKey, character->GetHandle(), descriptor, 1,
                                                     descriptor.classFlag, 0);
    if (index == NavAgentRegistry::kNoIndex) {
        LogWarning("character 0x%016llx: the navigation agent registry gave no index; not registered",
                   static_cast<unsigned long long>(character->scriptId));
        return;
    }
    character->navAgent.index = index;
    character->navAgentInRegistry = 1;
}

void Character::ApplySessionTeamFlag(Character* character) {
    // Only a networked session of mode 6 keeps session-team flags; this engine runs offline.
    (void)character;
}

uint64_t* Character::LookupTierOverride(const Character* /*character*/, uint64_t* out, uint64_t key) {
    *out = key;
    if (key == 0) return out;
    const auto* table = static_cast<const TierOverrideTable*>(NameRegistry::Get(kTierOverrideTableName));
    if (table == nullptr || table->keys == nullptr) return out;
    int32_t low = 0;
    int32_t high = table->count - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const uint64_t at = table->keys[middle];
        if (at < key) {
            low = middle + 1;
        } else if (at > key) {
            high = middle - 1;
        } else {
            if (table->lists == nullptr) return out;
            const TierOverrideList& list = table->lists[middle];
            const int32_t tier = TieredRecords::CurrentTier(0);
            for (int32_t i = 0; i < list.count; ++i) {
                if (list.entries[i].tier != tier) continue;
                *out = list.entries[i].value;
                return out;
            }
            return out;
        }
    }
    return out;
}

void Character::ResolveDefinitionRef(SpawnResult* out) {
    const uint64_t tuned = tuningRecord != nullptr ? tuningRecord->definitionReferenceKey : 0;
    uint64_t id = 0;
    uint64_t remembered = 0;
    if (tuned != 0) {
        NamedRef::Init(&definitionRef, *LookupTierOverride(this, &id, tuned), kDefinitionGroupTuned);
        remembered = tuned;
    }
    if (!NamedRef::IsSet(&definitionRef) && typeKey != 0) {
        const uint64_t key = tuned != 0 ? tuned : TypeDefinitionKey(typeKey);
        NamedRef::Init(&definitionRef, *LookupTierOverride(this, &id, key), kDefinitionGroupTyped);
        remembered = key;
    }
    if (!NamedRef::IsSet(&definitionRef)) {
        definitionRef = NamedRef::InitFromId(*LookupTierOverride(this, &id, kDefaultDefinitionId));
        remembered = kDefaultDefinitionId;
    }
    if (NamedRef::IsSet(&definitionRef)) {
        definitionRefId = *LookupTierOverride(this, &id, remembered);
    } else {
        NamedRef::InitEmpty(&definitionRef);
    }
    *out = SpawnResult{};
    if (GetHitThresholds() != nullptr) out->code = kHitThresholdsBound;
}
