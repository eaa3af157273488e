#include <gtest/gtest.h>

#include "components/link_state_filter.h"
#include "engine/animation/anim_request.h"

namespace {

// With the mode byte set the link states and the approach weigh fully and others are left
// undecided; with it clear only the nine at-object states weigh, and every state is decided.
TEST(LinkStateFilter, WeighsByTheModeByte) {
    struct Case {
        uint64_t hash;
        bool linkHandled;
        float linkWeight;
        float atObjectWeight;
    };
    const Case cases[] = {
        {0x5032acf36b8c971a, true, 1.0f, 1.0f},   // a link state standing at the object
        {0xa7bab3ef2c54087d, true, 1.0f, 0.0f},   // the approach
        {0x6c1b4fd00eae0405, true, 1.0f, 0.0f},   // a link state outside the category table
        {0x9d40ca58acc32304, false, 0.0f, 0.0f},  // category 10, not a link state
        {0xc8b3ea22e304b4a2, true, 1.0f, 1.0f},  {0x1234, false, 0.0f, 0.0f},
    };
    const LinkStateFilter links(1);
    const LinkStateFilter atObject(0);
    for (const Case& c : cases) {
        AnimState state{c.hash, 0.0f, 0, 0.0f};
        float weight = -1.0f;
        EXPECT_EQ(LinkStateFilter::Weigh(&links, &state, &weight), c.linkHandled) << std::hex << c.hash;
        EXPECT_EQ(weight, c.linkWeight) << std::hex << c.hash;
        weight = -1.0f;
        EXPECT_TRUE(LinkStateFilter::Weigh(&atObject, &state, &weight)) << std::hex << c.hash;
        EXPECT_EQ(weight, c.atObjectWeight) << std::hex << c.hash;
    }
    float weight = -1.0f;
    EXPECT_FALSE(LinkStateFilter::Weigh(&links, nullptr, &weight)) << "no state";
    EXPECT_EQ(weight, 0.0f);
}

}  // namespace
