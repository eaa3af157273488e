/*
 * Implements the objects a carrier drives and the global lists it joins. Motion input goes through
 * a small queue: PushInput appends, and TakeInput moves the oldest entry into the fields the
 * motion object reports. Motion objects, policies, gait tests, links and locomotion come from a
 * Create call, go back through the matching Destroy, and take no lock. The registry, point list
 * and index service are shared by all carriers, each behind its own mutex.
 */
#include "engine/actors/carrier_objects.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/memory/made_object.h"
#include "engine/memory/memory.h"

CarrierMotionObject* CarrierMotionObject::Create(const WorldEntity* owner) {
    CarrierMotionObject* object = MakeZeroed<CarrierMotionObject>();
    if (object != nullptr) object->owner = owner;
    return object;
}

void CarrierMotionObject::Destroy(CarrierMotionObject* object) {
    FreeMade(object);
}

// The zeroed input leaves the heading at zero, which makes TakeInput derive it from the velocity.
// The point and all flags are zero too.
bool CarrierMotionObject::PushInput(CarrierMotionObject* object, const Vec4& velocity) {
    Input input{};
    input.velocity = velocity;
    return PushInput(object, input);
}

bool CarrierMotionObject::PushInput(CarrierMotionObject* object, const Input& input) {
    // A full queue refuses the new entry and keeps the older ones, so the ninth waiting input is
    // the one lost.
    if (object->inputCount >= kInputCapacity) return false;
    object->input[object->inputCount++] = input;
    return true;
}

bool CarrierMotionObject::TakeInput(CarrierMotionObject* object) {
    if (object->inputCount == 0) return false;
    // Copied out before the shift, which overwrites slot 0. With three entries queued, those at 1
    // and 2 move to 0 and 1 and the count becomes 2.
    const Input input = object->input[0];
    std::copy(object->input + 1, object->input + object->inputCount, object->input);
    --object->inputCount;
    object->desiredVelocity = input.velocity;
    const float length = Length3(input.velocity);
    // A given heading wins over the direction of travel. Otherwise a velocity of (3, 0, 4) has
    // length 5 and gives (0.6, 0, 0.8). When both are zero the previous heading stays, which also
    // avoids dividing by zero.
    if (Length3(input.heading) > 0.0f)
        object->heading = input.heading;
    else if (length > 0.0f)
        object->heading = input.velocity * (1.0f / length);
    object->point = input.point;
    object->pointValid = 1;
    object->steerFlags = input.steerFlags;
    object->keepMoving = input.keepMoving;
    // Replaces just the stuck and hold bits and keeps the others. State 0x05 with an input that
    // only holds becomes 0x06: bit 0x04 survives, 0x01 is cleared and 0x02 is set.
    object->stateFlags = (object->stateFlags & ~(kStuck | kHold)) | (input.stuck != 0 ? kStuck : 0u) |
                         (input.hold != 0 ? kHold : 0u);
    return true;
}

CarrierPolicy* CarrierPolicy::Create(int32_t kind) {
    CarrierPolicy* policy = MakeZeroed<CarrierPolicy>();
    if (policy != nullptr) policy->kind = kind;
    return policy;
}

// After this Accepts refuses everyone. Binding the policy again does not clear the flag.
void CarrierPolicy::Shutdown(CarrierPolicy* policy) {
    policy->shutDown = 1;
    policy->bound = nullptr;
}

void CarrierPolicy::Destroy(CarrierPolicy* policy) {
    FreeMade(policy);
}

// Only the policy's own state and a non-null user decide; the side and flag have no effect.
bool CarrierPolicy::Accepts(const CarrierPolicy* policy, int32_t /*side*/, const WorldEntity* user,
                            int32_t /*flag*/) {
    return policy->shutDown == 0 && policy->refuses == 0 && user != nullptr;
}

GaitTestObject* GaitTestObject::Create() {
    return MakeZeroed<GaitTestObject>();
}

void GaitTestObject::Destroy(GaitTestObject* object) {
    FreeMade(object);
}

OccupantLink* OccupantLink::Create(const WorldEntity* carrier) {
    OccupantLink* link = MakeZeroed<OccupantLink>();
    if (link != nullptr) link->carrier = carrier;
    return link;
}

void OccupantLink::Destroy(OccupantLink* link) {
    FreeMade(link);
}

CarrierLocomotion* CarrierLocomotion::Create() {
    return MakeZeroed<CarrierLocomotion>();
}

void CarrierLocomotion::Destroy(CarrierLocomotion* locomotion) {
    FreeMade(locomotion);
}

void CarrierLocomotion::Play(CarrierLocomotion* locomotion, uint64_t clip, int32_t mode, uint32_t flags,
                             float speed) {
    locomotion->clip = clip;
    locomotion->mode = mode;
    locomotion->requestFlags = flags;
    locomotion->speed = speed;
    ++locomotion->plays;
}

// Shares the mode field with Play, so the later call of the two decides it. It does not count as a
// play.
void CarrierLocomotion::SetSpeedPair(CarrierLocomotion* locomotion, float a, float b, int32_t mode) {
    locomotion->speedPair[0] = a;
    locomotion->speedPair[1] = b;
    locomotion->mode = mode;
}

