// Natives that tell a character to move: along a navigation path, to a transform, to a paired
// world object, to an animation's start, into a slot, along a placed route, to turn on the
// spot or to halt. Each fills a request and hands it to the character's request setters.

#include "script/natives/movement_natives.h"

#include <cmath>
#include <cstring>

#include "character/character_fwd.h"
#include "character/core/action_request_options.h"
#include "character/core/spawn_flag.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/interaction/world_object.h"
#include "engine/navigation/move_speed.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/point_projection.h"
#include "engine/script/script_native.h"
#include "engine/world/entity_state.h"
#include "engine/world/object_records.h"
#include "engine/world/placed_object.h"
#include "script/natives/behaviour_natives.h"
#include "script/natives/native_frame.h"
#include "script/script_arg_readers.h"

namespace {

// Fraction of a closed path's length beyond which a move counts as going round it; also the
// arrival distance of a move to a world object and the height an animated move may be off by.
constexpr float LoopFraction = 0.5f;
// An animated move's play rate: clips shorter than the epsilon play at rate 0; longer ones at
// duration / (clip duration x scale), at most the limit.
constexpr float RateEpsilon = 1.0e-3f;
constexpr float RateScale = 1.0f;
constexpr float RateLimit = 4.0f;
// Rotations whose dot product exceeds this face the same way.
constexpr float FacingDotLimit = 0.99f;
// Squared length below which a direction is not normalised.
constexpr float DirectionEpsilon = 1.0e-6f;

// A paired world object's kind.
constexpr int32_t kPairedObjectKind = 1;
// The placed route's property that gives the arrival distance.
constexpr uint64_t kRouteArrivalProperty = 0xc67d1e527661be4c;
constexpr int32_t kCallingLevel = -1;

// One descriptor per kind of order, handed by address to the code that sets up a wait. They have
// static storage, so the address stays good however long the wait lasts.
const ScriptWaitDescriptor kPathWait{"path move"};
const ScriptWaitDescriptor kObjectWait{"world object move"};
const ScriptWaitDescriptor kAnimatedWait{"animated move"};
const ScriptWaitDescriptor kTransformWait{"transform move"};
const ScriptWaitDescriptor kSlotWait{"slot move"};
const ScriptWaitDescriptor kRouteWait{"route move"};

// Format strings for ReportError. A specifier and the argument given for it must change together:
// keys are cast to unsigned long long for %llx and coordinates to double for %f.
constexpr char kPathNotFound[] = "the navigation path 0x%llx was not found";
constexpr char kNotPaired[] = "%s is not a paired object";
constexpr char kNoReference[] = "the animated move has no reference transform";
constexpr char kNoClip[] = "%s has no clip 0x%llx";
constexpr char kNoStart[] = "%s: the clip 0x%llx has no start for that transform";
constexpr char kUnsupportedSpeed[] = "%s: the speed %s is not supported";
constexpr char kUnsupportedMode[] = "%s: the mode %d is not supported";
constexpr char kInvalidTarget[] = "%s: the target transform is not valid";
constexpr char kUnreachable[] = "%s: the point (%f, %f, %f) cannot be reached";
constexpr char kRouteUnreachable[] = "%s: the start of the route 0x%llx cannot be reached";
constexpr char kNoTargetObject[] = "the move has no live target object";
constexpr char kNoSecondTransform[] = "the move has a data key but no second transform";
constexpr char kNoDataKey[] = "the move has no data key";

// With ScriptArgPeek the reader stays on the argument, so it can be read again; the default steps
// past it. The orders test the result for null before they touch the character.
Character* ReadCharacter(ScriptArgReader* reader, int32_t advance = ScriptArgAdvance) {
    return Character::Cast(ScriptArgs::ReadCharacter(reader, advance, 0));
}

const Transform* ReadTransform(ScriptArgReader* reader) {
    return static_cast<const Transform*>(ScriptArgReader::ReadObjectValue(reader, ScriptArgAdvance));
}

int32_t ReadInt(ScriptArgReader* reader) {
    return ScriptArgReader::ReadInt(reader, ScriptArgAdvance);
}

bool ReadBool(ScriptArgReader* reader) {
    return ScriptArgReader::ReadBool(reader, ScriptArgAdvance);
}

// The key starts at 0, which callers treat as no key: a path key of 0 stops a path move, and a
// data key of 0 picks a different request.
uint64_t ReadKey(ScriptArgReader* reader, int32_t advance = ScriptArgAdvance) {
    uint64_t key = 0;
    return *ScriptArgReader::ReadInto(reader, &key, advance);
}

// The calling script and whether the call may wait; a wait without a complete caller is
// reported and the order is given without waiting.
struct WaitState {
    // Filled in whether or not the call waits, since the thread id and program index go into the
    // request either way.
    NativeScriptCaller caller;
    // The outcome of MayNativeWait, not the script's wish. The request and EndOrder must both go
    // by this one value.
    bool waits;
};

// First half of a pair with EndOrder. It runs before the request, because the request is told
// whether the script waits.
WaitState BeginOrder(ScriptArgReader* reader, bool wait) {
    const NativeScriptCaller caller = GetNativeScriptCaller();
    return {caller, MayNativeWait(reader, caller, wait)};
}

// The latent tail: a waiting call is suspended until its order reports back.
void EndOrder(ScriptArgReader* reader, Character* character, const WaitState& state,
              const ScriptWaitDescriptor* descriptor) {
    // EndOrder belongs after the request: suspending first would leave the script waiting for an
    // order not yet given.
    if (!state.waits) return;
    NativeTrace(character, "%s waits for its order", character->GetDebugName());
    SuspendNativeCall(reader, descriptor);
}

// Common starting options of the move and turn requests. Callers then set what differs, such as
// keyB, modeClass and arrivalDistance; a field they leave alone keeps its value from Zeroed.
ActionRequestOptions BaseOptions(uint64_t keyA, int32_t speedClass) {
    ActionRequestOptions options = ActionRequestOptions::Zeroed();
    options.keyA = keyA;
    options.speedClass = speedClass;
    options.index = -1;
    options.tolerance = DefaultTolerance;
    return options;
}

// Finds the point on the navigation surface for a wished position. Whether that point will do is a
// separate question, asked through Usable.
ProjectedPoint Project(const Character* character, const Vec4& point) {
    ProjectedPoint projected;
    Navigation::ProjectPointForCharacter(character, &projected, point, Navigation::kProjectOntoSurface);
    return projected;
}

// The placement a move request takes: the projected point, facing as the identity does.
Transform PlacementOf(const ProjectedPoint& projected) {
    Transform placement;
    Transform::InitIdentity(&placement);
    // The rotation stays at the identity, so the wanted facing has to go to the request as a
    // separate argument.
    placement.position = projected.position;
    return placement;
}

// The target object's handle as the 16-byte value of an object move.
Vec4 HandleBits(const EntityHandle& handle) {
    // Stops the build if a handle and a Vec4 ever differ in size, since the copy below would then
    // lose bytes or read beyond the handle.
    static_assert(sizeof(handle) == sizeof(Vec4));
    Vec4 bits;
    // Copies raw bits, not numbers, so the four lanes mean nothing as coordinates and must not be
    // scaled or normalised.
    std::memcpy(static_cast<void*>(&bits), &handle, sizeof(bits));
    return bits;
}

bool Usable(const Character* character, const ProjectedPoint& projected) {
    return Navigation::IsPointUsable(character, &projected, DefaultTolerance);
}

// Gives a path move its direction: 5 gives 1, -2 gives -1, and 0 or NaN gives 0.
float SignOf(float value) {
    if (value > 0.0f) return 1.0f;
    if (value < 0.0f) return -1.0f;
    return 0.0f;
}

// Keeps a distance within a path of the given length. For a length of 10, 12 becomes 10, -1
// becomes 0 and 4 stays 4; NaN fails both comparisons and becomes 0.
float Clamped(float distance, float length) {
    if (distance > length) return length;
    return distance > 0.0f ? distance : 0.0f;
}

// Compares the squared length, so DirectionEpsilon stands for a length of 0.001. (3, 0, 4) has
// length 5 and becomes (0.6, 0, 0.8, 0). A near-zero direction gives the fallback as it is, which
// avoids dividing by almost nothing.
Vec4 NormalisedOr(const Vec4& direction, const Vec4& fallback) {
    const float lengthSq = Dot3(direction, direction);
    if (lengthSq <= DirectionEpsilon) return fallback;
    const float length = std::sqrt(lengthSq);
    return Vec4{direction.x / length, direction.y / length, direction.z / length, 0.0f};
}

// The program index a halt passes: -1 without a program record.
int32_t HaltProgramIndex() {
    // The halts get their program index from the script context through this function, where the
    // other orders take it from the caller record.
    const ScriptContext* context = ScriptContext::Get(&g_scriptContextHolder);
    const ScriptProgram* program = ScriptContext::GetProgram(context, kCallingLevel);
    return program != nullptr ? ScriptContext::GetProgramIndex(program) : -1;
}

// ---- the natives ----

uint64_t* MoveAlongPath(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    Character* character = ReadCharacter(&reader);
    // Value-initialised, so wait stays 0 and this native does not ask to wait. The reads that
    // follow mirror the script's argument order; moving one would give its field another
    // argument's value.
    PathMoveRequest request{};
    request.pathKey = ReadKey(&reader);
    ScriptArgReader::ReadVector(&reader, &request.startPoint, ScriptArgAdvance);
    ScriptArgReader::ReadVector(&reader, &request.endPoint, ScriptArgAdvance);
    request.speedValue = ReadInt(&reader);
    request.modeValue = ReadInt(&reader);
    request.keyA = ReadKey(&reader);
    request.flagA = ReadBool(&reader) ? 1 : 0;
    request.flagB = ReadBool(&reader) ? 1 : 0;
    request.keyB = ReadKey(&reader);
    const float speed = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    return ScriptMoveFollowPath(out, &reader, character, &request, speed);
}

// Turns on the spot toward a direction given in the world, kept in the character's frame.
uint64_t* TurnOnTheSpot(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    Character* character = ReadCharacter(&reader);
    Vec4 direction{};
    ScriptArgReader::ReadVectorAlt(&reader, &direction, ScriptArgAdvance);
    const int32_t speedValue = ReadInt(&reader);
    const uint64_t keyA = ReadKey(&reader);
    // The read still has to happen, as it moves the reader on to the flag.
    ReadBool(&reader);  // read and ignored
    const bool flag = ReadBool(&reader);
    if (character == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    // A direction too short to normalise becomes the character's own forward, so the request then
    // asks for the way it already faces.
    const Vec4 world = NormalisedOr(direction, Transform::Forward(&character->transform));
    const Vec4 local = Transform::InverseRotate(&character->transform, world);
    const NativeScriptCaller caller = GetNativeScriptCaller();
    Character::RequestAction12(character, local, BaseOptions(keyA, MoveSpeed::FromScript(speedValue)),
                               flag ? 1 : 0, caller.threadId, caller.programIndex);
    return ScriptArgReader::Answer(&reader, out, 1);
}

uint64_t* MoveToWorldObject(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 3);
    // Peeks and discards the result; ScriptMoveToWorldObject reads the same argument again and
    // steps past it.
    ReadCharacter(&reader, ScriptArgPeek);
    return ScriptMoveToWorldObject(out, &reader, false);
}

// The transform forms: the plain one reads flag A among its arguments, the other reads no
// flag A and sets flag B.
uint64_t* MoveToTransformOf(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context,
                            bool flagB) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    Character* character = ReadCharacter(&reader);
    TransformMoveRequest request{};
    request.target = ReadTransform(&reader);
    request.speedValue = ReadInt(&reader);
    request.modeValue = ReadInt(&reader);
    request.keyA = ReadKey(&reader);
    // The read is skipped, not just ignored: the flag B form has no such argument, and reading one
    // would shift flag C and keyB by one place.
    if (!flagB) request.flagA = ReadBool(&reader) ? 1 : 0;
    request.flagC = ReadBool(&reader) ? 1 : 0;
    request.keyB = ReadKey(&reader);
    request.flagB = flagB ? 1 : 0;
    return ScriptMoveToTransform(out, &reader, character, &request);
}

