#pragma once

// The owner actor: an acting entity that stands in for a character, spawned alone from its
// definition or as the successor of a live character, whose identity, name, attachments, held
// items, keyed values and world references it takes over. It owns up to 32 dependant entities
// and removes them from the world when it goes. The character slots keep restored characters
// and tracked spawns as entities of this class.

#include <cstdint>

#include "engine/actors/actor_entity.h"
#include "engine/actors/controller_block.h"
#include "engine/data/keyed_vector.h"
#include "engine/data/named_ref.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/owned_object.h"
#include "engine/world/transform.h"
#include "options/restore_request.h"
#include "options/restored_character.h"
#include "options/target_eval_record.h"

struct BodyPart;
struct BodyPartList;
struct TargetableRecord;

// The owner actor's own base between the engine's actor and the owner actor: the controller
// block, the linked entity with its offset, and the name reference.
class OwnerActorBase : public ActorEntity {
public:
    static constexpr uint64_t kTypeHash = 0xa5c1bd2d425db047;
    static ClassDescriptor descriptor;

    OwnerActorBase();
    ~OwnerActorBase() override;

    ControllerBlock controller;
    EntityHandle linkedEntity;
    Quat offset;  // the identity rotation at construction
    uint64_t baseWords[3] = {};
    uint32_t baseWord = 0;
    NamedRef nameReference{};
};

// The creation record of an owner actor's spawn (SpawnParams::creationRecord): the source
// character and the switches around the character-slot record that describes the entity. It is
// the record the stored characters are restored from.
using OwnerCreationRecord = RestoreRequest;

// A dedicated physics part list's definition: the names of its parts.
struct OwnerPhysicsDefinition {
    int32_t count;
    const uint64_t* parts;
};

// The owner's auxiliary object (the owned object of a creation record that asks for one): the
// mode it was made with, its preset level and record, and the entity it is bound to.
class OwnerAuxObject : public OwnedObject {
public:
    int32_t mode = 0;
    int32_t level = 0;
    const void* preset = nullptr;
    EntityHandle bound;
    uint8_t active = 0;
};

class OwnerActorEntity : public OwnerActorBase {
public:
    static constexpr uint64_t kTypeHash = 0x260eec394471560d;
    static constexpr uint32_t kRegistrationWord = 256000;
    static constexpr int32_t kDependantCount = 32;
    static constexpr size_t kDependantBlockSize = 2256;
    static ClassDescriptor descriptor;

    // Set-up result codes.
    static constexpr int32_t kNoBuild = 0xcf60000;
    static constexpr int32_t kNoPhysicsParts = 0xcf60005;
    static constexpr int32_t kTooManyPartPoses = 0xcf60006;
    static constexpr int32_t kPartNotMade = 0xcf60008;

    OwnerActorEntity();
    ~OwnerActorEntity() override;

    static OwnerActorEntity* Cast(WorldEntity* entity);
    static OwnerActorEntity* CastAny(void* entity) { return Cast(static_cast<WorldEntity*>(entity)); }
    static ClassDescriptor* Descriptor();
    // How many owner actors exist now.
    static int32_t LiveCount();

    // The spawn-time set-up from the request's creation record (OwnerCreationRecord), or from
    // the default record without one. A successor takes over from the live source character.
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // The group's logic component: three words (table, entity, argument), ticking the entity.
    LogicComponent* CreateLogicComponent(void* argument) override;
    static SpawnResult* SetUp(OwnerActorEntity* entity, SpawnResult* out, const SpawnParameterSet* params);
    // The spawn parameter a request without creation record names the definition by.
    static constexpr uint64_t kDefinitionKey = HashTypeName("definition");
    // Keys of the two values every successor's keyed values get.
    static constexpr uint64_t kSuccessorKeyA = 0x7f69d4b5288ba9cf;
    static constexpr uint64_t kSuccessorKeyB = 0xae0fc45e037bec5e;
    // The carried objects of a source that follow its successor besides those of the engine's
    // hand-over class: this type, when their record names this kind.
    static constexpr uint64_t kCarriedRecordType = 0xac0d6d9791e91e58;
    static constexpr uint64_t kCarriedRecordKind = 0x30d56f345f672b8;
    // Bit of stateFlags a source pending removal carries.
    static constexpr uint64_t kRemovalPending = 2ull << 56;

