#include "app/world_from_data.h"

#include <cmath>
#include <vector>

#include "behaviour/character_type_records.h"
#include "camera/follow/follow_camera_records.h"
#include "character/character_fwd.h"
#include "character/class/interaction_point_set.h"
#include "character/class/item_records.h"
#include "character/core/character_definition_records.h"
#include "character/core/equipment_definition_records.h"
#include "character/variants/carrier_records.h"
#include "character/variants/variant_e_entries.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/character_pose.h"
#include "engine/animation/clip_events.h"
#include "engine/animation/stance_profiles.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/cue_data.h"
#include "engine/data/data_loader.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/interaction/point_type_codes.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/point_list.h"
#include "engine/players/slot_carriers.h"
#include "engine/spatial/area_query.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/static_level.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "entities/types/collection_table.h"
#include "entities/types/definition_preloader.h"
#include "entities/types/door/door_follow_data.h"
#include "entities/types/effect_records.h"
#include "entities/types/suspended_plate.h"
#include "events/participant_kind_records.h"
#include "events/response_table_records.h"
#include "knowledge/entries/awareness_states.h"
#include "knowledge/entries/best_subject_choice.h"
#include "knowledge/stimulus_descriptor_records.h"
#include "navigation/event_curve_records.h"
#include "navigation/nav_agent.h"
#include "navigation/sight/sight_grid_records.h"
#include "navigation/tick_profiles.h"