uint64_t* MoveToTransform(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return MoveToTransformOf(out, passed, values, context, false);
}

// The object forms: a data key and a live target object, and for the paired form a second
// transform too; each missing piece is reported and answers 0.
uint64_t* MoveToObject(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context,
                       int32_t declared, uint8_t objectFlag, bool withSecond) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, declared);
    Character* character = ReadCharacter(&reader);
    TransformMoveRequest request{};
    request.target = ReadTransform(&reader);
    if (withSecond) request.second = ReadTransform(&reader);
    // Fixed rather than read: these forms take a mode but no speed from the script, and keyA
    // likewise keeps its zero.
    request.speedValue = 1;
    request.modeValue = ReadInt(&reader);
    request.dataKey = ReadKey(&reader);
    ScriptArgReader::ReadEntityHandle(&reader, &request.targetObject, ScriptArgOptional, ScriptArgAdvance);
    request.objectFlag = objectFlag;
    request.flagA = ReadBool(&reader) ? 1 : 0;
    request.flagC = ReadBool(&reader) ? 1 : 0;
    request.keyB = ReadKey(&reader);
    if (!request.targetObject.IsLive()) {
        ScriptArgReader::ReportError(&reader, kNoTargetObject);
        return ScriptArgReader::Answer(&reader, out, 0);
    }
    // Asks for the second transform only when there is a data key, so a call lacking both is
    // reported for the missing key by the next test.
    if (withSecond && request.dataKey != 0 && request.second == nullptr) {
        ScriptArgReader::ReportError(&reader, kNoSecondTransform);
        return ScriptArgReader::Answer(&reader, out, 0);
    }
    if (request.dataKey == 0) {
        ScriptArgReader::ReportError(&reader, kNoDataKey);
        return ScriptArgReader::Answer(&reader, out, 0);
    }
    // The data key is known to be non-zero here, which sends ScriptMoveToTransform down its
    // RequestAction7 branch, the one that uses the target object.
    return ScriptMoveToTransform(out, &reader, character, &request);
}

