#include "app/world_from_data.h"

#include "behaviour/character_type_records.h"
#include "camera/follow/follow_camera_records.h"
#include "character/class/item_records.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "navigation/sight/sight_grid_records.h"
#include "navigation/tick_profiles.h"

namespace {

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
    }
    return false;
}

// One of the world's relation lists, [[a, b], ...] with teams from 0 to 255; a pair that is
// not two such teams is named and left out.
void ReadTeamPairs(const PropertyTree& world, const char* name, bool allied) {
    const PropertyValue* list = world.Find(HashName64(name));
    if (list == nullptr) return;
    if (list->kind != PropertyKind::kList || list->tree == nullptr) {
        LogToChannel(1, "start-up data: \"world.%s\" is not a list; it is ignored", name);
        return;
    }
    TeamRelationTable* table = TeamRelations::GetTable();
    for (size_t i = 0; i < list->tree->Count(); ++i) {
        const PropertyValue* pair = list->tree->At(i);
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

void ApplyTeamRelations(const PropertyTree& root) {
    const PropertyTree* world = root.GetTree(HashName64("world"));
    if (world == nullptr) return;
    ReadTeamPairs(*world, "hostileTeams", false);
    ReadTeamPairs(*world, "alliedTeams", true);
}

}  // namespace

void BuildWorldFromStartupData(const StartupData* data) {
    WorldBuild::SetRecordReader(&ReadWorldRecord);
    if (data == nullptr) return;
    ApplyTeamRelations(data->root);
    WorldBuild::Build(data->root);
}

void ReleaseWorldFromStartupData() {
    WorldBuild::Release();
    TeamRelations::Reset(TeamRelations::GetTable());
    CharacterTypeRecords::Reset();
    TickProfiles::Reset();
    FollowCameraSettingsRecords::Reset();
    SightGridRecords::Reset();
    ItemRecords::Reset();
}
