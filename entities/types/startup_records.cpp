/*
 * Fills the engine's two start-up registries, resets its two start-up objects, raises both
 * initialisation counts, and reports the totals in the run summary.
 */
#include "entities/types/startup_records.h"

#include <string>

#include "engine/core/run_summary.h"
#include "engine/startup/startup_registries.h"
#include "engine/world/world.h"

namespace {

// Null entries are part of count, so count minus this result is the number of slots without a
// record.
int32_t FoundRecords(const StartupRegistry* registry) {
    int32_t found = 0;
    for (int32_t i = 0; i < registry->count; ++i)
        if (registry->records[i] != nullptr) ++found;
    return found;
}

std::string DescribeStartupRecords() {
    const StartupRegistry* content = GetStartupRegistryA();
    const StartupRegistry* profile = GetStartupRegistryB();
    return std::to_string(content->count) + " content records handed (" +
           std::to_string(FoundRecords(content)) + " registered), " + std::to_string(profile->count) +
           " profile records (" + std::to_string(FoundRecords(profile)) + " registered); objects reset " +
           std::to_string(GetStartupResetObject(0)->resets + GetStartupResetObject(1)->resets) +
           ", initialised " + std::to_string(*GetStartupInitCount(0) + *GetStartupInitCount(1));
}

const RunSummary::Registration kStartupRecordsSummary{"start-up records", &DescribeStartupRecords};

}  // namespace

void RegisterStartupRecords() {
    // Lookup results are passed on without a null test, so a missing record shows up only in the
    // summary's registered figures.
    const void* profile = NameRegistry::Get(kStartupRecordProfile);
    StartupRegistry* content = GetStartupRegistryA();
    for (const uint64_t key : {kStartupRecordContentA, kStartupRecordContentB, kStartupRecordContentC})
        StartupRegistry::Add(content, key, NameRegistry::Get(key));
    StartupRegistry::Add(GetStartupRegistryB(), kStartupRecordProfile, profile);
    StartupFlags* flags = GetStartupFlags();
    // The first object is reset with the first flag already 1, the second only after the second
    // flag is 0; moving a write past a reset changes the state that reset runs under.
    flags->first = 1;
    StartupResetObject::Reset(GetStartupResetObject(0));
    flags->second = 0;
    StartupResetObject::Reset(GetStartupResetObject(1));
    ++*GetStartupInitCount(0);
    ++*GetStartupInitCount(1);
}
