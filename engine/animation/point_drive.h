#pragma once

// The animation drive of an engaged interaction point: started on a node of its owner's
// animation component, it runs (state 1) until reset, takes the target it aligns its owner to,
// is handed the owner's transform each frame and ticks with the frame. Its record holds the
// blend it plays with; the animation requests it posts for its owner are kept in order.
// Headless, it keeps what a caller can observe.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct AnimationComponent;

struct PointDrive {
    static constexpr int32_t kRunning = 1;
    // The blend a drive plays its node with.
    struct Record {
        uint64_t key = 0;
        uint64_t clip = 0;  // the clip the transform applies to
        Transform transform{};
        float weights[2] = {};
        int32_t mode = 0;
    };
    // An animation request the drive posts for its owner: filled by the engine from the
    // drive's id and the key while it is of kind 3.
    struct Request {
        int32_t kind = 3;
        uint32_t driveId = 0;
        uint64_t key = 0;
        float floats[3] = {};
        float weight = 1.0f;
        float defaultValue = 0.0f;
        int32_t layer = 0;
        uint64_t tag = 0;
        int32_t line = 0;
    };

    int32_t state = 0;
    uint8_t active = 0;  // the engine reports the drive active
    uint32_t id = 0;
    uint64_t node = 0;
    const void* data = nullptr;
    Record record{};
    Transform target{};
    uint8_t targetSet = 0;
    const WorldEntity* handedOwner = nullptr;
    Transform handed{};
    uint32_t hands = 0;
    float elapsed = 0.0f;
    uint32_t starts = 0;
    uint32_t resets = 0;
    uint32_t ticks = 0;
    Request lastRequest{};
    uint32_t requests = 0;

    // Runs on that node of the component with the data; false (nothing started) without a
    // component or a node.
    static bool Start(PointDrive* drive, AnimationComponent* component, uint64_t node, const void* data,
                      int32_t flag);
    static void Reset(PointDrive* drive);
    static bool IsRunning(const PointDrive* drive) { return drive->state == kRunning; }
    static bool IsActive(const PointDrive* drive) { return drive->active != 0; }
    // The record while the drive runs, else null.
    static Record* GetRecord(PointDrive* drive) {
        return drive->state == kRunning ? &drive->record : nullptr;
    }
    // The engine's blend record filled from a drive record: the key, the weights and the mode.
    static Record FillBlendRecord(const Record& from, uint64_t key, float weightA, float weightB,
                                  int32_t mode);
    static void SetTarget(PointDrive* drive, const Transform& target) {
        drive->target = target;
        drive->targetSet = 1;
    }
    static void Hand(PointDrive* drive, const WorldEntity* owner, const Transform& transform) {
        drive->handedOwner = owner;
        drive->handed = transform;
        ++drive->hands;
    }
    static void Tick(PointDrive* drive, float step);
    // The engine fills a kind-3 request from the drive's id and its key before it keeps it.
    static void PostRequest(PointDrive* drive, Request request, int32_t line);
};
