/*
 * Appends shape parts to a fixed array and finds them by kind.
 */
#include "engine/bodies/shape_host.h"

bool ShapeHost::AddPart(ShapeHost* host, int32_t kind) {
    if (host->partCount >= kMaxParts) return false;
    // Kinds may repeat; FindPart then returns the earliest added.
    host->parts[host->partCount++] = ShapePart{kind, 0};
    return true;
}

ShapePart* ShapeHost::FindPart(ShapeHost* host, int32_t kind) {
    if (host == nullptr) return nullptr;
    for (int32_t i = 0; i < host->partCount; ++i)
        if (host->parts[i].kind == kind) return &host->parts[i];
    return nullptr;
}
