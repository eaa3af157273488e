#pragma once

// What the damage code reads and changes on a damageable body besides the entity itself: its
// body-type bits and zone table, its dismember flag, skeleton, anchor parameters, model
// attachments and mesh parts, and what hits left on it (hidden parts and bones, released
// bones, material parameters, overlays, attached items) with its keyed event store; its
// wounds are the engine wound registry's. A body is attached to its entity while it can be hit.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/world.h"
#include "targeting/damage/body_zone_table.h"

class Inventory;
struct LockedKeyVector;
struct DamageParameterList;
struct MeshOverrideRecord;

// A named anchor on the body: its transform, and the engine record index (0xffff: none) and
// key that anchor the damage.
struct DamageAnchorParameter {
    uint64_t name;
    Transform transform;
    uint16_t index;
    uint64_t recordKey;
};

struct ModelAttachment {
    uint32_t kind;
    uint64_t sourceKey;
    uint32_t variant;
};

// A part of the body's model: its key and the anchored word an attached item's rule must
// share with it.
struct ModelPart {
    uint64_t key;
    uint32_t anchored;
};

// The model's attachment match table: what an item attached at a part takes (no data: none).
struct AttachmentMatchRecord {
    uint64_t partKey;
    const void* data;
};

// What an effect reference resolves to: the effect slot it fills and the value it puts there.
struct EffectSlotValue {
    uint32_t index;
    uint32_t value;  // 0xffffffff reads as 0
};

// One effect slot of a body: its weight and value, set while `set` is 1.
struct EffectSlot {
    float weight;
    uint32_t value;
    uint8_t set;
};

struct DamageBody {
    static constexpr int32_t kEffectSlotCount = 32;
    static constexpr uint32_t kMaxMarks = 32;
    // Bit of bodyBits: the body is never damaged.
    static constexpr uint32_t kUndamageable = 1u << 4;

    // A list of up to kMaxMarks keys with no key twice.
    struct KeySet {
        uint64_t keys[kMaxMarks];
        uint32_t count;

        static bool Contains(const KeySet* set, uint64_t key);
        // False when full; a held key counts as added.
        static bool Add(KeySet* set, uint64_t key);
        static void Remove(KeySet* set, uint64_t key);
    };

    uint32_t bodyBits;
    BodyZoneTable zones;
    uint8_t dismember;  // bit 0: the body may lose parts
    uint32_t bodyType;  // for a body that is no character
    const Skeleton* skeleton;
    const DamageAnchorParameter* parameters;
    int32_t parameterCount;
    const ModelAttachment* attachments[3];  // the model's attachment lists 1 to 3
    int32_t attachmentCounts[3];
    uint64_t modelId;
    const uint64_t* meshParts;  // the parts the mesh has
    int32_t meshPartCount;
    KeySet hiddenParts;
    KeySet shownParts;
    KeySet hiddenBones;
    KeySet releasedBones;
    KeySet materialKeys;
    KeySet overlays;
    // The body's inventory (not owned), where attached items go; null for a body without one.
    Inventory* inventory;
    // The mesh's records of material overrides, and its flag word (bit 11 goes to attached items).
    MeshOverrideRecord* const* meshRecords;
    int32_t meshRecordCount;
    uint32_t meshFlags;
    const ModelPart* modelParts;
    int32_t modelPartCount;
    const AttachmentMatchRecord* attachmentMatches;
    int32_t attachmentMatchCount;
    // How often the body was told its damage look changed, and what it was told last.
    uint32_t lookChangeNotices;
    uint8_t lookChanged;
    EffectSlot effectSlots[kEffectSlotCount];
    // The model definition's parameter list and tint, which pieces knocked off take; null
    // when it has none.
    const DamageParameterList* modelParameters;
    const Vec4* modelTint;
    LockedKeyVector* eventStore;  // may be null
    // The body's consent to an anchored light rule for a hit's amount; null consents.
    bool (*acceptsAmount)(const WorldEntity* entity, float amount);

    static void Init(DamageBody* body);
    // The anchor parameter named `name`, or null.
    static const DamageAnchorParameter* FindParameter(const DamageBody* body, uint64_t name);
    static bool MeshHasPart(const DamageBody* body, uint64_t key);
    // Nothing for a slot past the table.
    static void SetEffectSlot(DamageBody* body, uint32_t index, float weight, uint32_t value);
};

namespace DamageBodies {

constexpr int32_t kCapacity = 128;

// False when the table is full or the entity is null.
bool Attach(const WorldEntity* entity, DamageBody* body);
void Detach(const WorldEntity* entity);
// The body attached to the entity, or null.
DamageBody* Find(const WorldEntity* entity);
void Reset();

}  // namespace DamageBodies
