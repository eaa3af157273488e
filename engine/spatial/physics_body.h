#pragma once

// A physics body of an entity: its placement, its bounding sphere (what picking tests),
// whether the simulation lets it sleep, the navigation polygon under it, its status and the
// object that simulates it, and the impacts it took. Headless, each call keeps what a caller
// could see. A placed body is a member of the kit's body collection with its collision info
// until it is destroyed; a copy is not a member.

#include <cstdint>

#include "engine/navigation/nav_mesh.h"
#include "engine/spatial/body_collection.h"
#include "engine/spatial/physics_object.h"
#include "engine/world/transform.h"

// The last impact a body took, as ApplyImpact handed it.
struct PhysicsImpactRecord {
    float strength = 0.0f;
    ImpactParameters record;
    uint64_t tag = 0;
    int32_t kind = -1;  // the event kind of a grouped impact; -1 for a per-point one
    const void* constants = nullptr;
    int32_t extra = 0;  // the call's fourth argument, which the game passes as 0
};

struct PhysicsBody {
    Transform transform;
    Vec4 sphereCentre;
    float sphereRadius = 0.0f;
    uint8_t asleep = 0;
    uint32_t refreshes = 0;  // placements taken from the owner
    uint32_t updates = 0;
    uint32_t stops = 0;
    uint64_t polygonRef = 0;  // 0 while the entity stands off the navigation surface
    Vec4 extents{};           // half the body's box along its own x, y and z
    // Status bits (the low six are the body's kind) and a second word of flags.
    static constexpr uint32_t kKindMask = 0x3f;
    uint32_t status = 0;
    uint32_t flags2 = 0;
    uint32_t id = 0;
    PhysicsObject* object = nullptr;  // null for a body nothing simulates
    PhysicsImpactRecord lastImpact;
    uint32_t impactCount = 0;
    ImpactParameters lastNotice;  // what the last notification of one of its parts carried
    uint32_t noticeCount = 0;
    uint32_t collisionInfo = 0;
    BodyMembership membership;
    // The motion of the part the body simulates (BodyPart's motion calls); the part keeps its
    // pose and linear velocity, the body the rest.
    Vec4 angularVelocity;
    Transform targetPose;
    uint32_t partState = 0;  // kPartKinematic in the low bits, the bits of body_part_motion.h
    uint32_t partKind = 0;
    uint32_t countWord = 0;
    uint8_t recordFlags = 0;
    uint8_t simulated = 0;
    uint8_t moving = 0;  // what CheckMotion answers
    int32_t damageMode = 0;
    int32_t boneIndex = -1;  // the skeleton bone the part hangs from
    float limits[3] = {};
    float limitValue = 0.0f;
    Vec4 impulseSum;
    Vec4 lastImpulsePoint;
    uint32_t impulseCount = 0;
    uint32_t resetCount = 0;
    uint32_t motionA = 0;  // SetMotionA and SetMotionB calls
    uint32_t motionB = 0;

    static void Sleep(PhysicsBody* body) { body->asleep = 1; }
    static void Wake(PhysicsBody* body) { body->asleep = 0; }
    // The body takes the owner's placement; its sphere moves with it.
    static void Refresh(PhysicsBody* body, const Transform& transform);
    static void Update(PhysicsBody* body) { ++body->updates; }
    static void Stop(PhysicsBody* body) { ++body->stops; }
    // The entity stands at `position` now: the polygon under it becomes the body's, and the
    // body joins the collection there (or moves there).
    static void Place(PhysicsBody* body, const Vec4& position);
    static void SetCollisionInfo(PhysicsBody* body, uint32_t info) { body->collisionInfo = info; }
    static uint64_t GetPolygonRef(const PhysicsBody* body) { return body->polygonRef; }
    // What the body gives for a layer of the world it stands in: on the navigation layer the
    // polygon under it; it keeps nothing of any other layer (0).
    static constexpr int32_t kNavigationLayer = 1;
    static uint64_t GetLayerValue(const PhysicsBody* body, int32_t layer) {
        return layer == kNavigationLayer ? body->polygonRef : 0;
    }
    // Whether the segment from a to b (in the body's own frame) meets the body's box. The flag
    // and the extra record are the engine's query options, not read here.
    static bool TestSegment(const PhysicsBody* body, const Vec4& a, const Vec4& b, int32_t flag,
                            const void* extra);
    static uint32_t GetId(const PhysicsBody* body) { return body->id; }
    static uint32_t GetKind(const PhysicsBody* body) { return body->status & kKindMask; }
    // A per-point impact (kind -1) or a grouped one of the event's kind.
    static void ApplyImpact(PhysicsBody* body, float strength, const ImpactParameters& record, int32_t extra,
                            uint64_t tag, int32_t kind, const void* constants);
    // The two motion modes the door's update step switches its hinge body between.
    static void SetMotionA(PhysicsBody* body) { ++body->motionA; }
    static void SetMotionB(PhysicsBody* body) { ++body->motionB; }
};
