/*
 * Keeps a plate hanging by solving its four ropes as velocity corrections on one rigid body of
 * unit mass. AddFromData files the rope names and anchors in the name registry, and SpawnInit
 * looks them up by definition, so a plate spawned before its data is filed is turned away. The
 * component's tick calls Simulate, which retries Initialise until the carriers resolve or the
 * plate is marked failed, and from then on runs Step followed by AttachRopes. Hit messages change
 * the same two velocities that Step integrates. The atomic counters are shared by all plates and
 * feed the run summary.
 */
#include "entities/types/suspended_plate.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/animation/character_pose.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/data/data_loader.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_channels.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "entities/base/class_registry.h"
#include "entities/events/event_message.h"

ClassDescriptor SuspendedPlateEntity::descriptor{};
// A correction of a quarter of the wanted change per rope settles the plate without
// overshooting its turn.
PlateStaticRecord SuspendedPlateEntity::staticRecord{4, 0.25f, 0.1f};
float SuspendedPlateEntity::fixedStep = 0.0f;
uint8_t SuspendedPlateEntity::debugDraw = 0;

namespace {

const bool kRegistered = RegisterClass<SuspendedPlateEntity>(SuspendedPlateEntity::kTypeHash, kPropEntityType,
                                                             0, ClassFactoryOf<SuspendedPlateEntity>);

// The rope names' texts of rope i: the corner's and the rope end's index in PlateRopeNames.
constexpr int32_t kCornerText[4] = {0, 2, 6, 4};
// Both tables swap the last two ropes, because the texts list corner 3 before corner 2: rope 2
// takes texts 6 and 7, rope 3 takes texts 4 and 5.
constexpr int32_t kRopeEndText[4] = {1, 3, 7, 5};
// Rope i's length slot in the anchor record.
constexpr int32_t kLengthSlot[4] = {0, 1, 3, 2};
// FindBoneByHash compares at most this many characters of a name; the rest is cut off.
constexpr int32_t kMaxBoneName = 255;

// Follows constructor and destructor, so ResetPlateCounts leaves it alone.
std::atomic<int32_t> g_live{0};
std::atomic<int32_t> g_initialised{0};
std::atomic<int32_t> g_failed{0};
std::atomic<int32_t> g_steps{0};
std::atomic<int32_t> g_taut{0};
std::atomic<int32_t> g_hits{0};
std::atomic<int32_t> g_inert{0};
std::atomic<float> g_lastSpeed{0.0f};

std::string DescribePlates() {
    const PlateCounts c = GetPlateCounts();
    char speed[32];
    std::snprintf(speed, sizeof(speed), "%.4f", static_cast<double>(c.lastSpeed));
    return std::to_string(c.initialised) + " initialised, " + std::to_string(c.failed) + " failed, " +
           std::to_string(c.steps) + " steps, " + std::to_string(c.tautCorrections) + " rope corrections, " +
           std::to_string(c.hits) + " hits, " + std::to_string(c.inert) + " inert, last speed " + speed;
}

const RunSummary::Registration kPlateSummary{"suspended plates", &DescribePlates};

// What the data filed: kept for the whole program, since plates point into it.
struct FiledPlate {
    // names.texts points into these strings, so the pointers have to be set after the plate has
    // reached its final place.
    std::string texts[8];
    PlateRopeNames names{};
    PlateAnchorRecord anchors{};
};
struct FiledPlates {
    std::mutex lock;
    // emplace_back on a deque leaves references to the earlier plates valid, and the registry
    // holds such addresses. A vector would move the plates as it grew.
    std::deque<FiledPlate> plates;
    std::vector<PlateSetUpEntry> entries;
    PlateSetUpTable table{};
};
FiledPlates& Filed() {
    // Built on the first call and never deleted, so registered addresses stay valid even while
    // other statics are destroyed.
    static auto* filed = new FiledPlates;
    return *filed;
}

// This is the inverse only for a unit quaternion. Step relies on that to turn the corners back, so
// StepRotation has to return a normalised one.
Quat Conjugate(const Quat& q) {
    return Quat{-q.x, -q.y, -q.z, q.w};
}

Quat Normalise(const Quat& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero or NaN length fails the comparison and gives the default Quat instead of a division.
    return length > 0.0f ? Quat{q.x / length, q.y / length, q.z / length, q.w / length} : Quat{};
}

Vec4 Rotate(const Quat& q, const Vec4& v) {
    const Transform frame{Vec4{}, q};
    return Transform::Rotate(&frame, v);
}

// The rotation of a step of dt at the angular velocity.
Quat StepRotation(const Vec4& angular, float dt) {
    // Normalising (s * angular, cos) turns by 2 * atan(speed * tan(dt / 2)), which is close to
    // speed * dt while that is small. At speed 10 and dt 0.1 the turn is about 0.93 radians. A
    // zero velocity gives the identity without dividing by the length of an axis.
    const float s = std::sin(dt * 0.5f);
    return Normalise(Quat{s * angular.x, s * angular.y, s * angular.z, std::cos(dt * 0.5f)});
}

bool IsFinite(const Vec4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Scaling keeps the direction. `largest` must be the root of `limitSquared`, as 20 is of 400, or
// the speed would jump at the limit. A speed of 40 has the square 1600, so it is multiplied by 20
// / 40 = 0.5.
void Limit(Vec4* v, float limitSquared, float largest) {
    const float squared = Dot3(*v, *v);
    if (squared > limitSquared) *v = *v * (largest / std::sqrt(squared));
}

Vec4 BonePosition(const CharacterPose* pose, int32_t bone) {
    return pose->bones[bone].position;
}

const char* TextOfBone(const CharacterPose* pose, int32_t bone) {
    return SkeletonSetups::BoneNameText(pose->setup.names[bone]);
}

}  // namespace

SuspendedPlateEntity::SuspendedPlateEntity() {
    typeRecord = ClassRecord<SuspendedPlateEntity>();
    ++g_live;
}

SuspendedPlateEntity::~SuspendedPlateEntity() {
    --g_live;
}

SuspendedPlateEntity* SuspendedPlateEntity::Cast(WorldEntity* entity) {
    return CheckedCast<SuspendedPlateEntity>(entity);
}

int32_t SuspendedPlateEntity::LiveCount() {
    return g_live.load();
}

void SuspendedPlateEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    PropEntity::SpawnInit(out, params);
    if (out->code >= 1) return;
    Entity::SetTickMode(this, 3);
    initialised = 0;
    failed = 0;
    NamedRef::InitEmpty(&ropeNames);
    NamedRef::InitEmpty(&anchorSetUp);
    // The first entry for the definition wins. Without a table or a matching entry both references
    // stay empty and the spawn ends with kNoSetUp.
    if (const auto* table = static_cast<const PlateSetUpTable*>(NameRegistry::Get(kSetUpTableKey))) {
        for (int32_t i = 0; i < table->count; ++i) {
            if (table->entries[i].definition != definitionName) continue;
            NamedRef::Assign(&ropeNames, NamedRef::InitFromId(table->entries[i].ropeNames));
            NamedRef::Assign(&anchorSetUp, NamedRef::InitFromId(table->entries[i].anchors));
            break;
        }
    }
    if (NamedRef::IsSet(&ropeNames) && NamedRef::IsSet(&anchorSetUp)) {
        PlateShape::Init(&shape, 3, 3);
        return;
    }
    LogToChannel(1, "suspended plate %d: no plate set-up for definition %016llx", id,
                 static_cast<unsigned long long>(definitionName));
    *out = SpawnResult{kNoSetUp, nullptr};
}

