/*
 * Gives the tracker and the pool walks their starting states: a cursor on the first occupied slot,
 * small records with fixed contents, and a ray request with the tracker's flags. The cached
 * setting is the one piece with a life beyond its first fill, as it compares generations on each
 * call.
 */
#include "world/tracker/tracker_utilities.h"

#include "engine/navigation/path_object.h"

#include <bit>
#include <cfloat>

#include "engine/data/settings_source.h"

OccupancyCursor* OccupancyCursor::Begin(const OccupancyBitset* bitset, OccupancyCursor* out) {
    *out = {&bitset->words, 0, bitset->wordCount, 0, bitset->bitCount, bitset->bitCount, bitset};
    // Empty words are skipped whole. With words[0] = 0 and words[1] = 0x8, the cursor stops at
    // word 1, position 64 + 3 = 67.
    for (uint32_t i = 0; i < bitset->wordCount; ++i) {
        const uint64_t w = bitset->words[i];
        if (w == 0) continue;
        out->wordIndex = i;
        out->word = w;
        out->position = i * 64 + static_cast<uint32_t>(std::countr_zero(w));
        return out;
    }
    // Position still holds bitCount from the first assignment, which is what makes AtEnd true.
    out->wordIndex = bitset->wordCount;
    return out;
}

bool RefreshCachedBoolSetting(const SettingsSource* source, const void* /*ignored*/,
                              CachedBoolSetting* entry) {
    const int32_t generation = source->generation;
    // An entry read at generation 5 is kept for 5 or lower and read again at 6.
    if (entry->valid != 0 && generation <= static_cast<int32_t>(entry->generation)) return true;
    const ConfigField* field = SettingsSource::FindField(source, entry->key);
    // Leaving before `valid` and `generation` are written means a missing key is looked up again
    // on the next call.
    if (field == nullptr) return true;
    const bool fallback = entry->defaultValue != nullptr && *entry->defaultValue != 0;
    entry->valid = 1;
    entry->value = ConfigField::GetBool(field, fallback) ? 1 : 0;
    entry->generation = static_cast<uint32_t>(generation);
    return true;
}

void WaitForPendingJob(JobCounter** pendingJob) {
    if (*pendingJob != nullptr) WaitAndReleaseCounter(pendingJob);
}

FloatMaxPair* InitFloatMaxPair(FloatMaxPair* record) {
    *record = {0, FLT_MAX};
    return record;
}

KindRecord* InitKindRecord(KindRecord* record) {
    *record = {3, {0, 0, 0, 0}};
    return record;
}

HandleArray4* InitHandleArray4(HandleArray4* record) {
    *record = {};
    return record;
}

NavRayRequest* InitTrackerRay(NavRayRequest* request, const NavPolygon* node, uint64_t queryFilter,
                              uint16_t areaMask, float tolerance) {
    // Init comes first because the lines below replace some of its values; fields not named here
    // keep what it set.
    NavRayRequest::Init(request);
    // Only the polygon's address is stored, so the request does not keep the polygon alive.
    request->startNode = reinterpret_cast<uintptr_t>(node);
    request->queryFilter = queryFilter;
    request->areaMask = areaMask;
    request->flags[0] = 1;
    request->flags[1] = 0;
    request->flags[2] = 1;
    request->flags[3] = 0;
    request->tolerance = tolerance;
    request->index = -1;
    return request;
}
