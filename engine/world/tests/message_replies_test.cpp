/*
 * Checks how replies to a message reach a list of fixed capacity. A scope object binds a list to
 * one message for as long as the scope lives, and appending looks the list up by the message's
 * address, so nested scopes for different messages do not take each other's replies.
 */
#include <gtest/gtest.h>

#include "engine/world/entity.h"
#include "engine/world/message_replies.h"

namespace {

TEST(NamedMessageReplies, AReplyGoesToTheListBoundToItsOwnMessageEvenUnderAnInnerScope) {
    WorldEntity a;
    WorldEntity b;
    NamedMessage outer;
    NamedMessage inner;
    NamedMessageReplies outerReplies;
    NamedMessageReplies innerReplies;
    {
        NamedMessageReplyScope outerScope(&outer, &outerReplies);
        {
            NamedMessageReplyScope innerScope(&inner, &innerReplies);
            EXPECT_TRUE(AppendNamedMessageReply(&outer, &a));
            EXPECT_TRUE(AppendNamedMessageReply(&inner, &b));
            // A null entity is a valid reply: it takes a slot and is counted, giving the inner
            // list two entries.
            EXPECT_TRUE(AppendNamedMessageReply(&inner, nullptr));
        }
        EXPECT_FALSE(AppendNamedMessageReply(&inner, &a)) << "its scope has ended";
    }
    EXPECT_FALSE(AppendNamedMessageReply(&outer, &a));
    ASSERT_EQ(outerReplies.count, 1);
    EXPECT_EQ(outerReplies.entities[0], &a);
    ASSERT_EQ(innerReplies.count, 2);
    EXPECT_EQ(innerReplies.entities[0], &b);
    EXPECT_EQ(innerReplies.entities[1], nullptr);
}

TEST(NamedMessageReplies, AFullListDropsAndCountsFurtherReplies) {
    WorldEntity a;
    NamedMessage message;
    NamedMessageReplies replies;
    NamedMessageReplyScope scope(&message, &replies);
    for (int32_t i = 0; i < NamedMessageReplies::kCapacity; ++i)
        ASSERT_TRUE(AppendNamedMessageReply(&message, &a));
    // With the list full, the append returns false, count stays at kCapacity and only dropped goes
    // up.
    EXPECT_FALSE(AppendNamedMessageReply(&message, &a));
    EXPECT_EQ(replies.count, NamedMessageReplies::kCapacity);
    EXPECT_EQ(replies.dropped, 1);
}

}  // namespace
