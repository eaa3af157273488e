/*
 * Exercises the per-kind line stores behind text targets: sharing between targets, overflow,
 * showing and the block lock. The stores are global and outlive the targets, so tests that count
 * lines reset them first and again at the end.
 */
#include "engine/render/text_target.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(TextTarget, LinesStayInTheKindsStoreUntilTheTargetIsShown) {
    ResetTextTargetsForTests();
    TextTarget first{};
    TextTarget::Make(&first, 6);
    TextTarget::DrawText(&first, 10.0f, 20.0f, 2.0f, 0xff00ff00u, "hello");
    TextTarget::DrawEdge(&first, 1.0f, 2.0f, 30.0f, 0.0f, 0x547f7f7fu);
    // Destroy only detaches the target; the text and the edge stay in kind 6's store.
    TextTarget::Destroy(&first);

    // A later target of the kind, and one made on it, write the same lines.
    TextTarget again{};
    TextTarget on{};
    TextTarget::Make(&again, 6);
    // The kind argument of 0 has no effect here, because a target made on another takes over that
    // target's kind and store.
    TextTarget::Make(&on, 0, &again);
    TextTarget::DrawText(&on, 0.0f, 0.0f, 1.0f, 0xffffffffu, "second");
    // Two lines from the destroyed target plus "second", which was written through the other
    // target.
    ASSERT_EQ(TextTarget::LineCount(&again), 3);
    const TextLine hello = TextTarget::LineAt(&again, 0);
    EXPECT_EQ(std::string(hello.text), "hello");
    EXPECT_EQ(hello.x, 10.0f);
    EXPECT_EQ(hello.y, 20.0f);
    EXPECT_EQ(hello.scale, 2.0f);
    EXPECT_EQ(hello.colour, 0xff00ff00u);
    EXPECT_EQ(TextTarget::LineAt(&again, 1).width, 30.0f);
    // Index 3 is one past the last line and gives a zeroed line.
    EXPECT_EQ(TextTarget::LineAt(&again, 3).text[0], '\0');

    TextTarget other{};
    TextTarget::Make(&other, 4);
    EXPECT_EQ(TextTarget::LineCount(&other), 0) << "each kind keeps its own lines";

    TextTarget::Show(&again);
    const TextLineStore* store = GetTextLineStore(6);
    EXPECT_EQ(TextTarget::LineCount(&again), 0);
    EXPECT_EQ(store->shownCount, 3);
    EXPECT_EQ(std::string(store->shown[2].text), "second");
    EXPECT_EQ(store->draws, 1);
    ResetTextTargetsForTests();
}

TEST(TextTarget, AFullStoreDropsFurtherLines) {
    ResetTextTargetsForTests();
    TextTarget target{};
    TextTarget::Make(&target, 9);
    // 194 lines are offered to a store of 192, so the last two are only counted as dropped.
    for (int32_t i = 0; i < TextLineStore::kCapacity + 2; ++i) TextTarget::DrawText(&target, 0, 0, 1, 0, "x");
    EXPECT_EQ(TextTarget::LineCount(&target), TextLineStore::kCapacity);
    EXPECT_EQ(GetTextLineStore(9)->dropped, 2);
    // A kind out of range writes kind 0's store.
    TextTarget stray{};
    TextTarget::Make(&stray, 42);
    EXPECT_EQ(stray.store, GetTextLineStore(0));
    ResetTextTargetsForTests();
}

TEST(TextTarget, TheFramesTargetIsAKindFourTargetOfItsOwn) {
    TextTarget* frame = GetFrameTextTarget();
    EXPECT_EQ(frame->kind, 4);
    // Same kind, different store: ordinary kind-4 targets never mix their lines with the frame's.
    EXPECT_NE(frame->store, GetTextLineStore(4));
}

TEST(TextTarget, AWriterHoldingTheTargetKeepsOthersOutUntilItLetsGo) {
    TextTarget target{};
    TextTarget::Make(&target, 6);
    std::mutex order;
    std::vector<char> writers;
    // Both targets are of kind 6 and so share one block lock. It must be taken before the thread
    // starts, or the other writer could get in first.
    TextTarget::Lock(&target, 2);
    std::thread other([&] {
        TextTarget mine{};
        TextTarget::Make(&mine, 6);
        TextTarget::Lock(&mine, 2);
        std::lock_guard hold(order);
        writers.push_back('b');
        TextTarget::Unlock(&mine);
    });
    // Gives the other thread time to reach the lock, so that a lock that failed to block would be
    // likely to show. The expected order does not depend on the length of the sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::lock_guard hold(order);
        writers.push_back('a');
    }
    // Must come before the join, since the other thread cannot finish while this lock is held.
    TextTarget::Unlock(&target);
    other.join();
    EXPECT_EQ(writers, (std::vector<char>{'a', 'b'}));
}

}  // namespace
