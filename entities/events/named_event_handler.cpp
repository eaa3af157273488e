/*
 * Turns a named event into the cue, effect, message or spawned entity its type asks for.
 * HandleEvent first drops events ruled out by suppression, throttling, disallowed values or
 * settling, then mirrors the event, answers the value messages, fixes the event point and switches
 * on the type. Many branches build a name or descriptor and play it through the cue service, which
 * leaves the cue's handle in out and in the event's lastCue. That order matters, because the point
 * and the names are read from the event as mirroring left it. The handler's cue sets sit in a
 * fixed-size list that the last methods fill, strip and relocate.
 */
#include "entities/events/named_event_handler.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/actors/actor_entity.h"
#include "engine/actors/parameter_set.h"
#include "engine/actors/secondary_actor.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/name_hash.h"
#include "engine/core/services.h"
#include "engine/data/condition_sets.h"
#include "engine/data/data_loader.h"
#include "engine/data/named_values.h"
#include "engine/effects/aligned_entity.h"
#include "engine/effects/asset_entities.h"
#include "engine/effects/effect_key.h"
#include "engine/events/location_event.h"
#include "engine/memory/memory.h"
#include "engine/render/cue_developer.h"
#include "engine/render/effect_service.h"
#include "engine/spatial/part_owners.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_value_table.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "entities/types/character_hooks.h"

uint8_t BodyCueAcceptFlag = 0;

namespace {

constexpr int32_t kCueServiceId = 11;
constexpr uint64_t kSuppressParameter = 0x9b365b68e2d213;
constexpr uint64_t kFootContactType = 0x418f812b2f84b125;
constexpr uint64_t kFootSlideType = 0x1415b308f53e0acc;
// Pairs of the type received and the type ForwardEvent sends on in its place. No second entry
// equals a first entry, so running through the whole table rewrites a type at most once.
constexpr uint64_t kForwardTypes[][2] = {
    {0x3e8bcdbea1c633f9, 0xe46e61567f7193fe},
    {0x4136a5c6f61af720, 0x418f812b2f84b125},
    {0x53507c26f8f4b8b9, 0xc0d9313c7f55b23e},
};
constexpr uint32_t kTimeSpanFlag = 0x10;
constexpr uint32_t kDescriptorFlags = 4;
constexpr HeapTag kForwardTag = {18, 0};
constexpr size_t kFormattedTextSize = 256;
// Clock units have 32 fraction bits: 0x96 is 150, and the eight zero digits after it are the
// fraction of a second.
constexpr GameTime kCueSettleTime = 0x9600000000;  // 150 s
constexpr uint64_t kBodyCueKind = 0x7811ffd978bca914;
constexpr uint64_t kValueParameter = 0xb503c5f4b62dafc0;
constexpr uint64_t kAllowedValuesKey = 0x77e8070d17f2472d;
constexpr uint64_t kTakesCueMessage = 0x3dab91b12a7f8744;
constexpr uint64_t kNoSurfaceKey = 0x1b8aa477c0ad69c1;
constexpr uint64_t kSpawnOriginKey = 0xc2d51118f03ca01c;
constexpr uint64_t kAssetHolderMessage = 0x03e34c19546bab73;
constexpr uint64_t kVariantParameter = 0xeba39c2508c73c49;
constexpr uint64_t kVariantQuestion = 0xd607b4d20212f7f6;
constexpr uint64_t kAssetListenerMessage = 0xaf1f52191db2bcc5;
constexpr uint64_t kRestrainedTag = 0x1999418517f28100;
constexpr uint64_t kLimbAmountKey = 0xd90c92aba1400acb;
constexpr uint64_t kImpactMessage = 0x118de5aa8a51b44e;
constexpr int32_t kImpactFlags = 0x10000;
// How much of the second leg's amount a blended joint takes.
constexpr float kLimbBlendWeight = 0.5f;
constexpr uint32_t kContactCueFlags = 4;
constexpr uint64_t kSlideEffectDefinition = 0x0b2dce0cbff51e8a;
// The key-1 kind whose cue name the held item's own resolver gives.
constexpr uint64_t kHeldItemCueKind = 0x4a5cd0e9ab067079;
// The spawned entity's lifetime (clock units), for the engine's spawn to read.
constexpr uint64_t kSpawnLifetimeKey = HashName64(std::string_view("Lifetime"));
// Event time spans are in seconds.
constexpr double kTimeSpanDivisor = 1.0;

// Counts the copies ForwardEvent currently holds. Relaxed order is enough, since the number guards
// no other data.
std::atomic<int32_t> g_liveCopies{0};

EffectService* CueService() {
    return ServiceLocator::GetAs<EffectService>(kCueServiceId);
}

// PlayCue and PlayDescriptorCue test just for the service's existence, so the branches of
// HandleEvent that need it ready check this result first.
bool CueServiceReady() {
    const EffectService* service = CueService();
    return service != nullptr && EffectService::IsReady(service);
}

// Null becomes the empty handle, which lets callers name a sender without testing the entity
// first.
EntityHandle EntityOf(const WorldEntity* entity) {
    return entity != nullptr ? entity->GetHandle() : EntityHandle{};
}

EntityHandle SystemHandle() {
    return EntityOf(GetSystemEntity());
}

// The handle fills the argument in which SendToGroupMember puts the member it delivers to; the
// handle argument before the message stays empty. Unused values go as empty typed values.
TypedValue SendFrom(const EntityHandle& sender, uint64_t message, const TypedValue& a1 = EmptyTypedValue(),
                    const TypedValue& a2 = EmptyTypedValue(), const TypedValue& a3 = EmptyTypedValue()) {
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, message, sender, a1, a2, a3);
    return reply;
}

const Vec4 kDefaultRotation{0.0f, 0.0f, 0.0f, 1.0f};

Vec4 Normalised(const Vec4& q) {
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated test so that a NaN length also takes the default rotation, as a zero
    // length does. For (0, 0, 0, 2) the squared length is 4 and the scale 0.5, giving (0, 0, 0,
    // 1).
    if (!(lengthSquared > 0.0f)) return kDefaultRotation;
    const float scale = 1.0f / std::sqrt(lengthSquared);
    return Vec4{q.x * scale, q.y * scale, q.z * scale, q.w * scale};
}

