/*
 * Builds a swinging door at spawn, answers calls that use or change it, and takes its parts down
 * again. SpawnInit fixes the order in which settings, properties, navigation link, side volumes,
 * attached objects, replication and animation player come about, as later steps read what earlier
 * ones stored. The bits in stateFlags are the shared state: animation names and navigation links
 * are derived from them, and PublishState sends them out. The functions in namespace SwingDoor
 * take a plain entity, cast it, and do nothing or report false or zero when it is no swing door.
 */
#include "entities/types/door/door_entity.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/animation/anim_player.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/game_time.h"
#include "engine/core/log.h"
#include "engine/memory/memory.h"
#include "engine/navigation/link_object.h"
#include "engine/players/replication_service.h"
#include "engine/spatial/body_part_motion.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/side_volume.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/relocate_pointer.h"
#include "engine/world/world.h"
#include "entities/types/door/door_hooks.h"
#include "entities/types/door/door_registry.h"
#include "entities/types/door/door_settings.h"

ClassDescriptor DoorEntityBase::descriptor{};
ClassDescriptor SwingDoorEntity::descriptor{};

namespace {

// Initialisers in one source file run from top to bottom, so the base is registered before the
// swing door that names it as parent. The base has the abstract factory because only the derived
// class is meant to be created.
const bool kDoorBaseRegistered = RegisterClass<DoorEntityBase>(
    DoorEntityBase::kTypeHash, BodyDriveEntity::kTypeHash, 0x10000, AbstractFactory);
const bool kSwingDoorRegistered = RegisterClass<SwingDoorEntity>(
    SwingDoorEntity::kTypeHash, DoorEntityBase::kTypeHash, 0x20000, ClassFactoryOf<SwingDoorEntity>);

constexpr int32_t kReplicationKind = 6;
// Used for both the allocation and the release of the pose block, 6 * 8 = 48 bytes; the two sizes
// must stay equal.
constexpr int32_t kPoseBlockWords = 6;
constexpr int32_t kPlayerMappingSlot = 6;

// The leaf's closed rectangle: it hangs from the hinge along the rotated third axis, as high
// as the up offset, a little behind the door plane.
const Vec4 kAxisX{1.0f, 0.0f, 0.0f, 0.0f};
const Vec4 kAxisZ{0.0f, 0.0f, 1.0f, 0.0f};
const Vec4 kLeafUp{0.0f, 2.1f, 0.0f, 0.0f};
constexpr float kLeafDepthScale = 0.05f;
constexpr float kLeafDepthFactor = 1.0f;
constexpr float kLeafWidth = 1.0f;
// An inverted box: the first corner merged in replaces both bounds, and min above max marks a box
// without corners, which GetBoundingCentre tests for.
const Vec4 kEmptyBoxMin{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
const Vec4 kEmptyBoxMax{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};

void SetBit(uint8_t* flags, uint8_t bit, bool on) {
    *flags = on ? static_cast<uint8_t>(*flags | bit) : static_cast<uint8_t>(*flags & ~bit);
}

// Null gives an empty string. Longer text is cut to kTextLength - 1 characters, and the last byte
// is set by hand because strncpy writes no terminator when the source fills the space.
void CopyText(char* out, const char* text) {
    out[0] = '\0';
    if (text == nullptr) return;
    std::strncpy(out, text, SwingDoorEntity::kTextLength - 1);
    out[SwingDoorEntity::kTextLength - 1] = '\0';
}

Vec4 Min3(const Vec4& a, const Vec4& b) {
    return Vec4{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), 1.0f};
}

Vec4 Max3(const Vec4& a, const Vec4& b) {
    return Vec4{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), 1.0f};
}

}  // namespace

DoorEntityBase::DoorEntityBase() {
    typeRecord = ClassRecord<DoorEntityBase>();
}

void* DoorEntityBase::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

Transform* DoorEntityBase::GetAnimBaseTransform(Transform* out) const {
    *out = transform;
    return out;
}

Transform* DoorEntityBase::GetUsePose(Transform* out, const uint64_t* /*pair*/) const {
    *out = transform;
    return out;
}

