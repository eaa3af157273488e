/*
 * Scripts four answers into one ProbeQueue and checks how CheckRayResult reads each: a miss, a hit
 * on the subject, a hit on another entity and a hit that names no entity.
 */
#include "engine/spatial/ray_result.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(RayResult, AClearRayOrOneTheSubjectStopsReachesItAnyOtherNamesWhatStoppedIt) {
    WorldEntity subject;
    WorldEntity wall;
    auto queue = std::make_unique<ProbeQueue>();
    // Four submissions give the ids 0 to 3, which the scripted answers and the cases below rely
    // on.
    for (int32_t i = 0; i < 4; ++i) ProbeQueue::Submit(queue.get(), Vec4{}, Vec4{0, 0, 10, 1}, nullptr);
    ProbeQueue::ScriptAnswer(queue.get(), 0, false, nullptr, Vec4{});
    ProbeQueue::ScriptAnswer(queue.get(), 1, true, &subject, Vec4{0, 0, 9, 1});
    ProbeQueue::ScriptAnswer(queue.get(), 2, true, &wall, Vec4{0, 0, 5, 1});
    ProbeQueue::ScriptAnswer(queue.get(), 3, true, nullptr, Vec4{0, 0, 5, 1});

    struct Case {
        uint16_t id;
        bool reaches;
        const WorldEntity* stoppedBy;
    };
    const Case cases[] = {{0, true, nullptr}, {1, true, nullptr}, {2, false, &wall}, {3, false, nullptr}};
    for (const Case& c : cases) {
        EntityHandle hit = subject.GetHandle();  // overwritten only when the ray fails
        EXPECT_EQ(CheckRayResult(queue.get(), c.id, subject.GetHandle(), &hit), c.reaches) << c.id;
        if (c.reaches) {
            EXPECT_EQ(hit, subject.GetHandle()) << c.id;
        } else {
            EXPECT_EQ(hit.Resolve(), c.stoppedBy) << c.id;
        }
    }
    // A ray the scene stops is not the subject's even for a subject without a handle.
    EntityHandle hit;
    // Ray 3 was stopped by something without an entity. The empty subject handle must not be
    // matched with that absent entity, or the blocked ray would count as reaching.
    EXPECT_FALSE(CheckRayResult(queue.get(), 3, EntityHandle{}, &hit));
}

}  // namespace