// Where a named point or joint of the entity is: the point's vectors from the entity's point
// set, else the joint's transform (an unknown joint reads as the root bone), else the origin.
void FixNamedPoint(const NamedEvent* event, const WorldEntity* entity, Vec4 position[2]) {
    position[0] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    position[1] = kDefaultRotation;
    const ParameterSet* points = Entity::GetPointParameterSet(entity);
    // A named point wins over a joint. Once the entity has a point set, a name not found in it
    // leaves the origin and does not fall through to the joint; the joint is tried when there is
    // no set or no point name.
    if (event->pointName != 0 && points != nullptr) {
        uint8_t index = ParameterSet::kNoIndex;
        Vec4 values[2];
        if (ParameterSet::TryGet(points, event->pointName, &index) &&
            ParameterSet::GetVector(points, index, values)) {
            position[0] = values[0];
            position[1] = values[1];
        }
        return;
    }
    const PoseComponent* pose = Entity::GetPoseComponent(entity);
    if (event->jointName == 0 || pose == nullptr || pose->skeleton == nullptr) return;
    int32_t bone = Skeleton::FindBone(pose->skeleton, event->jointName);
    if (bone < 0) bone = 0;
    Transform transform;
    if (!Skeleton::GetBoneTransform(pose->skeleton, bone, &transform)) return;
    position[0] = transform.position;
    const Quat& q = transform.rotation;
    position[1] = Vec4{q.x, q.y, q.z, q.w};
}

// The point and rotation of the event: a named point or joint of its entity, else the
// entity's transform, else the event's own; false when a point is named but there is no entity.
bool FixEventPoint(const NamedEvent* event, const WorldEntity* entity, Vec4 position[2]) {
    if (event->jointName != 0 || event->pointName != 0) {
        if (entity == nullptr) return false;
        FixNamedPoint(event, entity, position);
    } else {
        const Transform& transform = entity != nullptr ? entity->transform : event->transform;
        position[0] = transform.position;
        const Quat& q = transform.rotation;
        position[1] = Vec4{q.x, q.y, q.z, q.w};
    }
    // Applied to whichever source supplied the rotation, so the branches that build a Quat from
    // this vector get one of unit length.
    position[1] = Normalised(position[1]);
    return true;
}

// The three messages answered before the point is fixed; false for any other type.
bool AnswerValueMessage(const NamedEvent* event, const EntityHandle& sender) {
    switch (event->type) {
        case 0x019b458968ce313b:
            SendFrom(sender, 0x4ecc0af4f5488e49, TypedValue::MakeFloat(event->paramValueA),
                     TypedValue::MakeFloat(event->paramValueB));
            return true;
        case 0xdcaea263c94db38b:
            SendFrom(sender, 0xb67fefecc5bb2c79, TypedValue::MakeFloat(event->paramValueA),
                     TypedValue::MakeFloat(event->paramValueB));
            return true;
        case 0xf2b85659826d5293: {
            // Unlike the two types above, the value comes from the parameter list and not from the
            // event's own field; the shared default stands in when there is no list.
            const float value = event->params != nullptr
                                    ? EventParams::GetFloat(event->params, 0xea11573f1af59eb5,
                                                            NamedEvent::kParamValueADefault)
                                    : NamedEvent::kParamValueADefault;
            SendFrom(sender, 0xf2b85659826d5293, TypedValue::MakeKey(event->sourceName),
                     TypedValue::MakeFloat(value));
            return true;
        }
        default:
            return false;
    }
}

// The asset text formatted by the engine's global value; at most 255 characters are kept.
uint64_t FormattedTextName(const NamedEvent* event) {
    static constexpr const char* kFormats[5] = {"%s_1", "%s_2", "%s_3", "%s_4", "%s"};
    char text[kFormattedTextSize] = {};
    if (event->assetKey != 0) {
        // Values 1 to 4 pick the numbered formats and the rest the plain one: 3 gives index 2 and
        // a text ending in _3, while 0 or 7 gives index 4 and the bare asset text.
        const int32_t index = event->globalValue >= 1 && event->globalValue <= 4 ? event->globalValue - 1 : 4;
        std::snprintf(text, sizeof(text), kFormats[index], AssetText(event->assetKey));
    }
    const size_t length = std::strlen(text);
    // An empty text gives the name 0 instead of the hash of nothing, as an asset key of 0 does.
    return length != 0 ? HashName64(text, length) : 0;
}

bool NotifyAssetHolder(WorldEntity* entity, void* context) {
    auto* event = static_cast<NamedEvent*>(context);
    const AssetHolderEntity* holder = AssetHolderEntity::Cast(entity);
    if (holder == nullptr || holder->assetKey != event->assetKey) return true;
    SendFrom(entity->GetHandle(), kAssetHolderMessage);
    // Each matching holder overwrites the one before. PlayAssetCue looks here after the walk and
    // plays nothing itself if the handle resolves.
    event->lastCue = entity->GetHandle();
    return true;
}

bool NotifyAssetListener(WorldEntity* entity, void* context) {
    const auto* event = static_cast<const NamedEvent*>(context);
    const AssetListenerEntity* listener = AssetListenerEntity::Cast(entity);
    if (listener != nullptr && listener->assetKey == event->assetKey)
        SendFrom(entity->GetHandle(), kAssetListenerMessage);
    return true;
}

// The members are handed a pointer to the same copy, so a change made by one would be seen by the
// next.
bool SendToGroupMember(WorldEntity* entity, void* copy) {
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, kForwardedEventMessage, entity->GetHandle(),
                     TypedValue::MakePointer(copy, ValueTag::Record));
    return true;
}

// An actor plays no cue for a while after its stamp.
bool ActorIsSettling(const WorldEntity* entity, uint64_t type) {
    const ActorEntity* actor = ActorEntity::Cast(const_cast<WorldEntity*>(entity));
    return actor != nullptr && IsCueEventType(type) && NowOf(entity) - actor->stamp < kCueSettleTime;
}

bool IsOneOf(uint64_t type, std::initializer_list<uint64_t> types) {
    for (uint64_t t : types)
        if (t == type) return true;
    return false;
}

bool IsKindOf(const WorldEntity* entity, uint64_t kind) {
    return entity != nullptr && IsOfClass(entity->typeRecord, TypeRegistry::Find(kind));
}

// The value a property-tree entry stands for: a text by its name hash, a number as itself.
uint64_t EntryValue(const PropertyValue& entry) {
    if (entry.kind == PropertyKind::kText) return HashName64(entry.text.data(), entry.text.size());
    if (entry.kind == PropertyKind::kInt || entry.kind == PropertyKind::kBool)
        return static_cast<uint64_t>(entry.kind == PropertyKind::kBool ? entry.boolValue : entry.intValue);
    return 0;
}

// Whether the tree's allowed entries (one value, or a list of them) hold the value.
bool IsAllowedValue(const PropertyTree* tree, uint64_t value) {
    const PropertyValue* allowed = tree->Find(kAllowedValuesKey);
    // A tree without the entry allows nothing, so a nonzero value is then refused.
    if (allowed == nullptr) return false;
    if (allowed->kind != PropertyKind::kList || allowed->tree == nullptr)
        return EntryValue(*allowed) == value;
    for (size_t i = 0; i < allowed->tree->Count(); ++i)
        if (EntryValue(*allowed->tree->At(i)) == value) return true;
    return false;
}