void SuspendedPlateEntity::HandleMessage(NamedMessage* message) {
    if (message->id != kHitEvent || initialised == 0 || failed != 0) return;
    const EventMessage* record = GetFirstListItem(message);
    // The first point is the only one used, so an empty list must be caught before points[0] is
    // read.
    if (record == nullptr || record->hit.pointCount == 0) return;
    const HitPoint& first = record->hit.points[0];
    // A hit at no finite point cannot push the plate: it is left alone.
    if (!IsFinite(first.position) || !IsFinite(first.direction)) {
        LogToChannel(1, "suspended plate %d: a hit without a finite point is ignored", id);
        return;
    }
    ++g_hits;
    // With the scale at 0.1, a strength of 20 along a unit direction is a push of 2, and at
    // inverse mass 1 the centre's speed changes by 2.
    AddForceAtPoint(first.position, first.direction * (record->strength * staticRecord.hitImpulseScale));
}

// The force acts as an impulse: no time step enters, so the velocities change at once. The turn
// comes from the lever arm crossed with the push, so a push through the centre only moves the
// plate. Both results are checked before either is stored, which leaves the old velocities in
// place when a push is not finite. The initialised check also ensures that the inertia is above
// zero.
void SuspendedPlateEntity::AddForceAtPoint(const Vec4& point, const Vec4& force) {
    if (initialised == 0 || failed != 0) return;
    const Vec4 linear = linearVelocity + force * inverseMass;
    const Vec4 angular = angularVelocity + Cross3(point - transform.position, force) * (1.0f / inertia);
    if (!IsFinite(linear) || !IsFinite(angular)) {
        LogToChannel(1, "suspended plate %d: a push gave no finite speed; the plate stops", id);
        failed = 1;
        ++g_inert;
        return;
    }
    linearVelocity = linear;
    angularVelocity = angular;
}

