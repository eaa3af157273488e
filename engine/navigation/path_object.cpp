#include "engine/navigation/path_object.h"

#include <cfloat>
#include <cstring>

#include "engine/core/assert.h"

namespace {

// The count, the points and their entries in one go.
void CopyPointBlock(PathObject* to, const PathObject* from) {
    to->count = from->count;
    std::memcpy(to->points, from->points, sizeof to->points);
    std::memcpy(to->entries, from->entries, sizeof to->entries);
}

}  // namespace

PathObject::PathObject() = default;

PathObject::PathObject(const PathObject& other) {
    CopyPointBlock(this, &other);
}

PathObject& PathObject::operator=(const PathObject& other) {
    if (this == &other) return *this;
    CopyPointBlock(this, &other);
    index = other.index;
    std::memcpy(state, other.state, sizeof state);
    vectors[0] = other.vectors[0];
    vectors[1] = other.vectors[1];
    value32 = other.value32;
    length = other.length;
    value64 = other.value64;
    std::memcpy(values, other.values, sizeof values);
    flags = static_cast<uint8_t>((flags & ~kPathFlagMask) | (other.flags & kPathFlagMask));
    return *this;
}

PathObject* PathObject::Assign(PathObject* dst, const PathObject* src) {
    if (dst != src) CopyPointBlock(dst, src);
    return dst;
}

Vec4* PathObject::PointAt(Vec4* out, int32_t at) const {
    if (!Check(at >= 0 && at < count, "at >= 0 && at < count", "a path point outside the stored points")) {
        *out = Vec4{};
        return out;
    }
    *out = points[at];
    return out;
}

NavRayRequest* NavRayRequest::Init(NavRayRequest* request) {
    *request = NavRayRequest{};
    request->flags[2] = 1;
    request->areaMask = kDefaultAreaMask;
    request->tolerance = FLT_EPSILON;
    request->index = -1;
    return request;
}