// Notify A and notify B: the actor hears that a body cue, or a contact or voice cue, was played.
void NotifyCue(WorldEntity* entity) {
    if (ActorEntity* actor = ActorEntity::Cast(entity)) actor->NotifyCuePlayed(0);
}

void NotifyContactCue(WorldEntity* entity) {
    if (ActorEntity* actor = ActorEntity::Cast(entity)) actor->NotifyContactCuePlayed(0);
}

// Hands the flags on as given: unlike PlayCue it does not add the time-span flag.
EntityHandle* PlayDescriptorCue(EntityHandle* out, const CueDescriptor& descriptor, NamedEvent* event,
                                const EntityHandle& entity, const Vec4* position, uint32_t flags) {
    out->Clear();
    if (EffectService* service = CueService())
        EffectService::PlayDescriptor(service, out, descriptor, entity, position, event, flags);
    // Written even when there is no service, so a handle from an earlier cue does not linger in
    // the event.
    event->lastCue = *out;
    return out;
}

// The body event's cue goes to an entity that takes it: without the service only one of the
// taking kind; with it, by the entity's own answer while the engine's flag is set, else by its
// reply to the question (or its kind).
bool TakesBodyCue(WorldEntity* entity, bool ready) {
    const bool ofKind = IsKindOf(entity, kBodyCueKind);
    if (!ready) return ofKind;
    if (BodyCueAcceptFlag != 0) {
        const ActorEntity* actor = ActorEntity::Cast(entity);
        return actor != nullptr && actor->AcceptsCue();
    }
    // The low byte of the reply is its truth value. The question is sent before the kind is
    // considered, so an entity of the taking kind receives it too.
    return (SendFrom(entity->GetHandle(), kTakesCueMessage).payload[0] & 0xff) != 0 || ofKind;
}

// An entity of the taking kind passes even without a ready service, so its actor is still notified
// at the end.
void PlayBodyCue(NamedEventHandler* handler, EntityHandle* out, NamedEvent* event, WorldEntity* entity,
                 const Vec4* position, bool ready) {
    if (!TakesBodyCue(entity, ready)) return;
    const CueSet* set = FindCueSetInState(handler, 3, CueSetSlot::Prefix);
    // The set for state 3 is preferred; the search without a state is a fallback for entities of
    // the taking kind alone. With no set the prefix is empty and the name begins with the
    // underscore.
    if (set == nullptr && IsKindOf(entity, kBodyCueKind)) set = FindCueSet(handler, CueSetSlot::Prefix);
    const char* prefix = set != nullptr ? CueSet::Text(set, CueSetSlot::Prefix) : "";
    const EntityHandle sender = entity->GetHandle();
    if (IsOneOf(event->assetKey,
                {0x0a4031368ec31a51, 0x592353e53caf4d71, 0x6a964ce5541fb53c, 0xefe4d31c90bf9f88})) {
        PlayDescriptorCue(out, BuildLimbDescriptor(event, prefix, event->limbKeys), event, sender, position,
                          0);
    } else {
        char text[64];
        const int length = std::snprintf(text, sizeof(text), "%s_%s", prefix, AssetText(event->assetKey));
        // snprintf returns the length it wanted, not what fitted. A result of 80 is cut to 63, the
        // characters really in the buffer, and an error counts as 0, so the hash does not read
        // past the text.
        const size_t kept = length < 0 ? 0 : std::min<size_t>(static_cast<size_t>(length), sizeof(text) - 1);
        NamedEventHandler::PlayCue(out, HashName64(text, kept), event, sender, position, 0);
    }
    NotifyCue(entity);
}

// The four limb-surface types: which hand's record they use and which suffix their names take.
// The surface effect the definition plays for the key, started at the transform when the
// definition is registered and plays one there.
void StartSurfaceEffect(uint64_t definition, uint64_t surfaceKey, const Transform& at,
                        const EntityHandle& owner) {
    EffectSystem* system = EffectSystem::Get();
    if (!EffectSystem::HasDefinition(system, definition)) return;
    const uint64_t effect = EffectKey::Resolve(definition, surfaceKey);
    if (effect == 0) return;
    // The handle is dropped, so the surface effect runs on its own; what the event reports stays
    // the cue.
    EffectHandle handle;
    EffectSystem::Create(system, &handle, at, effect, owner, EffectCreationParams{});
}

// At the event point; an aligned entity turns the effect with its own frame, a quarter turn
// about its up axis.
Transform LimbEffectTransform(const WorldEntity* entity, const Vec4* position) {
    Transform at;
    at.position = position[0];
    at.rotation = Quat{position[1].x, position[1].y, position[1].z, position[1].w};
    if (AlignedEntity::Cast(const_cast<WorldEntity*>(entity)) != nullptr) {
        constexpr float kHalfTurn = 0.70710678f;  // sin and cos of 45 degrees
        const Quat own = entity->transform.rotation;
        const Quat turn{0.0f, kHalfTurn, 0.0f, kHalfTurn};
        // The quaternion product of the entity's rotation and the turn, in that order, so the
        // quarter turn happens in the entity's own frame. An unrotated entity gives just the turn,
        // (0, 0.7071, 0, 0.7071).
        at.rotation = Quat{own.w * turn.x + own.x * turn.w + own.y * turn.z - own.z * turn.y,
                           own.w * turn.y - own.x * turn.z + own.y * turn.w + own.z * turn.x,
                           own.w * turn.z + own.x * turn.y - own.y * turn.x + own.z * turn.w,
                           own.w * turn.w - own.x * turn.x - own.y * turn.y - own.z * turn.z};
    }
    return at;
}

// The hand-surface effect definitions of the two assets that leave a mark.
uint64_t HandEffectDefinition(uint64_t assetKey) {
    if (assetKey == 0x06cfc81d9b508e13) return 0x1fdafd0bc5901589;
    if (assetKey == 0xfb6f917243f41b1f) return 0xe21f3da397d4dec3;
    return 0;
}

// The four limb-surface types: which hand's record they use and which suffix their names take;
// the two hand-surface types also leave their asset's surface effect.
void PlayLimbSurfaceCue(NamedEventHandler* handler, EntityHandle* out, NamedEvent* event,
                        const WorldEntity* entity, const Vec4* position) {
    // The record and the mode are chosen independently by two overlapping lists.
    // 0xcd8aec9844746b4d is in both, giving the first record with mode 2; 0xdeca48c078e9759d is in
    // neither, giving the second record with mode 0.
    const bool firstHand = IsOneOf(event->type, {0x36fc9bf87160c6a8, 0xcd8aec9844746b4d});
    const int32_t mode = IsOneOf(event->type, {0x786df04429ea0b46, 0xcd8aec9844746b4d}) ? 2 : 0;
    const LimbRecord* limb = &event->limbs[firstHand ? 0 : 1];
    CueDescriptor descriptor{};
    if (event->assetKey != 0) {
        descriptor =
            BuildLimbCueDescriptor(handler, event->assetKey, event->type, event->entity, limb, nullptr, mode);
        // Just the mode 0 types leave a surface effect, and then for the two assets
        // HandEffectDefinition knows. The surface is taken from the record's first entry.
        const uint64_t definition = mode == 0 ? HandEffectDefinition(event->assetKey) : 0;
        if (definition != 0)
            StartSurfaceEffect(definition, limb->entries[0].keyA, LimbEffectTransform(entity, position),
                               event->entity);
    }
    PlayDescriptorCue(out, descriptor, event, event->entity, position, 0);
}

