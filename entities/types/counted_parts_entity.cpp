/*
 * Spawns parts entities from optional data and scales the strength of event messages before the
 * engine parent handles them; a derived class also pulls two limbs toward points on a linked
 * entity. Spawning fixes the variant count first, runs the parent's spawn, then applies parts,
 * placement, list, attached object and animation in turn. Messages to the derived class only store
 * a blend target or point keys. Its component reads these each tick in UpdateLimbs, which moves
 * the blend and submits the limb targets before the engine's step.
 */
#include "entities/types/counted_parts_entity.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <string>

#include "engine/actors/parameter_set.h"
#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/animation/graph_settings.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/data/resource_catalog.h"
#include "engine/memory/zone_scope.h"
#include "engine/motion/entity_placement.h"
#include "engine/spatial/part_release.h"
#include "engine/world/entity_state.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "entities/base/component_base.h"
#include "entities/base/controller_math.h"
#include "entities/events/event_message.h"
#include "options/created_objects.h"

ClassDescriptor CountedPartsEntity::descriptor{};
ClassDescriptor TwoLimbPartsEntity::descriptor{};

namespace {

// The engine parent is filed first, so the classes find it when the registry is built.
const bool kCountedRegistered =
    (PartsEntity::Descriptor(),
     RegisterClass<CountedPartsEntity>(CountedPartsEntity::kTypeHash, PartsEntity::kTypeHash, 0x30000,
                                       ClassFactoryOf<CountedPartsEntity>));
// Initialisers within one source file run from top to bottom, so this must stay below the
// registration of its parent class.
const bool kTwoLimbRegistered =
    RegisterClass<TwoLimbPartsEntity>(TwoLimbPartsEntity::kTypeHash, CountedPartsEntity::kTypeHash, 0x20000,
                                      ClassFactoryOf<TwoLimbPartsEntity>);
const bool kAttachedKind = CreatedObjects::RegisterKind(CountedPartsEntity::kAttachedObjectType);

struct AtomicCountedCounts {
    std::atomic<int32_t> spawned, scaledEvents, limbPulls;
};
AtomicCountedCounts g_counts;

std::string DescribeCounted() {
    const CountedPartsCounts c = GetCountedPartsCounts();
    if (c.spawned == 0) return {};
    return std::to_string(c.spawned) + " spawned, " + std::to_string(c.scaledEvents) + " events scaled, " +
           std::to_string(c.limbPulls) + " limb pulls";
}

const RunSummary::Registration kCountedSummary{"counted-parts entities", &DescribeCounted};

// The counted entity's component: the engine's step; its forwarding variant refreshes the
// entity's animation.
class CountedPartsComponent : public ComponentBase {
public:
    void Tick() override { EntityTicker::Step(this); }
    void Refresh() override { AnimGraphSettings::Refresh(Entity::GetAnimationComponent(entity)); }
};

class TwoLimbComponent : public CountedPartsComponent {
public:
    void Tick() override {
        // The limbs are updated before the engine's step, so the targets submitted for this frame
        // are already there when that step runs.
        if (TwoLimbPartsEntity* entity = TwoLimbPartsEntity::Cast(this->entity)) entity->UpdateLimbs();
        EntityTicker::Step(this);
    }
};

const Skeleton* SkeletonOf(const WorldEntity* entity) {
    const PoseComponent* pose = Entity::GetPoseComponent(entity);
    return pose != nullptr ? pose->skeleton : nullptr;
}

}  // namespace

CountedPartsCounts GetCountedPartsCounts() {
    return {g_counts.spawned.load(), g_counts.scaledEvents.load(), g_counts.limbPulls.load()};
}

void ResetCountedPartsCounts() {
    for (std::atomic<int32_t>* count : {&g_counts.spawned, &g_counts.scaledEvents, &g_counts.limbPulls})
        *count = 0;
}

CountedPartsEntity::CountedPartsEntity() {
    typeRecord = ClassRecord<CountedPartsEntity>();
}

CountedPartsEntity::~CountedPartsEntity() {
    CreatedObject::Release(attachedObject);
}

