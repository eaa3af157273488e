#include "entities/events/named_event_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actors/actor_entity.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/core/services.h"
#include "engine/data/cue_data.h"
#include "engine/render/effect_service.h"
#include "engine/world/messages.h"
#include "engine/world/world_groups.h"

namespace {

constexpr uint64_t kAssetParameter = 0xc4bcadba8e631b86;
constexpr uint64_t kFootContact = 0x418f812b2f84b125;
constexpr uint64_t kEventSlotCue = 0x07cf0d54e310e1b1;

struct Received {
    uint64_t id;
    EntityHandle sender;
    TypedValue first;
};

void Record(void* context, NamedMessage* message) {
    static_cast<std::vector<Received>*>(context)->push_back({message->id, message->sender, message->Arg(0)});
}

class NamedEventHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceLocator::Register(11, &cues_, sizeof(cues_));
        EffectService::Init(&cues_, EffectServiceSetUpRecord{});
        CueData::FileKeyTextTable(KeyTextTables::kNames[0], &assets_);
        KeyTextTables::MarkStale();
        set_.id = 1;
        set_.texts[static_cast<int32_t>(CueSetSlot::Prefix)] = "watch";
        set_.texts[static_cast<int32_t>(CueSetSlot::Suffix)] = "soft";
        set_.texts[static_cast<int32_t>(CueSetSlot::FirstEvent)] = "idle";
        NamedEventHandler::AddCueSet(&handler_, &set_, 0);
    }
    void TearDown() override {
        for (uint64_t id : listened_) UnregisterNamedMessageListener(id, &Record, &received_);
        ServiceLocator::Register(11, nullptr, 0);
        CueData::Reset();
        KeyTextTables::MarkStale();
        WorldGroups::ResetForTests();
    }

    void Listen(uint64_t id) {
        RegisterNamedMessageListener(id, &Record, &received_);
        listened_.push_back(id);
    }

    EntityHandle Handle(uint64_t type, std::vector<std::pair<uint64_t, uint64_t>> parameters,
                        uint8_t mirror = 0, uint64_t throttleKey = 0x99) {
        list_ = EventParams{};
        list_.name = type;
        for (const auto& [key, value] : parameters) list_.parameters[list_.count++] = {key, value};
        const NamedEventSource source{0x77, &list_, throttleKey, mirror, 0, 0};
        NamedEvent::Init(nullptr, &event_, &source, &entity_, nullptr, 0, 0);
        EntityHandle out;
        NamedEventHandler::HandleEvent(&handler_, &out, &event_);
        return out;
    }

    uint64_t Played() const { return cues_.cues.played + cues_.cues.descriptors; }
    uint64_t LastName() const {
        return cues_.cues.recent[(cues_.cues.next + CuePlayLog::kRecent - 1) % CuePlayLog::kRecent].name;
    }

    ScopedAssertThrow assertThrow_;
    EffectService cues_{};
    const KeyTextEntry entries_[2] = {{"step", 0x100}, {"breath", 0x200}};
    const KeyTextTable assets_{2, entries_};
    CueSet set_{};
    NamedEventHandler handler_;
    WorldEntity entity_;
    EventParams list_;
    NamedEvent event_;
    std::vector<Received> received_;
    std::vector<uint64_t> listened_;
};

TEST_F(NamedEventHandlerTest, CueTypesPlayTheirBuiltNamesThroughTheCueService) {
    const EntityHandle slot = Handle(kEventSlotCue, {{kAssetParameter, 0x200}});
    EXPECT_NE(slot.id, 0);
    EXPECT_EQ(event_.lastCue, slot);
    EXPECT_EQ(LastName(), HashName64("breath_idle"));

    EventThrottle::AdvanceClock(1.0f);
    const EntityHandle limb = Handle(kFootContact, {{kAssetParameter, 0x100}});
    EXPECT_NE(limb.id, 0);
    EXPECT_EQ(cues_.cues.descriptors, 1u);
    EXPECT_EQ(LastName(), HashName64("watch_step_default_soft"));
    EXPECT_EQ(cues_.cues.recent[1].entity, entity_.GetHandle());
    EXPECT_EQ(cues_.cues.recent[1].flags, 4u);
}

