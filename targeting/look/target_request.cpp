/*
 * Holds one look target for a character and turns it into a world-space point. A setter gets past
 * the priority test, stores what its kind needs and ends in Finish, which stores the limits and
 * posts the event. Update resolves the target, falls back to idle when it has expired or is out of
 * its limits, and stores the result for CopyStored to hand out. Apart from that, a user count
 * decides when the interest slot is added to the character and removed again.
 */
#include "targeting/look/target_request.h"

#include <cmath>

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/actors/sight_world.h"
#include "engine/players/player_record.h"
#include "engine/world/entity_now.h"
#include "engine/world/handle_holder.h"
#include "engine/world/messages.h"
#include "engine/world/reference_id.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "navigation/target_slots.h"
#include "targeting/look/look_point_sources.h"
#include "tasks/controller_slots.h"

namespace {

// Below this squared length a vector has no direction.
constexpr float kTinyLengthSq = 1.0e-12f;
constexpr float kDegreesPerRadian = 57.29577951308232f;
constexpr Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kEmptyFiller{0.0f, 0.0f, 0.0f, 1.0f};

uint64_t ScriptIdOf(const WorldEntity* entity) {
    return entity != nullptr ? entity->scriptId : 0;
}

// The steps every setter shares after its kind's own fields: the flag, the limits, the event.
void Finish(TargetRequest* request, const Character* character, const TargetLimits* limits, uint8_t flag,
            uint64_t targetClass, const TypedValue& detail) {
    // Only the setter bit changes, and any nonzero flag sets it. Flags of 13 (hold, setter, side
    // coin) with a flag of 0 become 9, so hold and side coin survive a new target.
    request->flags = static_cast<uint8_t>((request->flags & ~TargetRequest::kSetterFlag) |
                                          (flag != 0 ? TargetRequest::kSetterFlag : 0));
    request->limits = *limits;
    EventQueue::PostNamed(GetGlobalMessageQueue(), TargetRequest::kNewTargetEvent,
                          TypedValue::MakeKey(character->scriptId), TypedValue::MakeKey(targetClass), detail,
                          EmptyTypedValue());
}

// False, and nothing changed, below the current priority; else the priority, kind and expiry.
bool Take(TargetRequest* request, const Character* character, TargetKind kind, const GameTime* duration,
          int32_t priority) {
    // Equal priority replaces the target: against a current 5, a 5 gets in and a 4 is refused.
    // Update puts the priority back to 0 on idle, so a negative priority cannot take an idle
    // request.
    if (priority < request->priority) return false;
    request->priority = priority;
    request->kind = kind;
    // Expiry is an absolute time on the character's clock, the one Update compares it with.
    request->expiry = NowOf(character) + *duration;
    return true;
}

// The unit vector of `v` and its length; the up axis for a vector of no length.
Vec4 Normalised(const Vec4& v, float* length) {
    const float s = v.x * v.x + v.y * v.y + v.z * v.z;
    // Catches lengths below about 1e-6 before the division. Callers that care must look at the
    // length, since the returned up axis is itself a unit vector.
    if (s < kTinyLengthSq) {
        *length = 0.0f;
        return kUpAxis;
    }
    // The length comes from the same root, as s times 1/sqrt(s). For (3, 0, 4), s is 25 and r is
    // 0.2, giving length 5 and the unit vector (0.6, 0, 0.8).
    float r = 1.0f / std::sqrt(s);
    r = r * (1.5f - 0.5f * s * r * r);  // one Newton step
    *length = s * r;
    return Vec4{v.x * r, v.y * r, v.z * r, 0.0f};
}

// A passenger beside the player's driving seat looks out of the carrier ahead and to one side:
// this far along its flattened facing (lane by lane), turned about the up axis by the first
// angle or, with the side coin set, the second, and lowered by the height offset.
constexpr Vec4 kPassengerLookDistance{6.0f, 0.0f, 6.0f, 0.0f};
constexpr float kPassengerSideAngle = 0.6f;
constexpr float kPassengerOtherSideAngle = -0.6f;
constexpr Vec4 kPassengerLookHeight{0.0f, 0.4f, 0.0f, 0.0f};

// The point a passenger looks at, when the character sits in the second seat of a carrier
// whose first seat holds the player's character.
bool PassengerLookPoint(const TargetRequest* request, const Character* character, const PlayerRecord* record,
                        Vec4* out) {
    const CharacterVariantB* host = CharacterVariantB::CastAny(Character::GetHostEntity(character));
    // Seat 1 must hold this very character, and the occupant of seat 0 must match the player
    // record by script id. In any other arrangement Resolve uses the record's focus point instead.
    if (host == nullptr || CharacterVariantB::GetOccupantOfTypeY(host, 1) != character) return false;
    const Character* driver = CharacterVariantB::GetOccupantOfTypeY(host, 0);
    if (driver == nullptr || driver->scriptId != record->entityId) return false;
    // The seat is where the character looks from: its eyes, its look offset in its own frame.
    Transform eye;
    character->GetEyeTransform(&eye);
    Vec4 facing = Transform::Rotate(&character->transform, kForwardAxis);
    // Flattened before normalising, so a carrier on a slope still gives the full reach of 6.
    facing.y = 0.0f;
    float length = 0.0f;
    facing = Normalised(facing, &length);
    // The y lane of the distance is 0. If the facing was vertical, Normalised returned the up
    // axis, and this scales it to nothing instead of lifting the point.
    const Vec4 scaled{facing.x * kPassengerLookDistance.x, facing.y * kPassengerLookDistance.y,
                      facing.z * kPassengerLookDistance.z, 0.0f};
    // The angles are radians, about 34 degrees to either side. The reach of 6 becomes roughly 4.95
    // ahead and 3.39 sideways.
    const float angle =
        (request->flags & TargetRequest::kSideCoin) != 0 ? kPassengerOtherSideAngle : kPassengerSideAngle;
    Vec4 side;
    RotateAboutAxis(&side, scaled, kUpAxis, angle);
    *out = eye.position + side - kPassengerLookHeight;
    return true;
}

}  // namespace

