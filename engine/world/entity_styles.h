#pragma once

// An entity's style records: under a style key, the variant byte the entity presents that
// style in. A spawn made with a style compares the source's variant with the engine's
// reference byte; an entity with no record for a style has none to differ.

#include <cstdint>

class WorldEntity;

struct EntityStyleRecord {
    uint64_t entityId;
    uint64_t style;
    uint8_t variant;
};

namespace EntityStyles {

constexpr int32_t kCapacity = 64;
// The variant every style is presented in unless an entity's record says otherwise.
constexpr uint8_t kReferenceVariant = 0;

// False when the table is full; a second call for the same entity and style replaces it.
bool Set(const WorldEntity* entity, uint64_t style, uint8_t variant);
// The entity's variant for the style into out; false when it has no record for it.
bool FindVariant(const WorldEntity* entity, uint64_t style, uint8_t* out);
uint8_t ReferenceVariant();
void ResetForTests();

}  // namespace EntityStyles
