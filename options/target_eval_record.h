#pragma once

// The 1,456-byte record a character is described by: the state a character slot keeps of it
// (transform, carried entries, identifying values, items and its persistent block), and the
// description a replacement character is spawned from (its source, what the retiring character
// could take and carried, and where it stood).

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct TargetEvalRecord {
    static constexpr int32_t kEntryCount = 32;
    static constexpr int32_t kItemCapacity = 4;
    static constexpr uint8_t kEntryCountMask = 0x7f;  // the top bit of the entry-count byte is a flag

    struct CarriedEntry {
        Vec4 first;
        Vec4 second;
    };
    // What a character keeps of itself across its entities; its flag byte follows it.
    struct PersistBlock {
        uint16_t pairs[14][2];
        int64_t values[16];
    };

    Quat rotation;
    Vec4 position;
    CarriedEntry entries[kEntryCount];
    const char* nameText;  // saved with the record; interned, so it outlives what it was read from
    uint64_t unsavedValue;
    uint64_t valueKey;
    uint64_t itemIds[kItemCapacity];
    uint64_t kindId;
    uint64_t extraValue;
    uint64_t effectiveName;
    uint64_t weightedValue;
    PersistBlock persistBlock;
    uint8_t hasExtraBlock;  // the persistent block's flag: the extra value is kept

    // The replacement description's own part.
    uint8_t canTakeBinding;
    uint8_t hasHeldPosition;
    uint8_t visible;
    uint8_t selectable;
    EntityHandle source;
    Vec4 heldPosition;
    uint64_t stateData;
    uint64_t attachedValue;
    uint64_t bindingValue;
    uint64_t classWord;       // the entity's class word
    int32_t engineValues[3];  // the engine's values 4, 5 and 6 of the source

    uint32_t typeValue;   // the type code
    uint32_t kindParamA;  // the two instance words that follow the kind id
    uint32_t kindParamB;
    float weight;
    float attribute4;
    float attribute5;
    float attribute6;
    uint8_t team;
    uint8_t flagA;
    uint8_t copiedByte;
    uint8_t stateStored;
    uint8_t filled;
    uint8_t itemCount;
    uint8_t entryCount;  // 7-bit count, top bit a flag
    uint8_t stateCode;
    uint64_t linkedKey;  // the linked engine object's key, 0 without one

    // Constructs the empty record: no source, identity rotation, everything else zero.
    static void Init(TargetEvalRecord* record);
    static Transform GetTransform(const TargetEvalRecord* record);
    static void SetTransform(TargetEvalRecord* record, const Transform& transform);
};
static_assert(sizeof(TargetEvalRecord) == 1456);
