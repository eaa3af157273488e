#pragma once

// The engine's stance profiles, filed by (profile key, set key, item class), and the profile
// source through which an entity selects one. The engine gives a source to every entity it
// spawns with an animation component; the data's `stanceProfiles` records file the profiles.

#include <cstdint>

class PropertyTree;
class WorldEntity;

struct StanceProfile {
    static constexpr int32_t kWordCount = 20;
    uint64_t words[kWordCount];
    uint64_t flags;
};

struct ProfileSource {
    const StanceProfile* selected = nullptr;  // the last selection's profile (null: none filed)
    uint32_t selections = 0;

    // The profile filed for (profile key, set key, item class), else the one for item class 0,
    // else null; the source keeps it as its selection either way.
    static const StanceProfile* Select(ProfileSource* source, uint64_t profileKey, uint64_t setKey,
                                       int32_t itemClass);
};

namespace StanceProfiles {

// The set a profile belongs to when its record names none.
constexpr uint64_t kDefaultSet = 0xebada5168620c5fe;

// Files (or replaces) the profile.
void File(uint64_t profileKey, uint64_t setKey, int32_t itemClass, const StanceProfile& profile);
// A `stanceProfiles` record: `set` (a key), `itemClass` (0 to 255), `words` (up to 20 whole
// numbers from 0, the rest 0) and `flags` (a whole number from 0).
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
int32_t Count();
void Reset();

}  // namespace StanceProfiles

namespace Entity {

ProfileSource* GetProfileSource(const WorldEntity* entity);
// The entity's source (the one it has when called again); null when memory runs out.
ProfileSource* CreateProfileSource(const WorldEntity* entity);
void ReleaseProfileSource(const WorldEntity* entity);

}  // namespace Entity