// Index i here is rope i in Step and AttachRopes, so the order must match that of the corners or
// the ropes would cross. The bone indices are not checked: they are valid once Initialise has
// succeeded.
bool SuspendedPlateEntity::GetAnchorPoints(Vec4 (&out)[4]) const {
    const CharacterPose* one = SpawnPoses::Of(carrier1.Resolve());
    const CharacterPose* two = SpawnPoses::Of(carrier2.Resolve());
    if (one == nullptr || two == nullptr) return false;
    out[0] = BonePosition(two, carrier2Anchors[0]);
    out[1] = BonePosition(two, carrier2Anchors[1]);
    out[2] = BonePosition(one, carrier1Anchors[1]);
    out[3] = BonePosition(one, carrier1Anchors[0]);
    return true;
}

float SuspendedPlateEntity::GetRopeLength(int32_t rope) const {
    const auto* anchors = static_cast<const PlateAnchorRecord*>(NamedRef::Get(&anchorSetUp));
    if (anchors == nullptr || rope < 0 || rope > 3) return 0.0f;
    // Slots 2 and 3 are swapped: stored lengths 2, 2, 3, 4 make rope 2 four long and rope 3 three
    // long. A stored 0 is a real length and pulls the corner onto its anchor.
    const float stored = anchors->lengths[kLengthSlot[rope]];
    return stored < 0.0f ? restLengths[rope] : stored;
}

const char* SuspendedPlateEntity::GetRopeName(int32_t rope, bool corner) const {
    const auto* names = static_cast<const PlateRopeNames*>(NamedRef::Get(&ropeNames));
    if (names == nullptr || rope < 0 || rope > 3) return nullptr;
    return names->texts[corner ? kCornerText[rope] : kRopeEndText[rope]];
}

void SuspendedPlateEntity::AttachRopes() {
    CharacterPose* pose = SpawnPoses::Of(this);
    Vec4 anchors[4];
    // The bone indices may still be -1 before initialisation, so this test has to come before any
    // of them is used.
    if (initialised == 0 || pose == nullptr || !GetAnchorPoints(anchors)) return;
    for (int32_t rope = 0; rope < 4; ++rope)
        CharacterPose::TranslateBone(pose, ropeEndBones[rope],
                                     anchors[rope] - BonePosition(pose, ropeEndBones[rope]));
}

int32_t SuspendedPlateEntity::FindBoneByText(const CharacterPose* pose, const char* text) {
    Check(pose != nullptr && text != nullptr, "plate bone search", "a pose and a text");
    for (int32_t bone = 0; bone < pose->setup.boneCount; ++bone) {
        const char* name = TextOfBone(pose, bone);
        if (name != nullptr && std::strstr(name, text) != nullptr) return bone;
    }
    return -1;
}

