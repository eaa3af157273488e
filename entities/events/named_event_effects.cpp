// Named events of the effect type start a visual effect at a point of their entity: a bone
// moved by an offset and turned by angles, each in a frame the event's parameters choose.

#include <cmath>
#include <new>

#include "engine/actors/actor_entity.h"
#include "engine/actors/inventory_entity.h"
#include "engine/actors/secondary_actor.h"
#include "engine/bodies/entity_parts.h"
#include "engine/effects/effect_system.h"
#include "engine/memory/memory.h"
#include "engine/world/keyed_holder.h"
#include "engine/world/messages.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "entities/appstate/app_state.h"
#include "entities/events/named_event_handler.h"

// While this is nonzero, SpawnEventEffect returns early, with empty handles, for events whose
// asset key IsSuppressedAssetKey accepts. At 0 the key is not tested.
uint8_t EventEffectSuppression = 0;

namespace {

constexpr uint64_t kDefaultBone = 0xa354fd1ff0c467c5;
constexpr uint64_t kBoneParameter = 0xc898189a3a4ab93e;
constexpr uint64_t kOffsetParameters[3] = {0xcb7b3b3576905b9c, 0xcb7b3c3576905d4f, 0xcb7b3d3576905f02};
constexpr uint64_t kHeldOffsetYParameter = 0xd56dd6a8abed20f9;
constexpr uint64_t kAngleParameters[3] = {0x273bd346991fed73, 0x273bd246991febc0, 0x273bd546991ff0d9};
constexpr uint64_t kCountParameter = 0x931468e3f51ffee5;
constexpr uint64_t kCountedContainerKind = 0x197a6bbf56b32d7a;
constexpr uint64_t kWithoutMarkerParameter = 0x2389560f0e318718;
constexpr uint64_t kWithMarkerParameter = 0x0c2d9beab902df85;
constexpr uint64_t kHeldItemMarker = 0x4c2683c96aa8ba7a;
constexpr uint64_t kAnnounceParameter = 0x95d88b1ce919444c;
constexpr uint64_t kCountEffectParameter = 0x15a15073644b52c4;
constexpr float kAngleFactor = 0.017453292f;  // the data's angles are degrees
constexpr int32_t kFrameCount = 5;
// Index 2 of Frames::rotation is the event point's own rotation. It is used when no frame flag is
// set and also when a stored frame index is out of range.
constexpr int32_t kDefaultFrame = 2;
constexpr HeapTag kListCopyTag = {19, 0};
constexpr size_t kListCopyAlignment = 16;
// Entities of this kind hear of the effects attached to them.
constexpr uint64_t kEffectAwareKind = 0x3701f119c2f4d8d0;

// Flag parameters and the spawn-flag bit each sets.
constexpr struct {
    uint64_t key;
    uint16_t bit;
} kFlagParameters[] = {
    {0x2751f65f27faaa0, 0x2},   {0xb6fe5d234a8040a8, 0x20},  {0x8c6c17e4a1ba5f18, 0x40},
    {0x13b672f7c938286f, 0x80}, {0x6c5fe7a35a1849f5, 0x100},
};
// With this bit the event point is replaced by the origin without rotation, and a playable event
// no longer turns into the default effect entity.
constexpr uint16_t kZeroPointBit = 0x2;
constexpr uint16_t kFirstOptionBit = 0x20;
constexpr uint16_t kSecondOptionBit = 0x40;
// Without this bit a free effect is started at a transform; with it the effect is attached to the
// entity's bone. Together with the next-but-one entry, kNoAttachedBit, nothing is started at all.
constexpr uint16_t kAttachedBit = 0x80;
constexpr uint16_t kNoAttachedBit = 0x100;

// The frame flags in their order of precedence, and the frame each chooses.
constexpr uint64_t kPositionFrameParameters[4] = {0x18527944492366d, 0x90430a33e72eab6, 0xb768299001702877,
                                                  0x80c104696dba1a6b};
constexpr uint64_t kRotationFrameParameters[4] = {0x44774112a8376b67, 0x28baf1eb2086f808, 0xdacb108865dc22fd,
                                                  0xc7816a5d57b55b49};
// Runs parallel to the two key arrays above: the first flag picks frame 0, the second 3, the third
// 4 and the fourth 1. Frame 2 has no flag because it is the default, so the three arrays must be
// reordered together.
constexpr int32_t kFrameOfFlag[4] = {0, 3, 4, 1};

// An absent parameter reads the same as one that is present but false.
bool FlagSet(const EventParams* list, uint64_t key) {
    const NamedEventParams::Parameter* parameter = EventParams::Find(list, key);
    return parameter != nullptr && EventParams::AsFlag(parameter);
}

// The first set flag wins. With the second and fourth flags both set, the loop stops at index 1
// and returns frame 3; the fourth flag is not looked at.
int32_t ChooseFrame(const EventParams* list, const uint64_t (&keys)[4]) {
    for (int32_t i = 0; i < 4; ++i)
        if (FlagSet(list, keys[i])) return kFrameOfFlag[i];
    return kDefaultFrame;
}

Vec4 RotateBy(const Quat& rotation, const Vec4& vector) {
    Transform turn;
    turn.rotation = rotation;
    return Transform::Rotate(&turn, vector);
}

// Places the effect exactly at the event point: no offset, no angles, both frames at their
// default. The flags stay 0, so kSetFlag remains clear and a further pass of the same event fills
// in the defaults again.
void SetDefaults(EventSpawnSettings* settings) {
    settings->boneName = kDefaultBone;
    settings->offset = Vec4{};
    settings->rotation = QuatFromAngles(0, 0, 0);
    settings->spawnFlags = 0;
    settings->positionFrame = kDefaultFrame;
    settings->rotationFrame = kDefaultFrame;
}

// The engine's state test of an entity: another steers its body (it is carried or held).
bool PassesEngineStateTest(const WorldEntity* entity) {
    const SecondaryActor* actor = SecondaryActor::Cast(const_cast<WorldEntity*>(entity));
    return actor != nullptr && actor->status.PassesStateTest();
}

// Overwrites every setting SetDefaults covers. A parameter missing from the list gives its
// default, not the value an earlier pass left in the event.
void ReadSettings(const EventParams* list, const WorldEntity* entity, EventSpawnSettings* settings) {
    const NamedEventParams::Parameter* bone = EventParams::Find(list, kBoneParameter);
    settings->boneName = bone != nullptr ? bone->value : kDefaultBone;
    const float x = EventParams::GetFloat(list, kOffsetParameters[0], 0.0f);
    float y = EventParams::GetFloat(list, kOffsetParameters[1], 0.0f);
    // The second height replaces the ordinary one when its parameter is present and the entity
    // passes the state test; otherwise y keeps the value read above.
    if (EventParams::Find(list, kHeldOffsetYParameter) != nullptr && PassesEngineStateTest(entity))
        y = EventParams::GetFloat(list, kHeldOffsetYParameter, y);
    const float z = EventParams::GetFloat(list, kOffsetParameters[2], 0.0f);
    settings->offset = Vec4{x, y, z, y};
    // Degrees become radians before the quaternion is built: 90 * 0.017453292 is about 1.5708.
    settings->rotation =
        QuatFromAngles(EventParams::GetFloat(list, kAngleParameters[0], 0.0f) * kAngleFactor,
                       EventParams::GetFloat(list, kAngleParameters[1], 0.0f) * kAngleFactor,
                       EventParams::GetFloat(list, kAngleParameters[2], 0.0f) * kAngleFactor);
    // Assigned, not or-ed, so bits of an earlier pass are dropped. The set flag marks the settings
    // as filled, which makes SpawnEventEffect keep them if the event comes again without a list.
    settings->spawnFlags = EventSpawnSettings::kSetFlag;
    for (const auto& flag : kFlagParameters)
        if (FlagSet(list, flag.key)) settings->spawnFlags |= flag.bit;
    settings->positionFrame = ChooseFrame(list, kPositionFrameParameters);
    settings->rotationFrame = ChooseFrame(list, kRotationFrameParameters);
}

struct Frames {
    Quat rotation[kFrameCount];
};

// The five frames' rotations: world, bone, event point, source and the view (the source here).
Frames BuildFrames(const NamedEvent* event, const WorldEntity* entity, const Vec4* position) {
    const Transform& source = entity != nullptr ? entity->transform : event->transform;
    Frames frames{};
    frames.rotation[0] = Quat{0, 0, 0, 1};
    frames.rotation[1] = source.rotation;
    // The second vector of the event point holds a quaternion in x, y, z, w order, not a
    // direction.
    frames.rotation[2] = Quat{position[1].x, position[1].y, position[1].z, position[1].w};
    frames.rotation[3] = source.rotation;
    frames.rotation[4] = source.rotation;
    const PoseComponent* pose = entity != nullptr ? Entity::GetPoseComponent(entity) : nullptr;
    if (pose != nullptr && pose->skeleton != nullptr) {
        int32_t bone = Skeleton::FindBone(pose->skeleton, event->spawnSettings.boneName);
        // An unknown bone name falls back to bone 0. If that transform cannot be read either,
        // frame 1 keeps the source rotation.
        if (bone < 0) bone = 0;
        Transform boneTransform;
        if (Skeleton::GetBoneTransform(pose->skeleton, bone, &boneTransform))
            frames.rotation[1] = boneTransform.rotation;
    }
    return frames;
}

Quat FrameRotation(const Frames& frames, int32_t frame) {
    return frames.rotation[frame >= 0 && frame < kFrameCount ? frame : kDefaultFrame];
}

// The release half of GiveListCopy. The object was built in place in a tagged block, so the
// destructor is called by hand and the size, tag and alignment must match those of the allocation.
void FreeListCopy(void* block) {
    auto* copy = static_cast<EventParams*>(block);
    copy->~EventParams();
    MemFreeTagged(block, sizeof(EventParams), &kListCopyTag, kListCopyAlignment);
}

// A copy of the list the attached effect keeps and frees when it is released.
void GiveListCopy(EffectSystem* system, const EffectHandle& handle, const EventParams* list) {
    void* block = MemAllocTaggedAligned(sizeof(EventParams), &kListCopyTag, kListCopyAlignment);
    // Without memory the effect runs on with no copy of its own.
    if (block == nullptr) return;
    new (block) EventParams(*list);
    // From here the effect system holds the block and the function that frees it, so the block
    // must not be freed here as well.
    EffectSystem::Own(system, handle, block, &FreeListCopy);
}

// A playable event that asks for no attached effect spawns the application's default effect
// entity, owned by the event and kept in the event's world list.
EntityHandle SpawnDefaultEffectEntity(const NamedEvent* event) {
    const AppState* app = AppState::Get();
    if (app == nullptr || app->defaultNameA == 0) return EntityHandle{};
    SpawnParams params;
    // The event stores its world list plus one, leaving 0 to mean none: a stored 3 gives group 2,
    // a stored 0 gives Entities.
    const WorldGroup list =
        event->worldList != 0 ? static_cast<WorldGroup>(event->worldList - 1) : WorldGroup::Entities;
    SpawnParams::ConstructWithOwner(&params, app->defaultNameA, list);
    params.creationRecord = event;
    SpawnParams::Init(&params);
    const WorldEntity* spawned = SpawnEntity(&params);
    return spawned != nullptr ? spawned->GetHandle() : EntityHandle{};
}

// What is left in the current entry of the entity's counted container; -1 for none.
float ContainerCount(WorldEntity* entity) {
    const InventoryEntity* inventory = InventoryEntity::Cast(entity);
    const ItemContainer* container = inventory != nullptr ? inventory->GetItemContainer() : nullptr;
    if (container == nullptr || container->kind != kCountedContainerKind) return -1.0f;
    return static_cast<float>(ItemContainer::RemainingInCurrent(container));
}

// Whether the item the entity holds is ready and carries the marker key.
bool HeldItemHasMarker(WorldEntity* entity) {
    const InventoryEntity* inventory = InventoryEntity::Cast(entity);
    WorldEntity* item = inventory != nullptr ? inventory->GetHeldItemEntity() : nullptr;
    const KeyedHolder* object = Entity::CastToKeyedHolder(item);
    return object != nullptr && object->Test() && KeyedHolder::Find(object, kHeldItemMarker) != nullptr;
}

// An effect that asks for the marker, or for its absence, starts only on a matching item.
bool SkippedByMarker(const EventParams* list, WorldEntity* entity) {
    if (list == nullptr) return false;
    const bool withoutMarker = FlagSet(list, kWithoutMarkerParameter);
    const bool withMarker = FlagSet(list, kWithMarkerParameter);
    if (!withoutMarker && !withMarker) return false;
    const bool marked = HeldItemHasMarker(entity);
    return (withoutMarker && marked) || (!marked && withMarker);
}

}  // namespace

