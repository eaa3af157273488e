#pragma once

// Objects the engine attaches to an entity: each child has a kind, a definition record with a
// type key, and parameters set by name hash. An entity's children are walked first to last,
// in the order they were attached; the engine destroys them with their owner.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/messages.h"

struct ChildDefinitionRecord {
    uint64_t typeKey;
};

class AttachedChild : public WorldEntity {
public:
    // The kind of the children the engine's child spawner makes.
    static constexpr uint64_t kSpawnedKind = 0xac0d6d9791e91e58;
    static constexpr int32_t kParameterCapacity = 8;
    static constexpr int32_t kMessageCapacity = 8;

    AttachedChild(uint64_t kind, uint64_t typeKey);

    const ChildDefinitionRecord* GetDefinitionRecord() const { return &definitionRecord; }
    // Stores or replaces the parameter; false when every slot holds another key.
    static bool SetParameter(AttachedChild* child, uint64_t key, const TypedValue& value);
    // The parameter under key, or null.
    static const TypedValue* FindParameter(const AttachedChild* child, uint64_t key);

    // The named messages the child received, oldest first (the first kMessageCapacity).
    void HandleMessage(NamedMessage* message) override;
    // The value its owner hands its children of a kind.
    virtual void SetValue(float newValue) {
        value = newValue;
        ++valueSets;
    }

    uint64_t kind;
    ChildDefinitionRecord definitionRecord;
    AttachedChild* nextSibling = nullptr;
    struct Parameter {
        uint64_t key;
        TypedValue value;
    };
    Parameter parameters[kParameterCapacity];
    int32_t parameterCount = 0;
    uint64_t messages[kMessageCapacity] = {};
    int32_t messageCount = 0;
    float value = 0.0f;
    int32_t valueSets = 0;
};

namespace EntityChildren {
// The index-th child of the entity of that kind, in attachment order, or null.
AttachedChild* GetByKind(const WorldEntity* entity, uint64_t kind, int32_t index);
}  // namespace EntityChildren

namespace Entity {

// The entity's first child, or null.
AttachedChild* FirstChild(const WorldEntity* entity);
// The child after `child` among its owner's children, or null.
AttachedChild* NextSibling(const AttachedChild* child);
// Makes a child of the spawner's kind with the definition type key, attached last to the
// owner; null when memory runs out or the owner is null.
AttachedChild* SpawnAttachedChild(WorldEntity* owner, uint64_t typeKey);
// Attaches a child made elsewhere (the owner takes it over); false for null.
bool AttachChild(WorldEntity* owner, AttachedChild* child);
// Destroys every child of the entity.
void ReleaseChildren(const WorldEntity* entity);
int32_t ChildCount(const WorldEntity* entity);

}  // namespace Entity