uint64_t* MoveToObjectPlain(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return MoveToObject(out, passed, values, context, 3, 0, false);
}

uint64_t* MoveToObjectFlagged(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return MoveToObject(out, passed, values, context, 4, 1, false);
}

uint64_t* MoveToObjectWithSecond(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return MoveToObject(out, passed, values, context, 4, 0, true);
}

uint64_t* MoveAnimated(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 3);
    ReadCharacter(&reader, ScriptArgPeek);
    return ScriptMoveAnimated(out, &reader, false);
}

uint64_t* MoveToSlot(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 3);
    // The argument array is passed on as the script frame, which ScriptMoveToSlot uses just to
    // suspend a waiting call; here wait is false.
    return ScriptMoveToSlot(out, &reader, values, false, false);
}

uint64_t* MoveToSlotFlagged(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 3);
    return ScriptMoveToSlot(out, &reader, values, false, true);
}

uint64_t* MoveAlongRoute(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    return ScriptMoveAlongRoute(out, &reader, false);
}

uint64_t* MoveToTransformFlagB(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return MoveToTransformOf(out, passed, values, context, true);
}

uint64_t* Halt(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    Character* character = ReadCharacter(&reader);
    if (character == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    Character::RequestAction14(character, GetNativeScriptCaller().threadId, HaltProgramIndex(), false);
    Character::HaltMotion(character, DefaultTolerance);
    return ScriptArgReader::Answer(&reader, out, 1);
}

// Halts and faces a point across the ground (its height left out).
uint64_t* HaltAndFace(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    Character* character = ReadCharacter(&reader);
    Vec4 point{};
    ScriptArgReader::ReadVector(&reader, &point, ScriptArgAdvance);
    if (character == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    Character::RequestAction14(character, GetNativeScriptCaller().threadId, HaltProgramIndex(), false);
    Vec4 toward = point - character->transform.position;
    // Height is dropped before the direction is normalised, so it cannot shorten the ground part.
    // From (0, 0, 0) to (3, 5, 4) leaves (3, 0, 4) and then (0.6, 0, 0.8). A point straight above
    // or below leaves zero, and the character keeps its own forward.
    toward.y = 0.0f;
    toward.w = 0.0f;
    const Vec4 direction = NormalisedOr(toward, Transform::Forward(&character->transform));
    Character::HaltAndFace(character, direction, DefaultTolerance);
    return ScriptArgReader::Answer(&reader, out, 1);
}

uint64_t* MoveWithValue(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    // IssueMoveFromArgs both reads the arguments and gives the order; its result is what the
    // script gets as a bool.
    const bool ordered = IssueMoveFromArgs(out, &reader, 1, false, false);
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(ordered));
}

// These objects are the only use this file makes of the native functions, so a new native needs
// one of its own. The hash identifies the native, while the function's name is free to change.
const ScriptNativeRegistration kMoveAlongPath(0x956d3646f1aad950, &MoveAlongPath);
const ScriptNativeRegistration kTurnOnTheSpot(0x30aff8bce6bc9d2a, &TurnOnTheSpot);
const ScriptNativeRegistration kMoveToWorldObject(0x5a6add52b30e134e, &MoveToWorldObject);
const ScriptNativeRegistration kMoveToTransform(0xb16e0ace0aae6778, &MoveToTransform);
const ScriptNativeRegistration kMoveToObjectPlain(0xf4dc89ca62010876, &MoveToObjectPlain);
const ScriptNativeRegistration kMoveToObjectFlagged(0x8899315f2b4f0a9a, &MoveToObjectFlagged);
const ScriptNativeRegistration kMoveToObjectWithSecond(0xbcc5aabea349fc51, &MoveToObjectWithSecond);
const ScriptNativeRegistration kMoveAnimated(0xec793ad569b48c39, &MoveAnimated);
const ScriptNativeRegistration kMoveToSlot(0x7507ffb8333a4461, &MoveToSlot);
const ScriptNativeRegistration kMoveToSlotFlagged(0x76e4960de6f38e10, &MoveToSlotFlagged);
const ScriptNativeRegistration kMoveAlongRoute(0x112e1f2d6043b09d, &MoveAlongRoute);
const ScriptNativeRegistration kMoveToTransformFlagB(0x49883012a55862a7, &MoveToTransformFlagB);
const ScriptNativeRegistration kHalt(0xaa6ee231cc8b9edf, &Halt);
const ScriptNativeRegistration kHaltAndFace(0x4c3b49962cb62b1f, &HaltAndFace);
const ScriptNativeRegistration kMoveWithValue(0x951ba9fc48a6f8a6, &MoveWithValue);

}  // namespace