// Fills the event's settings, then ends in one of four ways: nothing, the default effect entity,
// an attached effect or a free effect. The effect's handle goes to handler->value, while out
// receives an entity handle: the spawned entity, or the event's own entity when an effect was
// asked for.
EntityHandle* NamedEventHandler::SpawnEventEffect(NamedEventHandler* handler, EntityHandle* out,
                                                  NamedEvent* event, const Vec4* position) {
    out->Clear();
    WorldEntity* entity = event->entity.ResolveAndTouch();
    // Cleared ahead of the early returns, so that GetHandlerValue does not report the effect of a
    // previous event.
    handler->value = EffectHandle{};
    if (EventEffectSuppression != 0 && IsSuppressedAssetKey(event->assetKey)) return out;
    const EventParams* list = event->params;
    EventSpawnSettings* settings = &event->spawnSettings;
    float count = -1.0f;
    if (list != nullptr) {
        ReadSettings(list, entity, settings);
        if (FlagSet(list, kCountParameter)) count = ContainerCount(entity);
    } else if ((settings->spawnFlags & EventSpawnSettings::kSetFlag) == 0) {
        SetDefaults(settings);
    }
    if (SkippedByMarker(list, entity)) return out;
    EffectSystem* system = EffectSystem::Get();
    const uint32_t definition = EffectSystem::GetDefinitionFlags(system, event->assetKey);
    // A local copy, because the zero-point bit replaces both vectors and the caller's position
    // must stay as it is.
    Vec4 point[2] = {position[0], position[1]};
    if ((settings->spawnFlags & kZeroPointBit) != 0) {
        point[0] = Vec4{0, 0, 0, 1};
        point[1] = Vec4{0, 0, 0, 1};
    } else if (event->playable != 0 && (settings->spawnFlags & kAttachedBit) == 0) {
        // The spawned entity has no effect handle of its own, so nothing further is set on it.
        *out = SpawnDefaultEffectEntity(event);
        return out;
    }
    const Frames frames = BuildFrames(event, entity, point);
    Transform transform;
    // The offset is turned out of its frame into world space and then added. In frame 0 an offset
    // of (0, 1, 0) on the point (5, 0, 0) gives (5, 1, 0).
    transform.position =
        point[0] + RotateBy(FrameRotation(frames, settings->positionFrame), settings->offset);
    // The sum mixes the w of the point with that of the offset, which repeats y, so it is set back
    // to 1 for a position.
    transform.position.w = 1.0f;
    transform.rotation = QuatMultiply(FrameRotation(frames, settings->rotationFrame), settings->rotation);

    EffectHandle effect{};
    EntityHandle result{};
    const bool attached = (settings->spawnFlags & kAttachedBit) != 0;
    // If both attachment bits are set, neither this branch nor the next is taken, and out and
    // handler->value end up empty.
    if (attached && (settings->spawnFlags & kNoAttachedBit) == 0) {
        AttachedEffectDesc desc{};
        AttachedEffectDesc::Init(&desc, 0, event->assetKey, entity, settings->boneName, 0, 0);
        desc.source = event->owner != nullptr ? event->owner->GetHandle() : EntityHandle{};
        desc.offset = transform.position;
        desc.rotation = transform.rotation;
        const bool second = (definition & 0x1) != 0;
        // The two low definition bits give 512 for neither, 516 for the first, 514 for the second
        // and 770 for both. The branch below adds 64, making 580 and 834 for the definitions that
        // start two effects.
        desc.flagWord = (definition & 0x2) != 0 ? 514u + 256u * (second ? 1u : 0u) : (second ? 516u : 512u);
        if (second) {
            desc.flagWord |= 64u;
            // This handle is written into the description itself, so the creation below already
            // carries the first effect. The order of the two calls therefore matters, and
            // handler->value gets the handle of the later one.
            EffectSystem::CreateAttached(system, &desc.firstAttachment, 1, desc);
        }
        EffectSystem::CreateAttached(system, &effect, 1, desc);
        // The copy is made when the effect has a record to own it; otherwise nothing would take
        // over the block.
        if (list != nullptr && EffectSystem::GetRecord(system, effect) != nullptr)
            GiveListCopy(system, effect, list);
        if (entity != nullptr && IsOfClass(entity->typeRecord, TypeRegistry::Find(kEffectAwareKind)))
            if (ActorEntity* actor = ActorEntity::Cast(entity)) actor->OnEventEffect(1);
        result = event->entity;
    } else if (!attached) {
        EffectCreationParams params;
        params.parent = event->effectOwner != nullptr ? event->effectOwner->GetHandle() : EntityHandle{};
        EffectSystem::Create(system, &effect, transform, event->assetKey, event->entity, params);
        result = event->entity;
    }
    handler->value = effect;
    if (effect.IsSet()) {
        if (count >= 0.0f) EffectSystem::SetParameter(system, effect, {2, kCountEffectParameter, count}, 1);
        EffectSystem::SetOptions(system, effect, (settings->spawnFlags & kFirstOptionBit) != 0,
                                 (settings->spawnFlags & kSecondOptionBit) != 0);
        // The announcement goes out before the list's parameters are applied, so a receiver sees
        // the effect without them.
        if (list != nullptr && FlagSet(list, kAnnounceParameter)) {
            TypedValue reply;
            SendNamedMessage(&reply, EntityHandle{}, kAnnounceParameter, event->entity,
                             TypedValue::MakePointer(effect.pointer, ValueTag::Record));
        }
        if (list != nullptr) EffectSystem::SetParams(system, effect, list);
    }
    *out = result;
    return out;
}
