// What keeps a character from taking notice of the player, and who is asked to track whom.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "engine/actors/step_driver.h"
#include "engine/core/services.h"
#include "engine/platform/input_system.h"
#include "engine/players/interaction_holder.h"
#include "engine/players/player_signals.h"
#include "engine/world/messages.h"
#include "engine/world/tracked_entity.h"
#include "engine/world/world.h"
#include "events/service/deferred_queue_store.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/events/event_post.h"
#include "options/frame_state.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;

class Noticer : public Character {
public:
    void* GetBusyWith() const override { return busyWith; }
    StepDriver* GetStepDriver() const override { return driver; }
    void* busyWith = nullptr;
    StepDriver* driver = nullptr;
};

// A character that knows the player, seen just now a metre away, ahead of it.
class NoticeGates : public ::testing::Test {
protected:
    void SetUp() override {
        clock_.now = 100000 * kUnit;
        c_.clock = &clock_;
        player_.clock = &clock_;
        c_.team = 1;
        player_.team = 2;
        TeamRelations::Reset(TeamRelations::GetTable());
        frame_ = FrameState::Construct(frameBlock_);
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
        SetPlayerCharacter(&player_);
        c_.knowledge = new CharacterKnowledge(0);
        c_.knowledge->Attach(c_.GetHandle());
        c_.registryEntry = &post_;
        ASSERT_TRUE(Character::SubmitTargetRecord(&c_, player_.GetHandle(), 3));
        c_.knowledge->ProcessQueued();
        auto* seen = dynamic_cast<KnowledgeEntry*>(
            ActorKnowledge::FindNewestByHandle(c_.knowledge, player_.GetHandle()));
        ASSERT_NE(seen, nullptr);
        seen->SightLevelStamps[1] = clock_.now;
        player_.transform.position = c_.transform.position + Vec4{1.0f, 0.0f, 0.0f, 0.0f};
        c_.componentTable = &table_;
    }
    void TearDown() override {
        c_.componentTable = nullptr;
        delete c_.knowledge;
        c_.knowledge = nullptr;
        c_.registryEntry = nullptr;
        SetPlayerCharacter(nullptr);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        TeamRelations::Reset(TeamRelations::GetTable());
        InputSystem::SetOverlayBlock(InputSystem::Get(), false);
        ResetSignalWeights();
        ResetDeferredQueueStoreForTests();
    }
    // The target request's priority after the code.
    int32_t NoticeAfter(int32_t code) {
        TargetRequest::Init(&c_.targetRequest);
        Character::ConsiderPlayer(&c_, code);
        return c_.targetRequest.priority;
    }

    EntityClock clock_{};
    Noticer c_;
    Character player_;
    EventPost post_;
    CharacterComponentTable table_;
    alignas(FrameState) unsigned char frameBlock_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
};

// Input the player cannot give, a hold on the character or something it is busy with keep it
// from noticing; a hold that is not engaged does not.
TEST_F(NoticeGates, LockedInputAnEngagedHoldOrABusyCharacterTakesNoNotice) {
    ASSERT_EQ(NoticeAfter(3), 5) << "nothing in the way";
    InputSystem::SetOverlayBlock(InputSystem::Get(), true);
    EXPECT_TRUE(IsPlayerInputLocked());
    EXPECT_EQ(NoticeAfter(3), 0) << "the player's input is locked";
    InputSystem::SetOverlayBlock(InputSystem::Get(), false);

    ReactionComponent hold;
    table_.reactionComponent = &hold;
    EXPECT_EQ(NoticeAfter(3), 5) << "a hold that is not engaged";
    hold.engaged = 1;
    EXPECT_EQ(NoticeAfter(3), 0) << "an engaged hold";
    table_.reactionComponent = nullptr;

    int busyWith = 0;
    c_.busyWith = &busyWith;
    EXPECT_EQ(NoticeAfter(3), 0) << "busy with something";
    c_.busyWith = nullptr;
    EXPECT_EQ(NoticeAfter(3), 5);
}

// The player's signals are weighed first: a signal that weighs nothing releases nothing.
TEST_F(NoticeGates, ASignalThatWeighsNothingReleasesNothing) {
    TeamRelations::SetAllied(TeamRelations::GetTable(), 1, 2, true);
    player_.playerStateFlags = 0x04;
    StepDriver driver;
    driver.mode = 22;
    c_.driver = &driver;
    const struct {
        float weight;
        uint32_t releases;
    } cases[] = {{1.0f, 1}, {0.0f, 0}, {-1.0f, 0}, {0.25f, 1}};
    for (const auto& k : cases) {
        SetSignalWeight(11, k.weight);
        driver.releases = 0;
        Character::ConsiderPlayer(&c_, 11);
        EXPECT_EQ(driver.releases, k.releases) << "weight " << k.weight;
    }
    // Only the signal's own code is weighed.
    SetSignalWeight(11, 1.0f);
    SetSignalWeight(12, 0.0f);
    driver.releases = 0;
    Character::ConsiderPlayer(&c_, 11);
    EXPECT_EQ(driver.releases, 1u);
    c_.driver = nullptr;
}

