#pragma once

// The object a character places from a data record: a plain prop that keeps what it was
// placed with (where, by whom, the record and the record's spawn options).

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/entity_targets.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"
#include "entities/base/class_registry.h"
#include "entities/base/entity_base.h"

struct TypedObjectDescription {
    Transform transform;
    uint64_t spawnerValue = 0;  // a 64-bit value of the spawning character
    uint64_t recordKey = 0;     // the data record it was placed from
    Vec4 point = kNoPosition;   // unset
    float values[2] = {};
    uint8_t options[5] = {};
    // As a link driver: the value its link entry gives it, the data service's object of the
    // link's location, the world entity that owns the link, and 1.
    float linkValue = 0.0f;
    const void* locationObject = nullptr;
    EntityHandle linkOwner;
    uint8_t linkDriver = 0;
};

class TypedObjectEntity : public PropEntity {
public:
    static ClassDescriptor descriptor;
    static constexpr uint64_t kTypeHash = 0x507dc70c036f5bc0;

    TypedObjectEntity();
    static TypedObjectEntity* Cast(WorldEntity* object) { return CheckedCast<TypedObjectEntity>(object); }
    // Leaves the world; its engine object's id goes with it.
    void Remove() override;

    TypedObjectDescription description;
    // What characters target to use the object: registered, with an id, from its placing.
    EngineObject object{};
};