SwingDoorEntity::SwingDoorEntity() : lastUseTime(kNeverTime) {
    typeRecord = ClassRecord<SwingDoorEntity>();
    NamedRef::InitEmpty(&followTable);
    boundsMin = kEmptyBoxMin;
    boundsMax = kEmptyBoxMax;
    for (uint32_t& object : attachedObjects) object = ObjectId::kNone;
}

// Must cope with a door whose spawn stopped early, so each optional part is tested before it is
// released.
SwingDoorEntity::~SwingDoorEntity() {
    SideVolume::Release(sideVolumeA);
    SideVolume::Release(sideVolumeB);
    sideVolumeA = sideVolumeB = nullptr;
    // The player was constructed in memory from MemAlloc, so it is destroyed and freed in two
    // steps, with the same size.
    if (animationPlayer != nullptr) {
        AnimPlayer::Destroy(animationPlayer);
        MemFree(animationPlayer, sizeof(AnimPlayer));
        animationPlayer = nullptr;
    }
    // The engine's parts the door made: nothing of them may outlive it.
    if (const auto release = GetDoorHooks().releasePoseBinding; poseBinding != nullptr && release != nullptr)
        release(poseBinding);
    // The pose component must not keep a pointer to the block freed next. It is cleared only if it
    // still refers to this door's block, so another binding stays untouched.
    if (PoseComponent* pose = Entity::GetPoseComponent(this);
        pose != nullptr && pose->bindingBlock == poseBlock)
        pose->bindingBlock = nullptr;
    if (poseBlock != nullptr) MemFreeAligned(poseBlock, kPoseBlockWords * sizeof(uint64_t), 16);
    if (properties != nullptr) {
        // Uninstalled from the entity before destruction, unless another component has taken its
        // place in the meantime.
        if (Entity::GetPropertyComponent(this) == properties) Entity::SetPropertyComponent(this, nullptr);
        properties->~DoorProperties();
        MemFree(properties, sizeof(DoorProperties));
    }
    Entity::ForgetParts(this);
}

void* SwingDoorEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

Vec4 SwingDoorEntity::GetBoundingCentre() const {
    if (boundsMin.x > boundsMax.x) return transform.position;  // the empty box: no corners yet
    return (boundsMin + boundsMax) * 0.5f;
}

// Packs the four flags into one word, pathCrossing lowest. With pathCrossing and approachClear at
// 1 and the others at 0 the result is 0x01000001; SetSensingBytes is the exact inverse.
uint32_t SwingDoorEntity::SensingBytes() const {
    return static_cast<uint32_t>(pathCrossing) | static_cast<uint32_t>(secondCrossing) << 8 |
           static_cast<uint32_t>(someoneNear) << 16 | static_cast<uint32_t>(approachClear) << 24;
}

void SwingDoorEntity::SetSensingBytes(uint32_t value) {
    pathCrossing = static_cast<uint8_t>(value);
    secondCrossing = static_cast<uint8_t>(value >> 8);
    someoneNear = static_cast<uint8_t>(value >> 16);
    approachClear = static_cast<uint8_t>(value >> 24);
}

// Returns a pointer into the part list, or null if no part bears the hinge name.
BodyPart* SwingDoorEntity::FindHingePart() const {
    const int32_t index = BodyPartList::FindByName(physicsParts, kHingeName);
    return index >= 0 ? &physicsParts->parts[index] : nullptr;
}

void SwingDoorEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    stateFlags = 0;
    BodyDriveEntity::SpawnInit(out, params);
    // The base has already filled in the error, so it is passed on unchanged.
    if (out->code >= 1) return;
    // Unlike a marker, a door that finds the registry full is refused. This comes before the door
    // makes its own parts, so there is nothing to undo here.
    if (!DoorRegistry::AddDoor(GetDoorRegistry(), GetHandle())) {
        Log::Begin(3);
        Log::Printf("door %s: the door registry is full; the door is not spawned", GetDebugName());
        Entity::SetSpawnError(this, "the door registry is full");
        *out = SpawnResult{kRefusedCode, nullptr};
        return;
    }
    usePoint.owner = GetHandle();
    if (BodyPart* hinge = FindHingePart()) {
        DamageRecord::SetMode(hinge, kHingeMode);
        if (hinge->physics != nullptr) hinge->physics->recordFlags |= kHingeBodyFlag;
    }
    interfaceId = SpawnParameterSet::GetU64(params, kInterfaceIdKey, 0);
    // Has to come before the animation names and hasClosedSide, which both read the closed-side
    // bits it sets.
    ReadSideSettings(params);
    ChooseAnimationNames(params);
    hasClosedSide = (stateFlags & (kDoorClosedSideA | kDoorClosedSideB)) != 0 ? 1 : 0;
    stateFlags &= static_cast<uint8_t>(~kDoorHold);
    restRotation = transform.rotation;
    // Installs the property component that the navigation link, replication and text steps below
    // look up.
    MakeProperties(params);
    // A missing bone is reported as a negative index and becomes 0, so hingeBone is a usable index
    // even then.
    if (const PoseComponent* pose = Entity::GetPoseComponent(this);
        pose != nullptr && pose->skeleton != nullptr)
        hingeBone = static_cast<int16_t>(std::max(0, Skeleton::FindBone(pose->skeleton, kHingeName)));
    if (SpawnParameterSet::GetBool(params, kKeepOpenKey, false)) {
        stateFlags |= kDoorKeepOpen;
        forcedKeepOpen = 1;
    }
    // The key says disabled while the member says enabled, so the value is inverted; without the
    // key the door is enabled.
    enabled = SpawnParameterSet::GetInt(params, kDisabledKey, 0) == 0 ? 1 : 0;
    secondOption = SpawnParameterSet::GetInt(params, kSecondOptionKey, 0) != 0 ? 1 : 0;
    FindNavigationLink(params);
    BuildCorners();
    interfaceFlags &= static_cast<uint16_t>(~kInterfaceDisabledBit);
    CreateSideVolumes(params);
    AttachObjectsInBox();
    // Needs the link found above as well as the enabled state and the closed-side bits, so it
    // cannot move ahead of them.
    UpdateNavigationLinks();
    RegisterReplication();
    if (ModelComponent* model = Entity::GetModelComponent(this)) {
        // Both loops end at the first flagged entry, so the entity is told once however many
        // entries are flagged.
        bool flagged = false;
        for (int32_t p = 0; p < model->partCount && !flagged; ++p)
            for (int32_t e = 0; e < model->parts[p].entryCount && !flagged; ++e)
                flagged = ModelEntry::IsFlagged(&model->parts[p].entries[e]);
        if (flagged) Entity::OnModelPartFlagged(this);
    }
    SendSpawnMessages();
    pendingCounter = kPendingTicks;
    MakeAnimationPlayer();
    ReadTexts();
    if (ModelComponent* model = Entity::GetModelComponent(this)) ModelComponent::Refresh(model);
}

void SwingDoorEntity::ReadSideSettings(const SpawnParameterSet* params) {
    // The initial copies keep the configured values, while the allowed flags may be changed
    // afterwards, as happens to side B just below.
    sideAAllowed = initialSideA = SpawnParameterSet::GetBool(params, kSideAKey, true) ? 1 : 0;
    sideBAllowed = initialSideB = SpawnParameterSet::GetBool(params, kSideBKey, true) ? 1 : 0;
    usableInAlternativeMode = SpawnParameterSet::GetBool(params, kAlternativeModeKey, false) ? 1 : 0;
    // When alternative mode is on, a door not marked for it gets side B opened up regardless of
    // its own setting.
    if (GetDoorSettings().alternativeMode != 0 && usableInAlternativeMode == 0) sideBAllowed = 1;
    SetBit(&stateFlags, kDoorClosedSideA, SpawnParameterSet::GetBool(params, kClosedSideAKey, false));
    SetBit(&stateFlags, kDoorClosedSideB, SpawnParameterSet::GetBool(params, kClosedSideBKey, false));
    neverKeepOpen = SpawnParameterSet::GetBool(params, kNeverKeepOpenKey, false) ? 1 : 0;
}

