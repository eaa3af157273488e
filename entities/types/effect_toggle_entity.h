#pragma once

// A prop whose two display effects a message switches off and its class switches on again, and
// the start-up class set: one temporary instance of each class of a fixed set, built and taken
// down again at engine initialisation, so the set's engine registrations are made once.

#include <cstdint>

#include "engine/world/entity.h"
#include "entities/base/class_registry.h"
#include "entities/base/entity_base.h"

// The base the effect toggle builds on: an entity base the engine registers for effect props.
class EffectToggleBase : public EntityBase {
public:
    static constexpr uint64_t kTypeHash = 0xd19dea19acba8b57;
    static ClassDescriptor descriptor;

    EffectToggleBase();
};

class EffectToggleEntity : public EffectToggleBase {
public:
    static constexpr uint64_t kTypeHash = 0x665ab467a00b0df9;
    static constexpr uint32_t kSizeWord = 0x2e800;
    static constexpr uint64_t kEffectsOff = 0x5b9e329f93bd8b6b;
    // The two display effects the class switches.
    static constexpr uint64_t kFirstEffect = 0x3c1f9a6e25d84b07;
    static constexpr uint64_t kSecondEffect = 0x8e4d02b7c61a5f39;
    static ClassDescriptor descriptor;

    EffectToggleEntity();
    ~EffectToggleEntity() override;
    // Builds at `place` when given one (no allocation), else in new zero-filled 32-byte aligned
    // memory; null when that allocation fails.
    static void* Create(void* argument, void* place);
    static EffectToggleEntity* Cast(WorldEntity* entity) { return CheckedCast<EffectToggleEntity>(entity); }
    static EffectToggleEntity* CastAny(void* entity) { return CheckedCastAny<EffectToggleEntity>(entity); }
    static const ClassDescriptor* GetStaticDescriptor() { return &descriptor; }

    void HandleMessage(NamedMessage* message) override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    void SetEffects(bool on);
    void* GetObjectA() const { return objectA; }
    void* GetObjectB(bool flag) const { return flag ? nullptr : objectB; }
    uint64_t* GetValueC(uint64_t* out) const {
        *out = valueC;
        return out;
    }
    // The protected start-up text the three start-up bytes choose: 0, 1 or 2 by the first byte
    // set, 0 when none is.
    static const char* GetStartupText();
    static int32_t StartupTextIndex();

    uint64_t valueC = 0;
    void* objectA = nullptr;
    void* objectB = nullptr;
    void* link = nullptr;  // cleared at construction, moved with the object
};

// The three start-up bytes GetStartupText reads.
extern uint8_t g_startupTextBytes[3];

// Runs the engine's set-up steps and builds the 21 objects of the class set in order, then
// takes them down in reverse.
void InstantiateClassSet();
// How often the set was instantiated.
int32_t ClassSetInstantiations();
