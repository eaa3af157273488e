#include <gtest/gtest.h>

#include "engine/core/assert.h"
#include "events/event_context.h"
#include "events/event_service.h"

namespace {

TEST(EventContext, ForEntityFillsRoleZeroOnlyForALiveEntity) {
    ScopedAssertThrow assertThrow;
    WorldEntity entity;
    entity.scriptId = 0x42;
    alignas(EventContextForEntity) unsigned char block[sizeof(EventContextForEntity)];
    EventContext* context = EventContext::ConstructForEntity(block, entity.GetHandle(), 0);
    ASSERT_EQ(context->roleCount, 1u);
    EXPECT_EQ(context->roleKeys[0], kEventRoleKeys[0]);
    uint64_t id = 0;
    EXPECT_EQ(*EventContext::GetRoleEntityId(context, &id, 0), 0x42u);
    EXPECT_EQ(*EventContext::GetRoleEntityId(context, &id, 1), 0u);
    context->~EventContext();

    auto* gone = new WorldEntity;
    const EntityHandle stale = gone->GetHandle();
    delete gone;
    context = EventContext::ConstructForEntity(block, stale, 1);
    EXPECT_EQ(context->roleCount, 0u);
    EXPECT_EQ(context->flags, 1);
    EXPECT_FALSE(EventContext::SetRoleEntity(context, 7, entity.GetHandle()));
    context->~EventContext();
}

TEST(EventService, RaiseFromContextKeepsRolesAndSignalsTheCompletion) {
    ScopedAssertThrow assertThrow;
    EventService service{};
    WorldEntity entity;
    entity.scriptId = 7;
    EventContextForEntity context;
    EventContext::SetRoleEntity(&context, 0, entity.GetHandle());
    EventContext::SetRoleEntity(&context, 2, entity.GetHandle());

    EventCompletion completion{};
    EventService::RaiseFromContext(&service, 0xabc, &context, nullptr, &completion, 0);
    ASSERT_EQ(service.raisedCount, 1u);
    const RaisedEvent* raised = EventService::GetRaised(&service, 0);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->key, 0xabcu);
    EXPECT_EQ(raised->roleCount, 2u);
    EXPECT_EQ(raised->roleKeys[1], kEventRoleKeys[2]);
    EXPECT_EQ(raised->roleIds[1], 7u);
    EXPECT_TRUE(completion.signalled && completion.raised);

    // No roles: nothing is raised, and the completion hears so.
    EventContextForEntity empty;
    EventService::RaiseFromContext(&service, 0xdef, &empty, nullptr, &completion, 0);
    EXPECT_EQ(service.raisedCount, 1u);
    EXPECT_EQ(completion.key, 0xdefu);
    EXPECT_FALSE(completion.raised);
    EventService::RaiseFromContext(&service, 0xdef, &empty, nullptr, nullptr, 0);

    // Only the latest raises are kept.
    for (int i = 0; i < EventService::kRaisedKept + 3; ++i)
        EventService::RaiseFromContext(&service, 100 + i, &context, nullptr, nullptr, 0);
    EXPECT_EQ(EventService::GetRaised(&service, 0)->key, 100u + EventService::kRaisedKept + 2);
    EXPECT_EQ(EventService::GetRaised(&service, EventService::kRaisedKept - 1)->key, 103u);
    EXPECT_EQ(EventService::GetRaised(&service, EventService::kRaisedKept), nullptr);
}

}  // namespace
