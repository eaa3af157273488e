/*
 * Checks two things kept on a character: the link to its request target and its list of registered
 * ids. The link is a handle, and a signal reaches the message queue only while that handle is
 * live. The id list is a fixed array with a count, which refuses new ids when full and closes its
 * gaps when one leaves.
 */
#include "behaviour/character_control.h"

#include <gtest/gtest.h>

#include "behaviour/character_reads.h"
#include "character/class/character.h"
#include "engine/world/messages.h"

namespace {

constexpr uint64_t kSignal = 0x5e1f00d2a4b3c697;

TEST(CharacterControl, TheRequestTargetIsSignalledOnlyWhileItsLinkIsLive) {
    EventQueue* queue = GetGlobalMessageQueue();
    // The queue is shared by the whole process, so messages left by other tests would spoil the
    // counts.
    queue->Clear();
    Character character;

    // No link: nothing is queued, not even for the signal's listeners.
    SignalRequestTarget(&character, kSignal);
    EXPECT_EQ(queue->Size(), 0u);

    WorldEntity target;
    character.controlHandle = target.GetHandle();
    SignalRequestTarget(&character, kSignal);
    EXPECT_EQ(queue->Size(), 1u);
    queue->Clear();
}

TEST(CharacterControl, RegisteredIdsAreKeptOnceUpToTheCapacityAndLeaveInOrder) {
    Character character;
    for (uint64_t id = 1; id <= Character::kRegisteredIdCapacity; ++id)
        ASSERT_TRUE(RegisterId(&character, id));
    EXPECT_FALSE(RegisterId(&character, 99)) << "a full list refuses a new id";
    // The search for a duplicate has to come before the test for a full list, or this would be
    // refused like 99.
    EXPECT_TRUE(RegisterId(&character, 1)) << "an id kept already is not refused";
    EXPECT_EQ(character.registeredIdCount, Character::kRegisteredIdCapacity);
    EXPECT_EQ(FindRegisteredId(&character, 99), -1);

    // The first leaves; the rest close up behind it in their order.
    UnregisterId(&character, 1);
    ASSERT_EQ(character.registeredIdCount, Character::kRegisteredIdCapacity - 1);
    for (int32_t i = 0; i < character.registeredIdCount; ++i) {
        // With id 1 gone, index 0 holds 2, index 1 holds 3, and so on.
        EXPECT_EQ(character.registeredIds[i], static_cast<uint64_t>(i + 2));
        EXPECT_EQ(FindRegisteredId(&character, static_cast<uint64_t>(i + 2)), i);
    }

    // One from the middle leaves: those before it stay where they are.
    UnregisterId(&character, 4);
    const uint64_t expected[] = {2, 3, 5, 6, 7, 8};
    ASSERT_EQ(character.registeredIdCount, 6);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(character.registeredIds[i], expected[i]) << i;

    UnregisterId(&character, 42);
    EXPECT_EQ(character.registeredIdCount, 6) << "an unknown id changes nothing";
    EXPECT_TRUE(RegisterId(&character, 99)) << "a freed place takes a new id";
    // The new id goes to the end, at index 6, not into the place where 4 used to be.
    EXPECT_EQ(FindRegisteredId(&character, 99), 6);
}

TEST(CharacterControl, ReleasingTheRequestTargetDropsItsLink) {
    Character character;
    WorldEntity target;
    character.controlHandle = target.GetHandle();
    ReleaseRequestTarget(&character);
    // The target still exists here, so the link is dead because it was released, not because its
    // entity went away.
    EXPECT_FALSE(character.controlHandle.IsLive());
}

}  // namespace
