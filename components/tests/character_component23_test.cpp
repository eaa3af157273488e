/*
 * The tests run a CharacterComponent23 through offers, sight checks and its paired states. The
 * coordinator's offers become candidate records during a tick, each record becomes valid through a
 * sight query answered a frame later, SelectRecord copies a valid one into the component, and
 * Begin starts the approach that leads to the use. Refreshing overwrites the records, so tests
 * that write records by hand either run no tick or first turn pairing off in the definition. State
 * changes asked for directly through GoUse, GoSecond or the runner take effect at the Sync that
 * follows.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "components/character_component23.h"
#include "engine/actors/pair_check.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/data/named_ref.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/task_controller.h"

namespace {

using C23 = CharacterComponent23;

// Gives the character a primary entry that a test can swap or remove. It starts as null, and that
// null is what the case without a primary record uses.
class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// The answer is a plain flag, so a test can turn blocking on without building the conditions that
// would normally cause it.
class Primary : public KnowledgeEntryBase {
public:
    bool BlocksInteraction(const WorldEntity* /*character*/) const override { return blocks; }
    bool blocks = false;
};

// A character whose fallback tracked entity the test names: the partner the sight goes to.
class Pairing : public Character {
public:
    // The handle is written through out and the same pointer is returned, so a caller may use
    // either.
    EntityHandle* GetFallbackTrackedHandle(EntityHandle* out) const override {
        *out = tracked;
        return out;
    }
    EntityHandle tracked;
};

class PairedTest : public ::testing::Test {
protected:
    static constexpr uint64_t kDefinitionName = 0x6a98000000000023;
    static constexpr uint64_t kKey = 0x51;