namespace {

// Carriers spawn and leave on the frame's workers.
std::mutex g_registryLock;
CarrierRegistry::Token g_tokens[CarrierRegistry::kCapacity];

std::mutex g_pointLock;
constexpr int32_t kPointCapacity = 256;
const void* g_points[kPointCapacity];
int32_t g_pointCount = 0;
int32_t g_pointAddCalls = 0;

}  // namespace

// A null carrier marks a free slot, so the carrier passed in must not be null. The token points
// into a static array and its address stays valid, but after Remove the same slot may be handed to
// another carrier, so a removed token must not be used again.
CarrierRegistry::Token* CarrierRegistry::Add(const WorldEntity* carrier) {
    std::lock_guard<std::mutex> guard(g_registryLock);
    for (Token& token : g_tokens) {
        if (token.carrier != nullptr) continue;
        token.carrier = carrier;
        return &token;
    }
    return nullptr;
}

void CarrierRegistry::Remove(Token* token) {
    std::lock_guard<std::mutex> guard(g_registryLock);
    if (token != nullptr) token->carrier = nullptr;
}

int32_t CarrierRegistry::Count() {
    std::lock_guard<std::mutex> guard(g_registryLock);
    return static_cast<int32_t>(std::count_if(std::begin(g_tokens), std::end(g_tokens),
                                              [](const Token& t) { return t.carrier != nullptr; }));
}

void CarrierRegistry::Reset() {
    std::lock_guard<std::mutex> guard(g_registryLock);
    for (Token& token : g_tokens) token.carrier = nullptr;
}

void CarrierPointList::Add(const void* point) {
    std::lock_guard<std::mutex> guard(g_pointLock);
    // Counted before the checks, so null points and points refused by a full list are included in
    // AddCalls.
    ++g_pointAddCalls;
    if (point == nullptr || g_pointCount >= kPointCapacity) return;
    g_points[g_pointCount++] = point;
}

// The last point fills the gap, so order is not kept: removing A from A, B, C leaves C, B. One
// call takes out one occurrence, so a point added twice needs two removals.
void CarrierPointList::Remove(const void* point) {
    std::lock_guard<std::mutex> guard(g_pointLock);
    const void** end = g_points + g_pointCount;
    const void** found = std::find(g_points, end, point);
    if (found == end) return;
    *found = g_points[--g_pointCount];
}

bool CarrierPointList::Contains(const void* point) {
    std::lock_guard<std::mutex> guard(g_pointLock);
    return std::find(g_points, g_points + g_pointCount, point) != g_points + g_pointCount;
}

int32_t CarrierPointList::Count() {
    std::lock_guard<std::mutex> guard(g_pointLock);
    return g_pointCount;
}

int32_t CarrierPointList::AddCalls() {
    std::lock_guard<std::mutex> guard(g_pointLock);
    return g_pointAddCalls;
}

void CarrierPointList::Reset() {
    std::lock_guard<std::mutex> guard(g_pointLock);
    // Old pointers stay in the array, but searches stop at the count and never reach them.
    g_pointCount = 0;
    g_pointAddCalls = 0;
}

namespace {

// The entities whose components are registered, one entry per registration. An entity that is
// gone no longer holds its place: the service gives room to the living.
std::mutex g_indexLock;
std::vector<EntityHandle> g_indexRegistrations;

// The caller must hold g_indexLock.
void PruneGone() {
    std::erase_if(g_indexRegistrations, [](const EntityHandle& h) { return !h.IsLive(); });
}

}  // namespace

// The component must be the address of a WorldEntity, because it is cast back from void to take a
// handle. The count and both index lists are only checked, not stored. Registering the same entity
// twice makes two entries, and each uses up capacity.
bool CarrierIndexService::Register(const void* component, int32_t count, const int32_t (&first)[5],
                                   const int32_t (&second)[5], int32_t /*optionA*/, int32_t /*optionB*/) {
    if (component == nullptr || count < 1) return false;
    for (int32_t i = 0; i < 5; ++i)
        if (first[i] < 0 || second[i] < 0) return false;
    std::lock_guard<std::mutex> guard(g_indexLock);
    // Pruned before the capacity test, so entities that are gone do not cause a refusal: 128
    // entries with two gone leave 126 and room for this one.
    PruneGone();
    if (static_cast<int32_t>(g_indexRegistrations.size()) >= kCapacity) return false;
    // The component registered is the registering entity's own.
    g_indexRegistrations.push_back(EntityHandle::FromEntity(static_cast<const WorldEntity*>(component)));
    return true;
}

// Prunes as well, so the number can fall between two calls with no other call made here.
int32_t CarrierIndexService::Registrations() {
    std::lock_guard<std::mutex> guard(g_indexLock);
    PruneGone();
    return static_cast<int32_t>(g_indexRegistrations.size());
}

void CarrierIndexService::Reset() {
    std::lock_guard<std::mutex> guard(g_indexLock);
    g_indexRegistrations.clear();
}
