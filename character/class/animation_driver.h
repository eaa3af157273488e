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

    uint64_t value = 0;
    const Skeleton* skeleton = nullptr;  // the posed skeleton, null until the animation has one
    uint64_t lastRequestKey = 0;
    int32_t requestCount = 0;
};

class Character;

// Hands the character's animation driver a request for `key` with no index; the request holds
// nothing that outlives the call.
void SendAnimationDriverRequest(Character* character, uint64_t key);
