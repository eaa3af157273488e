#pragma once

// Module 41: keeps its character moving alongside an entity along a track. The character's
// request payload names the entity, the track's two points and a settings record; each update
// turns the track direction toward the entity's motion, corrects the character back toward the
// track line, picks a speed from the settings' curves and hands the motion to a steering task,
// changing the running one in place. It has no states of its own.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/data/curve.h"
#include "engine/data/named_ref.h"
#include "engine/navigation/track_helper.h"
#include "engine/world/transform.h"

// The payload's settings record (filed under kSettingsGroup).
struct TrackFollowSettings {
    float blend;            // how far the directions turn toward the entity's motion (0: not at all)
    Curve trackCorrection;  // of the lateral offset's length
    Curve alignment;        // of the character's facing along the track
    Curve speedValue;       // of the distance along the track
};

// What one update decided: the blended directions, the motion and the speed choice.
struct TrackMotion {
    Vec4 along;   // E: the direction toward the track's end, turned toward the entity's motion
    Vec4 track;   // N: the track's own direction, turned the same way
    Vec4 motion;  // m: the entity's speed along E plus the correction
    uint64_t speedKey;
    int32_t mode;
};

class alignas(32) BehaviourModule41 : public BehaviourModule {
public:
    static constexpr const char* kName = "track follow";
    static constexpr uint64_t kSettingsGroup = 0x29691f2b9c446d23;
    static constexpr uint64_t kFastKey = 0x2e7e7f3a24b618d5;
    static constexpr uint64_t kBriskKey = 0x14f99267294fcd6a;
    static constexpr float kTinyLengthSq = 1e-6f;
    static constexpr float kTrackCosMin = -1.0f;
    static constexpr float kTrackCosMax = 1.0f;
    static constexpr float kMinSine = 1e-3f;
    static constexpr float kTrackTolerance = 0.1f;  // metres off the line that need no correction
    static constexpr float kFastValue = 4.0f;
    static constexpr float kBriskValue = 2.0f;
    static constexpr float kSlowValue = 0.5f;
    static constexpr float kTrackTaskValue = 1.0f;
    static constexpr uint8_t kStopRequested = 0x01;       // moduleFlags
    static constexpr uint8_t kMovementHandedOver = 0x10;  // Character::movementFlags[0]

    BehaviourModule41();
    ~BehaviourModule41() override;

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    float GetMultiplier(Character* character, int32_t kind, float value) override;

    // The run test: the character's request payload names a live entity.
    static bool CanRun(const Character* character);
    // d turned toward u by the factor k: the spherical blend, or the normalised linear one where
    // the directions are nearly equal or opposite (u where that blend vanishes).
    static Vec4 BlendDirections(const Vec4& d, const Vec4& u, float k);
    // The update's geometry from the character's position and forward direction, the entity's
    // velocity, the track (p0 to p1) and the settings.
    static TrackMotion ComputeMotion(const Vec4& position, const Vec4& forward, const Vec4& velocity,
                                     const Vec4& p0, const Vec4& p1, const TrackFollowSettings& settings);

    TrackHelper motionHelper;
    GameTime lastUpdate = 0;
    NamedRef settings{};
    uint8_t moduleFlags = 0;
};