// Turns the two points into distances along the path and requests the stretch between them, so
// neither point has to lie on the path. A missing character, path key or path answers 0, and of
// these the path that was not found is reported here. 1 means the request was made.
uint64_t* ScriptMoveFollowPath(uint64_t* out, ScriptArgReader* reader, Character* character,
                               const PathMoveRequest* request, float speed) {
    if (character == nullptr || request->pathKey == 0) return ScriptArgReader::Answer(reader, out, 0);
    const NavPath* path = NavGraph::FindNode(NavGraph::Global(), request->pathKey, 0);
    const int32_t speedClass = MoveSpeed::FromScript(request->speedValue);
    const int32_t modeClass = MoveMode::FromScript(request->modeValue);
    if (path == nullptr) {
        ScriptArgReader::ReportError(reader, kPathNotFound,
                                     static_cast<unsigned long long>(request->pathKey));
        return ScriptArgReader::Answer(reader, out, 0);
    }
    const float length = NavPath::GetLength(path);
    // Distances before the beginning or past the end are pulled back to 0 or to the full length,
    // so the request gets distances the path really has.
    const float start = Clamped(NavPath::ProjectDistance(path, request->startPoint), length);
    const float end = Clamped(NavPath::ProjectDistance(path, request->endPoint), length);
    // Written as a negated test so that NaN is caught along with zero and negative speeds. The
    // sign then carries the direction: start 8 and end 3 give -1, and equal distances give 0.
    if (!(speed > 0.0f)) speed = SignOf(end - start);
    // Going most of the way round a closed path: the constant's second use, a loop factor.
    if (NavPath::IsClosed(path) && std::fabs(end - start) > length * LoopFraction) speed *= DefaultTolerance;

    // Begun after the last check that can fail, so a path move that answers 0 never enters the
    // wait.
    const WaitState state = BeginOrder(reader, request->wait != 0);
    ActionRequestOptions options = BaseOptions(request->keyA, speedClass);
    options.keyB = request->keyB;
    options.modeClass = modeClass;
    options.arrivalDistance = Character::GetMoveDefaults(character)->arrivalDistance;
    Character::RequestAction11(character, path, start, end, speed, options, request->flagA != 0 ? 1 : 0,
                               state.caller.threadId, state.caller.programIndex, state.waits);
    EndOrder(reader, character, state, &kPathWait);
    return ScriptArgReader::Answer(reader, out, 1);
}

