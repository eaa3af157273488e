#pragma once

// The companion object a family-A entity owns, made at spawn: the entity's counterpart in
// family B. The entity only destroys it.

class FamilyBCompanion {
public:
    virtual ~FamilyBCompanion() = default;
    // The companion's per-frame operation.
    virtual void FrameStep() {}
};
