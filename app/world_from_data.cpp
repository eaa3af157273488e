#include "app/world_from_data.h"

#include "behaviour/character_type_records.h"
#include "camera/follow/follow_camera_records.h"
#include "engine/data/data_loader.h"
#include "engine/world/world_build.h"
#include "navigation/sight/sight_grid_records.h"
#include "navigation/tick_profiles.h"

namespace {

bool ReadWorldRecord(WorldRecordKind kind, uint64_t key, const PropertyTree* record, const char** whyRefused) {
    switch (kind) {
        case WorldRecordKind::Type:
            return CharacterTypeRecords::AddFromData(key, record, whyRefused);
        case WorldRecordKind::TickProfile:
            return TickProfiles::AddFromData(key, record, whyRefused);
        case WorldRecordKind::CameraSettings:
            return FollowCameraSettingsRecords::AddFromData(key, record, whyRefused);
        case WorldRecordKind::SightGrid:
            return SightGridRecords::AddFromData(key, record, whyRefused);
    }
    return false;
}

}  // namespace

void BuildWorldFromStartupData(const StartupData* data) {
    WorldBuild::SetRecordReader(&ReadWorldRecord);
    if (data == nullptr) return;
    WorldBuild::Build(data->root);
}

void ReleaseWorldFromStartupData() {
    WorldBuild::Release();
    CharacterTypeRecords::Reset();
    TickProfiles::Reset();
    FollowCameraSettingsRecords::Reset();
    SightGridRecords::Reset();
}