uint64_t* ScriptMoveToWorldObject(uint64_t* out, ScriptArgReader* reader, bool wait) {
    Character* character = ReadCharacter(reader);
    WorldObject* object = ScriptArgReader::ReadWorldObject(reader, ScriptArgRequired, ScriptArgAdvance);
    const int32_t speedValue = ReadInt(reader);
    const uint64_t keyA = ReadKey(reader);
    if (character == nullptr || object == nullptr) return ScriptArgReader::Answer(reader, out, 0);
    // The kind is checked before the partner is asked for, so the choice between two ends is made
    // for paired objects only.
    if (object->kind != kPairedObjectKind) {
        ScriptArgReader::ReportError(reader, kNotPaired, object->GetDebugName());
        return ScriptArgReader::Answer(reader, out, 0);
    }
    const int32_t speedClass = MoveSpeed::FromScript(speedValue);
    // The nearer end of the pair; at equal distances the object itself.
    const WorldObject* chosen = object;
    if (const WorldObject* partner = object->GetPartner()) {
        const Vec4& position = character->transform.position;
        // Squared distances compare the same way as true ones, so no square root is needed.
        if (DistanceSquared3(position, object->GetPlacement()->position) >
            DistanceSquared3(position, partner->GetPlacement()->position))
            chosen = partner;
    }
    const WaitState state = BeginOrder(reader, wait);
    Transform goal;
    // Starts from the whole placement to keep its rotation, which gives the facing below; just the
    // position is replaced, by the approach point.
    Transform::CopyConstruct(&goal, chosen->GetPlacement());
    Vec4 approach{};
    WorldObject::GetApproachPoint(chosen, &approach);
    Transform::SetPosition(&goal, approach);
    ActionRequestOptions options = BaseOptions(keyA, speedClass);
    // The same half unit for every character, where path, animated and transform moves take the
    // character's own default.
    options.arrivalDistance = LoopFraction;
    const ProjectedPoint projected = Project(character, goal.position);
    Character::RequestAction2(character, PlacementOf(projected), Transform::Forward(&goal), options,
                              speedClass, 0, 0, 0, state.caller.threadId, state.caller.programIndex,
                              state.waits);
    EndOrder(reader, character, state, &kObjectWait);
    return ScriptArgReader::Answer(reader, out, 1);
}

