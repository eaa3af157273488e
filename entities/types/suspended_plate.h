#pragma once

// A rigid plate hung between two carrier entities by four ropes, each from a corner bone of the
// plate to an anchor bone of a carrier. Every frame the plate falls as one rigid body, the
// taut ropes hold it, its speeds are limited and hits push it; the rope-end bones of the plate
// are moved onto the anchors so that the ropes are drawn between them.

#include <cstdint>

#include "engine/data/named_ref.h"
#include "engine/spatial/plate_shape.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/base/entity_base.h"

class PropertyTree;
struct CharacterPose;

// Eight texts matched within bone names: corner 0, rope-end 0, corner 1, rope-end 1, corner 3,
// rope-end 3, corner 2, rope-end 2.
struct PlateRopeNames {
    const char* texts[8];
};

// The carriers by script id with their anchor bones' name hashes, and the four rope lengths in
// the order 0, 1, 3, 2 (negative: the measured rest length).
struct PlateAnchorRecord {
    uint64_t carrier2;
    uint64_t carrier2AnchorA;
    uint64_t carrier2AnchorB;
    uint64_t carrier1;
    uint64_t carrier1AnchorA;
    uint64_t carrier1AnchorB;
    float lengths[4];
};

struct PlateSetUpEntry {
    uint64_t definition;
    uint64_t ropeNames;
    uint64_t anchors;
};
struct PlateSetUpTable {
    int32_t count;
    const PlateSetUpEntry* entries;
};

// The class's static record.
struct PlateStaticRecord {
    int32_t iterations;
    float correction;  // k
    float hitImpulseScale;
};

class SuspendedPlateEntity : public PropEntity {
public:
    static constexpr uint64_t kTypeHash = 0x1a430de0969f10af;
    static constexpr uint64_t kSetUpTableKey = 0x83800c313a7f717b;
    static constexpr int32_t kNoSetUp = 0xcf10000;
    static constexpr uint64_t kHitEvent = 0x41431f2bbdc5fd3d;
    static ClassDescriptor descriptor;

    // Class constants.
    static constexpr float kGravity = -9.8f;
    static constexpr float kInertiaDivisor = 12.0f;
    static constexpr float kLinearLimitSquared = 400.0f;
    static constexpr float kLargestLinearSpeed = 20.0f;
    static constexpr float kAngularLimitSquared = 100.0f;
    static constexpr float kLargestAngularSpeed = 10.0f;
    static PlateStaticRecord staticRecord;
    // The fixed step; 0 takes the frame time.
    static float fixedStep;
    // The class's debug switch: while on, each step marks every corner and where its rope's
    // length reaches from the anchor.
    static uint8_t debugDraw;
    static constexpr uint32_t kCornerColour = 0xffff00ff;
    static constexpr uint32_t kRopeReachColour = 0xff0000ff;
    static constexpr float kMarkerSize = 0.05f;

    SuspendedPlateEntity();
    ~SuspendedPlateEntity() override;
    static SuspendedPlateEntity* Cast(WorldEntity* entity);
    static int32_t LiveCount();

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    void* StaticLookup(void* argument) override;
    LogicComponent* CreateLogicComponent(void* argument) override;

    // The per-frame work: the first update until it succeeds or fails, then the simulation.
    void Simulate();
    // Pushes the plate at the world point; only once initialised.
    void AddForceAtPoint(const Vec4& point, const Vec4& force);
    // The anchors of ropes 0 to 3: carrier 2's a and b, carrier 1's b and a. False (out
    // untouched) while a carrier does not resolve.
    bool GetAnchorPoints(Vec4 (&out)[4]) const;
    float GetRopeLength(int32_t rope) const;
    const char* GetRopeName(int32_t rope, bool corner) const;
    // Moves the rope-end bones onto the anchors.
    void AttachRopes();

    // The first bone whose name contains the text, -1 for none.
    static int32_t FindBoneByText(const CharacterPose* pose, const char* text);
    // The first bone whose name, or a prefix of it, hashes to `hash`; -1 for none.
    static int32_t FindBoneByHash(const CharacterPose* pose, uint64_t hash);

    // Files the plates the data describes ("plates": {"key": definition, "ropes": eight texts,
    // "carrier1"/"carrier2": {"id", "anchorA", "anchorB"}, "lengths": four numbers}).
    static bool AddFromData(uint64_t key, const PropertyTree* data, const char** whyRefused);
    static void ResetSetUps();

    uint8_t initialised = 0;
    uint8_t failed = 0;
    NamedRef ropeNames{};
    NamedRef anchorSetUp{};
    EntityHandle carrier1;
    int32_t carrier1Anchors[2] = {-1, -1};
    EntityHandle carrier2;
    int32_t carrier2Anchors[2] = {-1, -1};
    float restLengths[4] = {};
    int32_t cornerBones[4] = {-1, -1, -1, -1};
    int32_t ropeEndBones[4] = {-1, -1, -1, -1};
    Vec4 linearVelocity{};
    Vec4 angularVelocity{};
    float inverseMass = 0.0f;
    float inertia = 0.0f;
    PlateShape shape;
    uint8_t carrierLost = 0;  // a carrier went after initialisation: the plate is held still

private:
    bool Initialise();
    void Step(float dt);
    // The debug markers of a step: each corner, and the point its rope's length reaches from the anchor.
    void DrawRopes(const Vec4& position, const Vec4 (&corners)[4], const Vec4 (&anchors)[4]) const;
};

class SuspendedPlateComponent : public LogicComponent {
public:
    void Tick() override;
};

struct PlateCounts {
    int32_t initialised;
    int32_t failed;
    int32_t steps;
    int32_t tautCorrections;
    int32_t hits;
    int32_t inert;  // went non-finite
    float lastSpeed;
};
PlateCounts GetPlateCounts();
void ResetPlateCounts();