    void SetUp() override {
        SpatialScene::Clear();
        PairCheck::Reset();
        self.clock = &clock;
        self.knowledge = &knowledge;
        knowledge.primary = &primary;
        // The coordinator's post is the character's link to the offers; without it an offer made
        // through the coordinator would not reach this character's records.
        self.registryEntry = &coordinator.post;
        definition.pairedInteraction = 1;
        // The definition is found by name: it is registered first, and the character's reference
        // is then set to that name. Later writes to definition take effect at once, because the
        // registered object is the fixture's own.
        NameRegistry::Register(kDefinitionName, &definition);
        NamedRef::Init(&self.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
        Entity::SetAnimationComponent(&self, &animation);
        object.kind = PairedInteraction::kPairedObjectKind;
        // The object stands 10 ahead of the owner and the partner 2 to the side, so a wall can be
        // placed across the line between them.
        object.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        ObjectId::Make(&object);
        partner.transform.position = Vec4{2.0f, 0.0f, 0.0f, 1.0f};
        self.tracked = partner.GetHandle();
        component = C23::Create(&self);
        ASSERT_NE(component, nullptr);
    }
    void TearDown() override {
        delete component;
        ObjectId::Forget(&object);
        Entity::ForgetState(&self);
        // The reference is emptied before its name is unregistered, so it does not outlive the
        // definition it leads to.
        NamedRef::InitEmpty(&self.taskController->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        // The character is declared before its knowledge and the coordinator and is therefore
        // destroyed after them. Clearing both pointers keeps it from holding addresses of dead
        // objects by then.
        self.knowledge = nullptr;
        self.registryEntry = nullptr;
        SpatialScene::Clear();
        PairCheck::Reset();
    }
    // Puts one offer with fixed clip and key values before the character. Offers add up until a
    // test sets offerCount back to 0.
    void Offer(uint32_t objectId) {
        InteractionOffer offer;
        offer.objectId = objectId;
        offer.kind = 1;
        offer.useClip = 0x75;
        offer.key = kKey;
        ASSERT_TRUE(ActorCoordinator::OfferInteraction(&coordinator, offer));
    }
    // One frame: the component's tick, then the batches flip as the frame's end does.
    void Frame() {
        C23::Tick(component);
        SpatialScene::FlipBatches();
    }
    // While the graph is blocked a started action counts as still playing, so a test decides in
    // which frame the approach ends.
    void SetBlocked(bool blocked) { AnimationComponent::GetGraph(&animation)->blocked = blocked ? 1 : 0; }
    uint64_t State() const { return component->runner.GetCurrentNameHash(); }
    static uint64_t StateNamed(const char* name) { return HashName64(name); }

    ScopedAssertThrow asserts;
    EntityClock clock{0, GameTime{100} << 32, 0};
    Pairing self;
    WorldEntity partner;
    Knowing knowledge;
    Primary primary;
    CharacterDefinition definition{};
    ActorCoordinator coordinator;
    AnimationComponent animation{};
    EngineObject object{};
    C23* component = nullptr;
};

// An offered record is valid once its sight comes back clear the frame after it was sent;
// a wall between the object and the partner makes it invalid, and a withdrawn offer clears it.
TEST_F(PairedTest, ARecordIsValidOnlyWhenItsSightComesBackClear) {
    const struct {
        const char* name;
        bool wall;
        uint8_t valid;
    } cases[] = {{"clear sight", false, 1}, {"a wall between", true, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SpatialScene::Clear();
        // The wall fills z from 4 to 5 and x from -5 to 5. The line from the object at (0, 10) to
        // the partner at (2, 0) in x and z crosses it at x between 1 and 1.2, well inside its
        // width.
        if (k.wall)
            SpatialScene::AddBox(Vec4{-5.0f, 0.0f, 4.0f, 1.0f}, Vec4{5.0f, 3.0f, 5.0f, 1.0f},
                                 SceneShapeInfo{nullptr, 0, 0xffffffffu});
        // Records and offers are both emptied so that the second case cannot pass on a record left
        // valid by the first.
        C23::ResetAll(component);
        coordinator.offerCount = 0;
        Offer(object.id);
        // The first frame copies the offer and sends the query, and the flip at its end makes the
        // answer readable. Only the second frame can therefore set valid.
        Frame();
        EXPECT_EQ(component->records[0].objectId, object.id);
        EXPECT_EQ(component->records[0].key, kKey);
        EXPECT_EQ(component->records[0].valid, 0) << "the sight is read the next frame";
        EXPECT_TRUE(LineOfSightQuery::IsRunning(&component->records[0].query));
        EXPECT_EQ(component->records[0].query.optionFlags, PairedInteraction::kSightFlags);
        Frame();
        EXPECT_EQ(component->records[0].valid, k.valid);
        EXPECT_EQ(component->records[1].objectId, ObjectId::kNone) << "only one offer";
    }
    // Withdrawing the offer takes a single frame to show, since an empty record needs no sight
    // result.
    coordinator.offerCount = 0;
    Frame();
    EXPECT_EQ(component->records[0].objectId, ObjectId::kNone);
    EXPECT_EQ(component->records[0].valid, 0);
}

// Nothing is refreshed while the primary record blocks it, without one, or when the
// character's definition does not ask for paired interactions.
TEST_F(PairedTest, RecordsAreNotRefreshedWhenTheCharacterMayNotPair) {
    // The offer stands for the whole test and a single frame would be enough to copy it. An empty
    // record therefore comes from the condition under test, and each row breaks just one.
    Offer(object.id);
    const struct {
        const char* name;
        bool blocks;
        bool hasPrimary;
        uint8_t pairs;
    } cases[] = {{"the record blocks", true, true, 1},
                 {"no primary record", false, false, 1},
                 {"the definition says no", false, true, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        primary.blocks = k.blocks;
        knowledge.primary = k.hasPrimary ? &primary : nullptr;
        definition.pairedInteraction = k.pairs;
        Frame();
        EXPECT_EQ(component->records[0].objectId, ObjectId::kNone);
    }
}

// No tick runs in this test, so the records stay exactly as written by hand.
TEST_F(PairedTest, SelectingTakesTheFirstValidRecordUnderTheMaskAndKeepsTheLastOtherwise) {
    component->records[1] = InteractionCandidate{};
    component->records[1].objectId = object.id;
    component->records[1].useClip = 0x75;
    component->records[1].key = kKey;
    component->records[1].valid = 1;
    component->records[2].objectId = 99;
    component->records[2].valid = 0;
    // Mask 0x5 has bits 0 and 2 set. Record 1 is the one valid record, and it is passed over
    // because its bit is missing.
    EXPECT_FALSE(C23::SelectRecord(component, 0x5)) << "record 0 empty, record 2 invalid";
    EXPECT_EQ(component->selectedIndex, PairedInteraction::kNoRecord);
    ASSERT_TRUE(C23::SelectRecord(component, C23::kAllRecords));
    EXPECT_EQ(component->selectedIndex, 1);
    EXPECT_EQ(component->objectId, object.id);
    EXPECT_EQ(component->useClip, 0x75u);
    EXPECT_EQ(component->recordKey, kKey);
    // The record holds no partner; the handle comes from the owner's tracked entity at the moment
    // of selection.
    EXPECT_EQ(component->partner, partner.GetHandle());
    EXPECT_TRUE(C23::IsLinkedObjectCurrent(component));
    EXPECT_FALSE(C23::SelectRecord(component, 0));
    EXPECT_EQ(component->selectedIndex, 1) << "mask 0 keeps the selection";
    component->records[1].key = 0x52;
    EXPECT_FALSE(C23::IsLinkedObjectCurrent(component)) << "the record now offers another key";
    // This is a different object with the same id, so the match is made by id and not by address.
    // It also outweighs the changed key, which alone had made the link stale.
    EngineObject inHand{};
    inHand.id = object.id;
    Entity::SetTargetObject(&self, &inHand);
    EXPECT_TRUE(C23::IsLinkedObjectCurrent(component)) << "the object in hand";
    // The object in hand is a local variable, so the owner's target must be forgotten before the
    // test returns.
    Entity::ForgetTargets(&self);
}

// The approach: with the use flag and the pair holding it is idle at once; else the approach
// plays, leads to the use when it ends, and the use returns to idle while the pair holds, or
// to partner-lost (partner forgotten) when it does not.
TEST_F(PairedTest, TheApproachLeadsToTheUseAndTheUseEndsByThePairCheck) {
    definition.pairedInteraction = 0;  // the records below stay as set
    component->records[0].objectId = object.id;
    component->records[0].useClip = 0x75;
    component->records[0].key = kKey;
    component->records[0].valid = 1;
    ASSERT_TRUE(C23::SelectRecord(component, 0x1));
    PairedUseParams params;
    params.useFlag = 1;
    // Begin applies its state change itself: the state can be read straight away, with no tick or
    // sync between.
    C23::Begin(component, object.id, params);
    EXPECT_EQ(State(), StateNamed("PairedIdle")) << "the owner already stands at the object";
    EXPECT_EQ(AnimationComponent::GetGraph(&animation)->requestedState, 0u) << "nothing played";

    const struct {
        const char* name;
        bool pairRefused;
        const char* end;
    } cases[] = {{"the pair holds", false, "PairedIdle"}, {"the pair is refused", true, "PairedPartnerLost"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A refusal stays in force until it is reset, so it is cleared before each case.
        PairCheck::Reset();
        // Selecting again restores the partner, which the first Begin or an earlier case may have
        // changed.
        ASSERT_TRUE(C23::SelectRecord(component, 0x1));
        // The graph must be blocked before Begin; otherwise the approach would be over by the
        // first frame and the check for still walking would fail.
        SetBlocked(true);
        params.useFlag = 0;
        C23::Begin(component, object.id, params);
        EXPECT_EQ(State(), StateNamed("PairedApproach"));
        EXPECT_EQ(AnimationComponent::GetGraph(&animation)->requestedState,
                  PairedInteraction::kApproachAction);
        Frame();
        EXPECT_EQ(State(), StateNamed("PairedApproach")) << "still walking";
        SetBlocked(false);
        Frame();
        EXPECT_EQ(State(), StateNamed("PairedUse"));
        EXPECT_EQ(AnimationComponent::GetGraph(&animation)->requestedState, PairedInteraction::kUseAction);
        // The refusal is set while the use is playing. The graph is free by now, so the next frame
        // ends the use and consults the pair check.
        if (k.pairRefused) PairCheck::Refuse(&partner, kKey);
        Frame();
        EXPECT_EQ(State(), StateNamed(k.end));
        // The partner handle is empty exactly when the pair was refused; when the pair holds, the
        // partner is kept for another use.
        EXPECT_EQ(component->partner == EntityHandle{}, k.pairRefused);
    }
}

// A stale or wrong-kind object sends the use states back to idle; a begin without its record
// is reported without a stop and goes idle.
TEST_F(PairedTest, AStaleObjectOrAMissingRecordReturnsToIdle) {
    component->objectId = 4242;  // no such object
    C23::GoUse(component);
    // One sync both enters the use state and follows its retreat to idle, so no tick is needed to
    // settle.
    StateRunner::Sync(&component->runner);
    EXPECT_EQ(State(), StateNamed("PairedIdle"));
    component->objectId = object.id;
    // The id is valid again and the kind is now the wrong part, so this case tests the kind check
    // by itself.
    object.kind = 4;
    C23::GoSecond(component);
    StateRunner::Sync(&component->runner);
    EXPECT_EQ(State(), StateNamed("PairedIdle"));

    const int before = GetAssertCount();
    // Switching through the runner skips Begin, which is what supplies the parameters. The state
    // has to cope with the missing record: exactly one assert is counted and the component ends in
    // idle.
    StateRunner::SwitchTo(&component->runner, C23::StateDescriptorByKind(1));
    StateRunner::Sync(&component->runner);
    EXPECT_EQ(GetAssertCount(), before + 1);
    EXPECT_EQ(State(), StateNamed("PairedIdle"));
}

// The approach takes the record's object transform as its target once it plays; the states
// stamp their start from the owner's clock; a use without a use clip goes idle; a changed
// offer makes a valid record invalid at once.
TEST_F(PairedTest, TheStatesTargetTheObjectAndStampTheirStart) {
    definition.pairedInteraction = 0;
    component->objectId = object.id;
    PairedUseParams params;
    params.objectTransform.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    SetBlocked(true);
    C23::Begin(component, object.id, params);
    const AnimActionPlayer* approach = C23::CurrentPlayer(component);
    ASSERT_NE(approach, nullptr);
    // Right after Begin the action has been requested but has no target yet; the first tick with
    // the action playing sets it.
    EXPECT_EQ(approach->hasTarget, 0);
    Frame();
    EXPECT_EQ(approach->hasTarget, 1);
    EXPECT_EQ(approach->target.position, params.objectTransform.position);
    // The clock has not moved since Begin, so the entry time must equal the present time exactly.
    EXPECT_EQ(component->runner.GetCurrent()->entryTime, clock.now);

    component->useClip = 0;
    C23::GoUse(component);
    StateRunner::Sync(&component->runner);
    EXPECT_EQ(State(), StateNamed("PairedIdle")) << "no use clip";
    // The clock moves on so that the new state's stamp differs from the approach's. The use clip
    // is still 0 here, which shows that the second state does not depend on it.
    clock.now += GameTime{1} << 32;
    C23::GoSecond(component);
    StateRunner::Sync(&component->runner);
    EXPECT_EQ(State(), StateNamed("PairedSecond"));
    EXPECT_EQ(component->runner.GetCurrent()->entryTime, clock.now);
    SetBlocked(false);

    // Pairing is turned on again because the rest of the test needs the ticks to refresh records
    // from offers.
    definition.pairedInteraction = 1;
    C23::ResetAll(component);
    Offer(object.id);
    Frame();
    Frame();
    ASSERT_EQ(component->records[0].valid, 1);
    EngineObject second{};
    second.kind = PairedInteraction::kPairedObjectKind;
    ObjectId::Make(&second);
    // The offer is changed in place, so the count and slot stay the same and the new object id is
    // the one difference the refresh can notice.
    coordinator.offers[0].objectId = second.id;
    Frame();
    EXPECT_EQ(component->records[0].objectId, second.id);
    EXPECT_EQ(component->records[0].valid, 0) << "another object: invalid until its own sight returns";
    ObjectId::Forget(&second);
}

TEST_F(PairedTest, UseParamsNeedAPairedObjectAndAPlacementClipAndSelectionAnOwner) {
    PairedUseParams out;
    component->placementClip = 0;
    EXPECT_FALSE(C23::FillUseParams(component, &object, &out)) << "no placement clip";
    // With the clip restored, the wrong kind is the only thing left to refuse, and after that the
    // null object.
    component->placementClip = 0x99;
    object.kind = 4;
    EXPECT_FALSE(C23::FillUseParams(component, &object, &out)) << "not kind 6";
    EXPECT_FALSE(C23::FillUseParams(component, nullptr, &out));
    EXPECT_EQ(out.ready, 0);
    // Record 0 is valid and the mask admits it, so the missing owner is the reason for the
    // refusal. The fixture does not own this second component, so the test deletes it.
    C23* ownerless = C23::Create(nullptr);
    ownerless->records[0].valid = 1;
    EXPECT_FALSE(C23::SelectRecord(ownerless, C23::kAllRecords));
    delete ownerless;
}

}  // namespace