// Hashes the whole name first, then drops one character at a time: "arm_l" is tried as "arm_l",
// "arm_", "arm", "ar" and "a". Bones are taken in index order, so an earlier bone with a matching
// prefix wins over a later one whose full name matches.
int32_t SuspendedPlateEntity::FindBoneByHash(const CharacterPose* pose, uint64_t hash) {
    Check(pose != nullptr, "plate bone search", "a pose");
    for (int32_t bone = 0; bone < pose->setup.boneCount; ++bone) {
        const char* name = TextOfBone(pose, bone);
        if (name == nullptr) continue;
        char copy[kMaxBoneName + 1];
        std::snprintf(copy, sizeof(copy), "%s", name);
        for (size_t length = std::strlen(copy); length >= 1; --length) {
            if (HashName64(copy, length) == hash) return bone;
        }
    }
    return -1;
}

// False has two meanings. With failed set, Simulate gives up on the plate; with failed still 0, a
// carrier has not resolved yet and the next tick tries again from the top.
bool SuspendedPlateEntity::Initialise() {
    const auto* anchors = static_cast<const PlateAnchorRecord*>(NamedRef::Get(&anchorSetUp));
    CharacterPose* pose = SpawnPoses::Of(this);
    if (anchors == nullptr || pose == nullptr) {
        LogToChannel(1, "suspended plate %d: no anchors or no skeleton", id);
        failed = 1;
        return false;
    }
    carrier1 = EntityHandle::FromEntity(World::FindEntityByName(anchors->carrier1));
    carrier2 = EntityHandle::FromEntity(World::FindEntityByName(anchors->carrier2));
    const CharacterPose* one = SpawnPoses::Of(carrier1.Resolve());
    // An absent carrier means waiting. One that resolves but has no pose goes on, gets -1 for both
    // anchors and fails the plate.
    if (carrier1.Resolve() == nullptr) return false;
    const uint64_t oneNames[2] = {anchors->carrier1AnchorA, anchors->carrier1AnchorB};
    for (int32_t i = 0; i < 2; ++i) {
        carrier1Anchors[i] = one != nullptr ? FindBoneByHash(one, oneNames[i]) : -1;
        if (carrier1Anchors[i] >= 0) continue;
        LogToChannel(1, "suspended plate %d: carrier 1 has no anchor bone %016llx", id,
                     static_cast<unsigned long long>(oneNames[i]));
        failed = 1;
    }
    const CharacterPose* two = SpawnPoses::Of(carrier2.Resolve());
    if (carrier2.Resolve() == nullptr) return false;
    const uint64_t twoNames[2] = {anchors->carrier2AnchorA, anchors->carrier2AnchorB};
    for (int32_t i = 0; i < 2; ++i) {
        carrier2Anchors[i] = two != nullptr ? FindBoneByHash(two, twoNames[i]) : -1;
        if (carrier2Anchors[i] >= 0) continue;
        LogToChannel(1, "suspended plate %d: carrier 2 has no anchor bone %016llx", id,
                     static_cast<unsigned long long>(twoNames[i]));
        failed = 1;
    }
    for (int32_t rope = 0; rope < 4; ++rope) {
        cornerBones[rope] = -1;
        ropeEndBones[rope] = -1;
        const char* cornerText = GetRopeName(rope, true);
        const char* endText = GetRopeName(rope, false);
        for (int32_t bone = 0; bone < pose->setup.boneCount; ++bone) {
            const char* name = TextOfBone(pose, bone);
            if (name == nullptr) continue;
            // The scan does not stop at a match, so the last matching bone is kept. The corner
            // text is tested first: with the texts "c0" and "c0_end", a bone named "c0_end" would
            // count as the corner and never as the rope end.
            if (cornerText != nullptr && std::strstr(name, cornerText) != nullptr) {
                cornerBones[rope] = bone;
            } else if (endText != nullptr && std::strstr(name, endText) != nullptr) {
                ropeEndBones[rope] = bone;
            }
        }
        for (const auto& [bone, text] :
             {std::pair{cornerBones[rope], cornerText}, {ropeEndBones[rope], endText}}) {
            if (bone >= 0) continue;
            LogToChannel(1, "suspended plate %d: no bone named with \"%s\"", id, text != nullptr ? text : "");
            failed = 1;
        }
    }
    // Tested only after all the searches, so that one pass logs the missing bones of the carriers
    // and of the plate together.
    if (failed != 0) {
        ++g_failed;
        return false;
    }
    Vec4 corners[4];
    for (int32_t rope = 0; rope < 4; ++rope) {
        corners[rope] = BonePosition(pose, cornerBones[rope]);
        // Measured before this class moves the rope ends, since AttachRopes does nothing until
        // initialised is set.
        restLengths[rope] = Length3(corners[rope] - BonePosition(pose, ropeEndBones[rope]));
    }
    PlateShape::SetCorners(&shape, corners, transform, 1);
    linearVelocity = Vec4{};
    angularVelocity = Vec4{};
    inverseMass = 1.0f;
    // Corners 1 and 3 are the neighbours of corner 0, so these are two adjacent sides. Sides of 3
    // and 4 give (9 + 16) / 12, about 2.08: the inertia of a flat rectangle of unit mass about the
    // axis through its centre and across its face. The one number serves for turns about every
    // axis.
    const float w = Length3(corners[0] - corners[1]);
    const float d = Length3(corners[0] - corners[3]);
    inertia = (w * w + d * d) / kInertiaDivisor;
    // The negated test catches NaN as well as the zero of corners that coincide. Step and
    // AddForceAtPoint divide by this value.
    if (!(inertia > 0.0f)) {
        failed = 1;
        ++g_failed;
        return false;
    }
    initialised = 1;
    ++g_initialised;
    return true;
}