TargetOutput* TargetOutput::MakeEmpty(TargetOutput* out) {
    out->first = kEmptyFiller;
    out->second = kEmptyFiller;
    out->status = kNothing;
    return out;
}

void TargetRequest::Init(TargetRequest* request) {
    *request = TargetRequest{};
}

void TargetRequest::SetToDistinguishedCharacter(TargetRequest* request, Character* character,
                                                const GameTime* duration, int32_t priority,
                                                const TargetLimits* limits, uint8_t flag) {
    const LookSettings* settings = GetSettings(request, character);
    // A first weight of zero or less turns this kind of look off. A character with no settings
    // record is not held back.
    if (settings != nullptr && settings->values[0] <= 0.0f) return;
    if (!Take(request, character, TargetKind::DistinguishedCharacter, duration, priority)) return;
    const WorldEntity* player = GetPlayerCharacter();
    request->entity = EntityHandle::FromEntity(player);
    request->lastDistinguishedLook = NowOf(character);
    Finish(request, character, limits, flag, kCharacterClass, TypedValue::MakeKey(ScriptIdOf(player)));
}

void TargetRequest::SetPoint(TargetRequest* request, Character* character, const Vec4& point,
                             const GameTime* duration, int32_t priority, const TargetLimits* limits,
                             uint8_t flag) {
    // Taken before any field is written, so a refused call leaves the old target whole.
    if (!Take(request, character, TargetKind::LocalPoint, duration, priority)) return;
    // Kept in the character's frame (the inverse rotation is the conjugate), so it turns and
    // moves with the character.
    Transform inverse;
    Transform::InitIdentity(&inverse);
    const Quat& q = character->transform.rotation;
    inverse.rotation = Quat{-q.x, -q.y, -q.z, q.w};
    // Subtracts the position first and rotates second; Resolve undoes this in reverse order. For
    // an unrotated character at (10, 0, 0), the point (12, 1, 0) is kept as (2, 1, 0), and once
    // the character stands at (20, 0, 0) it resolves to (22, 1, 0).
    request->localPoint = Transform::Rotate(&inverse, point - character->transform.position);
    request->localPoint.w = 0.0f;
    // The event carries the world-space point as it was passed in, not the local one.
    Finish(request, character, limits, flag, kLocalPointClass, TypedValue::MakeOwnedBlock(&point));
}

void TargetRequest::SetEntity(TargetRequest* request, Character* character, const WorldEntity* entity,
                              const GameTime* duration, int32_t priority, const TargetLimits* limits,
                              uint8_t flag) {
    if (!Take(request, character, TargetKind::Entity, duration, priority)) return;
    request->entity = EntityHandle::FromEntity(entity);
    Finish(request, character, limits, flag, kCharacterClass, TypedValue::MakeKey(ScriptIdOf(entity)));
}

