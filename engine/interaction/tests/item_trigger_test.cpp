// An item's trigger fires the item for its user while it is held, once per cooldown; the
// item's component hands each performed hit on a live entity to the registered delivery.

#include <gtest/gtest.h>

#include <memory>

#include "engine/interaction/item_component.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/item_trigger.h"
#include "engine/world/entity.h"

namespace {

// Adds nothing to WorldEntity: a bare entity the tests can destroy at will to make its handles
// stale, and one without an item component.
class Plain : public WorldEntity {};

// The trigger's fire callback is a plain function and cannot carry state, so the call count and
// the answer it gives live in globals.
int g_fireCalls = 0;
bool g_performs = true;

bool CountFire(WorldEntity* /*user*/) {
    ++g_fireCalls;
    return g_performs;
}

TEST(ItemTriggerTest, FiresWhileHeldOncePerCooldownCountedFromThePerformedUse) {
    g_fireCalls = 0;
    g_performs = true;
    auto user = std::make_unique<Plain>();
    ItemTrigger trigger;
    // The trigger keeps a handle and not a pointer, which is what lets the user be destroyed
    // further down.
    trigger.user = user->GetHandle();
    trigger.fire = &CountFire;
    trigger.cooldown = 1.0f;
    const GameTime second = SecondsToClockTicks(1.0f);

    EXPECT_FALSE(ItemTrigger::Update(&trigger, 0)) << "not held";
    ItemTrigger::Hold(&trigger, true);
    // The first use needs no waiting time: at tick 10 no earlier use has started a cooldown.
    EXPECT_TRUE(ItemTrigger::Update(&trigger, 10));
    EXPECT_FALSE(ItemTrigger::Update(&trigger, 10 + second - 1)) << "cooling down";
    // The end is inclusive: one tick earlier is refused, exactly one cooldown after the use at 10
    // is accepted.
    EXPECT_TRUE(ItemTrigger::Update(&trigger, 10 + second)) << "the cooldown has just passed";
    EXPECT_EQ(trigger.fired, 2u);

    // A use the user does not perform starts no cooldown: the next update asks again.
    g_performs = false;
    // The cooldown of the use at 10 + second is just over, so the callback is asked and declines.
    EXPECT_FALSE(ItemTrigger::Update(&trigger, 10 + 2 * second));
    g_performs = true;
    EXPECT_TRUE(ItemTrigger::Update(&trigger, 10 + 2 * second + 1));
    EXPECT_EQ(trigger.declined, 1u);
    // Asked at 10, 10 + second, 10 + 2 * second and one tick after that. The refused updates in
    // between never reached the callback.
    EXPECT_EQ(g_fireCalls, 4);

    ItemTrigger::Hold(&trigger, false);
    // Far past the cooldown, so only the released hold can be the reason for the refusal.
    EXPECT_FALSE(ItemTrigger::Update(&trigger, 10 + 5 * second)) << "let go";
    ItemTrigger::Hold(&trigger, true);
    // Held again and past the cooldown, so the stale handle alone stops the trigger; the count
    // below stays at 4.
    user.reset();
    EXPECT_FALSE(ItemTrigger::Update(&trigger, 10 + 6 * second)) << "the user is gone";
    EXPECT_EQ(g_fireCalls, 4);
}

const ItemActionRequest* g_delivered = nullptr;
const ItemComponent* g_deliveredBy = nullptr;

void RecordHit(const ItemComponent* component, const ItemActionRequest* request) {
    g_deliveredBy = component;
    g_delivered = request;
}

TEST(ItemTriggerTest, OnlyAPerformedHitOnALiveEntityIsDelivered) {
    // The delivery is shared by all components, so the previous one is kept and put back at the
    // end of the test.
    const ItemComponent::HitDelivery before = ItemComponent::SetHitDelivery(nullptr);
    ItemComponent component;
    auto target = std::make_unique<Plain>();
    ItemActionRequest unheard;
    unheard.flags0 = ItemActionRequest::kHit;
    unheard.target = target->GetHandle();
    ItemComponent::PerformAction(&component, &unheard);
    EXPECT_EQ(component.hitsDelivered, 0) << "no delivery registered: the hit is only performed";
    // Cleared so that the total checked after the loop counts its five requests and not this first
    // one.
    component.performed = 0;
    ItemComponent::SetHitDelivery(&RecordHit);
    // Either handle is enough for a hit, and a hit without one reaches nobody. The last two rows
    // name a live entity but lack the hit flag, so they are not delivered.
    const struct {
        uint8_t flags0;
        bool target;
        bool hitEntity;
        bool delivered;
    } cases[] = {
        {ItemActionRequest::kHit, true, false, true},
        {ItemActionRequest::kHit, false, true, true},
        {ItemActionRequest::kHit, false, false, false},
        {ItemActionRequest::kShownMiss, true, false, false},
        {ItemActionRequest::kCritical, true, true, false},
    };
    int64_t delivered = 0;
    for (const auto& c : cases) {
        g_delivered = nullptr;
        ItemActionRequest request;
        request.flags0 = c.flags0;
        if (c.target) request.target = target->GetHandle();
        if (c.hitEntity) request.hitEntity = target->GetHandle();
        ItemComponent::PerformAction(&component, &request);
        // The unary plus turns the byte into an int, so a failure message prints a number and not
        // a character.
        EXPECT_EQ(g_delivered == &request, c.delivered) << +c.flags0 << c.target << c.hitEntity;
        if (c.delivered) {
            EXPECT_EQ(g_deliveredBy, &component);
        }
        delivered += c.delivered ? 1 : 0;
    }
    EXPECT_EQ(component.hitsDelivered, delivered);
    // All five requests count as performed, although only the first two rows were delivered.
    EXPECT_EQ(component.performed, 5);

    // A hit on an entity that is gone tells nobody.
    ItemActionRequest late;
    late.flags0 = ItemActionRequest::kHit;
    late.target = target->GetHandle();
    // The handle was taken while the target lived, so the request carries a stale handle and not
    // an empty one.
    target.reset();
    g_delivered = nullptr;
    ItemComponent::PerformAction(&component, &late);
    EXPECT_EQ(g_delivered, nullptr);
    ItemComponent::SetHitDelivery(before);
}

TEST(ItemTriggerTest, AnItemEntityAnswersWithItsOwnComponent) {
    ItemEntity item;
    // The address is compared, so a copy of the component would not pass.
    EXPECT_EQ(Entity::GetItemComponent(&item), &item.component);
    Plain other;
    EXPECT_EQ(Entity::GetItemComponent(&other), nullptr);
}

}  // namespace
