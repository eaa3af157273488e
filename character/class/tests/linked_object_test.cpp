#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/linked_object.h"

namespace {

// The distance is the nearer live linked entity's; an object that links none that lives
// reports none.
TEST(LinkedObjectTest, TheDistanceIsTheNearerLiveLinkedEntitysOrNone) {
    WorldEntity near, far;
    near.transform.position = Vec4{3, 0, 4, 1};
    far.transform.position = Vec4{0, 0, 20, 1};
    const Vec4 origin{0, 0, 0, 1};
    const struct {
        const char* what;
        const WorldEntity* first;
        const WorldEntity* second;
        float distance;
    } cases[] = {
        {"links none", nullptr, nullptr, LinkedObject::kNoDistance},
        {"the first only", &far, nullptr, 20.0f},
        {"the second only", nullptr, &near, 5.0f},
        {"the nearer of two", &far, &near, 5.0f},
    };
    for (const auto& k : cases) {
        CharacterLinkedObject object{};
        object.linked[0] = k.first != nullptr ? k.first->GetHandle() : EntityHandle{};
        object.linked[1] = k.second != nullptr ? k.second->GetHandle() : EntityHandle{};
        EXPECT_FLOAT_EQ(LinkedObject::DistanceTo(&object, origin), k.distance) << k.what;
    }
    EXPECT_FLOAT_EQ(LinkedObject::DistanceTo(nullptr, origin), LinkedObject::kNoDistance);
}

TEST(LinkedObjectTest, EachObjectCountsItsOwnNoticesAndKeepsTheLastOnesEntity) {
    LinkedObject::ResetNotices();
    CharacterLinkedObject a{}, b{};
    WorldEntity first, second;
    LinkedObject::Notify(&a, &first);
    LinkedObject::Notify(&a, &second);
    LinkedObject::Notify(nullptr, &first);
    EXPECT_EQ(LinkedObject::NoticeCount(&a), 2);
    EXPECT_EQ(LinkedObject::LastNoticeAbout(&a), &second);
    EXPECT_EQ(LinkedObject::NoticeCount(&b), 0);
    EXPECT_EQ(LinkedObject::LastNoticeAbout(&b), nullptr);
    LinkedObject::ResetNotices();
    EXPECT_EQ(LinkedObject::NoticeCount(&a), 0);
}

}  // namespace