// A contact event's cue: the primary name of the limb cue over a record made of one contact.
void PlayContactCue(NamedEventHandler* handler, EntityHandle* out, NamedEvent* event,
                    const LimbSurface& contact, const Vec4* position, uint32_t flags) {
    uint64_t name = 0;
    if (event->assetKey != 0) {
        LimbRecord record;
        NamedEvent::InitLimbRecord(&record, contact);
        name =
            BuildLimbCueDescriptor(handler, event->assetKey, event->type, event->entity, &record, nullptr, 1)
                .primaryName;
    }
    NamedEventHandler::PlayCue(out, name, event, event->entity, position, flags);
}

// The first slide contact's cue; without a surface for it the name is 0, which plays nothing.
void PlaySlideContactCue(NamedEventHandler* handler, EntityHandle* out, NamedEvent* event,
                         const Vec4* position) {
    const LimbSurface& contact = event->contacts[0];
    if (contact.keyA == 0 || contact.keyA == kNoSurfaceKey) {
        NamedEventHandler::PlayCue(out, 0, event, event->entity, position, 0);
        return;
    }
    if (event->assetKey != 0)
        StartSurfaceEffect(kSlideEffectDefinition, contact.keyA, event->transform, event->entity);
    PlayContactCue(handler, out, event, contact, position, 0);
}

// Tells the cue how hard the limb came down: the amount under the fixed parameter's name.
void SendImpactAmount(const EntityHandle& cue, float amount) {
    constexpr char kImpactParameter[] = "impact";
    // The size is reduced by one so that the terminating zero stays out of the hash.
    const uint32_t name = HashName32(kImpactParameter, sizeof(kImpactParameter) - 1);
    SendFrom(cue, kImpactMessage, TypedValue::MakeInt(static_cast<int32_t>(name)),
             TypedValue::MakeFloat(amount), TypedValue::MakeInt(kImpactFlags));
}

// A slot cue may ask its entity for a variant: the reply's value, when it has one, is folded
// into the name (the name hash continued over the value's eight bytes).
uint64_t SlotCueName(uint64_t name, const NamedEvent* event, const WorldEntity* entity) {
    if (entity == nullptr || event->params == nullptr ||
        EventParams::Find(event->params, kVariantParameter) == nullptr)
        return name;
    const TypedValue reply = SendFrom(entity->GetHandle(), kVariantQuestion);
    // An empty reply leaves the name alone, but a reply holding the value 0 does not: eight zero
    // bytes still multiply the hash eight times.
    if (reply.IsEmpty()) return name;
    const uint64_t value = reply.GetKey();
    // The bytes go in from the lowest up. A value of 0x0102 folds in 0x02, then 0x01, then six
    // zeros; another order would give names that match no cue made this way.
    for (int32_t i = 0; i < 8; ++i) {
        name ^= (value >> (8 * i)) & 0xff;
        name *= kNameHashPrime;
    }
    return name;
}

// How hard the event's limb is moving, from the entity's value table by the joint.
float LimbAmount(const NamedEvent* event, const WorldEntity* entity) {
    const EntityHandle handle = EntityOf(entity);
    const auto value = [&](int32_t index) {
        return EntityValueTable::Get(GetEntityValueTable(), handle, kLimbAmountKey, index);
    };
    switch (event->jointName) {
        case 0x083017c71debf63b:
            return value(7);
        case 0x2950bb040960d515:
            return value(8);
        case 0x32e5af0ee7ca6d65:
            return value(2);
        case 0x78c11121f30a230b:
            return value(1);
        case 0xfb596df31b48c290:
            // An even mix of two entries: 0.4 and 0.8 give 0.5 * 0.4 + 0.5 * 0.8 = 0.6.
            return (1.0f - kLimbBlendWeight) * value(7) + kLimbBlendWeight * value(8);
        default:
            return 0.0f;
    }
}

// The limb cue of a contact (a carried or restrained actor plays only its two own assets), and
// for a foot that came down with force its fixed cue with the amount.
void PlayFootContactCues(NamedEventHandler* handler, EntityHandle* out, NamedEvent* event,
                         WorldEntity* entity, const Vec4* position) {
    const int32_t jointClass = GetJointClass(event->jointName);
    // Just joint classes 2 and 3 have an extra surface; for the others the limb cue is built from
    // the limb record alone.
    const LimbSurface* extra =
        jointClass == 2 ? &event->extras[0] : (jointClass == 3 ? &event->extras[1] : nullptr);
    const SecondaryActor* secondary = SecondaryActor::Cast(entity);
    const bool restrained =
        secondary != nullptr && (HasTag(entity, kRestrainedTag) || secondary->status.PassesStateTest());
    if (!restrained || IsOneOf(event->assetKey, {0xd6a3dac328bf6aee, 0x1946276bce4fd16b}))
        NamedEventHandler::PlayLimbCue(handler, out, event, position, event->callerFlag != 0,
                                       &event->limbs[jointClass], extra);
    const bool skipsFootStep =
        jointClass == 0 || IsOneOf(event->jointName, {0x028d091515b579a3, 0x5935931546cd4d4a});
    // With the caller flag set, PlayLimbCue above has already used the fixed cue name, so the foot
    // cue would double it.
    if (skipsFootStep || !IsFootJointName(event->jointName) || event->callerFlag != 0) return;
    // Joint class 2 reads entry 10 and the remaining classes entry 11. An amount of 0, or NaN,
    // ends the method with just the limb cue.
    const float amount = EntityValueTable::Get(GetEntityValueTable(), EntityOf(entity), kLimbAmountKey,
                                               jointClass == 2 ? 10 : 11);
    if (!(amount > 0.0f)) return;
    NamedEventHandler::PlayCue(out, BuildFixedCueName(handler, event->assetKey), event, EntityOf(entity),
                               position, 0);
    // Needs the handle PlayCue has just written, so it has to follow that call.
    SendImpactAmount(*out, amount);
}