// Fills the name slots from the front and leaves the rest 0. With no side closed both pairs are
// stored, open pair first; with only A closed, the open pair alone; with B closed, the closed pair
// alone, in slots 0 and 1. The both-pairs setting overrides all of this and stores four names.
void SwingDoorEntity::ChooseAnimationNames(const SpawnParameterSet* params) {
    for (uint64_t& name : animationNames) name = 0;
    const bool both = SpawnParameterSet::GetBool(params, kBothPairsKey, false);
    const bool closedA = (stateFlags & kDoorClosedSideA) != 0;
    const bool closedB = (stateFlags & kDoorClosedSideB) != 0;
    int32_t next = 0;
    if (!closedB || both) {
        animationNames[0] = kOpenPairFirst;
        animationNames[1] = kOpenPairSecond;
        next = 2;
    }
    if (closedB || !closedA || both) {
        animationNames[next] = kClosedPairFirst;
        animationNames[next + 1] = kClosedPairSecond;
    }
}

void SwingDoorEntity::MakeProperties(const SpawnParameterSet* params) {
    // If the allocation fails the door goes on without properties: the mode below is still read,
    // and only the initialisation is skipped.
    void* block = MemAlloc(sizeof(DoorProperties));
    if (block != nullptr) {
        std::memset(block, 0, sizeof(DoorProperties));
        properties = DoorProperties::Construct(block);
        for (void*& reference : properties->references) reference = nullptr;
        Entity::SetPropertyComponent(this, properties);
    }
    const uint64_t kind = SpawnParameterSet::GetU64(params, kPropertyKindKey, kDefaultPropertyKind);
    // The member's current value is the default, so a missing key leaves the mode as it was.
    followSourceMode = SpawnParameterSet::GetBool(params, kFollowSourceKey, followSourceMode != 0) ? 1 : 0;
    const uint64_t record[3] = {kind, 0, 0};
    if (properties != nullptr) properties->Initialise(GetHandle(), this, params, record);
}

void SwingDoorEntity::FindNavigationLink(const SpawnParameterSet* params) {
    uint64_t linkId = SpawnParameterSet::GetU64(params, kNavigationLinkKey, 0);
    // Without an explicit link the door's own script id serves as the link id.
    if (linkId == 0) linkId = scriptId;
    const PropertyComponent* component = Entity::GetPropertyComponent(this);
    // When the property component already belongs to that id its link object is taken directly,
    // which saves the search by id.
    EngineObject* object = component != nullptr && component->ownId == linkId ? component->linkObject
                                                                              : NavLink::FindById(linkId);
    LinkObject* link = LinkObject::Of(object);
    if (link == nullptr) return;
    // A link flagged for reverse use is swapped for its counterpart, provided there is one.
    // UpdateNavigationLinks then treats the stored link as side A.
    if ((link->linkFlags & LinkObject::kUseReverse) != 0 && link->reverse != nullptr) link = link->reverse;
    // Kept as an id and resolved at each use, so a link that has gone is noticed instead of being
    // followed through an old pointer.
    navigationLink = ObjectId::Make(link);
}

// Computes the leaf in its closed position from the spawn transform. For an unrotated door at the
// origin the corners are (-0.05, 0, 0), (-0.05, 2.1, 0), (-0.05, 2.1, 1) and (-0.05, 0, 1). The up
// offset is added unrotated, so the leaf is taken as upright.
void SwingDoorEntity::BuildCorners() {
    const Vec4 p = transform.position;
    const Vec4 o = Transform::Rotate(&transform, kAxisX) * (-kLeafDepthScale * kLeafDepthFactor);
    const Vec4 across = Transform::Rotate(&transform, kAxisZ) * kLeafWidth;
    corners[0] = p + o;
    corners[1] = p + kLeafUp + o;
    corners[2] = p + kLeafUp + o + across;
    corners[3] = p + o + across;
    // Starting again from the empty box keeps corners of an earlier call out of the bounds.
    boundsMin = kEmptyBoxMin;
    boundsMax = kEmptyBoxMax;
    for (Vec4& corner : corners) {
        corner.w = 1.0f;
        boundsMin = Min3(boundsMin, corner);
        boundsMax = Max3(boundsMax, corner);
    }
}

