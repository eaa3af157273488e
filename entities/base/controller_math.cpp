/*
 * Supplies the shared arithmetic and record setup behind limb and root motion. Quaternion helpers
 * feed the transform blend and the root yaw turn, which also takes its time step from the frame
 * state and its easing from the clamped step. Entity fields are named by handle and offset when a
 * request is made, then resolved and bounds-checked again when the late result is written. The
 * remaining functions query probes, start clips, pass on limb targets and give records their
 * starting values.
 */
#include "entities/base/controller_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/animation/animation.h"
#include "engine/animation/limb_chain_slot.h"
#include "engine/core/assert.h"
#include "engine/navigation/path_service.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_state.h"

namespace {

// Compared with squared lengths, so it stands for a length of 0.0001.
constexpr float kSmallLengthSq = 1.0e-8f;
const Vec4 kDefaultForward{0.0f, 0.0f, 1.0f, 0.0f};

// Hamilton product. It does not commute, so swapping the operands gives a different rotation.
Quat Multiply(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// One Newton step refines the estimate y of 1 / sqrt(x).
float RefinedInverseSqrt(float x) {
    const float y = 1.0f / std::sqrt(x);
    return y * (1.5f - 0.5f * x * y * y);
}

Quat Normalised(const Quat& q) {
    const float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated test so that a NaN length also takes this exit instead of spreading
    // through the result.
    if (!(lengthSq > kSmallLengthSq)) return Quat{};
    const float s = RefinedInverseSqrt(lengthSq);
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}

// The shorter arc from a to b.
Quat Slerp(const Quat& a, Quat b, float w) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation. A negative dot product means b lies on the far side, so
    // flipping its sign makes the blend take the short way round.
    if (d < 0.0f) {
        d = -d;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    float wa = 1.0f - w;
    float wb = w;
    // Near-equal rotations keep the plain linear weights, because sin(angle) goes to 0 and the
    // divisions would blow up. At 0.9995 the angle is about 0.032 radians, small enough for the
    // final normalise to hide the difference.
    if (d < 0.9995f) {
        const float angle = std::acos(std::min(d, 1.0f));
        const float s = std::sin(angle);
        wa = std::sin((1.0f - w) * angle) / s;
        wb = std::sin(w * angle) / s;
    }
    return Normalised({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

// The game clock's step of this frame in seconds; 0 while the clock stands still.
float FrameSeconds() {
    const FrameState* frame = GetFrameState();
    return frame != nullptr ? static_cast<float>(TimeToSeconds(frame->timeStep)) : 0.0f;
}

}  // namespace

void MoveTowards(float* value, float target, float maxStep) {
    const float step = std::max(maxStep, 0.0f);
    // Clamping the signed distance means the value lands on the target without overshooting. From
    // 0 toward -5 with step 2, d is -5 and the move is -2; toward -1 it is the full -1.
    const float d = target - *value;
    *value += d < 0.0f ? std::max(d, -step) : std::min(d, step);
}

OptionalTransform* GetNoTransform(OptionalTransform* out) {
    out->valid = 0;
    return out;
}

OptionalTransform* BlendOptionalTransform(OptionalTransform* out, const OptionalTransform* a,
                                          const OptionalTransform* b, float w, float /*unusedA*/,
                                          float /*unusedB*/) {
    if (a->valid != 0 && b->valid != 0) {
        const Vec4& pa = a->transform.position;
        const Vec4& pb = b->transform.position;
        out->transform.position = pa + (pb - pa) * w;
        out->transform.rotation = Slerp(a->transform.rotation, b->transform.rotation, w);
        out->valid = 1;
        return out;
    }
    *out = b->valid != 0 ? *b : *a;
    return out;
}

OptionalTransform* TransformHolder::GetOptionalTransform(const TransformHolder* holder,
                                                         OptionalTransform* out) {
    Transform world;
    Transform::GetWorld(&holder->transform, &world);
    out->transform.position = world.position;
    out->valid = 1;
    return out;
}

DebugDrawParams* MakeTaggedValue(DebugDrawParams* out, const GameTime* duration) {
    *out = {1, GetPathRequestClass(), 0, 1, static_cast<uint64_t>(*duration)};
    return out;
}

namespace {

// Whether `size` bytes at the address lie in the entity's block or in the block the engine
// attached to it.
bool InsideEntity(const WorldEntity* entity, uintptr_t at, uint64_t size) {
    const auto begin = reinterpret_cast<uintptr_t>(entity);
    const uint64_t own = entity->handleSlot != nullptr ? entity->handleSlot->blockSize : 0;
    // A block of unknown size is at least the entity root.
    const uint64_t extent = std::max<uint64_t>(own, sizeof(WorldEntity));
    // The lower bound is tested first because the subtraction is unsigned and would wrap for an
    // address below the block. The whole range must fit: with an extent of 256, 8 bytes at offset
    // 250 end at 258 and are refused.
    if (at >= begin && at - begin + size <= extent) return true;
    const Entity::AttachedBlock attached = Entity::GetAttachedBlock(entity);
    const auto attachedBegin = reinterpret_cast<uintptr_t>(attached.begin);
    return attached.begin != nullptr && at >= attachedBegin && at - attachedBegin + size <= attached.size;
}

}  // namespace

HandleFieldRef* HandleFieldRef::Make(HandleFieldRef* out, const WorldEntity* entity, const void* field) {
    const auto at = reinterpret_cast<uintptr_t>(field);
    if (entity == nullptr) {
        *out = {EntityHandle{}, static_cast<int64_t>(at)};
        return out;
    }
    // Only one byte is checked, since the field's size is unknown here. WriteDeferredHit checks
    // the full record before it writes.
    if (!Check(InsideEntity(entity, at, 1), "field inside the entity's block",
               "a field reference outside the entity it names"))
        return out;
    // The offset may be negative or larger than the entity, because the attached block can lie on
    // either side of it. An entity at 1000 with a field at 900 gives -100, and adding that back
    // later restores the address.
    const auto begin = reinterpret_cast<uintptr_t>(entity);
    *out = {entity->GetHandle(), static_cast<int64_t>(at - begin)};
    return out;
}

void WriteDeferredHit(const DeferredHitRecord* result, const HandleFieldRef* reference) {
    // Resolved before the result is tested, so a live entity is touched even when there is no hit
    // to store.
    WorldEntity* entity = reference->handle.ResolveAndTouch();
    if (entity == nullptr || result == nullptr) return;
    // By address value: the field may lie in the block attached to the entity. A block that
    // went since the reference was made is not written.
    const uintptr_t at = reinterpret_cast<uintptr_t>(entity) + static_cast<uintptr_t>(reference->offset);
    if (!InsideEntity(entity, at, sizeof(DeferredHitRecord))) return;
    auto* field = reinterpret_cast<DeferredHitRecord*>(at);
    field->word = result->word;
    field->position = result->position;
    field->normal = result->normal;
}

bool SetParameterClip(AnimParameter* parameter, uint64_t clip, float time, bool mirror) {
    AnimSource* source = GetAnimSource(parameter);
    if (source == nullptr || clip == 0) return false;
    AnimPlaySettings settings;
    AnimPlaySettings::Init(&settings, 1.0f, 0.0f, time);
    PlayAnimParameter(parameter, clip, settings);
    source->mirrored = mirror ? 1 : 0;
    return true;
}

// n works as a zero-based hit index: n = 0 asks for at least one hit, n = 2 for at least three.
// The ray is checked against the count before it indexes the hit counts.
bool ProbeHasHits(const ProbeQuery* query, uint32_t ray, uint32_t n) {
    if ((query->status & ProbeQuery::kSubmittedBit) == 0 || !ProbeQuery::IsReady(query)) return false;
    if ((query->status & ProbeQuery::kResultsBit) == 0 || ray >= query->rayCount) return false;
    return query->hitCounts[ray] > n;
}

// The follower angle eases toward the target's yaw, and the root is turned by what the follower
// has not yet covered, so the added turn fades as it catches up. With yaw 1.0, follower 0 and a
// 0.1 s frame, the follower moves to 0.3, the root turns by 0.7 and the answer is 7.
float RootYawCatchUp(float* followerAngle, WorldEntity* entity, const Vec4& targetDirection) {
    AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(entity));
    if (graph == nullptr) return 0.0f;
    Transform root;
    AnimGraph::GetRootTransform(graph, &root);
    const Vec4 local = Transform::InverseRotate(&root, targetDirection);
    // Height is dropped so that only the heading counts. A target almost straight above or below
    // leaves no usable heading and falls back to forward, which gives yaw 0.
    Vec4 flat{local.x, 0.0f, local.z, 0.0f};
    const float flatSq = flat.x * flat.x + flat.z * flat.z;
    flat = flatSq > kSmallLengthSq ? flat * RefinedInverseSqrt(flatSq) : kDefaultForward;
    // The x, z argument order makes 0 point along local +Z, with positive yaw toward +X.
    const float yaw = std::atan2(flat.x, flat.z);
    // Past 2 radians, about 115 degrees, the follower heads for 0, but the root turn below still
    // uses the real yaw.
    const float desired = std::fabs(yaw) > RootYawLimit ? 0.0f : yaw;
    const float seconds = FrameSeconds();
    MoveTowards(followerAngle, desired, std::max(seconds * RootYawTurnRate, 0.0f));
    // A quaternion holds half the rotation angle, here about the Y axis.
    const float half = 0.5f * (yaw - *followerAngle);
    root.rotation =
        Normalised(Multiply(root.rotation, Normalised({0.0f, std::sin(half), 0.0f, std::cos(half)})));
    AnimGraph::SetRootTransform(graph, root);
    // A clock that stands still has no rate to give.
    if (!(seconds > 0.0f)) return 0.0f;
    return std::fabs(yaw - *followerAngle) / seconds / RootYawRateDivisor;
}

bool ReturnTrue() {
    return true;
}

// A single atomic exchange leaves no gap between read and clear in which another thread's store
// could be lost. A second take with no store between gets 0.
TakenWordRecord* TakeAndClearWord(TakenWordRecord* record, uint64_t* taken) {
    *taken = record->word.exchange(0);
    return record;
}

void SubmitLimbTarget(const LimbTargetRequest& request) {
    if (request.chainSlot != nullptr)
        LimbChainSlot::SetTarget(request.chainSlot, request.position, request.weight);
}

LimbTargetRequest* LimbTargetRequest::Init(LimbTargetRequest* request) {
    *request = LimbTargetRequest{};
    return request;
}

// Sets fields one by one on a record that is already constructed. The bounds start at -1 to 1,
// while index, duration and ids start at -1.
ControllerStateRecord* ControllerStateRecord::Init(ControllerStateRecord* record) {
    record->id = 0;
    record->index = -1;
    record->flags = 0;
    record->lowBoundA = -1.0f;
    record->flagA = 0;
    record->value = 0;
    record->highBoundA = 1.0f;
    record->lowBoundB = -1.0f;
    record->flagB = 0;
    record->duration = -1.0f;
    record->startFlags = 0;
    record->highBoundB = 1.0f;
    record->words[0] = record->words[1] = 0;
    record->referenceId = -1;
    // Only the transform inside the holder is reset. Clearing the record as raw bytes would also
    // wipe the holder's operations pointer.
    Transform::InitIdentity(&record->reference.transform);
    record->byteA = record->byteB = record->byteC = record->byteD = record->byteE = record->byteF = 0;
    record->byteG = 0;
    record->shortA = record->shortB = record->shortC = record->shortD = 0;
    record->wordA = record->wordB = record->wordC = 0;
    record->intA = record->intB = record->intC = 0;
    for (OptionalValue<int32_t>& v : record->optionalInts) v = {0, 0};
    // Absent like the other optionals, yet holding 1.0 rather than 0.
    record->scaleA = {0, 1.0f};
    record->optionalInt = {0, 0};
    record->scaleB = {0, 1.0f};
    for (OptionalValue<int32_t>& v : record->optionalIds) v = {0, -1};
    for (OptionalValue<uint64_t>& v : record->optionalWords) v = {0, 0};
    record->optionalId = {0, -1};
    return record;
}

IndexPairRecord* IndexPairRecord::Init(IndexPairRecord* record) {
    *record = {-1, 0};
    return record;
}

IndexPairBlockRecord* IndexPairBlockRecord::Init(IndexPairBlockRecord* record) {
    record->index = -1;
    record->word = 0;
    std::memset(record->block, 0, sizeof record->block);
    return record;
}

// Everything is zeroed except the scale, so a plain memset of the whole record would not give the
// same start.
NegativeScaleRecord* NegativeScaleRecord::Init(NegativeScaleRecord* record) {
    std::memset(record->block, 0, sizeof record->block);
    record->value = 0;
    record->scale = -1.0f;
    std::memset(record->tail, 0, sizeof record->tail);
    return record;
}

FourWordRecord* FourWordRecord::Init(FourWordRecord* record) {
    record->words[0] = record->words[1] = record->words[2] = 0;
    record->value = 0;
    record->idRecord[0] = record->idRecord[1] = 0;
    return record;
}

FlagByteRecord* FlagByteRecord::Init(FlagByteRecord* record) {
    record->flag = 0;
    return record;
}
