/*
 * Registers the owner actor class and its base at static initialisation, then builds, queries and
 * tears down the entities. The constructors stamp the type record and acquire the dependant block;
 * the destructor asks for the dependants' removal, then gives back owned memory, partly through
 * ReleaseSetUp. The accessors derive their answers from the entity's current state and write any
 * struct result into the caller's buffer, returning that same pointer.
 */
#include "entities/types/owner_actor_entity.h"

#include <atomic>
#include <cstring>

#include "engine/actors/targetable_record.h"
#include "engine/bodies/skeleton_bounds.h"
#include "engine/memory/memory.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "entities/base/component_base.h"

ClassDescriptor OwnerActorBase::descriptor{};
ClassDescriptor OwnerActorEntity::descriptor{};

namespace {

// The comma operator runs ActorEntity::Descriptor() before this registration. Initialisers within
// one source file run top to bottom, so this base is registered before kOwnerRegistered names its
// hash as parent.
const bool kBaseRegistered =
    (ActorEntity::Descriptor(),
     RegisterClass<OwnerActorBase>(OwnerActorBase::kTypeHash, kActorEntityTypeHash, 0, AbstractFactory));
const bool kOwnerRegistered =
    RegisterClass<OwnerActorEntity>(OwnerActorEntity::kTypeHash, OwnerActorBase::kTypeHash,
                                    OwnerActorEntity::kRegistrationWord, ClassFactoryOf<OwnerActorEntity>);

// The owner actor's component: the entity's frame work and the engine's step.
class OwnerActorComponent : public ComponentBase {};

// The character slots reach a restored character's state through the class.
RestoredCharacterState* RestoredStateOf(WorldEntity* entity) {
    OwnerActorEntity* owner = OwnerActorEntity::Cast(entity);
    return owner != nullptr ? &owner->restored : nullptr;
}
// The call is what matters; the constant only gives it a place to run during static initialisation
// and ends up true.
const bool kRestoredStateLookupSet = (RestoredCharacter::SetStateLookup(&RestoredStateOf), true);

constexpr uint64_t kHeadBone = 0x48372f989dc9d75a;
constexpr float kHeadPointRise = 0.1f;
constexpr uint64_t kModeLabel = 0x20f8d119253bcc70;
constexpr uint64_t kPlainLabel = 0x8dfeaf9950df0ffa;
constexpr float kLabelWeight = 100.0f;

std::atomic<int32_t> g_live{0};

}  // namespace

OwnerActorBase::OwnerActorBase() {
    // When an OwnerActorEntity is built, this value is temporary: the derived constructor body
    // runs later and overwrites it with its own record.
    typeRecord = ClassRecord<OwnerActorBase>();
    ControllerBlock::Construct(&controller);
    NamedRef::InitEmpty(&nameReference);
}

OwnerActorBase::~OwnerActorBase() {
    ControllerBlock::Destroy(&controller);
}

OwnerActorEntity::OwnerActorEntity() {
    typeRecord = ClassRecord<OwnerActorEntity>();
    // The result may be null, so both the clearing here and the release in the destructor test it
    // first.
    dependantBlock = static_cast<uint8_t*>(MemAlloc(kDependantBlockSize));
    if (dependantBlock != nullptr) std::memset(dependantBlock, 0, kDependantBlockSize);
    ++g_live;
}

int32_t OwnerActorEntity::LiveCount() {
    return g_live.load();
}

OwnerActorEntity::~OwnerActorEntity() {
    --g_live;
    // Handles hold no count here, so the primary entity's needs no release.
    for (const EntityHandle& dependant : dependants) {
        // A handle that no longer resolves, or was never filled, gives null and is skipped.
        WorldEntity* entity = dependant.Resolve();
        if (entity == nullptr) continue;
        entity->touched.store(1, std::memory_order_relaxed);
        Entity::RequestRemoval(entity);
    }
    if (ownedObject != nullptr) {
        OwnedObject::Release(ownedObject);
        ownedObject = nullptr;
    }
    if (dependantBlock != nullptr) MemFree(dependantBlock, kDependantBlockSize);
    dependantBlock = nullptr;
    ReleaseSetUp();
    // The size handed back comes from the capacity, not from the number of entries in use.
    if (keyedValueVector.vector.items != nullptr)
        MemFree(keyedValueVector.vector.items, keyedValueVector.vector.capacity * sizeof(KeyedValue));
    keyedValueVector.vector = SortedKeyVector{};
}

void OwnerActorEntity::ReleaseSetUp() {
    // physicsParts may alias the owned list, so it is cleared before that list is freed. A list
    // from elsewhere is left in place.
    if (physicsParts == ownParts) physicsParts = nullptr;
    if (ownParts != nullptr) {
        // The part storage goes first because its size is read from ownParts->count, which the
        // next call frees.
        MemFree(ownPartStorage, static_cast<size_t>(ownParts->count) * sizeof(BodyPart));
        MemFree(ownParts, sizeof(BodyPartList));
    }
    ownParts = nullptr;
    ownPartStorage = nullptr;
    if (targetable != nullptr) {
        // This runs while the record still exists; its memory is freed only afterwards. Nulling
        // the pointers makes a second ReleaseSetUp call do nothing.
        Entity::ReleaseTargetable(this);
        MemFree(targetable, sizeof(TargetableRecord));
    }
    targetable = nullptr;
}

LogicComponent* OwnerActorEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<OwnerActorComponent>(argument);
}

OwnerActorEntity* OwnerActorEntity::Cast(WorldEntity* entity) {
    return CheckedCast<OwnerActorEntity>(entity);
}

ClassDescriptor* OwnerActorEntity::Descriptor() {
    return &descriptor;
}

LockedKeyVector* OwnerActorEntity::GetOwnKeyedValues() {
    // Capacity decides, so a vector with storage but no entries is still returned.
    return LockedKeyVector::GetCapacity(&keyedValueVector) != 0 ? &keyedValueVector : nullptr;
}

// The label depends only on modeWord being non-zero: 0 gives kPlainLabel, while 1 or 7 gives
// kModeLabel.
OwnerActorEntity::PartLabel* OwnerActorEntity::GetPartLabel(PartLabel* out) const {
    *out = PartLabel{1, kLabelWeight, modeWord != 0 ? kModeLabel : kPlainLabel};
    return out;
}

Vec4* OwnerActorEntity::GetNamedBonePoint(Vec4* out) const {
    Vec4 point = transform.position;
    const Skeleton* skeleton = GetEntitySkeleton(this);
    Transform bone;
    if (skeleton != nullptr &&
        Skeleton::GetBoneTransform(skeleton, Skeleton::FindBone(skeleton, kHeadBone), &bone))
        point = bone.position;
    // The rise applies to the fallback too: with no bone found, an entity at y = 2.0 yields 2.1.
    point.y += kHeadPointRise;
    *out = point;
    return out;
}

Vec4* OwnerActorEntity::GetWorldMotion(Vec4* out) const {
    Vec4 motion;
    GetMotion(&motion);
    *out = Transform::Rotate(&transform, motion);
    return out;
}

bool OwnerActorEntity::CallOwnedOperation() const {
    return attachedState != nullptr && attachedState->IsValid();
}