void SwingDoorEntity::CreateSideVolumes(const SpawnParameterSet* params) {
    // A volume is left out only when its side is not allowed and the door is usable in alternative
    // mode; in the other cases it is made, even for a side that is not allowed.
    const bool alternativeUse = usableInAlternativeMode != 0;
    if (sideAAllowed != 0 || !alternativeUse)
        sideVolumeA = SideVolume::Create(this, &transform, linkRecord, kSideVolumeAKey, params);
    if (sideBAllowed != 0 || !alternativeUse)
        sideVolumeB = SideVolume::Create(this, &transform, linkRecord, kSideVolumeBKey, params);
    // Both volumes start switched off; creating them does not yet make them active.
    if (sideVolumeA != nullptr) SideVolume::SetEnabled(sideVolumeA, false);
    if (sideVolumeB != nullptr) SideVolume::SetEnabled(sideVolumeB, false);
}

void SwingDoorEntity::RegisterReplication() {
    const PropertyComponent* component = Entity::GetPropertyComponent(this);
    if (component == nullptr || (component->recordFlags & PropertyComponent::kNotReplicated) != 0) return;
    // Held until the function returns, so the registration is covered by the same mutex as
    // PublishState. The address of stateFlags is handed over, so the door has to stay where the
    // service can read it.
    const std::lock_guard hold(ReplicationService::GetMutex());
    ReplicationService::Register(kReplicationKind, component->replicationId, component, &stateFlags);
}

void SwingDoorEntity::SendSpawnMessages() {
    const EntityHandle none;
    const EntityHandle self = GetHandle();
    TypedValue out;
    SendNamedMessage(&out, none, kPartMessage, self, TypedValue::MakeKey(kPartMessageFirst));
    SendNamedMessage(&out, none, kPartMessage, self, TypedValue::MakeKey(kPartMessageSecond));
    SendNamedMessage(&out, none, kSwingStartMessage, self, TypedValue::MakeKey(kHingeName));
}

void SwingDoorEntity::MakeAnimationPlayer() {
    // If the allocation fails there is no player, and the function ends before the pose component
    // is touched.
    if (void* block = MemAlloc(sizeof(AnimPlayer))) {
        std::memset(block, 0, sizeof(AnimPlayer));
        animationPlayer = AnimPlayer::Construct(block);
    }
    PoseComponent* pose = Entity::GetPoseComponent(this);
    if (pose == nullptr || animationPlayer == nullptr) return;
    poseBlock = static_cast<uint64_t*>(MemAllocAligned(kPoseBlockWords * sizeof(uint64_t), 16));
    if (poseBlock == nullptr) return;
    // Cleared before the pose component and the hook get to see the block.
    poseBlock[0] = poseBlock[1] = poseBlock[2] = 0;
    pose->bindingBlock = poseBlock;
    // The hook is optional. Without it poseBinding keeps its value, and the destructor likewise
    // releases a binding only if there is one.
    if (const auto create = GetDoorHooks().createPoseBinding) poseBinding = create(this, poseBlock);
    AnimPlayer::SetMapping(animationPlayer, kPlayerMappingSlot, poseBinding);
    poseBlock[3] = 0;
    pose->bindingCount = 1;
    // Comes last, once the mapping, the block and the binding count are in place.
    AnimPlayer::Bind(animationPlayer, this);
}

void SwingDoorEntity::ReadTexts() {
    const PropertyComponent* component = Entity::GetPropertyComponent(this);
    const char* primary =
        component != nullptr ? PropertyComponent::FindText(component, kPrimaryTextKey) : nullptr;
    const char* secondary =
        component != nullptr ? PropertyComponent::FindText(component, kSecondaryTextKey) : nullptr;
    // A missing or empty primary text is replaced by the secondary one, so both buffers then hold
    // the same text. With neither present both end up empty.
    CopyText(primaryText, primary != nullptr && primary[0] != '\0' ? primary : secondary);
    CopyText(secondaryText, secondary);
}

void SwingDoorEntity::PublishState(bool lock) {
    const PropertyComponent* component = Entity::GetPropertyComponent(this);
    if (component == nullptr) return;
    // Pass false only when the caller already holds the mutex, since nothing else here guards the
    // publishing.
    if (lock) ReplicationService::GetMutex().lock();
    ReplicationService::Publish(kReplicationKind, component->replicationId, component, stateFlags,
                                component->ownerLocal != 0);
    if (lock) ReplicationService::GetMutex().unlock();
}