// Works out where a clip must begin to fit the reference transform, then requests a move to that
// place. The steps build on each other: clip, play rate, start, in-place test, speed and mode,
// projection, request.
uint64_t* ScriptMoveAnimated(uint64_t* out, ScriptArgReader* reader, bool wait) {
    Character* character = ReadCharacter(reader);
    const uint64_t clipKey = ReadKey(reader);
    const Transform* reference = ReadTransform(reader);
    if (reference == nullptr) {
        ScriptArgReader::ReportError(reader, kNoReference);
        return ScriptArgReader::Answer(reader, out, 0);
    }
    const int32_t speedValue = ReadInt(reader);
    const int32_t modeValue = ReadInt(reader);
    const bool flag = ReadBool(reader);
    const uint64_t keyA = ReadKey(reader);
    const float duration = ScriptArgReader::ReadFloat(reader, ScriptArgAdvance);
    const uint64_t variantKey = ReadKey(reader);
    const uint64_t dataKey = ReadKey(reader);
    if (character == nullptr || clipKey == 0) return ScriptArgReader::Answer(reader, out, 0);

    const AnimationComponent* component = Entity::GetAnimationComponent(character);
    ClipHandle handle;
    // The search gets handle as its storage, so handle has to live until the clip is resolved. A
    // clip that is not found and a handle that resolves to nothing end in the same report.
    const ClipHandle* found = AnimationComponent::FindClip(component, &handle, clipKey);
    const AnimClip* clip = found != nullptr ? ResourceHandle::Resolve(found) : nullptr;
    if (clip == nullptr) {
        ScriptArgReader::ReportError(reader, kNoClip, character->GetDebugName(),
                                     static_cast<unsigned long long>(clipKey));
        return ScriptArgReader::Answer(reader, out, 0);
    }
    const float clipDuration = AnimClip::GetDuration(clip);
    float playRate = 0.0f;
    if (clipDuration > RateEpsilon) {
        // A duration of 3 for a clip of 2 gives 1.5. A duration of 9 would give 4.5 and is held at
        // 4, and a negative one is held at 0.
        playRate = duration / (clipDuration * RateScale);
        playRate = playRate < 0.0f ? 0.0f : (playRate > RateLimit ? RateLimit : playRate);
    }
    Transform referenceWorld;
    Transform::GetWorld(reference, &referenceWorld);
    Transform start;
    if (!AnimClip::ComputeStartTransform(AnimationComponent::GetRigId(component), clip, playRate,
                                         &referenceWorld, variantKey, &start, flag)) {
        ScriptArgReader::ReportError(reader, kNoStart, character->GetDebugName(),
                                     static_cast<unsigned long long>(clipKey));
        return ScriptArgReader::Answer(reader, out, 0);
    }
    // The start comes relative to the reference: it is placed first, so the in-place test
    // compares the character with where the move would begin in the world.
    Transform worldStart;
    // The order of the factors matters: start is the local part, and referenceWorld is the frame
    // it is placed in.
    Transform::Multiply(&worldStart, &start, &referenceWorld);
    const Vec4& here = character->transform.position;
    const Vec4& goal = worldStart.position;
    // Ground distance from x and z alone, as the height has a limit of its own below. Offsets of
    // 0.3 and 0.4 give 0.5.
    const float horizontal =
        std::sqrt((goal.x - here.x) * (goal.x - here.x) + (goal.z - here.z) * (goal.z - here.z));
    const Quat& a = character->transform.rotation;
    const Quat& b = worldStart.rotation;
    // For unit quaternions 1 means the same rotation, and the limit of 0.99 allows a turn of about
    // 16 degrees.
    const float facingDot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float arrival = Character::GetMoveDefaults(character)->arrivalDistance;
    // All three tests must hold for the character to count as in place. The answer is 0 as for a
    // failure, but nothing is reported, so a script cannot tell from the answer that no move was
    // needed.
    if (arrival > horizontal && std::fabs(goal.y - here.y) < LoopFraction && facingDot > FacingDotLimit)
        return ScriptArgReader::Answer(reader, out, 0);

    int32_t speedClass = MoveSpeed::FromScript(speedValue);
    if (speedClass >= MoveSpeed::kUnsupported) {
        ScriptArgReader::ReportError(reader, kUnsupportedSpeed, character->GetDebugName(),
                                     MoveSpeed::GetName(speedValue));
        return ScriptArgReader::Answer(reader, out, 0);
    }
    // Kept because the mode may overwrite speedClass next, while the options still take the speed
    // the script asked for.
    const int32_t convertedClass = speedClass;
    bool forced = false;
    if (modeValue >= 1 && modeValue <= 3) {
        // Modes 1 to 3 name a class directly: mode 3 gives class 2, whatever the speed argument
        // converted to. Mode 0 leaves the converted class, and any other value is reported.
        speedClass = modeValue - 1;
        forced = true;
    } else if (modeValue != 0) {
        ScriptArgReader::ReportError(reader, kUnsupportedMode, character->GetDebugName(), modeValue);
        return ScriptArgReader::Answer(reader, out, 0);
    }
    const WaitState state = BeginOrder(reader, wait);
    const ProjectedPoint projected = Project(character, goal);
    if (!Usable(character, projected)) return ScriptArgReader::Answer(reader, out, 0);

    ActionRequestOptions options = BaseOptions(keyA, convertedClass);
    options.clipKey = clipKey;
    // A forced class shows in three places that belong together: this field, the movement flag bit
    // set below and the inverted argument of either request.
    options.modeClass = forced ? 1 : 0;
    options.playRate = playRate;
    options.arrivalDistance = arrival;
    const bool aligns = g_animationAlignment != 0 && HasSpawnFlagOne(character);
    // The byte is inverted: it is 0 only when the global setting is on and the character has spawn
    // flag one.
    options.flagBytes[1] = aligns ? 0 : 1;
    if (forced) character->movementFlags[1] |= 0x80;
    // With a data key the request takes the whole start transform; without one it gets just the
    // direction the start faces.
    if (dataKey != 0) {
        Character::RequestAction3(character, PlacementOf(projected), options, speedClass, forced ? 0 : 1,
                                  dataKey, worldStart, state.caller.threadId, state.caller.programIndex,
                                  state.waits);
    } else {
        Character::RequestAction2(character, PlacementOf(projected), Transform::Forward(&worldStart), options,
                                  speedClass, forced ? 0 : 1, 0, 0, state.caller.threadId,
                                  state.caller.programIndex, state.waits);
    }
    EndOrder(reader, character, state, &kAnimatedWait);
    return ScriptArgReader::Answer(reader, out, 1);
}

