/*
 * Works out where a character looks, with one controller class for each way of choosing the point.
 * GetOutput fills a ControllerOutput with two points and a kind, mostly by passing a computed
 * point to AtPoint or a finished TargetOutput to FromTarget, which also count valid points by
 * source. Controllers that choose over time do so in Update and keep the choice for later
 * GetOutput calls. Two controllers work on the character's TargetRequest, which they join in
 * Attach and leave in Exit. Owners are held as handles and resolved again by each method that
 * needs them.
 */
#include "targeting/look/look_controllers.h"

#include <cstring>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/core/character_definition.h"
#include "engine/actors/sight_world.h"
#include "engine/core/random.h"
#include "engine/world/entity_model.h"
#include "engine/world/entity_notices.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "targeting/character_reads.h"
#include "targeting/look/look_point_sources.h"
#include "targeting/look/look_run_counts.h"

// These stand above the registrations at the end because objects at namespace scope in one source
// file are initialised in order, so nothing a registration writes to a descriptor can be
// overwritten by its initialiser.
ClassDescriptor SlotController3D73::descriptor{};
ClassDescriptor SlotController9DBF::descriptor{};
ClassDescriptor SlotController6D0B::descriptor{};
ClassDescriptor SlotControllerECD5::descriptor{};
ClassDescriptor SlotController4143::descriptor{};
ClassDescriptor SlotControllerA88E::descriptor{};
ClassDescriptor SlotControllerE6F6::descriptor{};
ClassDescriptor SlotController9FC2::descriptor{};
ClassDescriptor SlotController8871::descriptor{};
ClassDescriptor SlotControllerC92E::descriptor{};
ClassDescriptor SlotController16A9::descriptor{};
ClassDescriptor SlotController0176::descriptor{};
ClassDescriptor SlotController91DA::descriptor{};
ClassDescriptor SlotControllerCAB5::descriptor{};
ClassDescriptor SlotControllerF510::descriptor{};
ClassDescriptor SlotController23DF::descriptor{};
ClassDescriptor SlotController2118::descriptor{};
ClassDescriptor SlotController8029::descriptor{};
ClassDescriptor SlotControllerA1B0::descriptor{};
ClassDescriptor SlotController9374::descriptor{};
ClassDescriptor SlotController610C::descriptor{};
ClassDescriptor SlotController6A77::descriptor{};

namespace {

// Where a random glance lands, in the owner's frame: this far ahead (the facing scaled lane by
// lane), spread sideways about the middle, and raised from 1 unit up by up to the height spread.
constexpr Vec4 kGlanceDistance{4.0f, 0.0f, 4.0f, 0.0f};
constexpr float kGlanceLateralSpread = 4.0f;
constexpr float kGlanceLateralOffset = 2.0f;
constexpr float kGlanceHeightSpread = 0.6f;
// How far along its look the look-along controller points.
constexpr float kAlongLook = 2.0f;

// The target's status becomes the output's kind unchanged, so a failed look reaches the caller as
// its own status. The points are copied either way, but only a valid one is counted.
ControllerOutput* FromTarget(ControllerOutput* out, const TargetOutput& target, LookSource source) {
    out->point0 = target.first;
    out->point1 = target.second;
    out->kind = target.status;
    if (out->kind == kOutputValid) CountLookPoint(source);
    return out;
}

// For sources that yield a single point: both output points get it and the kind is valid without
// further tests, so callers must return before this when they have nothing to look at.
ControllerOutput* AtPoint(ControllerOutput* out, const Vec4& point, LookSource source) {
    out->point0 = point;
    out->point1 = point;
    out->kind = kOutputValid;
    CountLookPoint(source);
    return out;
}

// Copies raw bytes, so params must hold at least sizeof(T) bytes laid out as T. A null pointer
// leaves the field at the value it already has.
template <typename T>
void CopyParam(T* field, const void* params) {
    if (params != nullptr) std::memcpy(static_cast<void*>(field), params, sizeof(T));
}

// The vector the model's parameters hold under the part's name.
bool PartVector(const EntityModel* model, uint64_t part, Vec4* out) {
    // Part 0 names nothing and is turned down before the lookup.
    return part != 0 && model->parameters != nullptr &&
           EntityParameterSet::TryGet(model->parameters, part, out);
}

// The position of the skeleton's bone of the part's name, while the entity is animated.
bool PartBone(const WorldEntity* target, const EntityModel* model, uint64_t part, Vec4* out) {
    // Both a skeleton and an animation component are needed. On failure the output is left alone,
    // so the caller's fallback position survives.
    if (model->skeleton == nullptr || Entity::GetAnimationComponent(target) == nullptr) return false;
    Transform bone;
    if (!Skeleton::GetBoneTransform(model->skeleton, Skeleton::FindBone(model->skeleton, part), &bone))
        return false;
    *out = bone.position;
    return true;
}

// Where a part of the entity stands: see SlotController9FC2. A named point the entity lacks
// leaves the entity's own position.
Vec4 PartPointOf(const WorldEntity* target, uint64_t part, uint64_t namedPoint) {
    Vec4 at = target->transform.position;
    const EntityModel* model = Entity::GetModel(target);
    if (model == nullptr) return at;
    // The sources are tried in order: the model's parameter vector, then the bone, then the named
    // point. A parameter vector is used as it is, without passing through the entity's transform.
    if (!PartVector(model, part, &at) && !PartBone(target, model, part, &at))
        Entity::GetNamedPoint(target, namedPoint != 0 ? namedPoint : SlotController9FC2::kDefaultPoint, &at);
    // The offset is kept in the entity's own frame and has to be rotated before it is added. It
    // applies whichever source gave the point, but not to an entity without a model, which has
    // returned by now.
    if (Entity::IsOfOffsetClass(target))
        at = at + Transform::Rotate(&target->transform, Entity::GetTransformOffset(target));
    return at;
}

}  // namespace

