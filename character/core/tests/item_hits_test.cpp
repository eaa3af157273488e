// A hit an item performs reaches the struck entity as an impact record from the shooter, with
// the item's hit definition, the amount and one point where the aim went, on the part nearest
// it.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "character/core/hit_event_fields.h"
#include "engine/core/assert.h"
#include "engine/interaction/item_component.h"
#include "engine/spatial/part_ref.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"

namespace {

// Keeps a copy of the event record, so the test can read it after the dispatch is over; a message
// with another id or an empty list leaves received as it was.
class Struck : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override {
        if (message->id != kEventMessageId) return;
        if (const EventMessage* record = GetFirstListItem(message)) received.emplace(*record);
    }
    std::optional<EventMessage> received;
};

class ItemHitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        shooter_.transform.position = Vec4{0.0f, 1.0f, 0.0f, 1.0f};
        target_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        parts_[0].name = 1;
        parts_[0].transform.position = Vec4{0.0f, 0.5f, 10.0f, 1.0f};
        parts_[1].name = 2;
        parts_[1].transform.position = Vec4{0.0f, 1.6f, 10.0f, 1.0f};
        // Beyond the list's count, where the first shot aims: no part of the target.
        parts_[2].transform.position = Vec4{0.0f, 1.5f, 10.0f, 1.0f};
        list_.count = 2;
        list_.parts = parts_;
        target_.physicsParts = &list_;
        component_.hitDefinition = 0x5eed;
        request_.flags0 = ItemActionRequest::kHit;
        request_.shooter = shooter_.GetHandle();
        request_.target = target_.GetHandle();
        request_.amount = 40;
        request_.aimPoint = Vec4{0.0f, 1.5f, 10.0f, 1.0f};
    }
    // list_ and parts_ are destroyed before target_, so the target lets go of them here.
    void TearDown() override { target_.physicsParts = nullptr; }

    ScopedAssertThrow assertThrow_;
    WorldEntity shooter_;
    Struck target_;
    BodyPart parts_[3];
    BodyPartList list_{};
    ItemComponent component_;
    ItemActionRequest request_;
};

TEST_F(ItemHitsTest, TheStruckEntityGetsAnImpactFromTheShooterOnThePartNearestTheAim) {
    ItemComponent::PerformAction(&component_, &request_);
    ASSERT_TRUE(target_.received.has_value());
    const EventMessage& hit = *target_.received;
    EXPECT_EQ(hit.kind, HitEvent::kImpact);
    EXPECT_EQ(hit.source.Resolve(), &shooter_);
    EXPECT_EQ(hit.definitionId, 0x5eedu);
    EXPECT_FLOAT_EQ(hit.hit.amount, 40.0f);
    ASSERT_EQ(hit.hit.pointCount, 1u);
    const HitPoint& point = hit.hit.points[0];
    EXPECT_FLOAT_EQ(point.position.y, 1.5f);
    EXPECT_FLOAT_EQ(point.position.z, 10.0f);
    // The shooter at (0, 1, 0) aims at (0, 1.5, 10): the squared length is 0.25 + 100 = 100.25, so
    // z is 10 / 10.0125, about 0.9988, after normalising.
    EXPECT_NEAR(Length3(point.direction), 1.0f, 1e-6f);
    EXPECT_NEAR(point.direction.z, 10.0f / std::sqrt(100.25f), 1e-6f) << "from the shooter to the aim";
    EXPECT_FLOAT_EQ(point.normal.z, -point.direction.z);
    // The aim at y = 1.5 is 0.1 from the part at 1.6 and 1.0 from the one at 0.5. parts_[2] sits
    // exactly on the aim and would win if the list's count were ignored.
    EXPECT_EQ(PartRef::Get(&point.part), &parts_[1]) << "the upper part is nearer the aim";
    EXPECT_FLOAT_EQ(hit.instigator.transform.position.y, 1.0f) << "where the shooter stood";

    // Cleared so that a second hit that did not arrive would show. The aim at 0.7 is then 0.2 from
    // the lower part and 0.9 from the upper.
    target_.received.reset();
    request_.aimPoint.y = 0.7f;
    ItemComponent::PerformAction(&component_, &request_);
    ASSERT_TRUE(target_.received.has_value());
    EXPECT_EQ(PartRef::Get(&target_.received->hit.points[0].part), &parts_[0]) << "the lower part";
}

TEST_F(ItemHitsTest, TheHitEntityIsStruckBeforeTheTargetAndAnEntityWithoutPartsGetsNoPart) {
    Struck other;
    request_.hitEntity = other.GetHandle();
    // The aim equals the shooter's position, so their difference has zero length and gives no
    // direction; the hit falls back to +z. The request still names target_, yet hitEntity alone
    // takes the hit.
    request_.aimPoint = shooter_.transform.position;
    ItemComponent::PerformAction(&component_, &request_);
    EXPECT_FALSE(target_.received.has_value());
    ASSERT_TRUE(other.received.has_value());
    const HitPoint& point = other.received->hit.points[0];
    // other has no parts list, so the hit still arrives but names no part.
    EXPECT_EQ(PartRef::Get(&point.part), nullptr);
    EXPECT_FLOAT_EQ(point.direction.z, 1.0f) << "an aim on the shooter goes forward";
}

}  // namespace
