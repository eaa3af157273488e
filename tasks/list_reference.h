#pragma once

// An object a task hands the tracker when it picks points from a character's point list: it
// stands somewhere (its transform), reaches to a second point, and tells where a character of
// a given agent height meets it.

#include "engine/world/transform.h"

class ListReference {
public:
    virtual ~ListReference() = default;

    // Where a character whose agent is `agentHeight` tall meets the reference. A reference
    // that knows no better answers where it stands.
    virtual Vec4* GetContactPoint(Vec4* out, float agentHeight) const;
    // The second point the reference leads to.
    static Vec4* GetEndPoint(const ListReference* reference, Vec4* out);

    Transform transform{};
    Vec4 endPoint{};
};
