/*
 * Answers the default contact point, whatever the agent height, and the stored end point.
 */
#include "tasks/list_reference.h"

Vec4* ListReference::GetContactPoint(Vec4* out, float /*agentHeight*/) const {
    *out = transform.position;
    return out;
}

Vec4* ListReference::GetEndPoint(const ListReference* reference, Vec4* out) {
    *out = reference->endPoint;
    return out;
}