namespace {

// The collision bits of the level's ground, which ground probes cast for, and its material.
constexpr uint64_t kGroundCollisionBits = 0x400;
// What the limbs' rays take as a surface (their filter word shares this bit).
constexpr uint32_t kWallFilterBits = 0x2;
constexpr uint64_t kGroundMaterial = 0x5e1d9a0c7b3f2461;

bool ReadWorldRecord(WorldRecordKind kind, uint64_t key, const PropertyTree* record,
                     const char** whyRefused) {
    switch (kind) {
        case WorldRecordKind::Type:
            return CharacterTypeRecords::AddFromData(key, record, whyRefused);
        case WorldRecordKind::TickProfile:
            return TickProfiles::AddFromData(key, record, whyRefused);
        case WorldRecordKind::CameraSettings:
            return FollowCameraSettingsRecords::AddFromData(key, record, whyRefused);
        case WorldRecordKind::SightGrid:
            return SightGridRecords::AddFromData(key, record, whyRefused);
        case WorldRecordKind::Item:
            return ItemRecords::AddDefinitionFromData(key, record, whyRefused);
        case WorldRecordKind::Loadout:
            return ItemRecords::AddLoadoutFromData(key, record, whyRefused);
        case WorldRecordKind::ItemRecord:
            return ItemRecords::AddItemRecordFromData(key, record, whyRefused);
        case WorldRecordKind::Cue:
            return ItemRecords::AddCueFromData(key, record, whyRefused);
        case WorldRecordKind::KeyTextTable:
            return CueData::AddKeyTextTableFromData(key, record, whyRefused);
        case WorldRecordKind::CueSet:
            return CueData::AddCueSetFromData(key, record, whyRefused);
        case WorldRecordKind::NamedText:
            return CueData::AddNamedTextFromData(key, record, whyRefused);
        case WorldRecordKind::EventClip:
            return ClipEvents::AddListFromData(key, record, whyRefused);
        case WorldRecordKind::StimulusDescriptor:
            return StimulusDescriptorRecords::AddFromData(key, record, whyRefused);
        case WorldRecordKind::BoneEffectTable:
            return EffectRecords::AddBoneEffectTableFromData(key, record, whyRefused);
        case WorldRecordKind::ExposureVolume:
            return EffectRecords::AddExposureVolumeFromData(key, record, whyRefused);
        case WorldRecordKind::SubjectScoring:
            return BestSubjectChoice::AddSettingsFromData(key, record, whyRefused);
        case WorldRecordKind::Skeleton:
            return SkeletonSetups::AddFromData(key, record, whyRefused);
        case WorldRecordKind::ImpactRule:
            return EffectRecords::AddImpactRuleFromData(key, record, whyRefused);
        case WorldRecordKind::ImpactSource:
            return EffectRecords::AddImpactSourceFromData(key, record, whyRefused);
        case WorldRecordKind::AnimClip:
            return AnimClips::AddFromData(key, record, whyRefused);
        case WorldRecordKind::Plate:
            return SuspendedPlateEntity::AddFromData(key, record, whyRefused);
        case WorldRecordKind::EventCurve:
            return EventCurveRecords::AddFromData(key, record, whyRefused);
        case WorldRecordKind::CharacterDefinition:
            return CharacterDefinitionRecords::AddFromData(key, record, whyRefused);
        case WorldRecordKind::PieceDefinition:
            return EquipmentDefinitionRecords::AddFromData(key, record, whyRefused);
        case WorldRecordKind::CollectionList:
            return CollectionSources::AddFromData(key, record, whyRefused);
        case WorldRecordKind::PreloadDefinition:
            return PreloadDefinitions::AddFromData(key, record, whyRefused);
        case WorldRecordKind::CarrierRecord:
            return CarrierRecords::AddFromData(key, record, whyRefused);
        case WorldRecordKind::StanceProfile:
            return StanceProfiles::AddFromData(key, record, whyRefused);
        case WorldRecordKind::VariantEEntry:
            return VariantEEntries::AddFromData(key, record, whyRefused);
        case WorldRecordKind::ResponseTable:
            return ResponseTableRecords::AddFromData(key, record, whyRefused);
        case WorldRecordKind::ParticipantKind:
            return ParticipantKindRecords::AddFromData(key, record, whyRefused);
    }
    return false;
}

// One of the world's lists by name; one that is there but is not a list is named and left out.
const PropertyTree* WorldList(const PropertyTree* world, const char* name) {
    const PropertyValue* list = world != nullptr ? world->Find(HashName64(name)) : nullptr;
    if (list == nullptr) return nullptr;
    if (list->kind != PropertyKind::kList || list->tree == nullptr) {
        LogToChannel(1, "start-up data: \"world.%s\" is not a list; it is ignored", name);
        return nullptr;
    }
    return list->tree;
}

// A number of the start-up data; anything else reads as 1e9, outside every range.
double NumberOf(const PropertyValue* value) {
    if (value == nullptr) return 1.0e9;
    return value->kind == PropertyKind::kInt     ? static_cast<double>(value->intValue)
           : value->kind == PropertyKind::kFloat ? value->floatValue
                                                 : 1.0e9;
}

// The numbers of an item that is a list of exactly `count` values; any other item leaves `v` at
// the caller's defaults, which no range accepts.
void ReadNumbers(const PropertyValue* item, double* v, size_t count) {
    const PropertyTree* values = item->kind == PropertyKind::kList ? item->tree : nullptr;
    if (values == nullptr || values->Count() != count) return;
    for (size_t n = 0; n < count; ++n) v[n] = NumberOf(values->At(n));
}

// One of the world's relation lists, [[a, b], ...] with teams from 0 to 255; a pair that is
// not two such teams is named and left out.
void ReadTeamPairs(const PropertyTree& world, const char* name, bool allied) {
    const PropertyTree* list = WorldList(&world, name);
    if (list == nullptr) return;
    TeamRelationTable* table = TeamRelations::GetTable();
    for (size_t i = 0; i < list->Count(); ++i) {
        const PropertyValue* pair = list->At(i);
        const PropertyTree* teams = pair->kind == PropertyKind::kList ? pair->tree : nullptr;
        const auto isTeam = [](const PropertyValue* value) {
            return value->kind == PropertyKind::kInt && value->intValue >= 0 && value->intValue <= 255;
        };
        if (teams == nullptr || teams->Count() != 2 || !isTeam(teams->At(0)) || !isTeam(teams->At(1))) {
            LogToChannel(
                1, "start-up data: item %zu of \"world.%s\" is not two teams from 0 to 255; it is ignored", i,
                name);
            continue;
        }
        const auto a = static_cast<uint8_t>(teams->At(0)->intValue);
        const auto b = static_cast<uint8_t>(teams->At(1)->intValue);
        if (allied) {
            TeamRelations::SetAllied(table, a, b, true);
        } else {
            TeamRelations::SetHostile(table, a, b, true);
        }
    }
}

// A walkable box is six numbers, [min x, min y, min z, max x, max y, max z], each within 10000 of
// the origin, each maximum above its minimum.
bool ReadBox(const PropertyValue* item, Vec4* min, Vec4* max) {
    double v[6] = {1.0e9, 1.0e9, 1.0e9, 1.0e9, 1.0e9, 1.0e9};
    ReadNumbers(item, v, 6);
    for (const double number : v)
        if (!(number >= -10000.0 && number <= 10000.0)) return false;
    if (!(v[3] > v[0] && v[4] > v[1] && v[5] > v[2])) return false;
    *min = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), 0.0f};
    *max = {static_cast<float>(v[3]), static_cast<float>(v[4]), static_cast<float>(v[5]), 0.0f};
    return true;
}

