#pragma once

// The object a character's animation is driven through: it holds the definition value the
// spawn exchanges with it and takes the requests behaviours submit by key. A class with an
// animation graph of its own overrides the operations; the base keeps what it was given, so
// the exchange and the requests are what a caller could observe.

#include <cstdint>

struct Skeleton;

struct AnimationDriverRequest {
    uint64_t key;
    uint64_t fields[3];
    int32_t index;  // -1: no index
};

class AnimationDriver {
public:
    virtual ~AnimationDriver() = default;
    virtual void SetValue(uint64_t value) { this->value = value; }
    virtual uint64_t GetValue() const { return value; }
    virtual void SubmitRequest(const AnimationDriverRequest& request) {
        lastRequestKey = request.key;
        ++requestCount;
    }

    // A driving parameter by its 32-bit name hash: the base keeps the last value of each (a
    // parameter past its capacity is dropped) and counts the writes.
    static constexpr int32_t kDrivingCapacity = 8;
    virtual void SetDrivingParameter(uint32_t hash, float value, uint32_t flags) {
        (void)flags;
        ++drivingWrites;
        for (int32_t i = 0; i < drivingCount; ++i)
            if (drivingHashes[i] == hash) {
                drivingValues[i] = value;
                return;
            }
        if (drivingCount >= kDrivingCapacity) return;
        drivingHashes[drivingCount] = hash;
        drivingValues[drivingCount++] = value;
    }
    // The last value of the parameter; `fallback` for one never set.
    float GetDrivingParameter(uint32_t hash, float fallback) const {
        for (int32_t i = 0; i < drivingCount; ++i)
            if (drivingHashes[i] == hash) return drivingValues[i];
        return fallback;
    }
    uint32_t drivingHashes[kDrivingCapacity] = {};
    float drivingValues[kDrivingCapacity] = {};
    int32_t drivingCount = 0;
    uint32_t drivingWrites = 0;

    uint64_t value = 0;
    const Skeleton* skeleton = nullptr;  // the posed skeleton, null until the animation has one
    uint64_t lastRequestKey = 0;
    int32_t requestCount = 0;
};

class Character;

// Hands the character's animation driver a request for `key` with no index; the request holds
// nothing that outlives the call.
void SendAnimationDriverRequest(Character* character, uint64_t key);
