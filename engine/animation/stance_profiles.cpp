/*
 * Files stance profiles under a three-part key and gives entities a heap-allocated source that
 * remembers its last selection. AddFromData validates a record and hands the result to File;
 * Select later finds a profile and leaves a pointer into the map in the source. Both tables share
 * one non-recursive mutex, so code holding it must not call another function here that locks it.
 */
#include "engine/animation/stance_profiles.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <tuple>
#include <unordered_map>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/world/world_build.h"

namespace {

using ProfileKey = std::tuple<uint64_t, uint64_t, int32_t>;

// Filed at start-up, read as characters enter the world on several jobs: one lock for both
// tables. A map keeps a profile's address while others are filed.
struct Profiles {
    std::mutex mutex;
    std::map<ProfileKey, StanceProfile> filed;
    std::unordered_map<const WorldEntity*, std::unique_ptr<ProfileSource>> sources;
};

Profiles& State() {
    static Profiles profiles;
    return profiles;
}

// Leaves out untouched on refusal. The sign is tested before the cast, since -1 would become the
// largest uint64_t.
bool ReadWhole(const PropertyValue* value, uint64_t* out) {
    if (value == nullptr || value->kind != PropertyKind::kInt || value->intValue < 0) return false;
    *out = static_cast<uint64_t>(value->intValue);
    return true;
}

}  // namespace

const StanceProfile* ProfileSource::Select(ProfileSource* source, uint64_t profileKey, uint64_t setKey,
                                           int32_t itemClass) {
    Profiles& state = State();
    const std::lock_guard guard(state.mutex);
    auto found = state.filed.find({profileKey, setKey, itemClass});
    // Only the item class is relaxed: a request for class 7 with just class 0 filed under the same
    // two keys misses first and hits here.
    if (found == state.filed.end()) found = state.filed.find({profileKey, setKey, 0});
    source->selected = found != state.filed.end() ? &found->second : nullptr;
    ++source->selections;
    return source->selected;
}

namespace StanceProfiles {

void File(uint64_t profileKey, uint64_t setKey, int32_t itemClass, const StanceProfile& profile) {
    Profiles& state = State();
    const std::lock_guard guard(state.mutex);
    // Refiling a key assigns into the existing map node, so a source that already selected it
    // points at the new contents without selecting again.
    state.filed[{profileKey, setKey, itemClass}] = profile;
}

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    if (record == nullptr) {
        *whyRefused = "it is no object";
        return false;
    }
    const uint64_t set = WorldBuild::ReadKeyText(record, "set");
    const int64_t itemClass = record->GetInt(HashName64("itemClass"), 0);
    // Tested on the 64-bit value, before the narrowing cast to int32_t could fold a large number
    // into range.
    if (itemClass < 0 || itemClass > 255) {
        *whyRefused = "its \"itemClass\" is no whole number from 0 to 255";
        return false;
    }
    // Zeroed first, so a short list leaves the rest 0: [3, 9] sets words 0 and 1 and the other 18
    // stay 0.
    StanceProfile profile{};
    if (const PropertyValue* words = record->Find(HashName64("words"))) {
        // The count must be checked before the loop, which writes into an array of fixed size.
        if (words->kind != PropertyKind::kList || words->tree->Count() > StanceProfile::kWordCount) {
            *whyRefused = "its \"words\" is not a list of up to 20 numbers";
            return false;
        }
        for (size_t i = 0; i < words->tree->Count(); ++i) {
            if (!ReadWhole(words->tree->At(i), &profile.words[i])) {
                *whyRefused = "its \"words\" holds a value that is no whole number from 0";
                return false;
            }
        }
    }
    if (const PropertyValue* flags = record->Find(HashName64("flags"));
        flags != nullptr && !ReadWhole(flags, &profile.flags)) {
        *whyRefused = "its \"flags\" is no whole number from 0";
        return false;
    }
    // Filing comes last, so a refused record leaves the table unchanged. A set key of 0 counts as
    // unnamed.
    File(key, set != 0 ? set : kDefaultSet, static_cast<int32_t>(itemClass), profile);
    return true;
}

int32_t Count() {
    Profiles& state = State();
    const std::lock_guard guard(state.mutex);
    return static_cast<int32_t>(state.filed.size());
}

void Reset() {
    Profiles& state = State();
    const std::lock_guard guard(state.mutex);
    state.filed.clear();
    // The sources outlive the profiles they selected, so their pointers are cleared before they
    // could dangle; the selection counts are kept.
    for (auto& [entity, source] : state.sources) source->selected = nullptr;
}

}  // namespace StanceProfiles

namespace Entity {

// The table keeps ownership; the pointer holds until ReleaseProfileSource is called for the
// entity.
ProfileSource* GetProfileSource(const WorldEntity* entity) {
    Profiles& state = State();
    const std::lock_guard guard(state.mutex);
    const auto found = state.sources.find(entity);
    return found != state.sources.end() ? found->second.get() : nullptr;
}

ProfileSource* CreateProfileSource(const WorldEntity* entity) {
    Profiles& state = State();
    const std::lock_guard guard(state.mutex);
    std::unique_ptr<ProfileSource>& slot = state.sources[entity];
    // The non-throwing new yields null on failure, and the empty slot that operator[] made is then
    // erased so that no null source stays in the table.
    if (slot == nullptr) slot.reset(new (std::nothrow) ProfileSource{});
    if (slot == nullptr) {
        state.sources.erase(entity);
        return nullptr;
    }
    return slot.get();
}

void ReleaseProfileSource(const WorldEntity* entity) {
    Profiles& state = State();
    const std::lock_guard guard(state.mutex);
    state.sources.erase(entity);
}

}  // namespace Entity