void SlotController3D73::GetOutput(ControllerOutput* out) {
    TargetOutput target;
    // LookAtDistinguishedEyes does the whole choice; this controller only passes the result on.
    FromTarget(out, *LookAtDistinguishedEyes(&target, CastToCharacter(owner.ResolveAndTouch())),
               LookSource::PlayerEyes);
}

void SlotController6D0B::GetOutput(ControllerOutput* out) {
    TargetOutput target;
    FromTarget(out, *LookAheadOfEyes(&target, owner.ResolveAndTouch()), LookSource::AheadOfEyes);
}

// Clears the output first, so that an early return hands back an empty result and not what the
// caller's object held before. Most controllers here begin the same way.
void SlotController9DBF::GetOutput(ControllerOutput* out) {
    *out = ControllerOutput{};
    const Character* character = CastToCharacter(owner.ResolveAndTouch());
    if (character == nullptr) return;
    Vec4 local;
    LocalPointOf(character, &local, 0);
    // The local point is relative to the character and needs its transform to become a world
    // position.
    AtPoint(out, Transform::TransformPoint(&EntityOf(character)->transform, local), LookSource::OwnPoint);
}

void SlotControllerECD5::GetOutput(ControllerOutput* out) {
    *out = ControllerOutput{};
    const Character* character = CastToCharacter(owner.ResolveAndTouch());
    if (character == nullptr) return;
    Vec4 point;
    // Unlike the local point of SlotController9DBF, this one is used without a transform.
    AtPoint(out, *EngineLookPointOf(character, &point), LookSource::OwnPoint);
}

void SlotController4143::GetOutput(ControllerOutput* out) {
    *out = ControllerOutput{};
    const Character* character = CastToCharacter(owner.ResolveAndTouch());
    if (character == nullptr) return;
    Transform look;
    EyeTransformOf(character, &look);
    // The 1 in the last lane makes this a position, so the eyes' translation applies. Eyes at (0,
    // 1.7, 0) with no rotation give (0, 1.7, 2).
    AtPoint(out, Transform::TransformPoint(&look, Vec4{0.0f, 0.0f, kAlongLook, 1.0f}), LookSource::AlongLook);
}

SlotController16A9::SlotController16A9(const void* params) {
    SlotController::Construct(this, kTypeHash);
    CopyParam(&entity, params);
}

void SlotController16A9::GetOutput(ControllerOutput* out) {
    *out = ControllerOutput{};
    const WorldEntity* target = entity.ResolveAndTouch();
    if (target == nullptr) return;
    // An entity without the named point is looked at where it stands.
    Vec4 point = target->transform.position;
    // Player-class entities are looked at by a different named point from the rest.
    Entity::GetNamedPoint(target, Entity::IsOfPlayerClass(target) ? kPlayerPoint : kEntityPoint, &point);
    AtPoint(out, point, LookSource::EntityPoint);
}

