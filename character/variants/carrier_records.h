#pragma once

// The records carriers read, as start-up data gives them: gait tables, locomotion settings,
// speed tables, allowed-key lists and the hit profile, each filed in the name registry under
// its key.

#include <cstdint>

class PropertyTree;

namespace CarrierRecords {
// One record of `carrierRecords`: its `kind` ("gaitTable", "settings", "speedTable",
// "allowedKeys" or "hitProfile") and that kind's members. False, with the reason, for a
// record that cannot be used.
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
int32_t Count();
// Takes every record out of the name registry.
void Reset();
}  // namespace CarrierRecords