void SuspendedPlateEntity::Simulate() {
    if (failed != 0) return;
    if (initialised == 0 && !Initialise()) return;
    const float dt = fixedStep > 0.0f ? fixedStep : GetFrameDeltaTime();
    // Step divides by dt, so a frame without time is skipped. Initialisation has already had its
    // turn by then.
    if (!(dt > 0.0f)) return;
    Step(dt);
    AttachRopes();
}

void SuspendedPlateEntity::Step(float dt) {
    Vec4 anchors[4];
    // A carrier that went after initialisation: nothing holds the plate, so it waits where it
    // is until both carriers resolve again.
    if (!GetAnchorPoints(anchors)) {
        carrierLost = 1;
        // Clearing the speeds makes the plate start from rest when the carriers return.
        linearVelocity = Vec4{};
        angularVelocity = Vec4{};
        return;
    }
    carrierLost = 0;
    const CharacterPose* pose = SpawnPoses::Of(this);
    Vec4 p = transform.position;
    Quat q0 = transform.rotation;
    Vec4 o[4];
    for (int32_t i = 0; i < 4; ++i) {
        Transform model;
        CharacterPose::GetBoneModelTransform(pose, cornerBones[i], &model);
        // The offsets are turned but not moved, so they can be rotated forward and back without
        // regard to the plate's position.
        o[i] = Rotate(q0, model.position);
        o[i].w = 0.0f;
    }
    // The speed changes first and the position then uses the new speed, which is steadier than the
    // reverse order. A dt of 0.1 adds 0.98 of downward speed.
    linearVelocity.y += dt * kGravity;
    Vec4 pNext = p + linearVelocity * dt;
    Quat q = StepRotation(angularVelocity, dt);
    Quat qNext = QuatMultiply(q, q0);
    for (Vec4& corner : o) corner = Rotate(q, corner);
    PlateShape::Update(&shape, Transform{pNext, qNext}, 0);

    // Each rope works on the speeds left by the one before, and repeated passes let the four
    // settle together. Between ropes, pNext, q, qNext and o must describe the end of the step at
    // the current speeds.
    for (int32_t iteration = 0; iteration < staticRecord.iterations; ++iteration) {
        for (int32_t i = 0; i < 4; ++i) {
            const Vec4 d = anchors[i] - (pNext + o[i]);
            const float l = GetRopeLength(i);
            const float distanceSquared = Dot3(d, d);
            // A NaN distance also counts as slack. Past this line the distance is above zero, so
            // dividing by it holds even for a rope of length 0.
            if (!(distanceSquared > l * l)) continue;  // slack
            ++g_taut;
            // The start of the step is recovered by undoing the prediction. That works only with
            // the velocities that made it, so it has to happen before they change.
            p = pNext - linearVelocity * dt;
            const Quat back = Conjugate(q);
            q0 = QuatMultiply(back, qNext);
            for (Vec4& corner : o) corner = Rotate(back, corner);
            const float distance = std::sqrt(distanceSquared);
            // The speed that would take the corner from its place at the start of the step to one
            // rope length from the anchor. Take an anchor at height 5, a length of 4, dt 0.1 and a
            // corner going from 0.5 to 0: the target is height 1 and the wanted speed (1 - 0.5) /
            // 0.1 = 5. The corner moves at -5, so the change is 10, of which a correction of 0.25
            // adds 2.5 to the linear velocity.
            const Vec4 wanted = ((anchors[i] - d * (l / distance)) - (p + o[i])) * (1.0f / dt);
            const Vec4 change = wanted - (linearVelocity + Cross3(angularVelocity, o[i]));
            const Vec4 impulse = change * (inverseMass * staticRecord.correction);
            linearVelocity = linearVelocity + impulse * (1.0f / inverseMass);
            angularVelocity = angularVelocity + Cross3(o[i], impulse) * (1.0f / inertia);
            // Returning here leaves the transform unwritten, so the plate stays at its last
            // finished pose.
            if (!IsFinite(linearVelocity) || !IsFinite(angularVelocity)) {
                LogToChannel(1, "suspended plate %d: its speeds are no longer finite; the plate stops", id);
                failed = 1;
                ++g_inert;
                return;
            }
            // Capped before the prediction is redone, so that pNext and the next rope work with
            // the limited speeds.
            Limit(&linearVelocity, kLinearLimitSquared, kLargestLinearSpeed);
            Limit(&angularVelocity, kAngularLimitSquared, kLargestAngularSpeed);
            pNext = p + linearVelocity * dt;
            q = StepRotation(angularVelocity, dt);
            qNext = QuatMultiply(q, q0);
            for (Vec4& corner : o) corner = Rotate(q, corner);
        }
    }
    if (debugDraw != 0) DrawRopes(pNext, o, anchors);
    // The entity's transform changes only here, after all ropes are done. Setting w and
    // normalising the rotation stop rounding errors from building up from step to step.
    transform.position = Vec4{pNext.x, pNext.y, pNext.z, 1.0f};
    transform.rotation = Normalise(qNext);
    ++g_steps;
    g_lastSpeed.store(Length3(linearVelocity));
}