    // Gives back the part list and targetable record the set-up made.
    void ReleaseSetUp();

    // ---- accessors ----
    // The keyed value vector while it has storage, else null.
    LockedKeyVector* GetOwnKeyedValues();
    // {1, 100.0, the label name of the entity's mode}.
    struct PartLabel {
        uint8_t valid;
        float weight;
        uint64_t name;
    };
    PartLabel* GetPartLabel(PartLabel* out) const;
    // The head bone's position raised by a fixed offset; the entity's position without the bone.
    Vec4* GetNamedBonePoint(Vec4* out) const;
    // The entity's motion turned by its world rotation.
    Vec4* GetWorldMotion(Vec4* out) const;
    // The answer of the attached state object, false without one.
    bool CallOwnedOperation() const;
    // Makes a part of this entity's model to match each named part of the source's model (as
    // many as the smaller model has), then copies their channel values. Code kPartNotMade (with
    // a log line) when a part cannot be made; empty for a source without a model.
    struct PartCopyRequest {
        EntityHandle source;
    };
    SpawnResult* CopyPartsFrom(SpawnResult* out, const PartCopyRequest* request, void* extra);

    // ---- fields ----
    EntityHandle primaryEntity;
    uint8_t* dependantBlock = nullptr;  // kDependantBlockSize bytes, the class's own
    EntityHandle secondaryEntity;       // the source's identity handle
    uint64_t words[3] = {};
    uint8_t flagByte = 0;
    EntityHandle heldItems[2];
    uint8_t heldItemSetting = 0;
    uint64_t word = 0;
    OwnedObject* ownedObject = nullptr;
    uint64_t wordAfterOwned = 0;
    uint64_t moreWords[3] = {};
    RwLock dependantsLock;
    EntityHandle dependants[kDependantCount];
    EntityHandle lastDependant;

    // What the set-up writes.
    uint8_t successorFlag = 0;
    uint8_t lineageFlag = 0;
    uint8_t stateBytes[2] = {};
    uint8_t optionBytes[2] = {};
    uint8_t optionValue = 0;  // what the option operation was last given
    uint8_t linkFlag = 0;
    uint32_t modeWord = 0;
    uint64_t identityWord = 0;
    uint64_t nameHashWord = 0;
    uint64_t identityBlock[8] = {};
    uint64_t wordAfterIdentity = 0;
    uint32_t kindWord = 0;
    int32_t spawnWord = 0;
    float spawnDistance = 0.0f;
    uint32_t buildWords[2] = {};
    int32_t buildCount = 0;
    uint64_t stampSource = 0;
    TargetEvalRecord::PersistBlock flagTable{};
    LockedKeyVector keyedValueVector;
    void* linkObject = nullptr;
    uint32_t counterWord = 0;
    uint64_t stampWord = 0;
    int32_t groupIndex = -1;
    uint8_t activeByte = 0;
    uint64_t actorLinkWord = 0;
    // The physics part list the set-up made (also physicsParts) with its parts; owned.
    BodyPartList* ownParts = nullptr;
    BodyPart* ownPartStorage = nullptr;
    int32_t physicsState = 0;
    TargetableRecord* targetable = nullptr;  // owned
    void* supportObject = nullptr;           // what the ground drop found under the entity

    // What the character slots keep of it as a restored character.
    RestoredCharacterState restored{};
};

// The set-up's counts for the run's summary.
struct OwnerActorCounts {
    int32_t setUps;
    int32_t successors;
    int32_t refused;
    int32_t live;
};
OwnerActorCounts GetOwnerActorCounts();
void ResetOwnerActorCounts();
