#pragma once

// The event record classes that add to EventMessage or only change its kind.

#include <cstdint>

#include "engine/world/transform.h"
#include "entities/events/event_message.h"

// Kind 0: built by character code, its message handling and a script native.
class CharacterEventMessage : public EventMessage {
public:
    CharacterEventMessage() : EventMessage(kEventKindCharacter) {}
    CharacterEventMessage(const CharacterEventMessage& other) = default;

    CharacterEventMessage* Clone() const override { return new CharacterEventMessage(*this); }

    Transform transform = {Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
    int32_t subKind = 0;
    uint64_t value64 = 0;
    int32_t value32 = 0;
    uint8_t flagsA = 0;
    uint8_t flagsB = 0;
};

// Kind 3: the rate-based effect of a volume the character stands in.
class VolumeExposureMessage : public EventMessage {
public:
    VolumeExposureMessage() : EventMessage(kEventKindVolumeExposure) {}
    VolumeExposureMessage(const VolumeExposureMessage& other) = default;

    VolumeExposureMessage* Clone() const override { return new VolumeExposureMessage(*this); }
};

// Kind 4: the rate-based effect of the character's own exposure state.
class StateExposureMessage : public EventMessage {
public:
    StateExposureMessage() : EventMessage(kEventKindStateExposure) {}
    StateExposureMessage(const StateExposureMessage& other) = default;

    StateExposureMessage* Clone() const override { return new StateExposureMessage(*this); }
};
