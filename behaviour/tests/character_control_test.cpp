#include "behaviour/character_control.h"

#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/world/messages.h"

namespace {

constexpr uint64_t kSignal = 0x5e1f00d2a4b3c697;

TEST(CharacterControl, TheRequestTargetIsSignalledOnlyWhileItsLinkIsLive) {
    EventQueue* queue = GetGlobalMessageQueue();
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

}  // namespace
