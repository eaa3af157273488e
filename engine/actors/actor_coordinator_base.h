#pragma once

// The engine's base of an actor coordinator: its per-player records and the hooks it calls in
// the derived coordinator at fixed points. A hook the derived class leaves to the base is
// counted, and the two signal hooks keep what they were last given, so a caller can see which
// of them the derived class handles itself.

#include <cstdint>

class WorldEntity;

// One player's record of the base's bookkeeping; every field starts at zero.
struct CoordinatorPlayerRecord {
    static constexpr int32_t kElementCount = 16;
    uint64_t first = 0;
    uint64_t second = 0;
    uint32_t third = 0;
    uint32_t elements[kElementCount] = {};
};

// The four words a signal hook was last given.
struct CoordinatorSignal {
    uint64_t words[4] = {};
};

class ActorCoordinatorBase {
public:
    static constexpr int32_t kPlayerRecordCount = 64;

    ActorCoordinatorBase() = default;
    virtual ~ActorCoordinatorBase() = default;
    ActorCoordinatorBase(const ActorCoordinatorBase&) = delete;
    ActorCoordinatorBase& operator=(const ActorCoordinatorBase&) = delete;

    // Run once, when the registry has made the coordinator.
    virtual void OnStartUp() { unhandledHooks++; }
    virtual void OnRoleGranted(const WorldEntity* /*member*/, uint64_t /*kind*/) { unhandledHooks++; }
    virtual void OnRoleRevoked(const WorldEntity* /*member*/, uint64_t /*kind*/) { unhandledHooks++; }
    virtual void OnTeamChanged(uint8_t /*team*/) { unhandledHooks++; }
    virtual void OnRanked(uint64_t /*kind*/) { unhandledHooks++; }
    virtual void OnDebugSelected(bool /*selected*/) { unhandledHooks++; }
    virtual void OnGroupSignal(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
        groupSignal = {{a, b, c, d}};
    }
    virtual void OnMemberSignal(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
        memberSignal = {{a, b, c, d}};
    }
    // Whether the base may hand the coordinator role requests of its own.
    virtual bool AcceptsRoleRequests() const { return false; }
    // How far apart two candidates' scores may lie and still rank as equal.
    virtual float GetRankingTolerance() const { return 0.0f; }
    virtual const char* GetDebugName() const { return "coordinator"; }

    CoordinatorPlayerRecord playerRecords[kPlayerRecordCount];
    uint32_t unhandledHooks = 0;
    CoordinatorSignal groupSignal;
    CoordinatorSignal memberSignal;
};
