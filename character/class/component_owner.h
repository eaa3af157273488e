#pragma once

// A component's owner as the component's table of operations reaches it: an object that holds
// a pointer to its owner forwards the owner's query.

#include <cstdint>

class ComponentOwner {
public:
    virtual ~ComponentOwner() = default;
    virtual int32_t OwnerQuery(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) { return 0; }
};

struct OwnedObject {
    ComponentOwner* owner = nullptr;
};

// The owner's answer; 0 for an object without an owner.
int32_t ComponentOwnerForward(const OwnedObject* object, int32_t a, int32_t b, int32_t c);