void TargetRequest::SetEntityFrom(TargetRequest* request, Character* character, const HandleHolder* source,
                                  const GameTime* duration, int32_t priority, const TargetLimits* limits) {
    // Repeats the test in Take so that a refused call does not resolve the handle. A null source
    // or a handle that resolves to nothing leaves the current target in place.
    if (priority < request->priority || source == nullptr) return;
    const WorldEntity* entity = source->handle.Resolve();
    if (entity == nullptr) return;
    SetEntity(request, character, entity, duration, priority, limits, 1);
}

void TargetRequest::SetReference(TargetRequest* request, Character* character, const WorldEntity* object,
                                 const GameTime* duration, int32_t priority, const TargetLimits* limits,
                                 uint8_t flag) {
    // Tested ahead of everything else so that a refused call leaves the id and the window stamp
    // alone. It also means Take below cannot refuse, which is why its result is not read.
    if (priority < request->priority) return;
    const uint64_t id = ReferenceId::Of(object);
    // Setting the same object again does nothing, so it does not extend the expiry. A null object
    // is exempt from this test.
    if (object != nullptr && id == request->referenceId) return;
    const GameTime now = NowOf(character);
    // An unset stamp is far enough in the past that this difference never overflows.
    if (now - request->lastReferenceSet <= kReferenceWindow) return;
    Take(request, character, TargetKind::Reference, duration, priority);
    request->lastReferenceSet = now;
    request->referenceId = id;
    Finish(request, character, limits, flag, kReferenceClass, TypedValue::MakeKey(0));
}

void TargetRequest::SetPathAhead(TargetRequest* request, Character* character, const GameTime* duration,
                                 int32_t priority, const TargetLimits* limits, uint8_t flag) {
    // Nothing about the path is stored; Resolve reads it from the character on each call.
    if (!Take(request, character, TargetKind::PathAhead, duration, priority)) return;
    Finish(request, character, limits, flag, kPathAheadClass, TypedValue::MakeKey(0));
}

bool TargetRequest::IsSatisfied(const TargetRequest* request, const Character* character, const Vec4& point,
                                const TargetLimits* limits, uint8_t force) {
    // Update passes a force of 0, so a held request cannot be dropped by the view test, though it
    // can still expire.
    if ((request->flags & kHold) != 0 && force == 0) return true;
    Transform eye;
    character->GetEyeTransform(&eye);
    float distance = 0.0f;
    const Vec4 dir = Normalised(point - eye.position, &distance);
    if (distance > limits->maxDistance) return false;
    const Vec4 fwd = Transform::Rotate(&character->transform, kForwardAxis);
    // The y term is left out while dir has unit length in three dimensions, so height widens the
    // angle. For a character facing along z and a point at (0, 3, 4) from the eye, dir is (0, 0.6,
    // 0.8), c is 0.8 and the angle about 37 degrees.
    float c = fwd.x * dir.x + fwd.z * dir.z;
    // Rounding can push the product slightly past 1, where acos would return NaN.
    c = c > 1.0f ? 1.0f : std::max(c, -1.0f);
    const float angle = std::acos(c) * kDegreesPerRadian;
    // Written so that a NaN bound lets the test pass.
    return !(limits->minAngle > angle) && !(angle > limits->maxAngle);
}