// The default list value is none of the three cases, so an entity whose data names no list gets
// -1.
int32_t CountedPartsEntity::WorldListEntry(uint64_t value) {
    switch (value) {
        case kListA:
            return kListAEntry;
        case kListB:
            return kListBEntry;
        case kListC:
            return kListCEntry;
        default:
            return -1;
    }
}

void CountedPartsEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    // The parameters are const and may be null, so the parent gets a local copy with two fields
    // replaced. The entity's own options are still read from the original set.
    SpawnParameterSet local = params != nullptr ? *params : SpawnParameterSet{};
    Transform world;
    Transform::GetWorld(&transform, &world);
    // This points at a local variable, so the copy must not be used after this call returns.
    local.spawnTransform = &world;
    SpawnParameterSet::Set(&local, kPointKeyKey, TypedValue::MakeKey(kSpawnPointKey));
    // Clamping comes before the narrowing to eight bits, so 260 becomes 5 and not 4. Missing data
    // gives 0, which replaces the constructor's 1.
    variantCount =
        static_cast<uint8_t>(std::clamp(SpawnParameterSet::GetInt(params, kVariantCountKey, 0), 0, 5));
    PartsEntity::SpawnInit(out, &local);
    if (out->code >= 1) return;

    // Only an entity with physics parts reads a factor from its data. Any other keeps 0, which
    // HandleMessage takes as no scaling.
    damageFactor = 0.0f;
    if (physicsParts != nullptr) {
        // The reset goes before the option loop, so the loop tests the released state that the
        // reset leaves.
        if (!SpawnParameterSet::GetBool(params, kKeepPartsKey, false)) Entity::ResetParts(this);
        if (SpawnParameterSet::GetBool(params, kPartOptionKey, false)) {
            for (int32_t i = 0; i < physicsParts->count; ++i)
                if (EntityPart::IsReleased(&physicsParts->parts[i]))
                    EntityPart::ApplyOption(&physicsParts->parts[i]);
        }
        damageFactor = SpawnParameterSet::GetFloat(params, kDamageFactorKey, 0.0f);
    }
    if (Model::SupportsPlacement(Entity::GetModelComponent(this))) Entity::PlaceAt(this, world);
    const int32_t entry = WorldListEntry(SpawnParameterSet::GetU64(params, kWorldListKey, kDefaultWorldList));
    RegisterInList(WorldLists::Get(entry), 0);
    flags2 |= 0x02;

    const uint64_t objectId = SpawnParameterSet::GetU64(params, kAttachedObjectKey, kDefaultId);
    const void* source = params != nullptr ? params->sourceRecord : nullptr;
    // Zero stands for no object, whether the id is zero, there is no source record or the lookup
    // finds nothing. A nonzero resource therefore also proves that params is not null, which the
    // creation below relies on.
    const uint64_t resource =
        objectId != 0 && source != nullptr ? ResourceCatalog::Find(source, objectId) : 0;
    if (resource != 0) {
        ResourceDescriptor named;
        ResourceDescriptor::Init(&named, resource, 128);
        CreatedObject* made = CreateObjectByType(params->ownerRecord, kAttachedObjectType, nullptr, &named);
        if (made != nullptr) {
            made->scriptId = scriptId;
            made->storedId[0] = objectId;
            attachedObject = made;
        }
        // The descriptor is released whether or not an object was made, to match its Init.
        ResourceDescriptor::Release(&named);
    }
    // The engine sets up a spawned entity's animation right after its initialise; ours has no
    // such hook, so the entity sets up its own here.
    if (AnimationComponent* animation = Entity::GetAnimationComponent(this)) {
        SpawnResult setUp;
        // SetUpAnimation reads variantCount, so this has to follow the clamp above. Its result
        // goes into a separate variable and does not decide the outcome of the spawn.
        SetUpAnimation(animation, &setUp);
    }
    ++g_counts.spawned;
    *out = SpawnResult{};
}

void CountedPartsEntity::HandleMessage(NamedMessage* message) {
    if (message->id == kEventMessageId && damageFactor > kDamageThreshold) {
        if (EventMessage* record = GetFirstListItem(message)) {
            // The strength is changed in place before the parent sees the message. With a factor
            // of 0.8, a strength of 50 becomes 40, or 20 for kind 2. A factor of 0 never gets
            // here, so it leaves events at full strength rather than cancelling them.
            const float factor = record->kind == 2 ? damageFactor * kKindTwoFactor : damageFactor;
            record->strength *= factor;
            ++g_counts.scaledEvents;
        }
    }
    PartsEntity::HandleMessage(message);
}