// A material event shows one material in place of another on the entity, when it names both.
void OverrideMaterial(const NamedEvent* event, const WorldEntity* entity) {
    MaterialSet* materials = entity != nullptr ? Entity::GetMaterialSet(entity) : nullptr;
    const EventParams* list = event->params;
    if (materials == nullptr || list == nullptr) return;
    const EventParams::Parameter* to = EventParams::Find(list, 0xa1a344df688c1a83);
    const EventParams::Parameter* from = EventParams::Find(list, 0xbb65c532e053660);
    // A missing parameter and a zero key are treated alike: both materials must be named or
    // nothing changes.
    if (to == nullptr || from == nullptr || to->value == 0 || from->value == 0) return;
    MaterialSet::Override(materials, from->value, to->value);
}

// The asset event: a timed event tells the holders of its asset, and the last one told stands
// for its cue; without one the asset is played by name.
void PlayAssetCue(EntityHandle* out, NamedEvent* event, WorldEntity* entity, const Vec4* position) {
    if (entity != nullptr && event->params != nullptr && EventParams::HasTimeSpan(event->params)) {
        WorldGroupIterator walk{};
        ForEachInWorldList(&walk, GetAssetHolderList(), &NotifyAssetHolder, event, 0);
    }
    // lastCue is not cleared before the walk, so an event whose earlier cue still resolves keeps
    // that one and starts no other.
    if (event->lastCue.Resolve() != nullptr) {
        *out = event->lastCue;
    } else {
        NamedEventHandler::PlayCue(out, event->assetKey, event, EntityOf(entity), position, 0);
    }
}

// An entity of the asset's type, living as long as the event's time span when it has one.
void SpawnAssetEntity(EntityHandle* out, const NamedEvent* event) {
    if (event->assetKey == 0) return;
    const struct {
        uint64_t sourceName;
        uint64_t type;
    } origin{event->sourceName, 0xa39b5ea4f0aae2e4};
    SpawnParams params;
    SpawnParams::InitForType(&params, event->assetKey, &origin, 0);
    SpawnParameterSet::Set(&params.parameters, kSpawnOriginKey, TypedValue::MakeKey(event->sourceName));
    const EventParams* list = event->params;
    if (list != nullptr && EventParams::HasTimeSpan(list)) {
        // From 2.0 to 3.5 the span is 1.5 s, stored as 1.5 times the clock units of a second and
        // cut to a whole number. Without a time span the parameter is left unset.
        const double span =
            (EventParams::GetEndTime(list) - EventParams::GetStartTime(list)) / kTimeSpanDivisor;
        const auto lifetime = static_cast<int64_t>(span * static_cast<double>(kTimeUnitsPerSecond));
        SpawnParameterSet::Set(&params.parameters, kSpawnLifetimeKey,
                               TypedValue::MakeKey(static_cast<uint64_t>(lifetime)));
    }
    *out = EntityOf(SpawnEntity(&params));
}

// The pair-contact event: two held-item parts play a contact cue each, any other pair one cue
// named for both parts.
void PlayPairContactCue(NamedEventHandler* handler, EntityHandle* out, NamedEvent* event,
                        const Vec4* position) {
    WorldEntity* first = event->entity.Resolve();
    WorldEntity* second = event->entity2.Resolve();
    const ContactSide sides[2] = {{first, event->keyA}, {second, event->keyB}};
    if (IsHeldItemPartKey(event->keyA) && IsHeldItemPartKey(event->keyB)) {
        for (const ContactSide& side : sides) {
            // A part without a text has nothing to build a name from and is passed over; the other
            // part can still sound.
            if (GetPartText(handler, side.partKey, side.entity) == nullptr) continue;
            NamedEventHandler::PlayCue(
                out, BuildContactCueName(handler, side.partKey, side.entity, event->thirdKey), event,
                event->entity, position, 0);
        }
        return;
    }
    NamedEventHandler::PlayCue(
        out, BuildPairContactCueName(handler, sides, event->thirdKey, event->extraKey1, event->flagD), event,
        event->entity, position, 0);
}

// A kind cue: the third keys of a weighted pair play the two-name form, the others the kind's
// name when a kind is named.
void PlayActorKindCue(EntityHandle* out, NamedEvent* event, WorldEntity* entity, const Vec4* position) {
    if (IsOneOf(event->thirdKey,
                {0x19e45c3557dea846, 0x6215108d217ed9cc, 0x8313a95e9f33e471, 0x8cdae90101b6df33,
                 0xa06b1f96df61c97b, 0xbd4b17ad1c687702, 0xe72588e7637af859})) {
        PlayDescriptorCue(out, BuildActorKindDescriptor(event, entity), event, event->entity, position, 0);
        return;
    }
    // The test comes before the name is built, so an entity whose kind has no text plays nothing.
    if (GetActorKindText(event, entity, false) == kNoKindText) return;
    NamedEventHandler::PlayCue(out, BuildActorKindCueName(event, entity), event, event->entity, position, 0);
}

// The handler of the item the actor holds, which names the cues of its own kind; null for an
// entity that is no actor, holds nothing or holds an item without one.
NamedEventHandler* HeldItemResolver(const WorldEntity* entity) {
    if (ActorEntity::Cast(const_cast<WorldEntity*>(entity)) == nullptr) return nullptr;
    const void* item = entity->GetHeldItem();
    return item != nullptr ? NamedEventHandler::FindObjectHandler(item, nullptr) : nullptr;
}

// The character's linked object tells the owner of its part that the character reached it.
void TellLinkedPartOwner(WorldEntity* entity) {
    WorldEntity* owner = ResolveOwnerEntity(LinkedPartByHook(entity));
    if (owner == nullptr) return;
    SendFrom(owner->GetHandle(), 0x739426b3efb5c148);
}

}  // namespace

namespace {

// Both a missing set and a failing one return false; present tells the two apart.
bool PassesConditionSet(uint64_t name, const EventConditionRecord* record, bool* present) {
    const ConditionSet* set = ConditionSet::Find(name);
    *present = set != nullptr;
    if (set == nullptr) return false;
    const auto text = [](const NamedTextRecord* named) {
        // Missing texts are passed as empty strings, so the evaluation gets a valid pointer for
        // both.
        return named != nullptr && named->text != nullptr ? named->text : "";
    };
    return ConditionSet::Evaluate(set, record->words[0], record->words[1], text(record->named[0]),
                                  text(record->named[1]));
}

}  // namespace

// Works as an implication: if the first set holds, the second must hold too. A first set that is
// missing or fails gives true. Once the first holds, the second set's result is returned, and a
// missing second set gives false.
bool EvaluateEventConditions(void* /*context*/, const EventConditionRecord* record) {
    bool present = false;
    if (!PassesConditionSet(record->firstSetName, record, &present)) return true;
    return PassesConditionSet(record->secondSetName, record, &present);
}