uint64_t* ScriptMoveToTransform(uint64_t* out, ScriptArgReader* reader, Character* character,
                                const TransformMoveRequest* request) {
    // Answers 1 with no request made, so a 1 from this function does not prove that a move began.
    // Failures found after this line answer 0.
    if (character == nullptr || request->target == nullptr) return ScriptArgReader::Answer(reader, out, 1);
    Transform target;
    Transform::GetWorld(request->target, &target);
    if (!Transform::IsValid(&target)) {
        ScriptArgReader::ReportError(reader, kInvalidTarget, character->GetDebugName());
        return ScriptArgReader::Answer(reader, out, 0);
    }
    const int32_t speedClass = MoveSpeed::FromScript(request->speedValue);
    // Classes from kUnsupported upwards are refused. The message names the script's own speed
    // value, not the class it converted to.
    if (speedClass >= MoveSpeed::kUnsupported) {
        ScriptArgReader::ReportError(reader, kUnsupportedSpeed, character->GetDebugName(),
                                     MoveSpeed::GetName(request->speedValue));
        return ScriptArgReader::Answer(reader, out, 0);
    }
    const int32_t modeClass = MoveMode::FromScript(request->modeValue);
    // Taken from the script's own number, not from the converted modeClass.
    const bool flag = request->modeValue == 1;
    const WaitState state = BeginOrder(reader, request->wait != 0);
    const ProjectedPoint projected = Project(character, target.position);
    if (!Usable(character, projected)) {
        // The message gives the position the script asked for, not the projected one.
        ScriptArgReader::ReportError(
            reader, kUnreachable, character->GetDebugName(), static_cast<double>(target.position.x),
            static_cast<double>(target.position.y), static_cast<double>(target.position.z));
        return ScriptArgReader::Answer(reader, out, 0);
    }
    ActionRequestOptions options = BaseOptions(request->keyA, speedClass);
    options.keyB = request->keyB;
    options.modeClass = modeClass;
    options.flag = request->flagC != 0 ? 1 : 0;
    options.arrivalDistance = Character::GetMoveDefaults(character)->arrivalDistance;
    const Vec4 facing = Transform::Forward(&target);
    // The data key branch carries the second transform, the object flag and the target's handle;
    // the plain one carries flagB instead. A field meant for the other branch is left out, so a
    // new caller must fill the fields of the branch it wants to reach.
    if (request->dataKey != 0) {
        Character::RequestAction7(character, PlacementOf(projected), facing, request->second,
                                  request->objectFlag, request->dataKey, HandleBits(request->targetObject),
                                  options, flag ? 1 : 0, request->flagA, state.caller.threadId,
                                  state.caller.programIndex, state.waits);
    } else {
        Character::RequestAction2(character, PlacementOf(projected), facing, options, speedClass,
                                  flag ? 1 : 0, request->flagA, request->flagB, state.caller.threadId,
                                  state.caller.programIndex, state.waits);
    }
    EndOrder(reader, character, state, &kTransformWait);
    return ScriptArgReader::Answer(reader, out, 1);
}

