/*
 * Tests the natives that send a named message from script: to a group of session entries, to the
 * default entry, to a given player index, to the entity pool, or into the global queue. A message
 * can end in two places. Local delivery reaches a Receiver, which counts it, and anything for
 * another machine becomes a RoutedMessage that SessionRouting keeps for inspection. Session
 * entries decide between the two, so the tests set entries first, call a native, and then compare
 * both sides. Entries, routing and the queue are global state and have to be emptied between
 * checks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "character/class/character.h"
#include "engine/core/services.h"
#include "engine/platform/session_entries.h"
#include "engine/script/message_record.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_harness.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "script/natives/message_natives.h"
#include "world/tests/world_fixture.h"

namespace {

constexpr uint64_t kMessage = 0x5e5e;
constexpr uint64_t kGroupNative = 0xc1662c5c1a71bf35;
constexpr uint64_t kDefaultEntryNative = 0x36ef6aa9f9e0a4eb;
constexpr uint64_t kRoutedNative = 0x1a48f24c15ef8f24;
constexpr uint64_t kBroadcastNative = 0xc4abcf8613b8f8f4;
constexpr uint64_t kPlaceholder = 0x2d19e518d40792b7;

// Counts the kMessage messages it gets and ignores other ids, so unrelated traffic cannot disturb
// the totals. With a victim set it also destroys that character in the middle of a send, which the
// broadcast test relies on.
class Receiver : public Character {
public:
    void HandleMessage(NamedMessage* message) override {
        if (message->id != kMessage) return;
        ++received;
        lastArgCount = message->argCount;
        if (victim != nullptr) {
            // The victim's state is forgotten and its script id zeroed while the object still
            // exists. Clearing the pointer afterwards keeps a second message from deleting it
            // twice.
            Entity::ForgetState(victim);
            victim->scriptId = 0;
            delete victim;
            victim = nullptr;
        }
    }
    int32_t received = 0;
    // Starts at -1 so that a message without arguments, which stores 0, differs from no message at
    // all.
    int32_t lastArgCount = -1;
    Character* victim = nullptr;  // destroyed by the first message this receiver gets
};

class MessageNatives : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The natives find the entity manager through the service locator, so the fixture's
        // manager is registered here and replaced by null in TearDown before the base fixture goes
        // down.
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        Session::ClearEntries();
        SessionRouting::Reset();
        receiver_ = std::make_unique<Receiver>();
        // This is the script id the tests pass as recipient when they expect receiver_ to get the
        // message.
        receiver_->scriptId = 0x7777;
    }
    void TearDown() override {
        Session::ClearEntries();
        SessionRouting::Reset();
        receiver_.reset();
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }

    std::unique_ptr<Receiver> receiver_;
};

TEST_F(MessageNatives, TheGroupNativeDeliversPerLocalEntryAndRoutesOneMessageForTheRest) {
    // An entry reads as local flag, player number, group. Entries 1 and 3 are local members of
    // group 5, which gives two deliveries; 4 and 63 are remote members and share one routed
    // message.
    Session::SetEntry(1, {1, 0, 5});
    Session::SetEntry(3, {1, 0, 5});
    Session::SetEntry(4, {0, 4, 5});
    Session::SetEntry(63, {0, 9, 5});
    Session::SetEntry(7, {0, 7, 6});  // another group
    const ScriptCallRecord call = ScriptHarness::Call(kGroupNative, {kMessage, 0x7777, 5, 11, 12});
    EXPECT_EQ(call.result, 0u);
    EXPECT_TRUE(call.ReaderClosedProperly());
    EXPECT_EQ(receiver_->received, 2);
    EXPECT_EQ(receiver_->lastArgCount, 2);
    const std::vector<RoutedMessage> routed = SessionRouting::Routed();
    ASSERT_EQ(routed.size(), 1u);
    // The mask is built from entry indices and not player numbers: entry 63 has player number 9,
    // yet bit 63 is set. Bit 63 is also the last one of the first word, so the second word stays
    // 0.
    EXPECT_EQ(routed[0].playerMask[0], (uint64_t{1} << 4) | (uint64_t{1} << 63));
    EXPECT_EQ(routed[0].playerMask[1], 0u);
    EXPECT_EQ(routed[0].recipient, 0x7777u);

    // A group of local entries only routes nothing.
    SessionRouting::Reset();
    Session::SetEntry(2, {1, 0, 8});
    ScriptHarness::Call(kGroupNative, {kMessage, 0x7777, 8});
    // The count runs on from the two deliveries above, so 3 means one more.
    EXPECT_EQ(receiver_->received, 3);
    EXPECT_TRUE(SessionRouting::Routed().empty());
}

TEST_F(MessageNatives, TheDefaultEntryDeliversLocallyOrRoutesToItsPlayer) {
    ScriptHarness::Call(kDefaultEntryNative, {kMessage, 0x7777});
    EXPECT_EQ(receiver_->received, 0);  // no entry and no fallback: nothing
    // This global lets the message be delivered here when no default entry exists. It is put back
    // to 0 so that the routed case below, and later tests, do not inherit it.
    LocalMessageFallback = 1;
    ScriptHarness::Call(kDefaultEntryNative, {kMessage, 0x7777});
    EXPECT_EQ(receiver_->received, 1);
    LocalMessageFallback = 0;

    Session::SetEntry(2, {0, 8, 0});
    Session::SetDefaultEntry(2);
    ScriptHarness::Call(kDefaultEntryNative, {kMessage, 0x7777});
    ASSERT_EQ(SessionRouting::Routed().size(), 1u);
    // Entry 2 carries player number 8, and the routed message must name the player, not the index.
    EXPECT_EQ(SessionRouting::Routed()[0].playerNumber, 8);
}

TEST_F(MessageNatives, RefusedCallsSendNothingAndArgumentsPastSixteenAreDropped) {
    ScriptHarness::Call(kRoutedNative, {0, 0x7777});
    ScriptHarness::Call(kRoutedNative, {kMessage, 0});
    EXPECT_TRUE(ScriptHarness::Call(kRoutedNative, {kMessage, 0x7777}, nullptr, true).ReaderClosedProperly());
    EXPECT_TRUE(SessionRouting::Routed().empty());

    // Without a local view the placeholder stays the recipient.
    std::vector<uint64_t> arguments = {kMessage, kPlaceholder};
    // Twenty arguments follow the key and the recipient; the routed message keeps 16 of them.
    for (uint64_t i = 0; i < 20; ++i) arguments.push_back(i);
    ScriptHarness::Call(kRoutedNative, arguments);
    ASSERT_EQ(SessionRouting::Routed().size(), 1u);
    EXPECT_EQ(SessionRouting::Routed()[0].recipient, kPlaceholder);
    EXPECT_EQ(SessionRouting::Routed()[0].argCount, 16);
}

TEST_F(MessageNatives, TheBroadcastSkipsEntitiesThatWentAwayBeforeTheirSend) {
    auto first = std::make_unique<Receiver>();
    first->scriptId = 0x100;
    // Held by a raw pointer because the first receiver's handler deletes it during the broadcast;
    // an owning pointer here would delete it again.
    auto* second = new Receiver;
    second->scriptId = 0x101;
    first->victim = second;
    Receiver* a = Enter(std::move(first));
    Receiver* third = EnterAt<Receiver>(3.0f);
    third->scriptId = 0x102;
    // The pool keeps the second as a raw record: it is destroyed by the first's handler.
    {
        // The pool is changed under the world lock, and the inner block releases it before Settle
        // and the broadcast run.
        ScopedExclusiveLock hold(&manager_->worldLock);
        auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&manager_->entityPool));
        record->pending = 0;
        EntityHandle::FromEntity(&record->handle, second);
        InteractionRecord::Init(&record->interaction);
    }
    Settle();
    const uint64_t argument = 42;
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, 1, &argument, 0, 1);
    // Three handles are taken; the second's entity is gone before its send.
    EXPECT_EQ(BroadcastToPool(kMessage, &reader), 2);
    EXPECT_EQ(a->received, 1);
    EXPECT_EQ(third->received, 1);
    EXPECT_EQ(third->lastArgCount, 1);  // the argument after the key
    EXPECT_EQ(a->victim, nullptr);

    const ScriptCallRecord call = ScriptHarness::Call(kBroadcastNative, {kMessage, 42});
    EXPECT_TRUE(call.ReaderClosedProperly());
    // The second broadcast reaches third again, and a no longer has a victim to destroy.
    EXPECT_EQ(third->received, 2);
}

// Each routing native: what it declares, and the recipient, flag and player it hands the
// session; every one answers 0 and closes its reader.
TEST_F(MessageNatives, EachRoutingNativeHandsTheSessionItsRecipientFlagAndPlayer) {
    // Both entries are remote, so the rows below are expected to route. Entry 2 has player number
    // 8 and is the default, which separates index from player in the results.
    Session::SetEntry(3, {0, 3, 0});
    Session::SetEntry(2, {0, 8, 0});
    Session::SetDefaultEntry(2);
    // A player of -1 means the message names no single player. The row to everyone passes no
    // recipient, so both values after the key travel and argCount is 2, while the other rows use
    // up their second argument as recipient.
    const struct {
        const char* what;
        uint64_t native;
        std::vector<uint64_t> arguments;
        uint64_t recipient;
        int32_t flag;
        int32_t player;
        int32_t argCount;
    } cases[] = {
        {"to the owner, flag 0", 0x1a48f24c15ef8f24, {kMessage, 0x7777, 9}, 0x7777, 0, -1, 1},
        {"to the owner, flag 1", 0xf951e7215a3024ae, {kMessage, 0x7777}, 0x7777, 1, -1, 0},
        {"to everyone", 0xed65f7da3e98a4e4, {kMessage, 9, 8}, kBroadcastRecipientKey, 1, -1, 2},
        {"the default entry's player", 0x36ef6aa9f9e0a4eb, {kMessage, 0x7777}, 0x7777, 0, 8, 0},
        {"a remote player index", 0x741b1c9a1d2dbb86, {kMessage, 0x7777, 3, 4}, 0x7777, 0, 3, 1},
    };
    for (const auto& c : cases) {
        SessionRouting::Reset();
        const ScriptCallRecord call = ScriptHarness::Call(c.native, c.arguments);
        EXPECT_EQ(call.result, 0u) << c.what;
        // The declared count stays 2 however many arguments a row passes, including the extra ones
        // that travel with the message.
        EXPECT_EQ(call.declaredCount, 2) << c.what;
        EXPECT_TRUE(call.ReaderClosedProperly()) << c.what;
        const std::vector<RoutedMessage> routed = SessionRouting::Routed();
        ASSERT_EQ(routed.size(), 1u) << c.what;
        EXPECT_EQ(routed[0].name, kMessage) << c.what;
        EXPECT_EQ(routed[0].recipient, c.recipient) << c.what;
        EXPECT_EQ(routed[0].flag, c.flag) << c.what;
        EXPECT_EQ(routed[0].playerNumber, c.player) << c.what;
        EXPECT_EQ(routed[0].argCount, c.argCount) << c.what;
    }
    EXPECT_EQ(receiver_->received, 0);

    // A player index without an entry sends nothing; a local one delivers here.
    SessionRouting::Reset();
    ScriptHarness::Call(0x741b1c9a1d2dbb86, {kMessage, 0x7777, 5});
    EXPECT_TRUE(SessionRouting::Routed().empty());
    EXPECT_EQ(receiver_->received, 0);
    Session::SetEntry(5, {1, 5, 0});
    MessageDebugSignal = 1;
    // The signal count is global and may already be above 0, so the checks compare against this
    // starting value.
    const int32_t signals = DebugChannelSignals(24);
    ScriptHarness::Call(0x741b1c9a1d2dbb86, {kMessage, 0x7777, 5, 1, 2});
    MessageDebugSignal = 0;
    EXPECT_EQ(receiver_->received, 1);
    EXPECT_EQ(receiver_->lastArgCount, 2);
    EXPECT_EQ(DebugChannelSignals(24), signals + 2) << "on, then off, around the local delivery";
    EXPECT_TRUE(SessionRouting::Routed().empty());
    // A local default entry delivers here too, without the debug signals.
    Session::SetEntry(2, {1, 8, 0});
    ScriptHarness::Call(0x36ef6aa9f9e0a4eb, {kMessage, 0x7777});
    EXPECT_EQ(receiver_->received, 2);
    EXPECT_EQ(DebugChannelSignals(24), signals + 2);
}

// The posted form: the record goes to the global queue as one event; the broadcast declares one
// argument, and a zero message key sends nothing.
TEST_F(MessageNatives, ThePostedFormQueuesOneEventAndTheBroadcastNeedsAKey) {
    // The queue is shared by the whole process, so its growth is measured rather than its size.
    const size_t queued = GetGlobalMessageQueue()->Size();
    const ScriptCallRecord posted = ScriptHarness::Call(0x0120c69a9c6636a1, {kMessage, 1, 2});
    EXPECT_EQ(posted.declaredCount, 2);
    EXPECT_EQ(posted.result, 0u);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), queued + 1);
    ScriptHarness::Call(0x0120c69a9c6636a1, {0, 1});
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), queued + 1) << "no key, no event";
    // Every argument after the key travels with the event.
    auto listener = [](void* context, NamedMessage* message) {
        *static_cast<int32_t*>(context) = message->argCount;
    };
    int32_t argCount = -1;
    RegisterNamedMessageListener(kMessage, listener, &argCount);
    GetGlobalMessageQueue()->Pump();
    // Removed with the same three values it was registered with, before argCount goes out of scope
    // and leaves the listener a dead address.
    UnregisterNamedMessageListener(kMessage, listener, &argCount);
    EXPECT_EQ(argCount, 2);
    GetGlobalMessageQueue()->Clear();

    Receiver* entered = EnterAt<Receiver>(1.0f);
    Settle();
    const ScriptCallRecord none = ScriptHarness::Call(kBroadcastNative, {0});
    EXPECT_EQ(none.declaredCount, 1);
    EXPECT_EQ(entered->received, 0);
    ScriptHarness::Call(kBroadcastNative, {kMessage});
    EXPECT_EQ(entered->received, 1);
}

}  // namespace