LogicComponent* CountedPartsEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<CountedPartsComponent>(argument);
}

void* CountedPartsEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

SpawnResult* CountedPartsEntity::SetUpAnimation(AnimationComponent* component, SpawnResult* out) {
    const ModelComponent* model = Entity::GetModelComponent(this);
    ModelData::Prepare(model);
    // A model with a count above 1 asks for at least 2. A variant count of 0 then declares 2,
    // while a variant count of 5 stays 5.
    const int32_t floor = ModelData::GetCount(model) > 1 ? 2 : 1;
    AnimationComponent::EnsureParameter(component, kVariantParameter, 1,
                                        std::max<int32_t>(variantCount, floor));
    AnimationComponent::AddClipParameter(component, kVariantParameter);
    *out = SpawnResult{};
    return out;
}

SpawnResult* CountedPartsEntity::ResetAnimation(SpawnResult* out) {
    AnimationComponent* animation = Entity::GetAnimationComponent(this);
    AnimGraphSettings::Refresh(animation);
    // Without the variant parameter only the refresh takes place, and the result is the same as
    // when the clip starts.
    if (AnimParameter* parameter = AnimationComponent::FindParameter(animation, kVariantParameter)) {
        AnimPlaySettings settings;
        AnimPlaySettings::Init(&settings, 1.0f, 0.0f, 0.0f);
        PlayAnimParameter(parameter, kResetClip, settings);
    }
    *out = SpawnResult{};
    return out;
}

void CountedPartsEntity::ApplyBoneOption(const SpawnParameterSet* params) {
    const uint64_t bone = SpawnParameterSet::GetU64(params, kBoneOptionKey, kDefaultId);
    const Skeleton* skeleton = SkeletonOf(this);
    if (bone == 0 || Entity::GetAnimationComponent(this) == nullptr || skeleton == nullptr ||
        skeleton->boneCount < 1)
        return;
    const int32_t index = Skeleton::FindBone(skeleton, bone);
    // Only an index from 0 to boneCount - 1 is stored; for anything else the parameter set is left
    // untouched, its mode included.
    if (index < 0 || index >= skeleton->boneCount) return;
    ParameterSet* set = Entity::GetPointParameterSet(this);
    ParameterSet::SetMode(set, 1);
    ParameterSet::Store(set, bone, index);
}

TwoLimbPartsEntity::TwoLimbPartsEntity() {
    typeRecord = ClassRecord<TwoLimbPartsEntity>();
    variantCount = 1;
    // The slots are constructed and destructed by hand, so each Construct here needs its Destruct
    // in the destructor.
    for (LimbChainSlot& limb : limbs) LimbChainSlot::Construct(&limb);
}

TwoLimbPartsEntity::~TwoLimbPartsEntity() {
    for (LimbChainSlot& limb : limbs) LimbChainSlot::Destruct(&limb);
}

void TwoLimbPartsEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    CountedPartsEntity::SpawnInit(out, params);
    if (out->code >= 1) return;
    LimbChainSlot::Init(&limbs[1], this, 1, 1, true);
    LimbChainSlot::Init(&limbs[0], this, 0, 1, true);
    tickMode = 3;
    *out = SpawnResult{};
}

void TwoLimbPartsEntity::HandleMessage(NamedMessage* message) {
    // The messages handled here return at once and do not reach the parent class. All others go on
    // to it, so event scaling works for this class too.
    uint64_t key = 0;
    switch (message->id) {
        case kBlendIn:
            blendTarget = 1.0f;
            return;
        case kBlendOut:
            blendTarget = 0.0f;
            return;
        case kSetPointKeyA:
            pointKeyA = *EventArg::GetInt(message->Arg(0), &key, 0);
            return;
        case kSetPointKeyB:
            pointKeyB = *EventArg::GetInt(message->Arg(0), &key, 0);
            return;
        default:
            CountedPartsEntity::HandleMessage(message);
    }
}