int32_t* RegisterCueDebugFlag(int32_t* out) {
    NamedValue::Read(&CueDeveloperFlag);
    // Set after the read, so the flag stands at 1 when it is registered, whatever the read left in
    // it.
    CueDeveloperFlag = 1;
    NamedValue::Register(0x0c4bb28135bc9f47, &CueDeveloperFlag, 100, 1.0f);
    *out = 0;
    return out;
}

// Accepts a null part and gives null for it, which lets TellLinkedPartOwner pass on the hook's
// result without a test.
WorldEntity* ResolveOwnerEntity(const BodyPart* part) {
    return part != nullptr ? PartOwners::Get(part).ResolveAndTouch() : nullptr;
}

// Without a list, an entity or a property tree there is nothing to compare and the event passes.
// Otherwise one bad value is enough: with A and B allowed, a list carrying A and C is refused
// because of C.
bool EventHasDisallowedValue(void* /*context*/, const NamedEvent* event) {
    const WorldEntity* entity = event->entity.Resolve();
    const EventParams* list = event->params;
    const PropertyComponent* properties = entity != nullptr ? Entity::GetPropertyComponent(entity) : nullptr;
    if (list == nullptr || properties == nullptr || properties->tree == nullptr) return false;
    for (uint32_t i = 0; i < EventParams::Count(list); ++i) {
        const EventParams::Parameter& parameter = EventParams::At(list, i);
        // The same key may occur more than once in the list, so the loop goes through the entries
        // by index and does not stop at the first match.
        if (parameter.key != kValueParameter || parameter.value == 0) continue;
        if (!IsAllowedValue(properties->tree, parameter.value)) return true;
    }
    return false;
}

// The common way to play a cue by name. It passes on whatever name it gets, including 0, and adds
// the time-span flag when the event's list has a span.
EntityHandle* NamedEventHandler::PlayCue(EntityHandle* out, uint64_t name, NamedEvent* event,
                                         const EntityHandle& entity, const Vec4* position, uint32_t flags) {
    out->Clear();
    if (event->params != nullptr && EventParams::HasTimeSpan(event->params)) flags |= kTimeSpanFlag;
    if (EffectService* service = CueService())
        EffectService::Play(service, out, name, 1.0f, entity, position, event, flags);
    event->lastCue = *out;
    return out;
}

// Picks one of three sources: the fixed name when a fixed surface is asked for, the entity's
// materials when they cover the joint, else the limb record with its extra surface. An event
// without an asset plays the empty descriptor.
EntityHandle* NamedEventHandler::PlayLimbCue(NamedEventHandler* handler, EntityHandle* out, NamedEvent* event,
                                             const Vec4* position, bool fixedSurface, const LimbRecord* limb,
                                             const LimbSurface* extra) {
    out->Clear();
    WorldEntity* entity = event->entity.ResolveAndTouch();
    CueDescriptor descriptor{};
    if (event->assetKey != 0 && fixedSurface) {
        const uint64_t name = BuildFixedCueName(handler, event->assetKey);
        // Just the third slot is filled, and its value is a float passed as raw bits.
        descriptor.thirdKey = 0xd3cacd4c82e5be70;
        descriptor.thirdName = name;
        descriptor.thirdValue = 0x3f800000;  // 1.0
    } else if (event->assetKey != 0) {
        const MaterialSet* materials = entity != nullptr ? Entity::GetMaterialSet(entity) : nullptr;
        // The joint name is turned into a surface id first, since the material set is searched by
        // id; a negative index means the joint has no material there.
        const bool shown = materials != nullptr &&
                           MaterialSet::FindIndex(materials, SurfaceKey::ToId(event->jointName)) >= 0;
        descriptor = shown ? BuildMaterialCueDescriptor(handler, event->assetKey, materials, event->jointName)
                           : BuildLimbCueDescriptor(handler, event->assetKey, event->type, event->entity,
                                                    limb, extra, 1);
    }
    if (EffectService* service = CueService())
        EffectService::PlayDescriptor(service, out, descriptor, EntityOf(entity), position, event,
                                      kDescriptorFlags);
    event->lastCue = *out;
    return out;
}

// Changes the type in the caller's event too, not just in the copy, and the new type is still
// there on return. The copy has to be made after the rewrite, or the group would receive the old
// type.
void NamedEventHandler::ForwardEvent(NamedEvent* event) {
    for (const auto& pair : kForwardTypes)
        if (event->type == pair[0]) event->type = pair[1];
    void* block = MemAllocTaggedAligned(sizeof(NamedEvent), &kForwardTag, alignof(NamedEvent));
    NamedEvent* copy = block != nullptr ? new (block) NamedEvent(*event) : nullptr;
    if (copy != nullptr) g_liveCopies.fetch_add(1, std::memory_order_relaxed);
    // The same plus-one encoding as for the default effect entity: 0 means the Entities group.
    const WorldGroup list =
        event->worldList != 0 ? static_cast<WorldGroup>(event->worldList - 1) : WorldGroup::Entities;
    WorldGroupIterator walk{};
    ForEachInWorldList(&walk, list, &SendToGroupMember, copy, 0);
    // The group messages are synchronous: no member holds the copy after the walk.
    if (copy == nullptr) return;
    MemFreeTagged(copy, sizeof(NamedEvent), &kForwardTag, alignof(NamedEvent));
    g_liveCopies.fetch_sub(1, std::memory_order_relaxed);
}

// Falls back to 0 once no forwarding walk is under way, so a lasting other value means a copy was
// not released.
int32_t NamedEventHandler::LiveForwardedCopies() {
    return g_liveCopies.load(std::memory_order_relaxed);
}

// Gives the effect SpawnEventEffect stored, or an empty handle if that call started none; the out
// of HandleEvent carries an entity handle instead.
EffectHandle* NamedEventHandler::GetHandlerValue(const NamedEventHandler* handler, EffectHandle* out) {
    *out = handler->value;
    return out;
}