void SuspendedPlateEntity::DrawRopes(const Vec4& position, const Vec4 (&corners)[4],
                                     const Vec4 (&anchors)[4]) const {
    DebugDrawStyle params;
    DebugDraw::InitParams(&params);
    // The second marker lies on the line from anchor to corner, one rope length from the anchor.
    // An anchor 4 above the corner with a length of 3 puts it 1 above the corner; on a slack rope
    // it lies beyond the corner.
    for (int32_t i = 0; i < 4; ++i) {
        const Vec4 corner = position + corners[i];
        DebugDraw::DrawPointMarker(params, corner, kCornerColour, kMarkerSize, 0);
        const Vec4 toAnchor = anchors[i] - corner;
        const float distance = Length3(toAnchor);
        if (!(distance > 0.0f)) continue;  // the corner is on its anchor: no direction to reach along
        DebugDraw::DrawPointMarker(params, anchors[i] - toAnchor * (GetRopeLength(i) / distance),
                                   kRopeReachColour, kMarkerSize, 0);
    }
}

void SuspendedPlateEntity::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // The base class cannot know of the shape, so the shape is adjusted separately with the same
    // delta and range.
    PropEntity::Relocate(delta, oldBegin, oldEnd);
    PlateShape::Relocate(&shape, delta, oldBegin, oldEnd);
}

void* SuspendedPlateEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &staticRecord);
}

LogicComponent* SuspendedPlateEntity::CreateLogicComponent(void* argument) {
    auto* component = new SuspendedPlateComponent;
    component->argument = argument;
    return component;
}

void SuspendedPlateComponent::Tick() {
    if (SuspendedPlateEntity* plate = SuspendedPlateEntity::Cast(entity)) plate->Simulate();
    EntityTicker::Step(this);
}

// ---- the data's plates ----

