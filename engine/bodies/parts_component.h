#pragma once

// The model parts of an entity that a hit can take off: each part by name, whether it is
// hidden, its parameters, the box its model sub-records make (when it has a model) and the
// pose matrices a loose piece is spawned with. Beside it, the lists of model parts and
// attachable items each entity kind offers a hit, each candidate with its keyed values.

#include <cstdint>

#include "engine/world/matrix4.h"
#include "engine/world/transform.h"

class WorldEntity;

struct PartsComponent {
    static constexpr int32_t kCapacity = 64;
    static constexpr int32_t kParameterCount = 8;
    static constexpr int32_t kFirstPoseMatrix = 8;
    static constexpr int32_t kPoseMatrixCount = 4;  // matrices 8 to 11

    struct Part {
        uint64_t name;
        uint8_t hidden;
        uint8_t hasModel;
        float parameters[kParameterCount];
        Vec4 boundsMin;  // the union of the model's sub-record boxes, in the entity's frame
        Vec4 boundsMax;
        Matrix4 poses[kPoseMatrixCount];
    };

    Part parts[kCapacity] = {};
    int32_t count = 0;
    // Switched on while the entity's body is in its alternative mode (set by its owner).
    uint8_t activeMode = 0;
    // Bit 0x800: the parts belong to an item its holder marks (set and cleared by the holder).
    static constexpr uint32_t kHeldItemParts = 0x800;
    uint32_t flags = 0;

    // False when the component is full.
    static bool AddPart(PartsComponent* component, uint64_t name);
    static bool AddModelPart(PartsComponent* component, uint64_t name, const Vec4& boundsMin,
                             const Vec4& boundsMax);
    // The index of the part, or -1.
    static int32_t IndexOf(const PartsComponent* component, uint64_t name);
    static bool IsHidden(const PartsComponent* component, uint64_t name);
    static void HidePart(PartsComponent* component, uint64_t name, int32_t index, int32_t flags);
    // An index or parameter outside the component changes nothing.
    static void SetPartParameter(PartsComponent* component, int32_t index, int32_t parameter, float value);
    static float GetPartParameter(const PartsComponent* component, int32_t index, int32_t parameter);
    // Undo what hits did to a part (index -1: every part): ResetA shows it again, ResetB puts
    // its parameters back to 0. An index outside the component changes nothing.
    static void ResetA(PartsComponent* component, int32_t index, int32_t flags);
    static void ResetB(PartsComponent* component, int32_t index, int32_t flags);
    // The pose matrix 8 to 11 of the named part; the identity for another index or part.
    static Matrix4 GetPartMatrix(const PartsComponent* component, uint64_t name, int32_t matrix);
};

namespace Entity {
PartsComponent* GetPartsComponent(const WorldEntity* entity);
}  // namespace Entity

// A model part or an attachable item an entity kind offers: its name and its keyed values.
struct PieceCandidate {
    static constexpr int32_t kMaxValues = 4;
    struct KeyedValue {
        uint64_t key;
        uint64_t value;
    };
    uint64_t name;
    KeyedValue values[kMaxValues];
    int32_t valueCount;

    // The value under the key, or 0 when the candidate has none.
    static uint64_t FindValue(const PieceCandidate* candidate, uint64_t key);
};

struct PieceCandidateList {
    static constexpr int32_t kCapacity = 64;
    PieceCandidate items[kCapacity];
    int32_t count;
};

namespace PieceCandidates {
// The kind's lists (null: the kind offers none); a kind's lists live until Reset.
const PieceCandidateList* GetParts(uint64_t kind);
const PieceCandidateList* GetItems(uint64_t kind);
// Appends to the kind's list; false when the list is full.
bool AddPart(uint64_t kind, const PieceCandidate& candidate);
bool AddItem(uint64_t kind, const PieceCandidate& candidate);
void Reset();
}  // namespace PieceCandidates