SlotController9FC2::SlotController9FC2(const void* params) {
    SlotController::Construct(this, kTypeHash);
    if (params == nullptr) return;
    Params given;
    // The parameters arrive as one block in the layout of Params, so its field order is a contract
    // with whoever builds the block.
    CopyParam(&given, params);
    entity = given.entity;
    part = given.part;
    point = given.point;
}

void SlotController9FC2::GetOutput(ControllerOutput* out) {
    *out = ControllerOutput{};
    const WorldEntity* target = entity.ResolveAndTouch();
    if (target == nullptr) return;
    // PartPointOf falls back to the entity's position, so once the entity resolves the output is
    // valid.
    AtPoint(out, PartPointOf(target, part, point), LookSource::EntityPart);
}

SlotController91DA::SlotController91DA(const void* params) {
    SlotController::Construct(this, kTypeHash);
    CopyParam(&point, params);
}

void SlotController91DA::GetOutput(ControllerOutput* out) {
    // Needs neither an owner nor a target: the point given at construction is valid on every call.
    AtPoint(out, point, LookSource::FixedPoint);
}

SlotControllerCAB5::SlotControllerCAB5(const void* params) {
    SlotController::Construct(this, kTypeHash);
    CopyParam(&interval, params);
}

// Makes a random choice among the current look candidates, weighted by their weights. Only the
// index is stored; GetOutput gathers the candidates again and applies the index to its own list.
void SlotControllerCAB5::Update() {
    const Character* character = CastToCharacter(owner.ResolveAndTouch());
    KnowledgeEntryBase* entries[kCandidateCapacity];
    float weights[kCandidateCapacity];
    const int32_t count = GatherLookCandidates(character, entries, weights, kCandidateCapacity);
    // With no candidates the old pick and its time are kept. The character is first read after
    // this line, so a gather for a null character has to return 0.
    if (count == 0) return;
    const GameTime now = NowOf(EntityOf(character));
    // A pick lasts for the interval, but is replaced at once when the list has become too short
    // for its index.
    if (pickIndex < count && now - lastPick < interval) return;
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i) sum += weights[i];
    const float r = RandomFloat01();
    // The last candidate is the default, because rounding can leave the running sum slightly below
    // 1 and so not above r.
    int32_t pick = count - 1;
    float running = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        // Weights 1, 1 and 2 give running sums of 0.25, 0.5 and 1. With r at 0.6 the third
        // candidate is picked, and it wins half of the time.
        running += weights[i] / sum;
        if (running > r) {
            pick = i;
            break;
        }
    }
    // The index is stored in eight bits, so kCandidateCapacity must not exceed 256.
    pickIndex = static_cast<uint8_t>(pick);
    lastPick = now;
}

void SlotControllerCAB5::GetOutput(ControllerOutput* out) {
    *out = ControllerOutput{};
    const Character* character = CastToCharacter(owner.ResolveAndTouch());
    KnowledgeEntryBase* entries[kCandidateCapacity];
    float weights[kCandidateCapacity];
    const int32_t count = GatherLookCandidates(character, entries, weights, kCandidateCapacity);
    // If the list has shrunk below the pick, the output stays empty until Update picks again.
    if (pickIndex >= count) return;
    const KnowledgeEntryBase* entry = entries[pickIndex];
    // For a character with the class flag, a player-class subject is looked at through the eyes,
    // and the status of that look decides the kind.
    if (HasClassFlag(character) && Entity::IsOfPlayerClass(entry->GetSubjectEntity())) {
        TargetOutput target;
        FromTarget(out, *LookAtDistinguishedEyes(&target, character), LookSource::Glance);
        return;
    }
    HandleAndTransform subject;
    // The two points differ here: the first is the subject's position and the second the entry's
    // look point.
    out->point0 = entry->GetPosition(&subject)->transform.position;
    // The entry writes its found flag unasked, so it gets one to write.
    bool found = false;
    entry->GetLookPointC(&out->point1, 0, &found);
    // Valid whatever the found flag says.
    out->kind = kOutputValid;
    CountLookPoint(LookSource::Glance);
}

