#pragma once

// The object through which an entity carries or drives another (its control component): a
// mode test and the record of the mode it is in. Kept by entity; an entity nobody gave one has
// none.

#include <cstdint>

#include "engine/world/entity.h"

struct CarrierModeRecord {
    uint8_t flags = 0;
};

class CarrierObject {
public:
    virtual ~CarrierObject() = default;
    // Whether the object is in a mode at all; its mode record says which.
    virtual bool HasMode() const { return modeSet != 0; }
    static const CarrierModeRecord* GetModeRecord(const CarrierObject* object) { return &object->mode; }

    uint8_t modeSet = 0;
    CarrierModeRecord mode;
};

namespace Entity {
// Null when the entity has none.
CarrierObject* GetCarrierObject(const WorldEntity* entity);
// A null object takes the entity's away; false when every place is taken.
bool SetCarrierObject(const WorldEntity* entity, CarrierObject* object);
void ResetCarrierObjects();
}  // namespace Entity
