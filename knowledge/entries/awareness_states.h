#pragma once

// The five awareness states an entry's runner moves through, one per level: watching (0),
// suspecting (1), alerted (2), searching (3) and standing down (4). Each holds its entry (the
// runner's owner), the argument it was made with and when it was entered, answers the
// queries the entry forwards to it, and takes arriving descriptors its own way.
//
// The entry calls the current state's Update from its own per-tick update; the runner's tick
// leaves the states alone.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/spatial/area_query.h"
#include "engine/tick/state_runner.h"
#include "engine/world/transform.h"

class Character;
class KnowledgeEntry;
class TrackedRecord;
class WorldEntity;
struct DebugText;

class AwarenessState : public RunnerState {
public:
    // The level this state stands for.
    virtual int32_t GetLevel() const = 0;
    // The common enter step; each class adds its own after it.
    void Enter(const void* argument) override;
    // The state's step in the entry's per-tick update.
    virtual void Update() {}
    // The arriving descriptor, taken the class's way.
    virtual void DescriptorArrived(const TrackedRecord* descriptor) = 0;
    virtual bool AcceptsDescriptor(const TrackedRecord* /*descriptor*/) { return true; }
    virtual bool RemovalTest() { return false; }
    // Whether the owner may react to the subject while in this state.
    virtual bool ReactTest() const { return true; }
    virtual bool HasRecentStimulus(int32_t kind, GameTime duration);
    virtual float FirstValueQuery(float argument, bool classTest);
    virtual float SecondValueQuery(float argument, bool classTest);
    virtual float ThirdValueQuery();
    virtual int32_t GetReactionCategory(const void* settings) const;
    virtual float GetAwarenessLevel(int32_t* reason) const;
    virtual float GetThreatValue() { return 0.0f; }
    virtual bool GetSearchSphere(float out[4]) {
        (void)out;
        return false;
    }
    // The state's colour (red, green, blue, alpha) for developer drawing.
    virtual void GetColour(float out[4]) const = 0;
    // Developer drawing of the entry at `p`: a marker at the subject's reported position, a
    // label and the meter's bars, then what the class adds.
    virtual void DebugDraw(DebugText* cursor, const float colour[4], const Vec4& p);

    KnowledgeEntry* Entry() const { return static_cast<KnowledgeEntry*>(owner); }
    // The meter's step with the owner, its knowledge's cap and the subject.
    void FeedMeterOnce(bool holdDecay = false);
    // Switches the entry to `level` with LevelSince = now, unless it is there already.
    void Raise(int32_t level);
    // The three tests of the threat query shared by the classes that answer it.
    float CommonThreatValue();

    const void* argument = nullptr;
    GameTime EnteredAt = 0;

protected:
    static void SetColour(float out[4], float r, float g, float b) {
        out[0] = r;
        out[1] = g;
        out[2] = b;
        out[3] = 1.0f;
    }
    // The descriptor-arrived variants.
    void TakeFull(const TrackedRecord* descriptor);
    void TakeMeterOnly(const TrackedRecord* descriptor);
    void TakeStatusFirst(const TrackedRecord* descriptor);
    void TakeMeterAndPosition(const TrackedRecord* descriptor);
    void TakeMeterAndSightLevel(const TrackedRecord* descriptor);
    // The per-kind handlers of the full variant.
    void TakeSightDescriptor(const TrackedRecord* descriptor);
    void TakeEventDescriptor(const TrackedRecord* descriptor);
    void TakeKindBDescriptor(const TrackedRecord* descriptor);
    void TakeStatusDescriptor(const TrackedRecord* descriptor);
    void FeedMeter(const TrackedRecord* descriptor);
};

class WatchState final : public AwarenessState {
public:
    int32_t GetLevel() const override { return 0; }
    void GetColour(float out[4]) const override { SetColour(out, 0.0f, 1.0f, 0.0f); }
    void Enter(const void* argument) override;
    void Update() override;
    // The kind of the stimulus the meter last took: 1 sight, 2 hearing, 3 status, 0 none.
    int32_t GetStimulusKind() const;
    void DescriptorArrived(const TrackedRecord* descriptor) override { TakeFull(descriptor); }
    // The unaware have no reaction.
    int32_t GetReactionCategory(const void* /*settings*/) const override { return -1; }
};