SlotControllerF510::SlotControllerF510(const void* params) {
    SlotController::Construct(this, kTypeHash);
    CopyParam(&interval, params);
}

// Picks a new random point ahead of the owner once the interval has passed, and stores it relative
// to the owner.
void SlotControllerF510::Update() {
    const WorldEntity* character = owner.ResolveAndTouch();
    if (character == nullptr) return;
    const GameTime now = NowOf(character);
    if (now - lastPick < interval) return;
    const Transform& frame = character->transform;
    const Vec4 forward = Transform::Rotate(&frame, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    const Vec4 side = Transform::Rotate(&frame, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    const Vec4 up = Transform::Rotate(&frame, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    // A random value of 0.25 gives -1 and one of 0.5 gives 0, so the range is centred on the
    // facing direction. The height below runs from 1 to 1.6.
    const float lateral = RandomFloat01() * kGlanceLateralSpread - kGlanceLateralOffset;
    const float height = 1.0f + RandomFloat01() * kGlanceHeightSpread;
    // The zero in the y lane drops any upward or downward slope: facing (0, 0.6, 0.8) becomes (0,
    // 0, 3.2), so the glance height does not depend on pitch.
    const Vec4 ahead{forward.x * kGlanceDistance.x, forward.y * kGlanceDistance.y,
                     forward.z * kGlanceDistance.z, 0.0f};
    const Vec4 p = frame.position + ahead + side * lateral + up * height;
    // Kept in the owner's frame, so the glance turns and moves with the owner. GetOutput applies
    // the opposite rotation and adds the position of that moment.
    localPoint = Transform::InverseRotate(&frame, p - frame.position);
    lastPick = now;
}

void SlotControllerF510::GetOutput(ControllerOutput* out) {
    *out = ControllerOutput{};
    const WorldEntity* character = owner.ResolveAndTouch();
    if (character == nullptr) return;
    // A pick expires if Update has not renewed it. With a factor of 2 and an interval of 500, a
    // pick of age 1000 is still used and one of age 1001 gives an empty output.
    if (NowOf(character) - lastPick > static_cast<GameTime>(validityFactor) * interval) return;
    AtPoint(out, character->transform.position + Transform::Rotate(&character->transform, localPoint),
            LookSource::RandomGlance);
}

// The key is set before the controller joins the request. The handle is stored even if it does not
// resolve to a character, and later calls try it again. Each join here is paired with the release
// in Exit.
void SlotControllerA1B0::Attach(const EntityHandle& handle) {
    owner = handle;
    Character* character = CastToCharacter(owner.ResolveAndTouch());
    if (character == nullptr) return;
    TargetRequestOf(character)->settingsKey = 0;
    TargetRequest::AddUser(TargetRequestOf(character), character);
    CountRequestUser();
}

void SlotControllerA1B0::Exit() {
    if (Character* character = CastToCharacter(owner.ResolveAndTouch()))
        TargetRequest::ReleaseUser(TargetRequestOf(character), character);
}

void SlotControllerA1B0::Update() {
    if (Character* character = CastToCharacter(owner.ResolveAndTouch())) {
        TargetRequest::Update(TargetRequestOf(character), character);
        CountRequestUpdate();
    }
}

void SlotControllerA1B0::GetOutput(ControllerOutput* out) {
    *out = ControllerOutput{};
    const Character* character = CastToCharacter(owner.ResolveAndTouch());
    if (character == nullptr) return;
    // From here the answer is to look nowhere, which differs from the empty output given without a
    // character. Only a stored target replaces it.
    out->kind = kOutputLookNowhere;
    if (IsCharacterLookBlocked(character) || IsCharacterMovementCategory6(character)) return;
    TargetOutput stored;
    TargetRequest::CopyStored(TargetRequestOf(character), &stored);
    if (stored.status == TargetOutput::kNothing) return;
    FromTarget(out, stored, LookSource::StoredRequest);
}

void SlotController9374::Update() {
    if (Character* character = CastToCharacter(owner.ResolveAndTouch())) {
        TargetRequest::Update(TargetRequestOf(character), character);
        CountRequestUpdate();
    }
}

void SlotController9374::Attach(const EntityHandle& handle) {
    owner = handle;
    Character* character = CastToCharacter(owner.ResolveAndTouch());
    if (character == nullptr) return;
    // Differs from SlotControllerA1B0, which sets 0. The key belongs to the character's request
    // and not to the controller, so the latest Attach decides it.
    TargetRequestOf(character)->settingsKey = kSettingsKey;
    TargetRequest::AddUser(TargetRequestOf(character), character);
    CountRequestUser();
}

void SlotController9374::Exit() {
    Character* character = CastToCharacter(owner.ResolveAndTouch());
    if (character == nullptr) return;
    // Puts the key back to 0 before leaving, so the request does not keep this controller's
    // settings for its other users.
    TargetRequestOf(character)->settingsKey = 0;
    TargetRequest::ReleaseUser(TargetRequestOf(character), character);
}

void SlotController9374::GetOutput(ControllerOutput* out) {
    *out = ControllerOutput{};
    const Character* character = CastToCharacter(owner.ResolveAndTouch());
    if (character == nullptr) return;
    TargetOutput stored;
    if (TargetRequest::CopyStored(TargetRequestOf(character), &stored)->status != TargetOutput::kNothing) {
        FromTarget(out, stored, LookSource::StoredRequest);
        return;
    }
    const Transform& frame = EntityOf(character)->transform;
    // With nothing stored the character looks straight ahead, so this controller does not answer
    // with the look-nowhere kind itself. The last lane is 0 because the vector is a direction; the
    // position is added separately.
    AtPoint(out, frame.position + Transform::Rotate(&frame, Vec4{0.0f, 0.0f, kLookDistance, 0.0f}),
            LookSource::StraightAhead);
}

// Tries two sources in order, the tracked character and then the path ahead, and answers with look
// nowhere when neither gives a target.
void SlotController8029::GetOutput(ControllerOutput* out) {
    *out = ControllerOutput{};
    const Character* character = CastToCharacter(owner.ResolveAndTouch());
    if (character == nullptr) return;
    TargetOutput target;
    const KnowledgeEntryBase* entry = TrackedCharacterRecordOf(character);
    // The tracked record counts only if the character's definition switches this behaviour on.
    if (entry != nullptr && DefinitionOf(character)->flagBytes[kLooksAtTrackedByte] != 0) {
        const Character* subject = CastAnyToCharacter(entry->GetSubjectEntity());
        // A subject that is not a character cannot veto the look, so a null cast passes. The look
        // itself comes last, since it writes the target and is needed only when the cheaper tests
        // pass.
        if ((subject == nullptr || !IsCharacterVetoingLook(subject)) && entry->IsMarked() &&
            LookAtRecordChecked(&target, character, entry)->status != TargetOutput::kNothing) {
            FromTarget(out, target, LookSource::TrackedCharacter);
            return;
        }
    }
    // Reuses the same target object, overwriting whatever a failed tracked look left in it.
    if (LookAlongPath(&target, character)->status != TargetOutput::kNothing) {
        FromTarget(out, target, LookSource::AlongPath);
        return;
    }
    out->kind = kOutputLookNowhere;
}

void SlotController8871::GetOutput(ControllerOutput* out) {
    *out = ControllerOutput{};
    // Needs no owner: the answer is to look nowhere in every case.
    out->kind = kOutputLookNowhere;
}

namespace {

// The flags exist for their initialisers, which register the classes before they are first needed
// by name or hash. A new controller needs both a descriptor at the top and an entry here.
const bool k3D73Registered =
    RegisterClass<SlotController3D73>(0x3d73e626382f15f4, 0, sizeof(SlotController3D73),
                                      CreateSlotController<SlotController3D73>, "SlotController3D73");
const bool k9DBFRegistered =
    RegisterClass<SlotController9DBF>(0x9dbfcd852f971c7c, 0, sizeof(SlotController9DBF),
                                      CreateSlotController<SlotController9DBF>, "SlotController9DBF");
const bool k6D0BRegistered =
    RegisterClass<SlotController6D0B>(0x6d0bde01f5e48721, 0, sizeof(SlotController6D0B),
                                      CreateSlotController<SlotController6D0B>, "SlotController6D0B");
const bool kECD5Registered =
    RegisterClass<SlotControllerECD5>(0xecd50a2ea37c336e, 0, sizeof(SlotControllerECD5),
                                      CreateSlotController<SlotControllerECD5>, "SlotControllerECD5");
const bool k4143Registered =
    RegisterClass<SlotController4143>(0x4143be03ec5f658b, 0, sizeof(SlotController4143),
                                      CreateSlotController<SlotController4143>, "SlotController4143");
const bool kA88ERegistered =
    RegisterClass<SlotControllerA88E>(0xa88ef206a99b07fd, 0, sizeof(SlotControllerA88E),
                                      CreateSlotController<SlotControllerA88E>, "SlotControllerA88E");
const bool kE6F6Registered =
    RegisterClass<SlotControllerE6F6>(0xe6f6650598473e2b, 0, sizeof(SlotControllerE6F6),
                                      CreateSlotController<SlotControllerE6F6>, "SlotControllerE6F6");
const bool k9FC2Registered =
    RegisterClass<SlotController9FC2>(0x9fc27288b32d54b6, 0, sizeof(SlotController9FC2),
                                      CreateSlotController<SlotController9FC2>, "SlotController9FC2");
const bool k8871Registered =
    RegisterClass<SlotController8871>(0x8871e1d46b886b68, 0, sizeof(SlotController8871),
                                      CreateSlotController<SlotController8871>, "SlotController8871");
const bool kC92ERegistered =
    RegisterClass<SlotControllerC92E>(0xc92e387fc4a96e1d, 0, sizeof(SlotControllerC92E),
                                      CreateSlotController<SlotControllerC92E>, "SlotControllerC92E");
const bool k16A9Registered =
    RegisterClass<SlotController16A9>(0x16a962aeb1c17010, 0, sizeof(SlotController16A9),
                                      CreateSlotController<SlotController16A9>, "SlotController16A9");
// This hash has a leading zero that the literal leaves out, which is why it is one digit shorter
// than the others while the class is called 0176.
const bool k0176Registered =
    RegisterClass<SlotController0176>(0x176112caa3b9e8c, 0, sizeof(SlotController0176),
                                      CreateSlotController<SlotController0176>, "SlotController0176");
const bool k91DARegistered =
    RegisterClass<SlotController91DA>(0x91dad8e488ad7ddd, 0, sizeof(SlotController91DA),
                                      CreateSlotController<SlotController91DA>, "SlotController91DA");
const bool kCAB5Registered =
    RegisterClass<SlotControllerCAB5>(0xcab545d530a2d822, 0, sizeof(SlotControllerCAB5),
                                      CreateSlotController<SlotControllerCAB5>, "SlotControllerCAB5");
const bool kF510Registered =
    RegisterClass<SlotControllerF510>(0xf510967cc8904a63, 0, sizeof(SlotControllerF510),
                                      CreateSlotController<SlotControllerF510>, "SlotControllerF510");
const bool k23DFRegistered =
    RegisterClass<SlotController23DF>(0x23dfcc0b7c7bb7dd, 0, sizeof(SlotController23DF),
                                      CreateSlotController<SlotController23DF>, "SlotController23DF");
const bool k2118Registered =
    RegisterClass<SlotController2118>(0x2118ed24947fa80b, 0, sizeof(SlotController2118),
                                      CreateSlotController<SlotController2118>, "SlotController2118");
const bool k8029Registered =
    RegisterClass<SlotController8029>(0x80293dc76e049d6f, 0, sizeof(SlotController8029),
                                      CreateSlotController<SlotController8029>, "SlotController8029");
const bool kA1B0Registered =
    RegisterClass<SlotControllerA1B0>(0xa1b073aa819d8bc9, 0, sizeof(SlotControllerA1B0),
                                      CreateSlotController<SlotControllerA1B0>, "SlotControllerA1B0");
const bool k9374Registered =
    RegisterClass<SlotController9374>(0x93745e76465586c3, 0, sizeof(SlotController9374),
                                      CreateSlotController<SlotController9374>, "SlotController9374");
const bool k610CRegistered =
    RegisterClass<SlotController610C>(0x610cea8978324e30, 0, sizeof(SlotController610C),
                                      CreateSlotController<SlotController610C>, "SlotController610C");
const bool k6A77Registered =
    RegisterClass<SlotController6A77>(0x6a771318f6fe2cb8, 0, sizeof(SlotController6A77),
                                      CreateSlotController<SlotController6A77>, "SlotController6A77");

}  // namespace
