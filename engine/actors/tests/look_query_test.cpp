/*
 * Places objects around a looker at the origin and checks which one a look query picks and which
 * cone it reports. Place files each object under an id, and TearDown gives the ids up again.
 */
#include "engine/actors/look_query.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

class LookQueryTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Ids are given up while the objects still exist, as the deque is destroyed only after
        // TearDown.
        for (EngineObject& object : objects_) ObjectId::Forget(&object);
    }
    EngineObject* Place(const Vec4& position, uint8_t kind = EngineObject::kWorldKind) {
        objects_.emplace_back();
        EngineObject* object = &objects_.back();
        object->kind = kind;
        object->position = position;
        ObjectId::Make(object);
        return object;
    }

    // A deque does not move its elements when it grows at the end, so pointers from Place stay
    // valid.
    std::deque<EngineObject> objects_;
};

TEST_F(LookQueryTest, TheNearestObjectOfTheNarrowestConeWins) {
    const Vec4 ahead{0, 0, 1, 0};
    EngineObject* out = nullptr;
    EXPECT_EQ(LookQuery::Ask({}, ahead, nullptr, &out), LookQuery::kNone);

    EngineObject* wide = Place({2, 0, 2.5f, 1});  // about 39 degrees off: the wide cone
    EXPECT_EQ(LookQuery::Ask({}, ahead, nullptr, &out), LookQuery::kWide);
    EXPECT_EQ(out, wide);
    // The farther object goes in first, so order of placing cannot explain the win.
    Place({0, 0, 6, 1});
    EngineObject* narrowNear = Place({0, 0, 3, 1});
    EXPECT_EQ(LookQuery::Ask({}, ahead, nullptr, &out), LookQuery::kNarrow);
    EXPECT_EQ(out, narrowNear);
}

TEST_F(LookQueryTest, ObjectsBehindOfAnotherKindOrOfTheLookerAreNotLookedAt) {
    WorldEntity looker;
    Place({0, 0, -3, 1});
    Place({0, 0, 3, 1}, 2);
    EngineObject* own = Place({0, 0, 2, 1});
    // At distance 2 this would be the nearest object ahead; only its owner rules it out.
    own->owner = looker.GetHandle();
    Place({0, 0, 9, 1});  // beyond the range
    EngineObject* out = nullptr;
    EXPECT_EQ(LookQuery::Ask({}, {0, 0, 1, 0}, &looker, &out), LookQuery::kNone);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