bool SuspendedPlateEntity::AddFromData(uint64_t key, const PropertyTree* data, const char** whyRefused) {
    // All values are read into a local plate first. The lock is taken and the registry changed
    // only after the last check, so a refused plate leaves nothing behind.
    const PropertyValue* ropes = data->Find(HashName64("ropes"));
    if (ropes == nullptr || ropes->kind != PropertyKind::kList || ropes->tree == nullptr ||
        ropes->tree->Count() != 8) {
        *whyRefused = "its \"ropes\" is not a list of eight texts";
        return false;
    }
    FiledPlate plate;
    for (size_t i = 0; i < 8; ++i) {
        const PropertyValue* text = ropes->tree->At(i);
        if (text->kind != PropertyKind::kText || text->text.empty()) {
            *whyRefused = "its \"ropes\" is not a list of eight texts";
            return false;
        }
        plate.texts[i] = text->text;
    }
    const PropertyTree* carriers[2] = {data->GetTree(HashName64("carrier1")),
                                       data->GetTree(HashName64("carrier2"))};
    // "lengths" may be left out, and -1 then makes GetRopeLength use the measured lengths. If
    // present, it must read as four numbers.
    float lengths[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    if (carriers[0] == nullptr || carriers[1] == nullptr ||
        (data->Find(HashName64("lengths")) != nullptr &&
         !WorldBuild::ReadNumbers(data, "lengths", 4, 1000.0f, lengths))) {
        *whyRefused = "it has no \"carrier1\" and \"carrier2\", or its \"lengths\" are not four numbers";
        return false;
    }
    PlateAnchorRecord& a = plate.anchors;
    a.carrier1 = WorldBuild::ReadKeyText(carriers[0], "name");
    a.carrier1AnchorA = WorldBuild::ReadKeyText(carriers[0], "anchorA");
    a.carrier1AnchorB = WorldBuild::ReadKeyText(carriers[0], "anchorB");
    a.carrier2 = WorldBuild::ReadKeyText(carriers[1], "name");
    a.carrier2AnchorA = WorldBuild::ReadKeyText(carriers[1], "anchorA");
    a.carrier2AnchorB = WorldBuild::ReadKeyText(carriers[1], "anchorB");
    for (int32_t i = 0; i < 4; ++i) a.lengths[i] = lengths[i];
    FiledPlates& filed = Filed();
    const std::lock_guard hold(filed.lock);
    FiledPlate& kept = filed.plates.emplace_back(std::move(plate));
    // The pointers come from the kept copy, not the local: a short string can store its characters
    // inside the string object itself.
    for (int32_t i = 0; i < 8; ++i) kept.names.texts[i] = kept.texts[i].c_str();
    const uint64_t namesId = HashName64(std::string_view("plateRopes")) ^ key;
    const uint64_t anchorsId = HashName64(std::string_view("plateAnchors")) ^ key;
    NameRegistry::Register(namesId, &kept.names);
    NameRegistry::Register(anchorsId, &kept.anchors);
    filed.entries.push_back({key, namesId, anchorsId});
    // push_back may move the entries, so pointer and count are taken afresh for each plate. The
    // table itself keeps its address.
    filed.table = PlateSetUpTable{static_cast<int32_t>(filed.entries.size()), filed.entries.data()};
    NameRegistry::Register(kSetUpTableKey, &filed.table);
    return true;
}

void SuspendedPlateEntity::ResetSetUps() {
    FiledPlates& filed = Filed();
    const std::lock_guard hold(filed.lock);
    // Only the registrations and the table are dropped. The filed plates stay in the deque, so
    // pointers taken from the registry earlier remain valid.
    for (const PlateSetUpEntry& entry : filed.entries) {
        NameRegistry::Unregister(entry.ropeNames);
        NameRegistry::Unregister(entry.anchors);
    }
    NameRegistry::Unregister(kSetUpTableKey);
    filed.entries.clear();
    filed.table = PlateSetUpTable{};
}

PlateCounts GetPlateCounts() {
    // Each counter is loaded on its own, so while plates are running the values can come from
    // slightly different moments.
    return {g_initialised.load(), g_failed.load(), g_steps.load(),    g_taut.load(),
            g_hits.load(),        g_inert.load(),  g_lastSpeed.load()};
}

void ResetPlateCounts() {
    g_initialised = 0;
    g_failed = 0;
    g_steps = 0;
    g_taut = 0;
    g_hits = 0;
    g_inert = 0;
    g_lastSpeed = 0.0f;
}