TEST_F(NamedEventHandlerTest, FilteredEventsDoNothing) {
    EXPECT_EQ(Handle(kEventSlotCue, {{kAssetParameter, 0x200}, {0x9b365b68e2d213, 0}}).id, 0);
    EXPECT_EQ(handler_.throttle.accepted + handler_.throttle.held, 0u) << "suppressed before the throttle";

    cues_.initCount = 0;  // not ready
    EXPECT_EQ(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}).id, 0);
    EXPECT_EQ(Played(), 0u);
}

TEST_F(NamedEventHandlerTest, TheThrottleHoldsARepeatUntilItsTimeHasPassed) {
    EXPECT_NE(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}).id, 0);
    EXPECT_EQ(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}).id, 0);
    EXPECT_NE(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}, 0, 0x98).id, 0) << "another key";
    EventThrottle::AdvanceClock(0.25f);
    EXPECT_EQ(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}).id, 0);
    EventThrottle::AdvanceClock(0.25f);
    EXPECT_NE(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}).id, 0);
    EXPECT_EQ(Played(), 3u);

    // An empty result records nothing: the key is free again at once.
    cues_.initCount = 0;
    EXPECT_EQ(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}, 0, 0x97).id, 0);
    cues_.initCount = 1;
    EXPECT_NE(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}, 0, 0x97).id, 0);
}

TEST_F(NamedEventHandlerTest, MirroredTypesGoOutAsTheirPartnerMessage) {
    Listen(0x1b23b90114dd7838);
    Listen(0xa7406b89ac36f031);
    Handle(0xa7406b89ac36f031, {}, 1);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].id, 0x1b23b90114dd7838u);
    EXPECT_EQ(received_[0].first.GetPointer(), &event_);
}

TEST_F(NamedEventHandlerTest, ValueMessagesCarryTheEventsValues) {
    Listen(0x4ecc0af4f5488e49);
    Handle(0x019b458968ce313b, {{0xea11573f1af59eb5, 0x40400000}});  // 3.0
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].sender, entity_.GetHandle());
    EXPECT_EQ(received_[0].first.GetFloat(), 3.0f);
}

TEST_F(NamedEventHandlerTest, TheFormattedTextIsCutAt255Characters) {
    const std::string longText(300, 'a');
    const KeyTextEntry longEntry[1] = {{longText.c_str(), 0x300}};
    const KeyTextTable longTable{1, longEntry};
    CueData::FileKeyTextTable(KeyTextTables::kNames[0], &longTable);
    Handle(0x9031c4845c02b651, {{kAssetParameter, 0x300}});
    EXPECT_EQ(LastName(), HashName64(std::string(255, 'a')));
}

TEST_F(NamedEventHandlerTest, TheGlobalValueChoosesTheFormattedTextsEnding) {
    const struct {
        int32_t globalValue;
        const char* name;
    } cases[] = {{0, "step"}, {1, "step_1"}, {4, "step_4"}, {5, "step"}};
    uint64_t key = 0x500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.globalValue);
        NamedEventGlobalValue = c.globalValue;
        Handle(0x9031c4845c02b651, {{kAssetParameter, 0x100}}, 0, key++);
        EXPECT_EQ(LastName(), HashName64(c.name));
    }
    NamedEventGlobalValue = 0;
}

TEST_F(NamedEventHandlerTest, ASlotCueWithoutItsSetsTextPlaysNothing) {
    EXPECT_EQ(Handle(0x1415b308f53e0acc, {{kAssetParameter, 0x200}}).id, 0) << "the set has no second text";
    EXPECT_EQ(Played(), 0u);
    set_.texts[static_cast<int32_t>(CueSetSlot::SecondEvent)] = "run";
    EXPECT_NE(Handle(0x1415b308f53e0acc, {{kAssetParameter, 0x200}}, 0, 0x98).id, 0);
    EXPECT_EQ(LastName(), HashName64("breath_run"));
}

