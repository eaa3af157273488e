#pragma once

// The object the distinguished character keeps in a fixed member while it is busy with
// something of its own; modules hold back while it is active.
class PlayerMemberObject {
public:
    virtual ~PlayerMemberObject() = default;
    virtual bool IsActive() const { return active; }
    bool active = false;
};
