#include "camera/follow/follow_camera_records.h"

#include "camera/follow/follow_camera_settings.h"
#include "engine/world/world.h"

namespace {

struct FiledRecord {
    uint64_t key;
    FollowCameraSettings settings;
};

FiledRecord g_records[FollowCameraSettingsRecords::kCapacity];
int32_t g_count = 0;

}  // namespace

namespace FollowCameraSettingsRecords {

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    if (NameRegistry::Get(key) != nullptr) {
        *whyRefused = "a record is filed under its key already";
        return false;
    }
    if (g_count == kCapacity) {
        *whyRefused = "the follow camera's settings records are full";
        return false;
    }
    FiledRecord& filed = g_records[g_count];
    filed.key = key;
    FollowCameraSettings::InitTuned(&filed.settings);
    FollowCameraSettings::Read(nullptr, &filed.settings, record, 0);
    NameRegistry::Register(key, &filed.settings);
    ++g_count;
    return true;
}

void Reset() {
    for (int32_t i = 0; i < g_count; ++i) {
        if (NameRegistry::Get(g_records[i].key) == &g_records[i].settings)
            NameRegistry::Unregister(g_records[i].key);
    }
    g_count = 0;
}

int32_t Count() {
    return g_count;
}

}  // namespace FollowCameraSettingsRecords