TEST_F(NamedEventHandlerTest, ForwardedEventsReachTheGroupAndTheirCopyIsFreed) {
    Listen(kForwardedEventMessage);
    WorldEntity member;
    WorldGroups::Join(WorldGroup::Entities, &member);
    Handle(0x4136a5c6f61af720, {});
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].sender, member.GetHandle());
    EXPECT_NE(received_[0].first.GetPointer(), &event_) << "members get a copy";
    EXPECT_EQ(event_.type, kFootContact);
    EXPECT_EQ(NamedEventHandler::LiveForwardedCopies(), 0);
    EXPECT_EQ(Played(), 0u);
}

// An item's handler that keeps what the event it was handed carried.
class ItemHandler : public NamedEventHandler {
public:
    EntityHandle* HandleEventOperation(EntityHandle* out, NamedEvent* event) override {
        ++calls;
        sawRenamed = EventParams::Find(event->params, 0xaf63ad4c86019caf) != nullptr;
        sawOriginal = EventParams::Find(event->params, 0x603819cfd5b3bbd6) != nullptr;
        entity = event->entity;
        out->id = 0x1e;
        return out;
    }
    int32_t calls = 0;
    bool sawRenamed = false;
    bool sawOriginal = false;
    EntityHandle entity;
};

class HoldingActor : public ActorEntity {
public:
    void* GetHeldItem() const override { return item; }
    void* item = nullptr;
};

TEST_F(NamedEventHandlerTest, HeldItemEventsReachTheItemsHandlerUnderARenamedKey) {
    HoldingActor actor;
    int itemObject = 0;
    actor.item = &itemObject;
    ItemHandler itemHandler;
    WorldEntity itemEntity;
    NamedEventHandler::RegisterObjectHandler(&itemObject, &itemHandler, itemEntity.GetHandle());

    list_ = EventParams{};
    list_.name = 0xc0d9313c7f55b23e;
    list_.parameters[list_.count++] = {0x603819cfd5b3bbd6, 0x3f800000};
    const NamedEventSource source{0x77, &list_, 0, 0, 0, 0};
    NamedEvent::Init(nullptr, &event_, &source, &actor, nullptr, 0, 0);
    EntityHandle out;
    NamedEventHandler::HandleEvent(&handler_, &out, &event_);
    EXPECT_EQ(itemHandler.calls, 1);
    EXPECT_TRUE(itemHandler.sawRenamed);
    EXPECT_FALSE(itemHandler.sawOriginal);
    EXPECT_EQ(itemHandler.entity, itemEntity.GetHandle());
    EXPECT_EQ(out.id, 0x1e);
    EXPECT_EQ(event_.params, &list_) << "the renamed list is gone once the item is done";

    actor.item = nullptr;  // holding nothing: nothing is handed on
    NamedEvent::Init(nullptr, &event_, &source, &actor, nullptr, 0, 0);
    EXPECT_EQ(NamedEventHandler::HandleEvent(&handler_, &out, &event_)->id, 0);
    EXPECT_EQ(itemHandler.calls, 1);
    NamedEventHandler::RegisterObjectHandler(&itemObject, nullptr, EntityHandle{});
}

TEST_F(NamedEventHandlerTest, AnActorPlaysNoCueUntil150SecondsAfterItsStamp) {
    ActorEntity actor;
    EntityClock clock{};
    actor.clock = &clock;
    clock.now = 0x10000000000;
    list_ = EventParams{};
    list_.name = kEventSlotCue;
    list_.parameters[list_.count++] = {kAssetParameter, 0x200};
    const NamedEventSource source{0x77, &list_, 0, 0, 0, 0};
    EntityHandle out;
    actor.stamp = clock.now - 149 * kTimeUnitsPerSecond;
    NamedEvent::Init(nullptr, &event_, &source, &actor, nullptr, 0, 0);
    EXPECT_EQ(NamedEventHandler::HandleEvent(&handler_, &out, &event_)->id, 0);
    actor.stamp = clock.now - 150 * kTimeUnitsPerSecond;
    NamedEvent::Init(nullptr, &event_, &source, &actor, nullptr, 0, 0);
    EXPECT_NE(NamedEventHandler::HandleEvent(&handler_, &out, &event_)->id, 0);
    actor.clock = nullptr;
}

}  // namespace
