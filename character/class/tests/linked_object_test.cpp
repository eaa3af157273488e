/*
 * Checks two things about LinkedObject: how far a point is from an object's two linked entities,
 * and how notices are counted per object. The distance half builds its objects inside each case
 * and shares nothing. The notice half works on one table shared by the whole program, so its tests
 * begin with ResetNotices and would otherwise see rows left by earlier ones.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/linked_object.h"

namespace {

// The distance is the nearer live linked entity's; an object that links none that lives
// reports none.
TEST(LinkedObjectTest, TheDistanceIsTheNearerLiveLinkedEntitysOrNone) {
    WorldEntity atPoint, near, far;
    atPoint.transform.position = Vec4{1, 0, 0, 1};
    // Seen from the point (1, 0, 0) this is 3 along x and 4 along z, so 5 away; far is 20 along z
    // alone.
    near.transform.position = Vec4{4, 0, 4, 1};
    far.transform.position = Vec4{1, 0, 20, 1};
    const Vec4 point{1, 0, 0, 1};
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
        {"one at the point itself", &atPoint, &near, 0.0f},
    };
    for (const auto& k : cases) {
        CharacterLinkedObject object{};
        object.linked[0] = k.first != nullptr ? k.first->GetHandle() : EntityHandle{};
        object.linked[1] = k.second != nullptr ? k.second->GetHandle() : EntityHandle{};
        EXPECT_FLOAT_EQ(LinkedObject::DistanceTo(&object, point), k.distance) << k.what;
    }
    EXPECT_FLOAT_EQ(LinkedObject::DistanceTo(nullptr, point), LinkedObject::kNoDistance);
}

TEST(LinkedObjectTest, EachObjectCountsItsOwnNoticesAndKeepsTheLastOnesEntity) {
    LinkedObject::ResetNotices();
    CharacterLinkedObject a{}, b{};
    WorldEntity first, second;
    LinkedObject::Notify(&a, &first);
    LinkedObject::Notify(&a, &second);
    // A notice to no object is dropped, so the count stays 2 and the last entity stays second.
    LinkedObject::Notify(nullptr, &first);
    EXPECT_EQ(LinkedObject::NoticeCount(&a), 2);
    EXPECT_EQ(LinkedObject::LastNoticeAbout(&a), &second);
    EXPECT_EQ(LinkedObject::NoticeCount(&b), 0);
    EXPECT_EQ(LinkedObject::LastNoticeAbout(&b), nullptr);
    LinkedObject::ResetNotices();
    EXPECT_EQ(LinkedObject::NoticeCount(&a), 0);
}

// Asking about objects, or notifying none, takes no row: the table keeps 32 noticed objects,
// and a notice to one more is not kept.
TEST(LinkedObjectTest, OnlyNoticedObjectsTakeRowsAndOneMoreThanTheRowsIsNotKept) {
    LinkedObject::ResetNotices();
    // The asked objects are never notified. If asking took rows, these 32 would fill the table and
    // the notices below would find no room.
    CharacterLinkedObject asked[32]{}, objects[33]{};
    for (const CharacterLinkedObject& object : asked) EXPECT_EQ(LinkedObject::NoticeCount(&object), 0);
    LinkedObject::Notify(nullptr, nullptr);
    for (const CharacterLinkedObject& object : objects) LinkedObject::Notify(&object, nullptr);
    for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(LinkedObject::NoticeCount(&objects[i]), 1) << i;
    // The 33rd object reads 0, the same as one never noticed.
    EXPECT_EQ(LinkedObject::NoticeCount(&objects[32]), 0);
    LinkedObject::ResetNotices();
}

}  // namespace