void SwingDoorEntity::UpdateNavigationLinks() {
    LinkObject* link = LinkObject::Of(ObjectId::Resolve(navigationLink));
    if (link == nullptr) return;
    const bool animated = IsAnimated();
    const bool closedA = (stateFlags & kDoorClosedSideA) != 0;
    const bool closedB = (stateFlags & kDoorClosedSideB) != 0;
    // The link stands for side A and its reverse for side B. Each is open to navigation only if
    // the door is enabled and animated and that side is not closed, so closing A alone leaves the
    // reverse usable.
    NavLink::SetEnabled(link, enabled != 0 && !closedA && animated);
    if (!closedA) NavLink::Commit(link);
    LinkObject* reverse = NavLink::GetReverse(link);
    if (reverse == nullptr) return;
    NavLink::SetEnabled(reverse, enabled != 0 && !closedB && animated);
    if (!closedB) NavLink::Commit(reverse);
}

void SwingDoorEntity::ReadSettingsFromProperties() {
    const PropertyComponent* component = Entity::GetPropertyComponent(this);
    if (component == nullptr) return;
    const SpawnParameterSet* tree = &component->values;
    // The keep-open bit is only ever set below, so it must be cleared first for a setting that has
    // been switched off to take effect.
    stateFlags &= static_cast<uint8_t>(~(kDoorClosedSideA | kDoorClosedSideB | kDoorKeepOpen));
    SetBit(&stateFlags, kDoorClosedSideA, SpawnParameterSet::GetBool(tree, kClosedSideAKey, false));
    SetBit(&stateFlags, kDoorClosedSideB, SpawnParameterSet::GetBool(tree, kClosedSideBKey, false));
    if (SpawnParameterSet::GetBool(tree, kKeepOpenKey, false)) {
        stateFlags |= kDoorKeepOpen;
        forcedKeepOpen = 1;
    }
    enabled = SpawnParameterSet::GetInt(tree, kDisabledKey, 0) == 0 ? 1 : 0;
    PublishState(true);
}

void SwingDoorEntity::Remove() {
    EventQueue::PostNamed(GetGlobalMessageQueue(), kDoorGoneEvent, TypedValue::MakeKey(scriptId));
    // The volumes are only switched off here; the destructor releases them.
    if (sideVolumeA != nullptr) SideVolume::SetEnabled(sideVolumeA, false);
    if (sideVolumeB != nullptr) SideVolume::SetEnabled(sideVolumeB, false);
    // Done while the door still has its handle and before the base step, so the registry does not
    // list a door that is being removed.
    DoorRegistry::RemoveDoor(GetDoorRegistry(), GetHandle());
    linkedEntity.Clear();
    BodyDriveEntity::Remove();
}

void SwingDoorEntity::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    MoveIfInside(animationPlayer, delta, oldBegin, oldEnd);
    BodyDriveEntity::Relocate(delta, oldBegin, oldEnd);
}

void SwingDoorEntity::HandleUse(WorldEntity* entity, WorldEntity* /*second*/) {
    SetUser(entity);
    BindUser(entity, NamedRef{});
}

void SwingDoorEntity::SetUser(WorldEntity* entity) {
    TypedValue out;
    // Null means the user has left: the handle is cleared and the message carries the door's own
    // handle. Otherwise the message carries the user's script id and handle.
    if (entity == nullptr) {
        user.Clear();
        SendNamedMessage(&out, EntityHandle{}, kUserClearedMessage, GetHandle(),
                         TypedValue::MakeHandle(GetHandle()));
        return;
    }
    user = entity->GetHandle();
    SendNamedMessage(&out, EntityHandle{}, kUserSetMessage, GetHandle(),
                     TypedValue::MakeKey(entity->scriptId), TypedValue::MakeHandle(user));
}

void SwingDoorEntity::SetHoldOn() {
    stateFlags |= kDoorHold;
    PublishState(true);
}

void SwingDoorEntity::SetLinkedEntity(const EntityHandle& handle) {
    linkedEntity = handle;
}

void SwingDoorEntity::SetModeSource(const WorldEntity* entity) {
    modeSource = EntityHandle::FromEntity(entity);
}

int32_t SwingDoorEntity::UpdateOpenness() {
    // The sign of the angle is dropped, so both swing directions count alike: half of
    // kFullOpenAngle either way gives 0.5, and anything beyond the full angle stays at 1.
    openness = std::clamp(std::fabs(angle) / kFullOpenAngle, 0.0f, 1.0f);
    return 0;
}