uint64_t* ScriptMoveToSlot(uint64_t* out, ScriptArgReader* reader, const uint64_t* scriptFrame, bool wait,
                           bool slotFlag) {
    Character* character = ReadCharacter(reader);
    const void* slotValue = ScriptArgReader::ReadObjectValue(reader, ScriptArgAdvance);
    const int32_t speedValue = ReadInt(reader);
    const int32_t modeValue = ReadInt(reader);
    const uint64_t keyA = ReadKey(reader);
    const bool flagA = ReadBool(reader);
    const bool flagB = ReadBool(reader);
    const bool flagC = ReadBool(reader);
    Vec4 direction{};
    ScriptArgReader::ReadVectorAlt(reader, &direction, ScriptArgAdvance);
    const uint64_t keyB = ReadKey(reader);
    if (character == nullptr || slotValue == nullptr) return ScriptArgReader::Answer(reader, out, 1);

    const int32_t speedClass = MoveSpeed::FromScript(speedValue);
    const NativeScriptCaller caller = GetNativeScriptCaller();
    // This order does its own waiting instead of using BeginOrder and EndOrder: BeginWait comes
    // before the request and SuspendCall after it, and wait is used as passed in.
    if (wait) ScriptContext::BeginWait(&kSlotWait);
    ActionRequestOptions options = BaseOptions(keyA, speedClass);
    options.keyB = keyB;
    options.modeClass = MoveMode::FromScript(modeValue);
    options.flag = flagC ? 1 : 0;
    uint16_t slotIndex = 0;
    // The slot value is a pointer to the index. Its first two bytes are copied, which makes no
    // demand on the pointer's alignment.
    std::memcpy(&slotIndex, slotValue, sizeof(slotIndex));
    Character::RequestAction9(character, slotIndex, options, direction, flagA ? 1 : 0, flagB ? 1 : 0,
                              slotFlag ? 1 : 0, caller.threadId, caller.programIndex, wait);
    if (wait) ScriptNative::SuspendCall(scriptFrame);
    return ScriptArgReader::Answer(reader, out, 1);
}

// Requests the route by its key. The placed object behind that key supplies the arrival distance
// and the start point that is checked for reach.
uint64_t* ScriptMoveAlongRoute(uint64_t* out, ScriptArgReader* reader, bool wait) {
    Character* character = ReadCharacter(reader);
    // One argument is read twice: as a plain key here, then as a placed object. Peeking matters,
    // because advancing would make ReadPlacement look at the speed argument.
    const uint64_t routeKey = ReadKey(reader, ScriptArgPeek);
    const PlacedObject* object = ScriptArgReader::ReadPlacement(reader, ScriptArgRequired, ScriptArgAdvance);
    const int32_t speedValue = ReadInt(reader);
    const int32_t modeValue = ReadInt(reader);
    const uint64_t keyA = ReadKey(reader);
    const bool flagA = ReadBool(reader);
    const bool flagB = ReadBool(reader);
    const bool flagC = ReadBool(reader);
    const uint64_t keyB = ReadKey(reader);
    const int32_t speedClass = MoveSpeed::FromScript(speedValue);
    const int32_t modeClass = MoveMode::FromScript(modeValue);
    const bool flag = modeValue == 1;
    if (character == nullptr || object == nullptr) return ScriptArgReader::Answer(reader, out, 1);

    float arrival = 0.0f;
    if (const ObjectProperty* property = FindProperty(object->properties, kRouteArrivalProperty, 0)) {
        // The property holds a float's bit pattern in its low 32 bits, so the bits are copied:
        // 0x3fc00000 becomes 1.5, where a numeric conversion would give 1069547520. Without the
        // property, arrival stays 0.
        const uint32_t bits = static_cast<uint32_t>(ReadPropertyValue(property));
        std::memcpy(&arrival, &bits, sizeof(arrival));
    }
    const WaitState state = BeginOrder(reader, wait);
    // Used just for the reach test. The request gets the route key, not this point, and later
    // points of the route are not tested here.
    const ProjectedPoint projected = Project(character, object->worldTransform.position);
    if (!Usable(character, projected)) {
        ScriptArgReader::ReportError(reader, kRouteUnreachable, character->GetDebugName(),
                                     static_cast<unsigned long long>(object->id));
        return ScriptArgReader::Answer(reader, out, 0);
    }
    ActionRequestOptions options = BaseOptions(keyA, speedClass);
    options.keyB = keyB;
    options.modeClass = modeClass;
    options.flag = flagC ? 1 : 0;
    options.arrivalDistance = arrival;
    Character::RequestAction5(character, routeKey, options, speedClass, flag ? 1 : 0, flagA ? 1 : 0,
                              flagB ? 1 : 0, state.caller.threadId, state.caller.programIndex, state.waits);
    EndOrder(reader, character, state, &kRouteWait);
    return ScriptArgReader::Answer(reader, out, 1);
}
