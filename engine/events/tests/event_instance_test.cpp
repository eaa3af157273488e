/*
 * Checks how long event instances live, how they keep members and role keys, and how a completion
 * holds on to one. Each test starts with InitSystem and lets go of what it created, because some
 * checks compare process-wide live counts with exact numbers.
 */
#include "engine/events/event_instance.h"

#include <gtest/gtest.h>

#include "engine/events/event_completion.h"
#include "engine/world/entity.h"

namespace {

TEST(EventInstance, LivesWhileAHandleHoldsItAndGoesWhenEndedAndLetGo) {
    EventInstance::InitSystem();
    EventInstanceHandle first;
    EventInstance::Create(&first, 0x11, 0);
    ASSERT_TRUE(first.IsLive());
    EventInstanceHandle second;
    // Copy takes a reference of its own, so releasing the first handle leaves the instance alive
    // through the second.
    EventInstanceHandle::Copy(&second, first);
    EventInstanceHandle::Release(&first);
    EXPECT_FALSE(first.IsLive());
    EXPECT_TRUE(second.IsLive());
    EXPECT_TRUE(EventInstance::ExistsById(second.id));

    EventInstance::End(&second);
    // Ending only marks the instance finished; it stays readable while a handle holds it.
    EXPECT_EQ(second.instance->flags & EventInstance::kFinished, EventInstance::kFinished);
    // Saved before the release, so the lookup does not depend on what Release leaves in the
    // handle.
    const int32_t id = second.id;
    EventInstanceHandle::Release(&second);
    EXPECT_FALSE(EventInstance::ExistsById(id));
    EXPECT_EQ(EventInstance::LiveCount(), 0);

    // An unfinished instance nobody refers to any more goes at the frame's update.
    EventInstanceHandle dropped;
    EventInstance::Create(&dropped, 0x12, 0);
    const EventInstanceHandle copy = dropped;  // a plain copy holds no reference
    // This instance was never ended, so letting go of its last reference does not remove it until
    // UpdateAll runs.
    EventInstanceHandle::Release(&dropped);
    EXPECT_TRUE(copy.IsLive());
    EventInstance::UpdateAll();
    EXPECT_FALSE(copy.IsLive());
}

TEST(EventInstance, KeepsMembersAndTrackedRoleKeys) {
    EventInstance::InitSystem();
    WorldEntity member;
    member.scriptId = 0x42;
    EventInstanceHandle handle;
    EventInstance::Create(&handle, 0x13, 1);
    EventInstance::StartResponse(&handle, 0x13, 0x14, nullptr, nullptr, nullptr, &member, nullptr, 1);
    EventInstance::TrackRoleKey(&handle, 0xa);
    // Tracking the same key again must not add an entry: roleKeyCount is expected to be 1.
    EventInstance::TrackRoleKey(&handle, 0xa);
    EventInstance::SetRoleMember(&handle, 0x42, 0xa);
    // No entity has script id 0x43. It still counts as a member, but GetMember gives null for it.
    EventInstance::SetRoleMember(&handle, 0x43, 0xb);
    EventInstance::CommitRoles(&handle);
    EXPECT_EQ(handle.instance->roleKeyCount, 1);
    EXPECT_TRUE(EventInstance::TracksRoleKey(&handle, 0xa));
    EXPECT_EQ(EventInstance::MemberCount(&handle), 2);
    EXPECT_EQ(EventInstance::GetMember(&handle, 0), &member);
    EXPECT_EQ(EventInstance::GetMember(&handle, 1), nullptr);  // no such entity
    EXPECT_EQ(EventInstance::GetOwner(handle.id), &member);
    // Removal here is by index: index 0 is 0x42, and 0x43 has to remain.
    EventInstance::RemoveMember(&handle, 0);
    EXPECT_FALSE(EventInstance::HasMember(&handle, 0x42));
    EXPECT_TRUE(EventInstance::HasMember(&handle, 0x43));
    EventInstance::ClearRoleKeys(&handle);
    EXPECT_FALSE(EventInstance::TracksRoleKey(&handle, 0xa));
    EventInstance::End(&handle);
    EventInstanceHandle::Release(&handle);
}

TEST(EventCompletion, ASignalRunsTheCallbackOnceAndLetsTheInstanceGo) {
    EventInstance::InitSystem();
    // The callback lambda captures nothing, so the variables it writes to have to be static.
    static int calls = 0;
    static bool heard = false;
    EventCompletion* completion = EventCompletion::Create();
    ASSERT_NE(completion, nullptr);
    completion->callback = [](bool handled, EventCompletion*) {
        ++calls;
        heard = handled;
    };
    EventInstanceHandle instance;
    EventInstance::Create(&instance, 0x15, 0);
    // The completion gets its own counted reference, which keeps the instance alive after the
    // test's handle is released.
    EventInstanceHandle::Copy(&completion->instance, instance);
    EventInstance::End(&instance);
    EventInstanceHandle::Release(&instance);
    EXPECT_EQ(EventInstance::LiveCount(), 1);  // the completion still holds it
    // One signal runs the callback, drops the instance and frees the completion, so the pointer
    // must not be used afterwards.
    EventCompletion::Signal(completion, 0x15, true);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(heard);
    EXPECT_EQ(EventInstance::LiveCount(), 0);
    EXPECT_EQ(EventCompletion::LiveCount(), 0);
    // A null completion is accepted, and one released without a signal leaves no live object; the
    // call count stays at 1.
    EventCompletion::Signal(nullptr, 0x15, true);
    EventCompletion::Release(EventCompletion::Create());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(EventCompletion::LiveCount(), 0);
}

TEST(EventInstance, MembersByIdIgnoreIdZeroAndRemovalKeepsTheRest) {
    EventInstance::InitSystem();
    EventInstanceHandle handle;
    EventInstance::Create(&handle, 0x15, 1);
    EventInstance::SetRoleMember(&handle, 0, 0xa);  // no entity: nothing to fill the role with
    EXPECT_EQ(EventInstance::MemberCount(&handle), 0);
    EventInstance::SetRoleMember(&handle, 0x1, 0xa);
    // One member set by role and two added by id make three.
    for (uint64_t id : {0x2, 0x3}) EventInstance::AddMember(&handle, id);
    EXPECT_EQ(EventInstance::MemberCount(&handle), 3);

    // Taking out the middle member shows that those on both sides of it survive.
    EventInstance::RemoveMemberById(&handle, 0x2);
    EXPECT_EQ(EventInstance::MemberCount(&handle), 2);
    EXPECT_TRUE(EventInstance::HasMember(&handle, 0x1));
    EXPECT_FALSE(EventInstance::HasMember(&handle, 0x2));
    EXPECT_TRUE(EventInstance::HasMember(&handle, 0x3));
    EventInstance::End(&handle);
    EventInstanceHandle::Release(&handle);
}

}  // namespace
