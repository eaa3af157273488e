#pragma once

// A character's locomotion data: three mode lists of locomotion-set entries (the animation
// set, the mode's clip and its response curve), the default clip and curve, and the names the
// animation data knows. The engine keeps one per entity; tests and spawning code set it.

#include <cstdint>

class WorldEntity;

// An entry as the movement reads it: word 3 is the animation-set id, word 5 the mode's clip,
// word 9 the response curve's name (0 for the mode's built-in one).
struct LocomotionSetEntry {
    uint64_t words[10];
    uint64_t name;    // what a lookup asks for
    uint8_t usable;   // the entry can drive a move
    uint8_t flag;     // the entry's flag byte
    float clipBlend;  // the blend time of the entry's clip record, < 0 for none

    static constexpr int32_t kSetIdWord = 3;
    static constexpr int32_t kClipWord = 5;
    static constexpr int32_t kCurveWord = 9;
};

// A tree of names a mode lists: a leaf names one animation, a group holds children.
struct LocomotionNameNode {
    static constexpr uint64_t kLeafType = 0x2a0a720df6cfd3dd;
    static constexpr uint64_t kGroupType = 0x573b44cf41fc13e4;
    static constexpr int32_t kMaxChildren = 4;

    uint64_t type;
    uint64_t name;
    const LocomotionNameNode* children[kMaxChildren];
    int32_t childCount;
};

struct LocomotionModeList {
    static constexpr int32_t kMaxEntries = 4;
    const LocomotionSetEntry* entries[kMaxEntries];
    int32_t count;
    const LocomotionNameNode* names[kMaxEntries];
    int32_t nameCount;
};

struct LocomotionData {
    static constexpr int32_t kModeCount = 3;
    static constexpr int32_t kMaxKnownNames = 8;

    LocomotionModeList modes[kModeCount];
    uint64_t defaultClip;
    uint64_t curveName;  // 0: the movement's default curve
    float animValue;     // the value the movement applies under its data key
    uint64_t knownNames[kMaxKnownNames];
    int32_t knownNameCount;

    // The mode's list, or null for a mode outside 0..2 or null data.
    static const LocomotionModeList* GetModeList(const LocomotionData* data, int32_t mode);
    // The entry of the list named `name`, else its first entry; null for an empty list. The
    // chosen entry's name goes to scratch.
    static const LocomotionSetEntry* FindEntry(const WorldEntity* owner, const LocomotionModeList* list,
                                               uint64_t name, uint64_t* scratch);
    static bool EntryIsUsable(const LocomotionSetEntry* entry) {
        return entry != nullptr && entry->usable != 0;
    }
    static bool HasName(const LocomotionData* data, uint64_t name);
};

namespace Entity {
// The entity's locomotion data, or null while it has none.
const LocomotionData* GetLocomotionData(const WorldEntity* entity);
// Null removes it; the caller keeps the data alive while it is set.
void SetLocomotionData(const WorldEntity* entity, const LocomotionData* data);
}  // namespace Entity
