/*
 * Counts each question and empties the hit before any test, so every early return leaves the empty
 * handle as the answer.
 */
#include "engine/spatial/view_query.h"

#include "engine/spatial/line_tests.h"

void ViewQuery::Ask(const Vec4& point, const WorldEntity* subject, EntityHandle* hit) {
    ++asked;
    *hit = EntityHandle{};
    if (viewer == nullptr || subject == nullptr) return;
    const Vec4 eye = viewer->transform.position + Vec4{0.0f, eyeHeight, 0.0f, 0.0f};
    // A point exactly at the range still passes.
    if (DistanceSquared3(eye, point) > range * range) return;
    if (LineTests::ClearLine(eye, point, subject)) *hit = subject->GetHandle();
}
