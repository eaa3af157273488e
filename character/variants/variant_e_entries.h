#pragma once

// The registry entries variant-E characters need, as start-up data gives them: each record of
// `variantEEntries` is filed in the name registry under its key, with its reaction record.

#include <cstdint>

class PropertyTree;

namespace VariantEEntries {
// False, with the reason, for a record that cannot be used (a delay range whose end lies
// below its start).
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
int32_t Count();
// Takes every entry out of the name registry.
void Reset();
}  // namespace VariantEEntries