TEST(PlayerSignals, EveryCodeWeighsOneUntilWeighedAndOnlyKeptCodesAreWeighed) {
    ResetSignalWeights();
    EXPECT_FLOAT_EQ(GetSignalWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(GetSignalWeight(31), 1.0f);
    SetSignalWeight(31, 0.5f);
    SetSignalWeight(32, 0.0f);
    SetSignalWeight(-1, 0.0f);
    EXPECT_FLOAT_EQ(GetSignalWeight(31), 0.5f);
    EXPECT_FLOAT_EQ(GetSignalWeight(32), 1.0f);
    EXPECT_FLOAT_EQ(GetSignalWeight(-1), 1.0f);
    ResetSignalWeights();
    EXPECT_FLOAT_EQ(GetSignalWeight(31), 1.0f);
}

// Records the tracking requests that reach it and whom they name.
class Asker : public Character {
public:
    void HandleMessage(NamedMessage* message) override {
        if (message->id != 0xbedd23be330da460) return;
        senders.push_back(message->sender);
        named.push_back(message->args[0]);
    }
    std::vector<EntityHandle> senders;
    std::vector<TypedValue> named;
};

class BusyCharacter : public Character {
public:
    bool IsBusyState() const override { return busy; }
    bool busy = true;
};

bool Names(const TypedValue& value, const WorldEntity& entity) {
    const TypedValue expected = TypedValue::MakeHandle(entity.GetHandle());
    return value.tag == expected.tag &&
           std::memcmp(value.payload, expected.payload, sizeof value.payload) == 0;
}

// A busy character the player holds in an interaction asks the asker to track the player too;
// the entity the engine tracks is asked about itself. Neither needs the other.
TEST(TrackingRequests, TheCharacterThePlayerHoldsBusyAlsoNamesThePlayer) {
    InteractionHolder::Reset();
    EventQueue* queue = GetGlobalMessageQueue();
    queue->Clear();
    Character player;
    SetPlayerCharacter(&player);
    Asker asker;
    BusyCharacter x;
    Character stranger;
    InteractionHolder* holder = InteractionHolder::Of(&player, true);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(InteractionHolder::Of(&player, false), holder);
    const struct {
        const WorldEntity* held;
        bool busy;
        bool tracked;
        std::vector<const WorldEntity*> named;
    } cases[] = {
        {&x, true, false, {&player}}, {&x, false, false, {}},          {&stranger, true, false, {}},
        {nullptr, true, false, {}},   {&x, true, true, {&x, &player}}, {nullptr, true, true, {&x}},
    };
    for (const auto& k : cases) {
        InteractionHolder::SetCurrent(holder, k.held);
        x.busy = k.busy;
        *GlobalTrackedEntityHandle() = k.tracked ? x.GetHandle() : EntityHandle{};
        asker.senders.clear();
        asker.named.clear();
        Character::RequestTrackingOf(&asker, &x);
        queue->Pump();
        ASSERT_EQ(asker.named.size(), k.named.size()) << "busy " << k.busy << " tracked " << k.tracked;
        for (size_t i = 0; i < k.named.size(); ++i) {
            EXPECT_TRUE(Names(asker.named[i], *k.named[i])) << i;
            EXPECT_EQ(asker.senders[i], x.GetHandle());
        }
    }
    // Without a player nobody's holder is asked.
    SetPlayerCharacter(nullptr);
    *GlobalTrackedEntityHandle() = EntityHandle{};
    InteractionHolder::SetCurrent(holder, &x);
    Character::RequestTrackingOf(&asker, &x);
    EXPECT_EQ(queue->Size(), 0u);
    InteractionHolder::Reset();
}

// A holder belongs to one player; a gone player's holder goes to the next who asks, and the
// holder names only a live entity.
TEST(InteractionHolders, EachPlayerKeepsItsOwnHolderAndItNamesOnlyTheLiving) {
    InteractionHolder::Reset();
    EXPECT_EQ(InteractionHolder::Of(nullptr, true), nullptr);
    EXPECT_EQ(InteractionHolder::GetCurrent(nullptr), nullptr);
    Character a, b;
    EXPECT_EQ(InteractionHolder::Of(&a, false), nullptr) << "only asked for one";
    InteractionHolder* ha = InteractionHolder::Of(&a, true);
    InteractionHolder* hb = InteractionHolder::Of(&b, true);
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    EXPECT_NE(ha, hb);
    {
        Character held;
        InteractionHolder::SetCurrent(ha, &held);
        EXPECT_EQ(InteractionHolder::GetCurrent(ha), &held);
        EXPECT_EQ(InteractionHolder::GetCurrent(hb), nullptr);
    }
    EXPECT_EQ(InteractionHolder::GetCurrent(ha), nullptr) << "the held character is gone";
    // Fill the rest: a further player finds none free until a player with one is gone.
    auto gone = std::make_unique<Character>();
    ASSERT_NE(InteractionHolder::Of(gone.get(), true), nullptr);
    std::vector<Character> more(InteractionHolder::kCapacity - 3);
    for (Character& p : more) ASSERT_NE(InteractionHolder::Of(&p, true), nullptr);
    Character late;
    EXPECT_EQ(InteractionHolder::Of(&late, true), nullptr);
    gone.reset();
    EXPECT_NE(InteractionHolder::Of(&late, true), nullptr);
    InteractionHolder::Reset();
}

}  // namespace
