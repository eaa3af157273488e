#pragma once

// The clip-choice component of table slot 20: asked with a reference point p, a direction q and
// a force flag, it looks through the owner's lists of short movement clips, keeps those whose
// root motion played from where the owner stands ends in an acceptable place, picks one at
// random and plays it. While a clip plays further requests are refused. It is a small state
// machine on the engine's runner: idle, a path clip or a side clip.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/anim_request.h"
#include "engine/core/game_time.h"
#include "engine/tick/state_runner.h"
#include "engine/world/transform.h"

class Character;
class CharacterComponent20;
struct SpawnDescription;

// An element of a path-clip list: the clip, the key its request carries and the progress at
// which it counts as finished.
struct PathClipEntry {
    uint64_t clip = 0;
    uint64_t key = 0;
    float stopProgress = 1.0f;
};
struct PathClipList {
    const PathClipEntry* entries = nullptr;
    int32_t count = 0;
};
// A side list: clip names.
struct SideClipList {
    int32_t count = 0;
    const uint64_t* entries = nullptr;
};
// The side-clip state's argument: the clip and the owner's transform at request time.
struct SideClipArgs {
    uint64_t clip = 0;
    Transform transform;
};
// A path candidate of a search.
struct ClipCandidate {
    const PathClipEntry* entry = nullptr;
    float travel = -1.0f;
};

// The base of the component's three states.
class ClipState : public RunnerState {
public:
    CharacterComponent20* Component() const { return static_cast<CharacterComponent20*>(owner); }
    void RecordStartTime();
    virtual void Animate() {}
    virtual void Update() {}
    virtual bool HandleMoveRequest(const Vec4& /*p*/, const Vec4& /*q*/, bool /*force*/) { return false; }
    virtual bool HandleSideMoveRequest(const Vec4& /*p*/, const Vec4& /*q*/, bool /*force*/) { return false; }
    virtual bool IsRunning() const { return false; }
    virtual bool IsBusy() const { return IsRunning(); }
    virtual uint64_t GetStateFlags() const { return 0; }

    GameTime startTime = 0;
};

class ClipIdleState : public ClipState {
public:
    bool HandleMoveRequest(const Vec4& p, const Vec4& q, bool force) override;
    bool HandleSideMoveRequest(const Vec4& p, const Vec4& q, bool force) override;
    bool IsIdle() const override { return true; }
};

class PathClipState : public ClipState {
public:
    void Enter(const void* argument) override;
    void Animate() override;
    void Update() override;
    bool IsRunning() const override;
    uint64_t GetStateFlags() const override;

    AnimRequestB channel{};
    int32_t level = 0;
    PathClipEntry entry;
};

class SideClipState : public ClipState {
public:
    void Enter(const void* argument) override;
    void Animate() override;
    void Update() override;
    bool IsRunning() const override { return true; }
    uint64_t GetStateFlags() const override { return 4; }

    AnimRequest channel{};
    SideClipArgs args;
};

class CharacterComponent20 : public TableComponent {
public:
    static constexpr int32_t kSlot = 20;
    static constexpr size_t kStateBlockSize = 512;
    // The states the clips play in.
    static constexpr uint64_t kPathClipState = 0x88d6a7baee08590b;
    static constexpr uint64_t kSideClipState = 0xe812a5b817ef1511;

    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent20* Create(Character* character);
    ~CharacterComponent20() override;

    void Start(WorldEntity* owner, int32_t b) override;
    void FrameWork() override;
    // After the owner's memory moved: the runner's pointers into it move too.
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    // Back to idle, dropping a switch not yet made.
    void ReturnToIdle();
    // The engine's restart, then back to idle as `ReturnToIdle` goes.
    int32_t Restart(uint64_t a, uint64_t b, uint64_t c) override;
    // The path-clip list the spawn description's settings name (none without a description).
    void ReadSpawnSettings(int32_t a, int32_t b, const SpawnDescription* description);
    // Off, the component returns to idle and refuses RequestMove.
    void SetEnabled(uint8_t on);

    // A path or side clip toward p along q; true when one started (lastMoveTime is then now).
    // Refused while disabled or while a clip plays.
    bool RequestMove(const Vec4& p, const Vec4& q, bool force);
    // A side clip, else the move search; true when one started (lastSideMoveTime is then now).
    bool RequestSideMove(const Vec4& p, const Vec4& q, bool force);
    GameTime* GetLastMoveTime(GameTime* out) const {
        *out = lastMoveTime;
        return out;
    }
    GameTime* GetLastSideMoveTime(GameTime* out) const {
        *out = lastSideMoveTime;
        return out;
    }
    void AnimateState();
    void UpdateState();
    bool IsStateRunning() const;
    bool IsStateBusy() const;
    uint64_t GetStateFlags() const;
    void EnterIdle();
    void EnterPathClip(const PathClipEntry& entry);
    void EnterSideClip(const SideClipArgs& args);
    ClipState* CurrentState() const { return static_cast<ClipState*>(runner.GetCurrent()); }

    StateRunner runner;
    uint64_t pathClipListKey = 0;
    GameTime lastMoveTime = NeverStamp;
    GameTime lastSideMoveTime = NeverStamp;
    uint8_t enabled = 1;
    // Requests asked of each kind (a move request past the enabled gate), and where the last
    // one pointed.
    uint32_t moveRequests = 0;
    uint32_t sideMoveRequests = 0;
    Vec4 lastRequestPoint{};
    Vec4 lastRequestDirection{};
};

// The component's searches, for its idle state.
namespace ClipSearch {
// Side list A (or B), as the owner's clip-list record names it; null without one.
const SideClipList* FindSideList(const WorldEntity* owner, bool listA);
bool SideSearch(CharacterComponent20* component, const SideClipList* list, const Vec4& p, const Vec4& q,
                bool force);
bool PathSearch(CharacterComponent20* component, const Vec4& p, const Vec4& q, bool force);
}  // namespace ClipSearch

namespace ClipChoiceRunCounts {
// "N components, M idle; K clips started (P path, S side)".
std::string Describe();
void Reset();
}  // namespace ClipChoiceRunCounts