// Below the middle of a walkable box lies the level's solid ground that feet are probed onto.
void AddGround(const Vec4& min, const Vec4& max) {
    const Vec4 top{max.x, 0.5f * (min.y + max.y), max.z, 0.0f};
    StaticLevel::AddBox(min, top, {kGroundCollisionBits, kGroundCollisionBits, kGroundMaterial, nullptr});
}

// The world's walkable boxes: each is ground the navigation service walks, a mesh the paths
// and rays cross and a region in the world's frame. A box that is not six such numbers is
// named and left out.
void ApplyWalkableBoxes(const PropertyTree& root) {
    const PropertyTree* list = WorldList(root.GetTree(HashName64("world")), "walkable");
    if (list == nullptr) return;
    for (size_t i = 0; i < list->Count(); ++i) {
        Vec4 min;
        Vec4 max;
        if (!ReadBox(list->At(i), &min, &max)) {
            LogToChannel(
                1,
                "start-up data: item %zu of \"world.walkable\" is not a box of six numbers from -10000 "
                "to 10000, each maximum above its minimum; it is ignored",
                i);
            continue;
        }
        NavigationService::AddWalkableArea(min, max);
        NavRegions::Add({min, max, nullptr, NavRegions::kAllObjects});
        AddGround(min, max);
    }
}

// The world's walls: boxes of the probe scene that the characters' rays find (their limbs
// reach for them), of the same six numbers as a walkable box. A box that is not is named and
// left out.
void ApplyWalls(const PropertyTree& root) {
    const PropertyTree* list = WorldList(root.GetTree(HashName64("world")), "walls");
    if (list == nullptr) return;
    for (size_t i = 0; i < list->Count(); ++i) {
        Vec4 min;
        Vec4 max;
        if (!ReadBox(list->At(i), &min, &max) ||
            SpatialScene::AddBox(min, max, {nullptr, 0, kWallFilterBits}) < 0) {
            LogToChannel(
                1,
                "start-up data: item %zu of \"world.walls\" is not a box of six numbers from -10000 to "
                "10000, each maximum above its minimum, or the probe scene is full; it is ignored",
                i);
        }
    }
}

// The world's interaction kinds ({"kind", "classMask"}) and its points, each [id, kind, x, y,
// z] or [id, kind, x, y, z, type]; an item that is not of that shape, or outside the kind and point ranges,
// is named and left out.
void ApplyInteractionKinds(const PropertyTree& world) {
    const PropertyTree* list = WorldList(&world, "interactionKinds");
    if (list == nullptr) return;
    for (size_t i = 0; i < list->Count(); ++i) {
        const PropertyValue* item = list->At(i);
        const PropertyTree* fields = item->kind == PropertyKind::kTree ? item->tree : nullptr;
        const double kind = fields != nullptr ? NumberOf(fields->Find(HashName64("kind"))) : -1.0;
        if (!(kind >= 0.0 && kind < InteractionKindTable::kKindCount)) {
            LogToChannel(
                1, "start-up data: item %zu of \"world.interactionKinds\" has no kind 0 to 82; it is ignored",
                i);
            continue;
        }
        InteractionKindDef definition;
        definition.kind = static_cast<int32_t>(kind);
        const double mask = NumberOf(fields->Find(HashName64("classMask")));
        definition.classMask =
            mask >= 0.0 && mask <= 4294967295.0 ? static_cast<uint32_t>(mask) : 0xffffffffu;
        InteractionKindTable::File(GetInteractionKindTable(), definition);
    }
}