void TwoLimbPartsEntity::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // The slots are named by index here and in SpawnInit, and UpdateLimbs has a fixed bound of
    // two, so a change to the array's size has to reach all three.
    LimbChainSlot::Relocate(&limbs[0], delta, oldBegin, oldEnd);
    LimbChainSlot::Relocate(&limbs[1], delta, oldBegin, oldEnd);
    CountedPartsEntity::Relocate(delta, oldBegin, oldEnd);
}

LogicComponent* TwoLimbPartsEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<TwoLimbComponent>(argument);
}

void* TwoLimbPartsEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

void TwoLimbPartsEntity::UpdateLimbs() {
    ZoneRecord zone = {"two limbs", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    UpdateStep();
    if (const auto* link = static_cast<const EntityLinkRecord*>(linkRecord)) {
        // The last handle that resolved is kept when the link record is gone or its handle fails,
        // so the limbs can still blend out from that entity.
        if (link->linked.Resolve() != nullptr) linked = link->linked;
    }
    // The lower bound of zero keeps the clamp's limits in order if the frame time is negative. A
    // frame time of 0.1 gives a step of 0.2; from 0.9 toward 1 only the remaining 0.1 is added, so
    // the blend does not overshoot.
    const float step = std::max(GetFrameDeltaTime() * kBlendRate, 0.0f);
    blend += std::clamp(blendTarget - blend, -step, step);
    // Blending out lands on exactly 0, because the last step subtracts the blend from itself. From
    // then on no target is resolved and the loop is skipped.
    const WorldEntity* target = blend != 0.0f ? linked.ResolveAndTouch() : nullptr;
    const ParameterSet* points = target != nullptr ? Entity::GetPointParameterSet(target) : nullptr;
    for (int32_t i = 0; target != nullptr && i < 2; ++i) {
        Transform keyed{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
        ParameterSet::GetTransform(points, i == 0 ? pointKeyA : pointKeyB, &keyed);
        LimbChainSlot* limb = &limbs[i];
        LimbChainSlot::BeginUpdate(limb);
        const Transform* root = LimbChainSlot::GetJointTransform(limb, limb->rootJoint);
        const Transform* end = LimbChainSlot::GetJointTransform(limb, limb->endJoint);
        if (root == nullptr || end == nullptr) {
            // Every BeginUpdate is closed either by this Discard or by EndUpdate and ApplyResult
            // below. A missing joint skips this limb only.
            LimbChainSlot::Discard(limb);
            continue;
        }
        // The goal is where the end joint would be if the root joint sat on the keyed point with
        // the keyed rotation. With an unrotated root at (1, 0, 0) and the end at (1, 0, 2), reach
        // is (0, 0, 2). A keyed point at (5, 0, 0), turned so that +Z faces +X, then gives a goal
        // of (7, 0, 0).
        const Quat rootInverse = QuatConjugate(root->rotation);
        Vec4 reach = end->position - root->position;
        reach.w = 0.0f;
        const Transform keyedFrame{Vec4{}, keyed.rotation};
        const Transform inverseRoot{Vec4{}, rootInverse};
        Vec4 goal = keyed.position + Transform::Rotate(&keyedFrame, Transform::Rotate(&inverseRoot, reach));
        // Reach is an offset with w at 0, while the goal is a point and needs w at 1.
        goal.w = 1.0f;
        // Read from right to left, this takes the end joint's rotation into the root's frame and
        // then turns it by the keyed rotation, matching the position.
        const Quat goalRotation = QuatMultiply(QuatMultiply(keyed.rotation, rootInverse), end->rotation);
        LimbTargetRequest request;
        LimbTargetRequest::Init(&request);
        request.chainSlot = limb;
        request.position = goal;
        request.weight = blend;
        SubmitLimbTarget(request);
        // Only the rotation changes here. The joint keeps its present position, since the pull
        // toward the goal goes through the request.
        LimbChainSlot::SetJointTransform(limb, limb->endJoint, Transform{end->position, goalRotation}, true);
        LimbChainSlot::EndUpdate(limb, true);
        LimbChainSlot::ApplyResult(limb);
        // Counted per limb, so ten frames with both limbs pulled add 20.
        ++g_counts.limbPulls;
    }
    // The function has no early return, so the zone opened at the top is closed on every path; a
    // new return would have to close it as well.
    ZoneScope::End(&scope);
}
