#pragma once

// The object attached to every family-A entity (the entity's attached-object reference): a
// controller of the engine with a handle, a placement and a few words, and four fields the
// entity writes when it binds the object. It is made by the factory of its type.

#include <cstdint>

#include "engine/data/named_ref.h"
#include "engine/world/engine_controller.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class FamilyAObjectBase : public EngineController {
public:
    explicit FamilyAObjectBase(WorldEntity* owner);

    EntityHandle handle;
    Vec4 axis = {0.0f, 0.0f, 1.0f, 0.0f};
    Transform transform;
    uint64_t word = 0;
};

class FamilyAObject : public FamilyAObjectBase {
public:
    static constexpr uint64_t kTypeHash = 0x995f8f7b82df1762;
    static constexpr uint8_t kLowFlagBits = 0x07;

    static ClassDescriptor descriptor;

    explicit FamilyAObject(WorldEntity* owner);

    static const TypeRecord* StaticType();
    // The object when its type record has the FamilyAObject class bit, else null (null for null).
    static FamilyAObject* Cast(EngineController* object);
    static FamilyAObject* CastAny(void* object);
    // The factory of the type: `argument` is the owning entity.
    static void* Create(void* argument, void* place);
    // Ends an object the factory allocated.
    static void Destroy(FamilyAObject* object);

    uint64_t firstWord = 0;
    Vec4 vector;
    uint64_t secondWord = 0;
    uint8_t block[32] = {};
    uint8_t byte = 0;
    uint64_t words[4] = {};
    uint8_t flags = 0;
    // Written when the entity binds the object.
    uint64_t groupKey = 0;
    NamedRef definition = {};
    float fade = 0.0f;
    float secondValue = 0.0f;
};
