#pragma once

// The engine's part of a body's hit responses: a table of entries, each tied to a definition
// (a body zone or a kind of hit) and holding a value, filled from the body's threshold
// record. It finds the entry of a body zone, runs an entry's base apply step and computes
// the amount a hit deals; the game's set derives from it and adds what hits do to equipment.

#include <cstdint>

class WorldEntity;

struct HitEntryDefinition {
    const uint64_t* typeDescriptor;  // its first word is the definition's type id
    int32_t notifyKind;
    uint64_t category;
    uint8_t classFlag;
    uint8_t catchAll;
    uint64_t zoneName;      // the body zone the entry answers for (0: none)
    float colourThreshold;  // the developer display's split of positive values
    const void* profile;    // the hit profile of the zone (null: the body's default)
};

struct HitResponseEntry {
    const HitEntryDefinition* definition;
    float value;
};

// What a body hands its set for a hit: the area threshold, the level thresholds (a fall to or
// below the first lets every piece go) and the definitions the set is filled from, each entry
// starting at startValue.
struct HitThresholdRecord {
    float kind2Threshold;
    int32_t thresholdCount;
    const float* thresholds;
    int32_t definitionCount;
    const HitEntryDefinition* definitions;
    float startValue;
};

class HitResponseBase {
public:
    static constexpr uint32_t kCapacity = 16;

    virtual ~HitResponseBase() = default;
    // One entry per definition of the record (at most kCapacity), each at the start value;
    // a null record leaves the set empty.
    virtual void Init(const HitThresholdRecord* record);
    // The amount a hit of `amount` on the zone deals: the base takes it as it is; a NaN or a
    // negative amount deals nothing.
    virtual float ComputeBaseAmount(float amount, uint64_t zoneName) const;

    // The index of the first entry whose definition answers for the zone, or -1.
    static int32_t FindEntryForLocation(const HitResponseBase* set, uint64_t zoneName);
    // The hit profile of the zone: that of the entry answering for it when its definition names
    // one, else the default. `extra` is the caller's lookup word, which no zone reads here.
    static const void** LookupZoneProfile(const HitResponseBase* set, const void** out, uint64_t zoneName,
                                          const void* defaultProfile, uint64_t extra);
    // The engine's own step of applying an entry: it counts the step; -1 is no entry.
    static void ApplyEntryBase(HitResponseBase* set, const WorldEntity* entity, int32_t index);

    uint32_t entryCount = 0;
    HitResponseEntry* entries = storage;
    uint32_t baseApplications = 0;

protected:
    HitResponseEntry storage[kCapacity] = {};
};
