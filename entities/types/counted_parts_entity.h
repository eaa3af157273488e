#pragma once

// A parts entity with a small variant count (0 to 5) that chooses its animation set-up, a
// damage factor applied to the event messages it is sent, options for its physics parts,
// membership in one of three world lists and an optional object made from a named resource.
// The two-limb entity adds two limb chains that pull two of its limbs toward two keyed points of
// a linked entity, blended in and out by messages.

#include <cstdint>

#include "engine/animation/limb_chain_slot.h"
#include "engine/bodies/parts_entity.h"
#include "engine/world/entity.h"
#include "entities/base/class_registry.h"

struct AnimationComponent;
struct CreatedObject;

class CountedPartsEntity : public PartsEntity {
public:
    static constexpr uint64_t kTypeHash = 0x03b5054b9d41286e;
    static ClassDescriptor descriptor;

    // Spawn parameters.
    static constexpr uint64_t kVariantCountKey = 0x7332a12c13d0d640;
    static constexpr uint64_t kKeepPartsKey = 0x173e314c7f0ea865;
    static constexpr uint64_t kPartOptionKey = 0x670c572bee96cb;
    static constexpr uint64_t kDamageFactorKey = 0x4261b63a3274851b;
    static constexpr uint64_t kWorldListKey = 0xa60e49499097e539;
    static constexpr uint64_t kDefaultWorldList = 0xee7e5431ccf76ccc;
    static constexpr uint64_t kAttachedObjectKey = 0x6dd82897e782b757;
    static constexpr uint64_t kBoneOptionKey = 0x3b745e95cee66198;
    static constexpr uint64_t kSpawnPointKey = 0xa354fd1ff0c467c5;
    // The three world lists the list value selects, and their entries in the world's table.
    static constexpr uint64_t kListA = 0x41431c2bbdc5f824;
    static constexpr uint64_t kListB = 0x779d92f40b8f4474;
    static constexpr uint64_t kListC = 0xee80c7e5fb4d86d4;
    static constexpr int32_t kListAEntry = 64;
    static constexpr int32_t kListBEntry = 67;
    static constexpr int32_t kListCEntry = 66;
    static constexpr uint64_t kAttachedObjectType = 0xb2bd2646945d7025;
    // The variant parameter, the clip its reset starts.
    static constexpr uint64_t kVariantParameter = 0x9a7ce19baa54c278;
    static constexpr uint64_t kResetClip = 0x9e9b04c54923ae13;

    // Class constants.
    static constexpr float kDamageThreshold = 0.0f;
    static constexpr float kKindTwoFactor = 0.5f;
    static constexpr uint64_t kDefaultId = 0;

    CountedPartsEntity();
    ~CountedPartsEntity() override;
    static CountedPartsEntity* Cast(WorldEntity* entity) { return CheckedCast<CountedPartsEntity>(entity); }

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;

    // The variant parameter, declared for the larger of the count and the model's floor.
    SpawnResult* SetUpAnimation(AnimationComponent* component, SpawnResult* out);
    // Refreshes the animation and starts the reset clip on the variant parameter.
    SpawnResult* ResetAnimation(SpawnResult* out);
    // Marks the entity's parameter set with the named bone, when its skeleton has it.
    void ApplyBoneOption(const SpawnParameterSet* params);
    // The world-list entry the list value selects; -1 for none.
    static int32_t WorldListEntry(uint64_t value);

    float damageFactor = 0.0f;
    uint8_t variantCount = 1;
    CreatedObject* attachedObject = nullptr;  // made at spawn, released with the entity
};

class TwoLimbPartsEntity : public CountedPartsEntity {
public:
    static constexpr uint64_t kTypeHash = 0xc16aeaa7a8b0a2a9;
    static ClassDescriptor descriptor;

    static constexpr uint64_t kBlendIn = 0x2e670cd6c39226be;
    static constexpr uint64_t kBlendOut = 0x6b2678ee5140e7c0;
    static constexpr uint64_t kSetPointKeyA = 0xe6641cffc63c2676;
    static constexpr uint64_t kSetPointKeyB = 0x43e8572a512cbf0f;
    static constexpr float kBlendRate = 2.0f;

    TwoLimbPartsEntity();
    ~TwoLimbPartsEntity() override;
    static TwoLimbPartsEntity* Cast(WorldEntity* entity) { return CheckedCast<TwoLimbPartsEntity>(entity); }

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;
    // The frame: the linked entity from the link record, the blend step and the limb pulls.
    void UpdateLimbs();

    LimbChainSlot limbs[2];
    EntityHandle linked;
    float blend = 0.0f;
    float blendTarget = 0.0f;
    uint64_t pointKeyA = 0;
    uint64_t pointKeyB = 0;
    uint8_t tickMode = 0;
};

// The link record of an entity (its root field): the handle of the entity it is linked to.
struct EntityLinkRecord {
    EntityHandle linked;
};

struct CountedPartsCounts {
    int32_t spawned;
    int32_t scaledEvents;
    int32_t limbPulls;
};
CountedPartsCounts GetCountedPartsCounts();
void ResetCountedPartsCounts();
