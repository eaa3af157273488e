/*
 * Builds settings records from start-up data and files them in the name registry. AddFromData lays
 * the tuned values down first, reads the data over them and registers the address last, so the
 * registry hands out finished records. Reset goes the other way: the registry entries go before
 * the storage they point into.
 */
#include "camera/follow/follow_camera_records.h"

#include "camera/follow/follow_camera_settings.h"
#include "engine/data/keyed_record_store.h"
#include "engine/world/world.h"

namespace {

// A filed record stays where it is while others are filed: the registry holds its address.
KeyedRecordStore<FollowCameraSettings>& Records() {
    static KeyedRecordStore<FollowCameraSettings> records;
    return records;
}

}  // namespace

namespace FollowCameraSettingsRecords {

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    if (NameRegistry::Get(key) != nullptr) {
        *whyRefused = "a record is filed under its key already";
        return false;
    }
    if (Records().Count() == kCapacity) {
        *whyRefused = "the follow camera's settings records are full";
        return false;
    }
    FollowCameraSettings& settings = Records().FindOrAdd(key);
    FollowCameraSettings::InitTuned(&settings);
    FollowCameraSettings::Read(nullptr, &settings, record, 0);
    NameRegistry::Register(key, &settings);
    return true;
}

void Reset() {
    // An entry that by now points elsewhere under the same key is left alone.
    Records().ForEach([](uint64_t key, const FollowCameraSettings& settings) {
        if (NameRegistry::Get(key) == &settings) NameRegistry::Unregister(key);
    });
    Records().Clear();
}

int32_t Count() {
    return Records().Count();
}

}  // namespace FollowCameraSettingsRecords