class SuspectState final : public AwarenessState {
public:
    static constexpr uint8_t kEventFlagCached = 1u << 0;
    static constexpr uint8_t kCheckRadiusOnce = 1u << 1;
    // The area query a suspicion asks around the entry's position when it starts.
    static constexpr uint64_t kAreaQueryKey = 0xa39d12eadb97dc22;

    int32_t GetLevel() const override { return 1; }
    void GetColour(float out[4]) const override { SetColour(out, 1.0f, 1.0f, 0.0f); }
    // The countdown line and a cross at the subject, then, after the common drawing, the areas
    // its query found.
    void DebugDraw(DebugText* cursor, const float colour[4], const Vec4& p) override;
    void Enter(const void* argument) override;
    void Update() override;
    void DescriptorArrived(const TrackedRecord* descriptor) override { TakeStatusFirst(descriptor); }
    int32_t GetReactionCategory(const void* settings) const override;
    float GetThreatValue() override;

    float Countdown = 0.0f;
    AreaQueryResult queryResult{};  // the first result of the area query around the entry
    uint8_t flags = 0;
};

class AlertState final : public AwarenessState {
public:
    static constexpr uint8_t kEntered = 1u << 0;

    int32_t GetLevel() const override { return 2; }
    void GetColour(float out[4]) const override { SetColour(out, 1.0f, 0.0f, 0.0f); }
    // With range drawing, the subject's near and far rings at the entry's two reach points; then
    // the common drawing and the seconds since the last descriptor and since sight was lost.
    void DebugDraw(DebugText* cursor, const float colour[4], const Vec4& p) override;
    void Enter(const void* argument) override;
    void Update() override;
    void Exit() override;
    void DescriptorArrived(const TrackedRecord* descriptor) override;
    // Answers 0 once 600 units have passed since it was entered or while the owner's
    // knowledge flag 1 is set.
    float GetThreatValue() override;
    // 2 when the entry's mode is 1, else 12.
    int32_t GetModeKind() const;
    // A mode-3 owner just alerted by a live class-P subject holds its reaction until the
    // state's first update.
    bool ReactTest() const override;

    GameTime LostSince = 0;
    GameTime LastSeen = 0;
    GameTime LastDescriptorAt = 0;
    uint8_t flags = 0;

private:
    // True when a rule switched the entry to standing down or to searching.
    bool StandDownRule();
    bool LostSightRule(GameTime sinceContact);
    bool SwitchToSearch();
    void FollowSubject(GameTime sinceContact);
    // Near an allied controller, an alert about an alarm event keeps the event's name with the
    // owner and raises the alarm event around it.
    void RaiseAlarm();
};

class SearchState final : public AwarenessState {
public:
    int32_t GetLevel() const override { return 3; }
    void GetColour(float out[4]) const override { SetColour(out, 1.0f, 0.5f, 0.0f); }
    void Enter(const void* argument) override;
    void Update() override;
    void DescriptorArrived(const TrackedRecord* descriptor) override { TakeMeterAndSightLevel(descriptor); }
    void MarkStartedUnengaged() { StartedUnengaged = 1; }

    GameTime LowSince = 0;
    uint8_t StartedUnengaged = 0;
};

class StandDownState final : public AwarenessState {
public:
    int32_t GetLevel() const override { return 4; }
    void GetColour(float out[4]) const override { SetColour(out, 0.5f, 0.5f, 0.5f); }
    void Enter(const void* argument) override;
    void Update() override;
    void DescriptorArrived(const TrackedRecord* descriptor) override { TakeMeterOnly(descriptor); }
    // (Point, r): r grows with the time since the entry's reported stamp, from the smallest to
    // the largest search radius of the settings and the tier.
    bool GetSearchSphere(float out[4]) override;

    Vec4 Point{};
    Vec4 PointVelocity{};

private:
    // Near an allied controller the stand-down reports its subject as an event around the
    // group's leader's bound character, or the owner.
    void Report(Character* owner, const WorldEntity* subject);
};

namespace AwarenessStates {

// The state descriptor of a level 0..4; null for any other.
const StateDescriptor* ForLevel(int32_t level);
// The level a descriptor stands for: 1 to 4 by its name hash, 0 for anything else.
int32_t LevelOf(const StateDescriptor* descriptor);
// The runner's pending state, else its current one, as a level.
int32_t LevelOfRunner(const StateRunner* runner);

}  // namespace AwarenessStates
