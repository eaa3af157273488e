#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "character/variants/tests/variant_e_fixture.h"
#include "engine/animation/animation.h"
#include "engine/events/named_event_params.h"
#include "engine/events/named_event_source.h"
#include "engine/interaction/item_entity.h"
#include "engine/world/entity_state.h"
#include "engine/world/item_launch.h"
#include "engine/world/messages.h"
#include "events/event_service.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"

namespace {

constexpr uint64_t kItemId = 0x27e3;
constexpr uint64_t kDefaultKey = 0x784a7089a57078e0;
constexpr GameTime kSuppressSpan = 0x5dc00000000;

class VariantEMessagesTest : public VariantEFixture {
public:
    void SetUp() override {
        VariantEFixture::SetUp();
        ItemLaunches::Reset();
        ResetDeferredQueueStoreForTests();
        GetGlobalMessageQueue()->Clear();
    }
    void TearDown() override {
        GetGlobalMessageQueue()->Clear();
        ResetDeferredQueueStoreForTests();
        ItemLaunches::Reset();
        VariantEFixture::TearDown();
    }
    static void Send(CharacterVariantE* e, uint64_t id, std::vector<TypedValue> args = {}) {
        NamedMessage message;
        message.id = id;
        for (const TypedValue& arg : args) message.AddArg(arg);
        e->HandleMessage(&message);
    }
    static bool ModuleEvent(CharacterVariantE* e, NamedEventParams* params) {
        const NamedEventSource source{0, params, 0, 0, 0, 0};
        return e->HandleModuleEvent(&source);
    }
    static std::vector<PendingRaise*> Raised() {
        std::vector<PendingRaise*> raised;
        DeferredQueueStore* store = GetDeferredQueueStore();
        for (int32_t i = 0; i < store->count; ++i)
            if (store->items[i]->kind == PendingEventRequest::kRaise)
                raised.push_back(static_cast<PendingRaise*>(store->items[i]));
        return raised;
    }
};

TEST_F(VariantEMessagesTest, EachMessageChangesItsOwnState) {
    struct Case {
        const char* name;
        uint64_t id;
        std::function<void(CharacterVariantE*)> before;
        std::function<void(CharacterVariantE*)> check;
    };
    const GameTime now = Units(2000);
    const Case cases[] = {
        {"approach allowed", 0x2782b87131afdd18, [](CharacterVariantE* e) { e->variantFlagsC = 0; },
         [](CharacterVariantE* e) { EXPECT_EQ(e->variantFlagsC, 0x02); }},
        {"approach forbidden", 0x9582e1785a6411d7, [](CharacterVariantE* e) { e->variantFlagsC = 0x07; },
         [](CharacterVariantE* e) { EXPECT_EQ(e->variantFlagsC, 0x05); }},
        {"window no longer forced", 0x48fa1b4be9128ab1, [](CharacterVariantE* e) { e->variantFlagsB = 0xff; },
         [](CharacterVariantE* e) { EXPECT_EQ(e->variantFlagsB, 0xdf); }},
        {"stand down and hold the window", 0xbb434af286349ed0,
         [](CharacterVariantE* e) { e->SetAlerted(true); },
         [](CharacterVariantE* e) {
             EXPECT_FALSE(e->IsAlertState());
             EXPECT_NE(e->variantFlagsB & 0x20, 0);
         }},
        {"alerted", 0x9e17f31e69713a16, [](CharacterVariantE* e) { e->variantFlagsB = 0; },
         [](CharacterVariantE* e) { EXPECT_TRUE(e->IsAlertState()); }},
        {"not alerted while the window is forced", 0x9e17f31e69713a16,
         [](CharacterVariantE* e) { e->variantFlagsB = 0x20; },
         [](CharacterVariantE* e) { EXPECT_FALSE(e->IsAlertState()); }},
        {"stand down", 0x1d648a54a2262751, [](CharacterVariantE* e) { e->SetAlerted(true); },
         [](CharacterVariantE* e) { EXPECT_FALSE(e->IsAlertState()); }},
        {"stop request with the selected entry", 0x60177a97ecad7acb,
         [](CharacterVariantE* e) {
             e->selectedEntry = 1;
             e->variantFlagsC = 0;
         },
         [](CharacterVariantE* e) { EXPECT_EQ(e->variantFlagsC, 0x01); }},
        {"no stop request without it", 0x60177a97ecad7acb,
         [](CharacterVariantE* e) {
             e->selectedEntry = 0;
             e->variantFlagsC = 0;
         },
         [](CharacterVariantE* e) { EXPECT_EQ(e->variantFlagsC, 0); }},
        {"alert stamp", 0xffcdd69be2f92475, [](CharacterVariantE*) {},
         [now](CharacterVariantE* e) { EXPECT_EQ(e->lastAlertStamp, now); }},
        {"suppression raised", 0xd697861b930efb4c, [](CharacterVariantE* e) { e->suppressUntil = 0; },
         [now](CharacterVariantE* e) { EXPECT_EQ(e->suppressUntil, now + kSuppressSpan); }},
        {"suppression never lowered", 0xbe475971cbc5efdb,
         [now](CharacterVariantE* e) { e->suppressUntil = now + 2 * kSuppressSpan; },
         [now](CharacterVariantE* e) { EXPECT_EQ(e->suppressUntil, now + 2 * kSuppressSpan); }},
        {"the third suppression id", 0xe6773ecabe1fdd41, [](CharacterVariantE* e) { e->suppressUntil = 0; },
         [now](CharacterVariantE* e) { EXPECT_EQ(e->suppressUntil, now + kSuppressSpan); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatedVariantE* e = SpawnE();
        clock_.now = now;
        c.before(e);
        Send(e, c.id);
        c.check(e);
    }
}

TEST_F(VariantEMessagesTest, TheItemMessageTakesItsArgumentOnlyWhenItIsTheOnlyOne) {
    entry_.entryItem = kItemId;
    GatedVariantE* e = SpawnE();
    struct Case {
        std::vector<TypedValue> args;
        uint64_t value;
    };
    const Case cases[] = {{{}, kDefaultKey},
                          {{TypedValue::MakeKey(0x31)}, 0x31},
                          {{TypedValue::MakeKey(0x31), TypedValue::MakeKey(0x32)}, kDefaultKey}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        Send(e, 0xeb782e281cd582e1, c.args);
        const ItemEntity* item = ItemEntity::Cast(e->entryItemHandle.Resolve());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->requestValue, c.value);
    }

    NamedMessage query;
    query.id = 0x21c26515bdd825f4;
    e->HandleMessage(&query);
    EXPECT_EQ(query.result.tag, ValueTag::Bool);
    EXPECT_TRUE(query.result.GetBool()) << "it holds a live item";
    CharacterVariantE::ReleaseEntryItem(e);
    e->HandleMessage(&query);
    EXPECT_FALSE(query.result.GetBool());
}

TEST_F(VariantEMessagesTest, PairedModeSetsItsBitAndPostsItsBeginAndEnd) {
    GatedVariantE* e = SpawnE();
    std::vector<uint64_t> heard;
    std::vector<EntityHandle> senders;
    struct Heard {
        std::vector<uint64_t>* ids;
        std::vector<EntityHandle>* senders;
    } context{&heard, &senders};
    auto listen = [](void* c, NamedMessage* message) {
        static_cast<Heard*>(c)->ids->push_back(message->id);
        static_cast<Heard*>(c)->senders->push_back(message->sender);
    };
    RegisterNamedMessageListener(0xa5afb639a27bb2ec, listen, &context);
    RegisterNamedMessageListener(0x1270a77bb7b07235, listen, &context);

    NamedEventParams enter{};
    enter.name = 0x0653841a2eed3c23;
    EXPECT_TRUE(ModuleEvent(e, &enter));
    EXPECT_NE(e->variantFlagsB & 0x04, 0);
    NamedEventParams leave{};
    leave.name = 0xb039d728df07e336;
    EXPECT_TRUE(ModuleEvent(e, &leave));
    EXPECT_EQ(e->variantFlagsB & 0x04, 0);

    GetGlobalMessageQueue()->Pump();
    UnregisterNamedMessageListener(0xa5afb639a27bb2ec, listen, &context);
    UnregisterNamedMessageListener(0x1270a77bb7b07235, listen, &context);
    EXPECT_EQ(heard, (std::vector<uint64_t>{0xa5afb639a27bb2ec, 0x1270a77bb7b07235}));
    EXPECT_EQ(senders[0], e->GetHandle());

    NamedEventParams other{};
    other.name = 0x1234;
    EXPECT_FALSE(ModuleEvent(e, &other)) << "an id the class does not take goes to the base";
}

TEST_F(VariantEMessagesTest, TheAnimationValueIsAppliedOncePerLife) {
    GatedVariantE* e = SpawnE();
    AnimationComponent* animation = Entity::GetAnimationComponent(e);
    ASSERT_NE(animation, nullptr);
    auto event = [](float value) {
        NamedEventParams params{};
        params.name = 0xe789e741747d46c5;
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(value));
        params.parameters[0] = {0x96d4c683b56f2fd0, 0x77};
        params.parameters[1] = {0xaee43d14f6953252, bits};
        params.count = 2;
        return params;
    };
    NamedEventParams first = event(0.25f);
    NamedEventParams second = event(0.75f);
    EXPECT_TRUE(ModuleEvent(e, &first));
    EXPECT_TRUE(ModuleEvent(e, &second));
    const AnimParameter* parameter = AnimationComponent::FindParameter(animation, 0x77);
    ASSERT_NE(parameter, nullptr);
    EXPECT_FLOAT_EQ(parameter->value, 0.25f);
    EXPECT_EQ(parameter->setCount, 1u);
}

TEST_F(VariantEMessagesTest, AValueEventCarriesThreeValuesUnlessTheCharacterIsSilenced) {
    GatedVariantE* e = SpawnE();
    e->scriptId = 0x51;
    for (const uint64_t silencing : {uint64_t{0x01}, uint64_t{0x04}}) {
        e->stateFlags = silencing;
        PostCharacterValueEvent(0xe1e2, e, 9);
        EXPECT_TRUE(Raised().empty()) << silencing;
    }
    e->stateFlags = 0x02;
    PostCharacterValueEvent(0xe1e2, e, 9);
    const std::vector<PendingRaise*> raised = Raised();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0]->eventKey, 0xe1e2u);
    ASSERT_NE(raised[0]->values, nullptr);
    EXPECT_EQ(raised[0]->values->vector.count, 3u);
}

}  // namespace