void ApplyInteractionPoints(const PropertyTree& world) {
    const PropertyTree* list = WorldList(&world, "interactionPoints");
    if (list == nullptr) return;
    for (size_t i = 0; i < list->Count(); ++i) {
        // A sixth number, when given, is the point's type code; without it the code is the kind.
        double v[6] = {-1.0, -1.0, 1.0e9, 1.0e9, 1.0e9, -1.0};
        const PropertyValue* item = list->At(i);
        const bool typed =
            item->kind == PropertyKind::kList && item->tree != nullptr && item->tree->Count() == 6;
        ReadNumbers(item, v, typed ? 6 : 5);
        const bool fits = v[0] >= 0.0 && v[0] < InteractionPointSet::kPointCount && v[1] >= 0.0 &&
                          v[1] < InteractionKindTable::kKindCount && v[2] >= -10000.0 && v[2] <= 10000.0 &&
                          v[3] >= -10000.0 && v[3] <= 10000.0 && v[4] >= -10000.0 && v[4] <= 10000.0 &&
                          (!typed || (v[5] >= 0.0 && v[5] <= 255.0));
        if (!fits) {
            LogToChannel(
                1,
                "start-up data: item %zu of \"world.interactionPoints\" is not [id, kind, x, y, z] or "
                "[id, kind, x, y, z, type 0 to 255]; it is ignored",
                i);
            continue;
        }
        Transform place;
        Transform::InitIdentity(&place);
        place.position = {static_cast<float>(v[2]), static_cast<float>(v[3]), static_cast<float>(v[4]), 1.0f};
        InteractionPoints::PlaceOnObjectWithType(static_cast<uint16_t>(v[0]), place,
                                                 static_cast<uint8_t>(v[1]), 0, static_cast<int32_t>(v[5]));
    }
}

void ApplyInteractions(const PropertyTree& root) {
    const PropertyTree* world = root.GetTree(HashName64("world"));
    if (world == nullptr) return;
    ApplyInteractionKinds(*world);
    ApplyInteractionPoints(*world);
}

// The areas a suspicion's area query finds, each [x, y, z, radius]; an item that is not four
// numbers with a radius above 0, or past the query's room, is named and left out.
void ApplySuspicionAreas(const PropertyTree& root) {
    const PropertyTree* list = WorldList(root.GetTree(HashName64("world")), "suspicionAreas");
    if (list == nullptr) return;
    for (size_t i = 0; i < list->Count(); ++i) {
        double v[4] = {1.0e9, 1.0e9, 1.0e9, 0.0};
        ReadNumbers(list->At(i), v, 4);
        const bool inRange = std::abs(v[0]) <= 10000.0 && std::abs(v[1]) <= 10000.0 &&
                             std::abs(v[2]) <= 10000.0 && v[3] > 0.0 && v[3] <= 10000.0;
        if (!inRange || !AreaQuery::Add(SuspectState::kAreaQueryKey,
                                        Vec4{static_cast<float>(v[0]), static_cast<float>(v[1]),
                                             static_cast<float>(v[2]), 1.0f},
                                        static_cast<float>(v[3]))) {
            LogToChannel(
                1,
                "start-up data: item %zu of \"world.suspicionAreas\" is not [x, y, z, radius] from -10000 to "
                "10000 with a radius above 0, or the area query is full; it is ignored",
                i);
        }
    }
}

