#pragma once

// The attachment object a family-A entity makes at spawn when its type data names one. The
// entity owns it and runs its per-frame operation in every behaviour step.

#include <cstdint>

class FamilyAEntity;

class FamilyAAttachment {
public:
    virtual ~FamilyAAttachment() = default;
    // Binds the attachment to its entity with the type data's value and the spawn text.
    virtual void Init(FamilyAEntity* entity, uint64_t value, const char* text) {
        (void)entity, (void)value, (void)text;
    }
    virtual void FrameStep() {}
};