// Clears out first, so the early returns below all report an empty handle. The event is not const:
// mirroring, forwarding and playing a cue write to it.
EntityHandle* NamedEventHandler::HandleEvent(NamedEventHandler* handler, EntityHandle* out,
                                             NamedEvent* event) {
    out->Clear();
    WorldEntity* entity = event->entity.ResolveAndTouch();
    const EventParams* list = event->params;
    // The parameter works by being present; its value is not read.
    if (list != nullptr && EventParams::Find(list, kSuppressParameter) != nullptr) return out;
    // The list's name, when there is a list, decides whether this is an effect event. Effect
    // events bypass the throttle here.
    const uint64_t listType = list != nullptr ? list->name : event->type;
    if (!IsEffectEventType(listType, nullptr)) {
        // Contact and slide types count as foot contacts when the second caller flag is set; the
        // throttle gets this as a separate input.
        const bool footContact =
            event->callerFlag2 != 0 && IsOneOf(event->type, {kFootContactType, kFootSlideType});
        if (!EventThrottle::Accept(&handler->throttle, list, event->throttleKey, footContact,
                                   event->throttleFlag, event->mirror))
            return out;
    }
    if (EventHasDisallowedValue(nullptr, event)) return out;
    if (handler->IsEventSuppressed(event)) return out;
    if (ActorIsSettling(entity, event->type)) return out;
    // Comes after the checks that can refuse the event, so a refused event is left unmirrored, and
    // before the joint, limb and contact fields are used below.
    if (event->mirror != 0) NamedEvent::Mirror(event);
    const EntityHandle sender = EntityOf(entity);
    if (AnswerValueMessage(event, sender)) return out;
    // This type goes on just when the entity answers yes, read from the low byte of the reply.
    if (event->type == 0xad449e85797d237d && (SendFrom(sender, 0x51dfb0618870906f).payload[0] & 0xff) == 0)
        return out;
    Vec4 position[2];
    if (!FixEventPoint(event, entity, position)) return out;

    // Asked once, so the whole switch works from the same answer.
    const bool ready = CueServiceReady();
    switch (event->type) {
        case 0x07cf0d54e310e1b1:
        case 0x1415b308f53e0acc:
        case 0x7d266dbac0543f50: {
            const char* slotText =
                event->type == 0x1415b308f53e0acc ? GetSecondEventText(handler) : GetFirstEventText(handler);
            // Without a slot text there is neither a cue nor an impact amount. The test also keeps
            // a null pointer out of the formatting below.
            if (!ready || slotText == nullptr) break;
            char text[64];
            const int length =
                std::snprintf(text, sizeof(text), "%s_%s", AssetText(event->assetKey), slotText);
            const size_t kept =
                length < 0 ? 0 : std::min<size_t>(static_cast<size_t>(length), sizeof(text) - 1);
            PlayCue(out, SlotCueName(HashName64(text, kept), event, entity), event, sender, position, 0);
            // The amount goes to the cue just started, so it is sent after PlayCue has filled out.
            const float amount = LimbAmount(event, entity);
            if (amount > 0.0f) SendImpactAmount(*out, amount);
            break;
        }
        case 0x418f812b2f84b125:
            if (ready) PlayFootContactCues(handler, out, event, entity, position);
            break;
        case 0x9031c4845c02b651:
            if (ready) PlayCue(out, FormattedTextName(event), event, sender, position, 0);
            break;
        case 0x0f65d48cdf39b41b:
            // Runs even when the service is not ready, because PlayBodyCue is given that answer
            // and decides by it.
            if (entity != nullptr) PlayBodyCue(handler, out, event, entity, position, ready);
            break;
        case 0x12bf60847d4fac82:
            if (ready)
                PlayCue(out, BuildVoiceCueName(entity, event->assetKey, event->thirdKey), event, sender,
                        position, 0);
            // The actor is told even if the service was not ready and no cue was played; the kind,
            // pair and held-object branches below do the same.
            NotifyContactCue(entity);
            break;
        case 0x36fc9bf87160c6a8:
        case 0xdeca48c078e9759d:
        case 0x786df04429ea0b46:
        case 0xcd8aec9844746b4d:
            if (ready) PlayLimbSurfaceCue(handler, out, event, entity, position);
            break;
        case 0x5641a91d85475b6f:
        case 0x650006b2df6ba786:
        case 0xe46e61567f7193fe:
            if (ready) PlayAssetCue(out, event, entity, position);
            NotifyCue(entity);
            break;
        case 0xb2f8322e86d78cbd:
            OverrideMaterial(event, entity);
            break;
        case 0x7938406d362fc083: {
            WorldGroupIterator walk{};
            ForEachInWorldList(&walk, GetAssetListenerList(), &NotifyAssetListener, event, 0);
            break;
        }
        case 0x6f119275220dab97:
            PlaySlideContactCue(handler, out, event, position);
            break;
        case 0x77a9ef9682aeeb46: {
            if (!ready || event->keyA == 0 || entity == nullptr) break;
            uint64_t name = 0;
            // For the held-item kind the name comes from the item's own handler, which may be
            // null. The name then stays 0 and nothing is played.
            NamedEventHandler* resolver =
                event->keyA == kHeldItemCueKind ? HeldItemResolver(entity) : handler;
            if (resolver != nullptr)
                resolver->ResolveCueName(&name, entity, event->keyA, event->thirdKey, 0, 0x100);
            if (name != 0) PlayCue(out, name, event, sender, position, 0);
            break;
        }
        case 0x99ea78eabd2f8e04:
            PlayContactCue(handler, out, event,
                           event->contacts[event->extraKey4 == 0x9a46ff9baa276602 ? 1 : 0], position,
                           kContactCueFlags);
            break;
        case 0xc0b78caa658feb0c: {
            // Mirroring changes which key stands for the second contact. The key
            // 0x0e0aa934ee5322cd picks contact 3 in an unmirrored event and contact 2 in a
            // mirrored one.
            const bool second = event->mirror != 0 ? event->extraKey4 == 0x77faa27d4eacfabf
                                                   : event->extraKey4 == 0x0e0aa934ee5322cd;
            PlayContactCue(handler, out, event, event->contacts[second ? 3 : 2], position, kContactCueFlags);
            break;
        }
        case 0xa39b5ea4f0aae2e4:
            SpawnAssetEntity(out, event);
            break;
        case 0xb5d86053b45503a3:
            LocationEventService::Post(GetLocationEventService(), position[0], Vec4{}, 1.0f, 0, 0, 10000, 0,
                                       1);
            break;
        case 0x4e5c7b07e8ce96ad:
            if (ready) PlayActorKindCue(out, event, entity, position);
            NotifyContactCue(entity);
            break;
        case 0xa8330399581c3fd4:
            if (ready && event->keyA != 0 && event->keyB != 0)
                PlayPairContactCue(handler, out, event, position);
            NotifyContactCue(entity);
            break;
        case 0xe2ee7afc014337bd:
            TellLinkedPartOwner(entity);
            break;
        case 0xef287a20dcc2100b:
            if (ready && (event->keyA != 0 || event->keyB != 0))
                PlayCue(out, BuildHeldObjectCueName(handler, event->keyA, event->keyB, event->assetKey),
                        event, sender, position, 0);
            NotifyContactCue(entity);
            break;
        case 0x36b7cf45b65a6305:
            if (ready) {
                TypedValue reply;
                const EntityHandle system = SystemHandle();
                // The system entity's handle fills both handle arguments, and the reply is not
                // used.
                SendNamedMessage(&reply, system, 0xc49f6a3f5091adb6, system,
                                 TypedValue::MakeKey(event->assetKey), TypedValue::MakeInt(2));
            }
            break;
        case 0x53507c26f8f4b8b9:
            // Forwarded just when playable, unlike the two types below, which are forwarded
            // without a condition.
            if (event->playable != 0) ForwardEvent(event);
            break;
        case 0x3e8bcdbea1c633f9:
        case 0x4136a5c6f61af720:
            ForwardEvent(event);
            break;
        case 0xad449e85797d237d:
            PlayCue(out, event->assetKey, event, sender, position, 0);
            break;
        case 0xc0d9313c7f55b23e:
            // An event that names the held item is delivered there and starts no effect here.
            if (NamesHeldItem(event)) {
                DeliverToHeldItem(out, event);
            } else {
                SpawnEventEffect(handler, out, event, position);
            }
            break;
        // These types are accepted and do nothing. Without the labels they would reach the default
        // branch and be sent to the system entity.
        case 0x181a30380e248724:
        case 0x1b0cfe37a309cda8:
        case 0x9c9b61987c96cc71:
            break;
        // Other types go to the system entity as a message named by the type, with the event as
        // its record. The reply is dropped and out stays empty.
        default: {
            TypedValue reply;
            SendNamedMessage(&reply, EntityHandle{}, event->type, SystemHandle(),
                             TypedValue::MakePointer(event, ValueTag::Record));
            break;
        }
    }
    // An event that yielded no handle leaves no record in the throttle, and neither do effect
    // events, which did not pass through it on the way in.
    if (out->id != 0 && !IsEffectEventType(event->type, list))
        EventThrottle::Record(&handler->throttle, event->throttleKey);
    return out;
}