// The objects whose slots the engine checks against the player each frame, each [definition
// key, slot mask, asked mask, all]: a slot mask of 16 bits, an asked mask of 32 bits or -1 for
// every slot, and all 0 or 1. An item of another shape, or past the carriers' room, is named
// and left out.
void ApplySlotCarriers(const PropertyTree& root) {
    const PropertyTree* list = WorldList(root.GetTree(HashName64("world")), "slotCarriers");
    if (list == nullptr) return;
    for (size_t i = 0; i < list->Count(); ++i) {
        double v[4] = {-1.0, -1.0, 1.0e10, -1.0};
        ReadNumbers(list->At(i), v, 4);
        const bool fits = v[0] >= 0.0 && v[0] <= 9007199254740992.0 && v[1] >= 0.0 && v[1] <= 65535.0 &&
                          (v[2] == -1.0 || (v[2] >= 0.0 && v[2] <= 4294967295.0)) &&
                          (v[3] == 0.0 || v[3] == 1.0);
        const uint32_t mask = v[2] < 0.0 ? 0xffffffffu : static_cast<uint32_t>(v[2]);
        if (!fits || !SlotCarriers::File(static_cast<uint64_t>(v[0]), static_cast<uint16_t>(v[1]), mask,
                                         v[3] == 1.0)) {
            LogToChannel(
                1,
                "start-up data: item %zu of \"world.slotCarriers\" is not [definition key, slot mask "
                "0 to 65535, asked mask or -1, all 0 or 1], or the carriers are full; it is ignored",
                i);
        }
    }
}

void ApplyTeamRelations(const PropertyTree& root) {
    const PropertyTree* world = root.GetTree(HashName64("world"));
    if (world == nullptr) return;
    ReadTeamPairs(*world, "hostileTeams", false);
    ReadTeamPairs(*world, "alliedTeams", true);
}

}  // namespace

void BuildWorldFromStartupData(const StartupData* data, StartupData* const* more, int32_t moreCount) {
    WorldBuild::SetRecordReader(&ReadWorldRecord);
    if (data == nullptr) return;
    ApplyTeamRelations(data->root);
    ApplyWalkableBoxes(data->root);
    ApplyWalls(data->root);
    ApplyInteractions(data->root);
    ApplySuspicionAreas(data->root);
    ApplySlotCarriers(data->root);
    std::vector<const PropertyTree*> moreRoots;
    for (int32_t i = 0; i < moreCount; ++i)
        moreRoots.push_back(more[i] != nullptr ? &more[i]->root : nullptr);
    WorldBuild::Build(data->root, moreRoots.data(), moreRoots.size());
    DoorFollowData::Apply(data->root, WorldBuild::LastReport().entities);
}

void ReleaseWorldFromStartupData() {
    DoorFollowData::Reset();
    WorldBuild::Release();
    TeamRelations::Reset(TeamRelations::GetTable());
    NavigationService::Reset();
    NavRegions::Reset();
    StaticLevel::Clear();
    // The walls are all the probe scene holds in a run.
    SpatialScene::Clear();
    AreaQuery::Reset();
    SlotCarriers::Reset();
    // The run's counts of agent updates and ground casts start with its world.
    NavAgentRegistry::ResetSubmissionCount();
    PointList::ResetCastCount();
    InteractionKindTable::Reset(GetInteractionKindTable());
    InteractionPoints::Reset();
    CharacterTypeRecords::Reset();
    TickProfiles::Reset();
    FollowCameraSettingsRecords::Reset();
    SightGridRecords::Reset();
    ItemRecords::Reset();
    ClipEvents::Reset();
    CueData::Reset();
    StimulusDescriptorRecords::Reset();
    EventCurveRecords::Reset();
    CharacterDefinitionRecords::Reset();
    EquipmentDefinitionRecords::Reset();
    CollectionSources::Reset();
    PreloadDefinitions::Reset();
    EffectRecords::Reset();
    BestSubjectChoice::ResetSettings();
    SkeletonSetups::Reset();
    SuspendedPlateEntity::ResetSetUps();
    ResponseTableRecords::Reset();
    ParticipantKindRecords::Reset();
}
