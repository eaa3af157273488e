#include "character/class/shared_settings.h"

namespace {

constexpr uint16_t kDefaultTierCapacities[3] = {8, 16, 32};

}  // namespace

void SharedSettingsRecord::Reset(SharedSettingsRecord* record) {
    for (int i = 0; i < 3; ++i) record->tierCapacities[i] = kDefaultTierCapacities[i];
}

SharedSettingsRecord* GetSharedSettingsRecord() {
    static SharedSettingsRecord record = {{kDefaultTierCapacities[0], kDefaultTierCapacities[1],
                                           kDefaultTierCapacities[2]}};
    return &record;
}
