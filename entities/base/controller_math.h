#pragma once

// Small math and record helpers the limb controllers and much of the game share: a clamped
// step toward a target, an optional transform and its blend, the tagged debug-draw record,
// a field of an entity named by handle and offset for results that arrive later, the probe
// hit test, the root yaw catch-up, and the initial values of a few shared records. The
// spring step and the clamped remap live with the frame state's options and are used here.

#include <atomic>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "options/frame_state.h"
#include "options/spring_damper.h"

struct ProbeQuery;

// value moves toward target by at most maxStep (a negative step moves nothing).
void MoveTowards(float* value, float target, float maxStep);

struct OptionalTransform {
    // Only the valid byte is cleared: the transform is read only once it is valid.
    OptionalTransform() : valid(0) {}

    Transform transform;
    uint8_t valid;
};

// The no-result operation: out with its valid byte cleared.
OptionalTransform* GetNoTransform(OptionalTransform* out);
// Both valid: position lerped and rotation slerped by w; only b valid: b; otherwise a, valid
// or not. The two further weights are the evaluator's and are not read.
OptionalTransform* BlendOptionalTransform(OptionalTransform* out, const OptionalTransform* a,
                                          const OptionalTransform* b, float w, float unusedA, float unusedB);

// An object that holds a transform after its operations pointer.
class TransformHolder {
public:
    TransformHolder() { Transform::InitIdentity(&transform); }
    virtual ~TransformHolder() = default;

    // out := the world position of the held transform, valid; the rotation is not written.
    static OptionalTransform* GetOptionalTransform(const TransformHolder* holder, OptionalTransform* out);

    Transform transform;
};

// The debug-draw parameter record that a duration is tagged into.
struct DebugDrawParams {
    uint8_t enabled;
    uint8_t requestClass;
    uint8_t reserved;
    uint8_t timed;
    alignas(8) uint64_t duration;  // 32.32 game time
};

// out := {1, the engine's path request class, 0, 1, *duration}; returns out.
DebugDrawParams* MakeTaggedValue(DebugDrawParams* out, const GameTime* duration);

// A field of an entity named by the entity's handle and the field's byte offset, so that a
// result arriving later finds the field only while the entity lives.
struct HandleFieldRef {
    EntityHandle handle;
    int64_t offset = 0;

    // out := {entity's handle, field - entity}; a field outside the entity's memory block is
    // a failed check (nothing is written then). Without an entity: {empty handle, field}.
    static HandleFieldRef* Make(HandleFieldRef* out, const WorldEntity* entity, const void* field);
};

// What a deferred hit leaves: the result's first word, then its position and normal.
struct DeferredHitRecord {
    uint64_t word;
    alignas(16) Vec4 position;
    Vec4 normal;
};

// While the reference's entity lives: touches it and, when there is a result, copies it into
// the referenced field. A stale reference writes nothing.
void WriteDeferredHit(const DeferredHitRecord* result, const HandleFieldRef* reference);

// True when the query was submitted, is ready and holds results, and ray `ray` (below the ray
// count) has more than n hits.
bool ProbeHasHits(const ProbeQuery* query, uint32_t ray, uint32_t n);

// The tuning of RootYawCatchUp: radians a second the follower turns, the yaw beyond which the
// follower turns back to 0, and the divisor of the answer.
constexpr float RootYawTurnRate = 3.0f;
constexpr float RootYawLimit = 2.0f;
constexpr float RootYawRateDivisor = 1.0f;

// Turns the entity's animation root toward the direction, the follower angle catching up with
// its yaw; returns how fast it still turns (0 while the game clock stands still, or for an
// entity without an animation graph).
float RootYawCatchUp(float* followerAngle, WorldEntity* entity, const Vec4& targetDirection);

bool ReturnTrue();

struct AnimParameter;
// Has the parameter's source play the clip from the play position, mirrored or not; false
// (nothing played) without a source or a clip.
bool SetParameterClip(AnimParameter* parameter, uint64_t clip, float time, bool mirror);

// The record an atomic take hands over: the word after its first 16 bytes.
struct TakenWordRecord {
    uint64_t header[2];
    std::atomic<uint64_t> word;
};
// *taken := the word, exchanged with 0 at once; returns the record.
TakenWordRecord* TakeAndClearWord(TakenWordRecord* record, uint64_t* taken);

// ---- shared records and their initial values ----

struct LimbChainSlot;

struct LimbTargetRequest {
    LimbChainSlot* chainSlot = nullptr;
    int32_t joint = -1;
    alignas(16) Vec4 position;
    uint8_t cleared[16] = {};
    float weight = 0.0f;
    uint8_t flag = 0;
    int32_t value = -1;
    uint64_t word = 0;

    static LimbTargetRequest* Init(LimbTargetRequest* request);
};

// The request's chain slot pulls its end joint toward the position with the weight; a
// request without a slot does nothing.
void SubmitLimbTarget(const LimbTargetRequest& request);

template <typename T>
struct OptionalValue {
    uint8_t present;
    T value;
};

// The parameters handed to an interaction tracker when it starts.
struct ControllerStateRecord {
    uint64_t id;
    int32_t index;
    uint16_t flags;
    float lowBoundA;
    uint8_t flagA;
    int32_t value;
    float highBoundA;
    float lowBoundB;
    uint8_t flagB;
    float duration;       // a side reach controller writes its exit time here
    uint16_t startFlags;  // its high byte is the start flag a side reach controller sets
    float highBoundB;
    uint64_t words[2];
    int32_t referenceId;
    TransformHolder reference;
    uint8_t byteA;
    uint16_t shortA;
    uint8_t byteB;
    uint64_t wordA;
    uint8_t byteC;
    uint64_t wordB;
    uint16_t shortB;
    uint8_t byteD;
    int32_t intA;
    uint16_t shortC;
    uint8_t byteE;
    int32_t intB;
    uint8_t byteF;
    OptionalValue<int32_t> optionalInts[3];
    OptionalValue<float> scaleA;
    OptionalValue<int32_t> optionalInt;
    uint16_t shortD;
    uint8_t byteG;
    OptionalValue<float> scaleB;
    OptionalValue<int32_t> optionalIds[2];
    OptionalValue<uint64_t> optionalWords[2];
    OptionalValue<int32_t> optionalId;
    uint64_t wordC;
    int32_t intC;

    static ControllerStateRecord* Init(ControllerStateRecord* record);
};

struct IndexPairRecord {
    int32_t index;
    uint64_t word;

    static IndexPairRecord* Init(IndexPairRecord* record);
};

struct IndexPairBlockRecord {
    int32_t index;
    uint64_t word;
    uint8_t block[32];

    static IndexPairBlockRecord* Init(IndexPairBlockRecord* record);
};

struct NegativeScaleRecord {
    uint8_t block[32];
    int32_t value;
    alignas(16) float scale;
    uint8_t tail[60];

    static NegativeScaleRecord* Init(NegativeScaleRecord* record);
};

struct FourWordRecord {
    uint64_t words[3];
    int32_t value;
    uint64_t idRecord[2];  // an id record: empty once reset

    static FourWordRecord* Init(FourWordRecord* record);
};

struct FlagByteRecord {
    uint8_t flag;

    static FlagByteRecord* Init(FlagByteRecord* record);
};