// A full list drops the set without notice. Duplicates are not looked for here; AttachPartCueSets
// does that itself. The list keeps the pointer, so the set has to outlive its entry or be moved
// through RelocateCueSets.
void NamedEventHandler::AddCueSet(NamedEventHandler* handler, const CueSet* set, int32_t state) {
    CueSetList& list = handler->cueSets;
    if (list.count >= CueSetList::kCapacity) return;
    list.entries[list.count++] = {set, state};
}

namespace {

constexpr int32_t kPartCueSetState = 2;

// Gives 0 for a part without a name, which both callers take as a part to skip.
uint64_t PartNameHash(const ModelPart& part) {
    return part.name != nullptr ? HashName64(part.name, std::strlen(part.name)) : 0;
}

// Compares ids and ignores the state, so a set already listed for another state also keeps a
// part's set out.
bool ListHolds(const CueSetList& list, uint64_t id) {
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.entries[i].set != nullptr && list.entries[i].set->id == id) return true;
    return false;
}

// Null for other kinds of change, which makes attaching and detaching ignore them.
const ModelComponent* ChangedModel(const WorldEntity* entity, const ModelChange* change) {
    if (entity == nullptr || change == nullptr || change->kind != ModelChange::kPartsChanged) return nullptr;
    return Entity::GetModelComponent(entity);
}

}  // namespace

// Looks up a cue set under the hash of each part's name. The list is checked anew for every part,
// so two parts of the same name add one entry.
void NamedEventHandler::AttachPartCueSets(NamedEventHandler* handler, const WorldEntity* entity,
                                          const ModelChange* change) {
    const ModelComponent* model = ChangedModel(entity, change);
    if (model == nullptr || NameRegistry::Get(kCueSetRegistryName) == nullptr) return;
    CueSetList& list = handler->cueSets;
    for (int32_t i = 0; i < model->partCount; ++i) {
        const uint64_t id = PartNameHash(model->parts[i]);
        // The cheap tests come first, so the registry is not searched for a set that could not be
        // added.
        if (id == 0 || ListHolds(list, id) || list.count >= CueSetList::kCapacity) continue;
        if (const CueSet* set = FindRegisteredCueSet(id)) AddCueSet(handler, set, kPartCueSetState);
    }
}

// The reverse of AttachPartCueSets, by id alone: an entry with a part's id goes whatever its
// state, and at most one per part.
void NamedEventHandler::DetachPartCueSets(NamedEventHandler* handler, const WorldEntity* entity,
                                          const ModelChange* change) {
    const ModelComponent* model = ChangedModel(entity, change);
    if (model == nullptr) return;
    CueSetList& list = handler->cueSets;
    for (int32_t i = 0; i < model->partCount; ++i) {
        const uint64_t id = PartNameHash(model->parts[i]);
        if (id == 0) continue;
        for (uint32_t j = 0; j < list.count; ++j) {
            if (list.entries[j].set == nullptr || list.entries[j].set->id != id) continue;
            // The last entry fills the gap, so the order of the list is not kept. With four
            // entries, removing index 1 moves index 3 there and leaves three. The break must
            // follow, since count and entries have just changed.
            list.entries[j] = list.entries[--list.count];
            break;
        }
    }
}

// Drops the sets of one state whose flags lie wholly within the mask. Entries with a null set
// stay.
void NamedEventHandler::RemoveCueSets(NamedEventHandler* handler, int32_t state, uint16_t mask) {
    CueSetList& list = handler->cueSets;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
        const CueSetList::Entry& entry = list.entries[i];
        // Flags 0x3 with mask 0x1 leave bit 0x2 outside, so the set is kept; with mask 0x3 it
        // goes. A set without flags is inside whatever the mask.
        const bool inside = entry.set != nullptr && (entry.set->flags & ~mask) == 0;
        if (entry.state == state && inside) continue;
        // Closes the gaps while keeping the order. The write index does not pass the read index,
        // so no entry is overwritten before it has been looked at.
        list.entries[kept++] = entry;
    }
    list.count = kept;
}

// Resets just the count: old entries stay in the array unread, and skipCurrent keeps its value.
void NamedEventHandler::ClearCueSets(NamedEventHandler* handler) {
    handler->cueSets.count = 0;
}

void NamedEventHandler::SetSkipCurrent(NamedEventHandler* handler, uint8_t value) {
    handler->cueSets.skipCurrent = value;
}

// Adjusts the stored pointers when the memory holding the sets moves by delta. The sets themselves
// are not read, so the call does not depend on the data being in place at either address.
void NamedEventHandler::RelocateCueSets(NamedEventHandler* handler, ptrdiff_t delta, const void* begin,
                                        const void* end) {
    CueSetList& list = handler->cueSets;
    const auto* low = static_cast<const uint8_t*>(begin);
    const auto* high = static_cast<const uint8_t*>(end);
    for (uint32_t i = 0; i < list.count; ++i) {
        const auto* at = reinterpret_cast<const uint8_t*>(list.entries[i].set);
        // The range is half open. With 0x1000 to 0x2000 and a delta of 0x500, a set at 0x1200
        // becomes 0x1700, while one at 0x2000 belongs to other memory and stays.
        if (at >= low && at < high) list.entries[i].set = reinterpret_cast<const CueSet*>(at + delta);
    }
}
