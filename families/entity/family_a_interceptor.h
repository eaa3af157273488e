#pragma once

// The message interceptor a family-A entity may own: asked first by the entity's message
// handler, it may add component requests of its own and has a per-frame step.

#include <cstdint>

struct ComponentRequestList;

class FamilyAInterceptor {
public:
    virtual ~FamilyAInterceptor() = default;
    virtual void AddRequests(ComponentRequestList* requests, int32_t slot) {
        (void)requests;
        (void)slot;
    }
    virtual void FrameStep() {}
};
