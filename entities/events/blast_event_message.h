#pragma once

// The blast record (event kind 2): where the blast started, its transform, the part it came
// from and the radii within which it acts in full and at all.

#include "engine/spatial/part_ref.h"
#include "engine/world/transform.h"
#include "entities/events/event_message.h"

// The index blast records carry in EventMessage::index.
constexpr int32_t kBlastEventIndex = 8;

class BlastEventMessage : public EventMessage {
public:
    BlastEventMessage() : EventMessage(kEventKindBlast) { index = kBlastEventIndex; }
    BlastEventMessage(const BlastEventMessage& other) = default;

    BlastEventMessage* Clone() const override { return new BlastEventMessage(*this); }

    Vec4 origin;
    Transform transform = {Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
    PartRef part;
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
};