// Leaves the request unchanged and works from live positions, so a moving target is followed from
// call to call. When the target cannot be found the output is the empty one, which callers tell
// apart by its status, as the filler looks like an ordinary point at the origin.
TargetOutput* TargetRequest::Resolve(const TargetRequest* request, TargetOutput* out,
                                     const Character* character) {
    switch (request->kind) {
        case TargetKind::Idle:
            // Any stored status other than 0 is reported as kValid, and the first stored point
            // fills both outputs.
            if (request->storedStatus == 0) return TargetOutput::MakeEmpty(out);
            out->first = out->second = request->storedFirst;
            out->status = TargetOutput::kValid;
            return out;
        case TargetKind::DistinguishedCharacter: {
            const WorldEntity* entity = request->entity.Resolve();
            const AttachedState* state = entity != nullptr ? entity->attachedState : nullptr;
            const PlayerRecord* record =
                state != nullptr && state->IsValid() ? PlayerRecord::Cast(state) : nullptr;
            if (record == nullptr) return TargetOutput::MakeEmpty(out);
            Vec4 passengerPoint;
            out->first = out->second = PassengerLookPoint(request, character, record, &passengerPoint)
                                           ? passengerPoint
                                           : record->focusPoints[0];
            out->status = TargetOutput::kValid;
            return out;
        }
        case TargetKind::LocalPoint:
            out->first =
                Transform::Rotate(&character->transform, request->localPoint) + character->transform.position;
            // The stored offset has a w of 0, so w is taken from the character's position.
            out->first.w = character->transform.position.w;
            out->second = out->first;
            out->status = TargetOutput::kValid;
            return out;
        case TargetKind::Entity: {
            const WorldEntity* entity = request->entity.Resolve();
            Vec4 point;
            if (entity == nullptr || !Entity::GetNamedPoint(entity, kLookPointName, &point))
                return TargetOutput::MakeEmpty(out);
            out->first = out->second = point;
            out->status = TargetOutput::kValid;
            return out;
        }
        case TargetKind::Reference: {
            const WorldEntity* object = ReferenceId::Resolve(request->referenceId);
            if (object == nullptr) return TargetOutput::MakeEmpty(out);
            Vec4 motion;
            object->GetMotion(&motion);
            float length = 0.0f;
            const Vec4 unit = Normalised(motion, &length);
            // A motion of length 6 is cut to 4 and leads the object by 2, while one of length 3
            // leads by 1.5. For an object at rest the length is 0, so the up axis from Normalised
            // is never used.
            if (length > kLeadLimit) motion = unit * kLeadLimit;
            out->first = object->transform.position + motion * kLeadFactor;
            out->first.w = object->transform.position.w;
            out->second = out->first;
            out->status = TargetOutput::kValid;
            return out;
        }
        case TargetKind::PathAhead:
            // With a path length of 1 or less remaining, the path no longer gives a look point.
            if (character->GetMovementPath() == nullptr || character->GetRemainingPathLength() <= 1.0f)
                return TargetOutput::MakeEmpty(out);
            return LookAlongPath(out, character);
        default:
            return TargetOutput::MakeEmpty(out);
    }
}

const LookSettings* TargetRequest::GetSettings(const TargetRequest* request, const Character* character) {
    // A key that finds no record falls through to the character's default. The result is null
    // without controller slots, so callers have to check it.
    if (request->settingsKey != 0) {
        if (void* record = NameRegistry::GetGroup(request->settingsKey, LookSettings::kGroup, 0))
            return static_cast<const LookSettings*>(record);
    }
    if (character->controllerSlots == nullptr) return nullptr;
    return static_cast<const LookSettings*>(ControllerSlots::GetSettingsRecord(character->controllerSlots));
}

void TargetRequest::Update(TargetRequest* request, Character* character) {
    // An idle request keeps what it stored: the wander that would draw a new idle point is not
    // written yet.
    if (request->kind == TargetKind::Idle) return;
    TargetOutput current;
    Resolve(request, &current, character);
    // The kNeverTime test is needed because an unset stamp lies in the past, and the comparison
    // alone would count it as expired.
    const bool expired = request->expiry != kNeverTime && NowOf(character) >= request->expiry;
    const bool inView = IsSatisfied(request, character, current.first, &request->limits, 0);
    if (expired || !inView) {
        request->expiry = kNeverTime;
        request->kind = TargetKind::Idle;
        // Clearing the priority lets a setter of priority 0 in again. Limits, flags and the kind's
        // own fields stay as they were until a setter writes them.
        request->priority = 0;
        TargetOutput::MakeEmpty(&current);
    }
    // Stored after a drop too, so CopyStored hands out status 0 rather than the last point of a
    // target that is gone.
    request->storedFirst = current.first;
    request->storedSecond = current.second;
    request->storedStatus = current.status;
}

TargetOutput* TargetRequest::CopyStored(const TargetRequest* request, TargetOutput* out) {
    out->first = request->storedFirst;
    out->second = request->storedSecond;
    out->status = request->storedStatus;
    return out;
}

void TargetRequest::AddUser(TargetRequest* request, Character* character) {
    // The count rises even for a character without target slots, because the increment runs before
    // the null test. Only the step from 0 to 1 adds the slot entry.
    if (request->userCount++ != 0 || character->targetSlots == nullptr) return;
    TargetSlots::Add(character->targetSlots, kInterestSlotKey, 16, 1, GatherInterestPoints, nullptr);
}

void TargetRequest::ReleaseUser(TargetRequest* request, Character* character) {
    // Mirrors AddUser: only the step from 1 to 0 removes the entry, so each AddUser needs exactly
    // one ReleaseUser.
    if (--request->userCount != 0 || character->targetSlots == nullptr) return;
    TargetSlots::RemoveByKey(character->targetSlots, kInterestSlotKey);
}