void SwingDoorEntity::ApplyToModel(float value) {
    ModelComponent* model = Entity::GetModelComponent(this);
    if (model == nullptr) return;
    for (int32_t p = 0; p < model->partCount; ++p)
        for (int32_t e = 0; e < model->parts[p].entryCount; ++e)
            ModelEntry::SetValue(&model->parts[p].entries[e], value);
}

namespace SwingDoor {

void Close(WorldEntity* door, bool immediate) {
    if (SwingDoorEntity* d = SwingDoorEntity::Cast(door)) d->Close(immediate, false);
}

void CloseNow(WorldEntity* door) {
    if (SwingDoorEntity* d = SwingDoorEntity::Cast(door)) d->Close(true, true);
}

void Apply(WorldEntity* door, float x, float y, uint64_t a) {
    if (SwingDoorEntity* d = SwingDoorEntity::Cast(door)) d->Apply(x, y, a);
}

void SetEnabled(WorldEntity* door, bool enabled) {
    SwingDoorEntity* d = SwingDoorEntity::Cast(door);
    // An unchanged state returns early, so the navigation links are touched only on a real switch.
    // The enabled state is not part of stateFlags, hence no publishing here.
    if (d == nullptr || (d->enabled != 0) == enabled) return;
    d->enabled = enabled ? 1 : 0;
    d->UpdateNavigationLinks();
}

bool IsEnabled(WorldEntity* door) {
    const SwingDoorEntity* d = SwingDoorEntity::Cast(door);
    return d != nullptr && d->enabled != 0;
}

void SetHold(WorldEntity* door, bool hold) {
    SwingDoorEntity* d = SwingDoorEntity::Cast(door);
    if (d == nullptr) return;
    SetBit(&d->stateFlags, kDoorHold, hold);
    d->PublishState(true);
}

void SetSideClosed(WorldEntity* door, bool closed, bool sideA) {
    SwingDoorEntity* d = SwingDoorEntity::Cast(door);
    if (d == nullptr) return;
    SetBit(&d->stateFlags, sideA ? kDoorClosedSideA : kDoorClosedSideB, closed);
    // Raised but not lowered: after a side is opened again the door still counts as one that has
    // had a closed side.
    if (closed) d->hasClosedSide = 1;
    // The links are derived from the bit just written, so this has to follow SetBit.
    d->UpdateNavigationLinks();
    d->PublishState(true);
}

void KeepOpen(WorldEntity* door) {
    SwingDoorEntity* d = SwingDoorEntity::Cast(door);
    if (d == nullptr) return;
    d->stateFlags |= kDoorKeepOpen;
    d->PublishState(true);
}

void Open(WorldEntity* door, bool reverse) {
    if (SwingDoorEntity* d = SwingDoorEntity::Cast(door)) d->Open(reverse, kDefaultDoorAnimation, true);
}

void ReadSettings(WorldEntity* door) {
    if (SwingDoorEntity* d = SwingDoorEntity::Cast(door)) d->ReadSettingsFromProperties();
}

bool IsHeld(WorldEntity* door) {
    const SwingDoorEntity* d = SwingDoorEntity::Cast(door);
    return d != nullptr && (d->stateFlags & kDoorHold) != 0;
}

float GetSwingSpeed(WorldEntity* door) {
    const SwingDoorEntity* d = SwingDoorEntity::Cast(door);
    // Gives the magnitude without the direction. An entity that is no swing door reports 0, the
    // same as a door at rest.
    return d != nullptr ? std::fabs(d->GetSwingSpeed()) : 0.0f;
}

bool IsSideClosed(WorldEntity* door, bool sideA) {
    const SwingDoorEntity* d = SwingDoorEntity::Cast(door);
    return d != nullptr && (d->stateFlags & (sideA ? kDoorClosedSideA : kDoorClosedSideB)) != 0;
}

bool IsFullyOpen(WorldEntity* door) {
    const SwingDoorEntity* d = SwingDoorEntity::Cast(door);
    // Holds for either swing direction and begins exactly where UpdateOpenness reaches 1.
    return d != nullptr && std::fabs(d->angle) >= SwingDoorEntity::kFullOpenAngle;
}

}  // namespace SwingDoor
