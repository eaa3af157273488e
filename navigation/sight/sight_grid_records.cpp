/*
 * Parses property trees into sight grids, keeps them in one process-wide store and publishes the
 * store's table to the data-record registry. A new record is read and checked in a local copy
 * first, so a refusal leaves the stored grids as they were. Once it passes, it moves into its
 * store node and the pointers from grid to profile, lists and samples are set there. Adding and
 * resetting both end by rebuilding the published table.
 */
#include "navigation/sight/sight_grid_records.h"

#include <vector>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/data/keyed_record_store.h"
#include "navigation/sight/sight_profile.h"
#include "tasks/data_record_registry.h"

namespace {

// A grid and everything its cells point at; map nodes keep them in place while others are
// filed.
struct StoredGrid {
    // RebuildTable hands out the address of this member, so it is what a key lookup in the
    // registry table yields.
    VariantRecord grid{};
    SightProfile profile{};
    std::vector<ViewProfilePoint> samples[2];
    ViewProfilePointList lists[2]{};
};

using Store = KeyedRecordStore<StoredGrid>;

Store& TheStore() {
    static Store store;
    return store;
}

void RebuildTable(Store* store) {
    store->RebuildTable([](StoredGrid& grid) -> void* { return &grid.grid; });
    GameDataRecords::FileTable(&DataRecordRegistry::sightGridTable, store->Table());
}

// Takes an integer or a float and refuses negatives. The value is written before the sign is
// tested, so -2 leaves -2.0 in out and returns false; callers must drop out on failure.
bool ReadNumber(const PropertyValue* value, float* out) {
    if (value == nullptr) return false;
    if (value->kind == PropertyKind::kInt) {
        *out = static_cast<float>(value->intValue);
    } else if (value->kind == PropertyKind::kFloat) {
        *out = static_cast<float>(value->floatValue);
    } else {
        return false;
    }
    return *out >= 0.0f;
}

// On failure out may hold the samples read so far, which is why AddFromData reads into a local.
bool ReadView(const PropertyValue* value, std::vector<ViewProfilePoint>* out) {
    if (value == nullptr || value->kind != PropertyKind::kList || value->tree == nullptr) return false;
    const PropertyTree* list = value->tree;
    if (list->Count() < 2 || list->Count() > static_cast<size_t>(kViewProfileMaxPoints)) return false;
    out->clear();
    for (size_t i = 0; i < list->Count(); ++i) {
        const PropertyValue* item = list->At(i);
        if (item->kind != PropertyKind::kList || item->tree == nullptr || item->tree->Count() != 4)
            return false;
        ViewProfilePoint point;
        ViewProfilePoint::Init(&point);
        float* fields[4] = {&point.distance, &point.halfWidth, &point.up, &point.down};
        for (size_t f = 0; f < 4; ++f) {
            if (!ReadNumber(item->tree->At(f), fields[f])) return false;
        }
        // Distances must rise strictly: 0, 5, 5 is refused at the third sample. The first sample
        // has nothing to compare with.
        if (!out->empty() && point.distance <= out->back().distance) return false;
        out->push_back(point);
    }
    return true;
}

// An absent name gives 1.0 and succeeds, while a present value of the wrong kind or sign fails
// instead of falling back.
bool ReadScale(const PropertyTree* data, const char* name, float* out) {
    const PropertyValue* value = data->Find(HashName64(name));
    if (value == nullptr) {
        *out = 1.0f;
        return true;
    }
    return ReadNumber(value, out);
}

}  // namespace

namespace SightGridRecords {

bool AddFromData(uint64_t key, const PropertyTree* data, const char** whyRefused) {
    StoredGrid read;
    if (!ReadView(data->Find(HashName64("view")), &read.samples[0])) {
        *whyRefused =
            "its \"view\" is no list of 2 to 32 [distance, half width, up, down] samples, "
            "distances rising and nothing negative";
        return false;
    }
    const PropertyValue* secondary = data->Find(HashName64("secondaryView"));
    if (secondary == nullptr) {
        read.samples[1] = read.samples[0];
    } else if (!ReadView(secondary, &read.samples[1])) {
        *whyRefused =
            "its \"secondaryView\" is no list of 2 to 32 [distance, half width, up, down] samples, "
            "distances rising and nothing negative";
        return false;
    }
    SightProfile& profile = read.profile;
    // ReadView guarantees at least two rising samples, so the last one exists and is the farthest:
    // 0, 10, 40 gives 40.
    profile.candidateRange = read.samples[0].back().distance;
    const PropertyValue* range = data->Find(HashName64("candidateRange"));
    if ((range != nullptr && !ReadNumber(range, &profile.candidateRange)) ||
        !ReadScale(data, "scale", &profile.scale) || !ReadScale(data, "heightScale", &profile.heightScale) ||
        !ReadScale(data, "heightScaleFactor", &profile.heightScaleFactor)) {
        *whyRefused =
            "its \"candidateRange\", \"scale\", \"heightScale\" or \"heightScaleFactor\" is no number of 0 "
            "or more";
        return false;
    }
    profile.primaryEnabled = data->GetBool(HashName64("primaryEnabled"), true) ? 1 : 0;

    StoredGrid& stored = TheStore().FindOrAdd(key);
    stored.samples[0] = std::move(read.samples[0]);
    stored.samples[1] = std::move(read.samples[1]);
    stored.profile = profile;
    // The lists take their data pointers after the moves, from the vectors that the node itself
    // owns.
    for (int32_t view = 0; view < 2; ++view) {
        stored.lists[view] = {static_cast<int32_t>(stored.samples[view].size()), stored.samples[view].data()};
    }
    // The profile assignment above also overwrote both view pointers, so they are set only after
    // it.
    stored.profile.primaryView.points = &stored.lists[0];
    stored.profile.secondaryView.points = &stored.lists[1];
    for (auto& row : stored.grid.profiles) {
        for (auto& cell : row) cell = &stored.profile;
    }
    RebuildTable(&TheStore());
    return true;
}

int32_t Count() {
    return TheStore().Count();
}

// The cleared store is published again so that the registry's table stops listing the grids just
// destroyed.
void Reset() {
    Store& store = TheStore();
    store.Clear();
    RebuildTable(&store);
}

}  // namespace SightGridRecords
