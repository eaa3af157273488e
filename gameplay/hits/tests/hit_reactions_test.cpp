/*
 * These tests drive the hit-reaction rules with one scripted character whose answers each test
 * sets through plain fields. A message built by the fixture goes through Character::ReactToHit,
 * CanReactToHit or the free functions of hit_reactions.h. The result is then read back from the
 * slot's CharacterComponent3, the global message queue, the deferred queue store and the request.
 * Clock, queues, hit tables and override are process-wide, so the fixture resets them around each
 * test. Tests that change other globals, or point long-lived objects at locals, put those back
 * themselves before they end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component27.h"
#include "components/character_component3.h"
#include "components/character_component5.h"
#include "components/hit_reaction_component.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/actors/held_item.h"
#include "engine/actors/item_attributes.h"
#include "engine/actors/sight_world.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/data/named_records.h"
#include "engine/effects/end_hit_object.h"
#include "engine/effects/hit_tables.h"
#include "engine/spatial/part_ref.h"
#include "engine/spatial/struck_parts.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/population.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "events/event_service.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "gameplay/hits/hit_reactions.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/frame_state.h"
#include "options/local_player_team.h"
#include "options/tier_record1.h"
#include "options/tiered_records.h"

namespace {

using namespace HitReactionKeys;

// A character whose state tests set, recording the messages it is sent.
class TestCharacter : public Character {
public:
    // The virtual answers return plain members, so a test changes the character's state by
    // assigning a field between two hits. With the defaults the character can act, is idle, holds
    // nothing and has no target; a table row therefore needs to name just what differs from that.
    bool IsIncapacitated() const override { return incapacitated; }
    bool IsBusy() const override { return busy; }
    bool IsEngaged() const override { return engaged; }
    int32_t GetEngagementKind(int32_t) const override { return engagementKind; }
    void* GetCurrentTarget() const override { return target; }
    void* GetHeldItem() const override { return heldItem; }
    const LogicComponent* GetActivityFallbackHandler() const override { return fallback; }
    bool IsHitReactionWindowOpen() const override { return windowOpen; }
    EndHitObject* GetEndHitObject() const override { return endHits; }
    bool HasPoseClassBit() const override { return poseClass; }
    // Keeps the amount alone and drops the other arguments, and it does not call the base class.
    // An entry in fallbackAmounts therefore proves that the hit went to the fallback, and the
    // fallback itself changes nothing else on the character.
    void OnHitFallback(float amount, int32_t, bool, bool) override { fallbackAmounts.push_back(amount); }
    // Stores the message id without passing the message on, so a test can compare the exact list
    // and order of what the character was sent. The global queue is checked separately through its
    // Size().
    void HandleMessage(NamedMessage* message) override { received.push_back(message->id); }
    bool incapacitated = false;
    bool busy = false;
    bool engaged = false;
    int32_t engagementKind = 0;
    void* target = nullptr;
    HeldItem* heldItem = nullptr;
    const LogicComponent* fallback = nullptr;
    bool windowOpen = false;
    EndHitObject* endHits = nullptr;
    bool poseClass = false;
    std::vector<uint64_t> received;
    std::vector<float> fallbackAmounts;
};

// A primary knowledge record that knows its subject.
class KnownEntry : public KnowledgeEntryBase {
public:
    bool IsKnown() const override { return true; }
};

class KnowingKnowledge : public ActorKnowledge {
public:
    KnowingKnowledge() : ActorKnowledge(0) {}
    // The method is const, so entry is const inside it, while the return type is a non-const
    // pointer; hence the const_cast. The entry is a member and lives as long as this object, so
    // the caller must not delete it.
    KnowledgeEntryBase* GetPrimaryEntry() const override { return const_cast<KnownEntry*>(&entry); }
    KnownEntry entry;
};

// A component that reports the given activity flags while active.
class ReportingComponent : public TableComponent {
public:
    explicit ReportingComponent(uint64_t flags, bool active = true) : flags(flags), active(active) {}
    // The given bits go in the first field of the flag word and zero in the second. A component
    // built with flags 0 still reports, but adds no bits, which the pursuit test uses to tell
    // "asked and empty" from "not asked".
    ComponentFlagWord GetFlagWord() const override { return {flags, 0}; }
    bool IsActive() const override { return active; }
    // Answers for index 0 only and gives 0 for the other indices, so the handler names a single
    // cue at most. With cue left at 0 it names none.
    uint64_t GetHitCue(int32_t index) const override { return index == 0 ? cue : 0; }
    uint64_t flags;
    bool active;
    uint64_t cue = 0;
};

// The override as the process starts, before any test sets it.
const HitReactionOverride kOverrideAtStart = g_hitReactionOverride;

// Gives each test a fresh character with a component table and a CharacterComponent3 in the
// hit-reaction slot, plus a frame clock the test can move. Tests that try several hits in one body
// set currentHitType back to kNoHitType themselves, since the component remembers the last kind
// between hits.
class HitReactions : public testing::Test {
protected:
    void SetUp() override {
        // The frame state is built inside clockBlock_ and not on the heap, so clock_ must never be
        // deleted; TearDown calls the destructor by hand instead.
        clock_ = FrameState::Construct(&clockBlock_);
        // Game time carries whole seconds in its upper 32 bits, so this is 1000 seconds. That is
        // well past the 300 second span of the exposure events, counted from time zero.
        clock_->time = GameTime{1000} << 32;
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        // The event store and the message queue are shared by the whole process. Anything left by
        // an earlier test would be counted by Raised() or Size(), so both are emptied before the
        // character exists.
        ResetDeferredQueueStoreForTests();
        GetGlobalMessageQueue()->Clear();
        HitTables::Reset();
        // Switches the override off, because while it is on the classifier returns its value and
        // the tables under test would not be consulted. It also means that a test using this
        // fixture cannot see the value the process started with.
        g_hitReactionOverride = {0, 0};
        character_ = std::make_unique<TestCharacter>();
        character_->componentTable = CharacterComponentTable::Create();
        ComponentTable::Set(character_->componentTable, CharacterComponentTable::kHitReactionSlot,
                            CharacterComponent3::Create(character_.get()));
    }
    void TearDown() override {
        // The character goes first, while the frame state is still registered and the queues still
        // exist, so that its destructor and those of its components can still reach them. Clearing
        // the queues afterwards also removes whatever the destruction put there.
        character_.reset();
        GetGlobalMessageQueue()->Clear();
        ResetDeferredQueueStoreForTests();
        HitTables::Reset();
        // The service is unregistered before the object is destroyed; the other way round the
        // locator would hand out a dead frame state for a moment.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        clock_->~FrameState();
    }

    // Looks the component up again on each call and keeps no pointer, because a test may replace
    // the slot's component. The cast relies on the slot holding a CharacterComponent3, and an
    // emptied slot gives nothing to dereference.
    CharacterComponent3* Component() const {
        return static_cast<CharacterComponent3*>(
            ComponentTable::Get(character_->componentTable, CharacterComponentTable::kHitReactionSlot));
    }
    // Counts the queued raises with the given key, without removing them, so the count grows over
    // a test until the store is reset. The cast treats each queued item as a PendingRaise; a test
    // that queued something else could not use this helper.
    static int32_t Raised(uint64_t event) {
        int32_t count = 0;
        const DeferredQueueStore* store = GetDeferredQueueStore();
        for (int32_t i = 0; i < store->count; ++i) {
            if (static_cast<PendingRaise*>(store->items[i])->eventKey == event) ++count;
        }
        return count;
    }
    // Builds a hit with one struck point at (1, 0, 0) and a direction of length 2. That length
    // shows whether a direction is passed on unchanged or normalized. With the default category 1
    // and no type, a hit of kind 0 classifies as the default 16.
    static EventMessage Message(int32_t kind, int32_t category = 1) {
        EventMessage message(kind);
        message.hitCategory = category;
        message.hit.pointCount = 1;
        message.hit.points[0].position = {1, 0, 0, 1};
        message.hit.points[0].direction = {0, 0, 2, 0};
        return message;
    }
    // Sets or clears bit 0x20 of hitFlags, the bit that lets the character get the kinds in
    // kNeedsAllow, and leaves the other bits alone. The cast is needed because the bit operations
    // widen the byte to int.
    void Allow(bool allow) {
        character_->hitFlags =
            static_cast<uint8_t>(allow ? character_->hitFlags | 0x20 : character_->hitFlags & ~0x20);
    }

    ScopedAssertThrow assertThrow_;
    alignas(FrameState) unsigned char clockBlock_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
    std::unique_ptr<TestCharacter> character_;
};

// Each row is one path through the classifier. The kNeedsAllow mask 0x181e00 holds 512, 1024,
// 2048, 4096, 0x80000 and 0x100000. A result inside it falls back to 16 when heavy reactions are
// not allowed: the special type gives 512 with allow and 16 without. The heavy type's 256 is
// outside the mask and survives. Values such as 1, 32, 64 and 0x20000 are outside it too.
TEST_F(HitReactions, TheClassifierFollowsDefinitionCategoryTypeAndTheAllowMask) {
    HitTables::AddType({0x7e01, 1, 0, 0});  // heavy
    HitTables::AddType({0x7e02, 0, 1, 0});  // special
    // The second field is the reaction kind the definition asks for. 1024 is taken as it stands
    // when allowed; 0x40000000 is no kind the classifier accepts, so that hit ends with 32, as the
    // row for 0xd002 shows.
    HitTables::AddDefinition({0xd001, 1024, 0});
    HitTables::AddDefinition({0xd002, 0x40000000, 0});
    const struct {
        int32_t category;
        uint8_t flagsB;
        uint64_t type;
        uint64_t definition;
        bool incapacitated;
        bool allow;
        int32_t expected;
    } cases[] = {
        {4, 0, 0, 0, false, false, 16},  // 0x80000 is masked
        {4, 0, 0, 0, false, true, 0x80000},
        {4, 0x40, 0, 0, false, true, 0x100000},
        {1, 0, 0, 0, false, true, 16},  // no type
        {1, 0, 0x7e01, 0, false, false, 256},
        {2, 0, 0x7e02, 0, false, true, 512},
        {2, 0, 0x7e02, 0, false, false, 16},
        {3, 0, 0x7e02, 0, true, true, 64},  // special, but incapacitated
        {3, 0, 0, 0, false, false, 64},
        {5, 0, 0, kCategory5Definition, false, false, 0x20000},
        {5, 0, 0, 0, false, false, 1},
        {6, 0, 0, 0, false, true, 16},
        {2, 0, 0, 0xd001, false, true, 1024},  // the definition's value
        {2, 0, 0, 0xd001, false, false, 16},
        {2, 0, 0, 0xd002, false, true, 32},  // 0x40000000 names nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << " " << std::hex << c.type << " " << c.definition);
        EventMessage message = Message(0, c.category);
        message.flagsB = c.flagsB;
        message.typeHash = c.type;
        message.definitionId = c.definition;
        EXPECT_EQ(ClassifyHitReaction(&message, c.incapacitated, c.allow), c.expected);
    }
    // A null message is valid input and gives the default kind 16.
    EXPECT_EQ(ClassifyHitReaction(nullptr, false, true), 16);
    // With the override on, a category 4 hit that is not allowed gives 0x4000 and not 16. Since
    // 0x4000 is not one of the kNeedsAllow bits, this check says nothing about whether that mask
    // is applied to the override's value.
    g_hitReactionOverride = {1, 0x4000};
    EventMessage message = Message(0, 4);
    EXPECT_EQ(ClassifyHitReaction(&message, false, false), 0x4000);
}

// The two passes differ in the allow bit alone. Without it the kind is masked to 16 and neither
// the queued message nor kCategory4Event appears. The values event does not depend on it: the
// store is not reset between passes, so the final count of 2 is one raise per hit.
TEST_F(HitReactions, ACategory4HitRaisesItsEventAndMessageOnlyWhenAllowed) {
    for (bool allow : {false, true}) {
        SCOPED_TRACE(allow);
        GetGlobalMessageQueue()->Clear();
        character_->received.clear();
        Allow(allow);
        EventMessage message = Message(0, 4);
        EXPECT_EQ(Character::ReactToHit(character_.get(), &message, nullptr), 1);
        EXPECT_EQ(GetGlobalMessageQueue()->Size(), allow ? 1u : 0u);
        EXPECT_EQ(character_->received,
                  allow ? std::vector<uint64_t>{kCategory4Event} : std::vector<uint64_t>{});
        EXPECT_EQ(Component()->currentHitType, allow ? 0x80000 : 16);
    }
    EXPECT_EQ(Raised(kCategory4ValuesEvent), 2);
}

// The type is registered as special, so the classifier alone answers 512, yet the component ends
// with 128. ReactToHit thus replaces the classified kind for this one type hash; a change to the
// classifier alone would not move this result. The character hit event is still raised once.
TEST_F(HitReactions, TheTypedHitTakesItsOwnKindOverASpecialOne) {
    HitTables::AddType({kTypedHit, 0, 1, 0});
    Allow(true);
    EventMessage message = Message(0, 2);
    message.typeHash = kTypedHit;
    EXPECT_EQ(ClassifyHitReaction(&message, false, true), 512);
    EXPECT_EQ(Character::ReactToHit(character_.get(), &message, nullptr), 1);
    EXPECT_EQ(Component()->currentHitType, 128);
    EXPECT_EQ(Raised(kCharacterHitEvent), 1);
}

// The amount is cut toward zero before the floor applies: 7.9 becomes 7 and is lifted to 20 by the
// sender's bit 0x02, 25.9 becomes 25 and stays, and -3.5 becomes -3. An amount of 1e20 does not
// fit an int32_t and must be clamped to INT32_MAX, as a plain cast would be undefined.
TEST_F(HitReactions, ASendersFloorBitLiftsTheStrengthTo20AndNoFurther) {
    TestCharacter sender;
    sender.hitFlags = 0x02;
    const struct {
        float amount;
        uint8_t senderFlags;
        int32_t strength;
    } cases[] = {{7.9f, 0x02, 20}, {25.9f, 0x02, 25}, {7.9f, 0, 7}, {-3.5f, 0, -3}, {1e20f, 0, INT32_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        sender.hitFlags = c.senderFlags;
        EventMessage message = Message(0);
        // The request is built from the handle, so the sender has to stay alive during the call.
        // Its flags give the strength floor and its position gives sourceDistance, which is why
        // that distance is not -1 here.
        message.source = sender.GetHandle();
        message.hit.amount = c.amount;
        HitReactionRequest request;
        BuildHitReactionRequest(character_.get(), &message, &request);
        EXPECT_EQ(request.strength, c.strength);
        EXPECT_GE(request.sourceDistance, 0.0f);
        EXPECT_EQ(request.playerDistance, -1.0f);  // no player
    }
}

// The interval constant is one tick short of 300 seconds. Volume events come at 1000 s and 1300 s,
// with the hit at 1299 s silent. The state kind then starts at 1300 s, the very moment of the last
// volume event, and still raises at once, so each kind must keep its own last time.
TEST_F(HitReactions, ExposureEventsComeAtMostOncePer300SecondsAndNeverReact) {
    const struct {
        int32_t kind;
        uint64_t event;
    } kinds[] = {{3, kVolumeEvent}, {4, kStateEvent}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        EventMessage message = Message(k.kind);
        EXPECT_EQ(Character::ReactToHit(character_.get(), &message, nullptr), 0);
        clock_->time += GameTime{299} << 32;
        EXPECT_EQ(Character::ReactToHit(character_.get(), &message, nullptr), 0);
        EXPECT_EQ(Raised(k.event), 1);
        clock_->time += GameTime{1} << 32;  // 300 s after the first
        EXPECT_EQ(Character::ReactToHit(character_.get(), &message, nullptr), 0);
        EXPECT_EQ(Raised(k.event), 2);
        EXPECT_EQ(Component()->currentHitType, CharacterComponent3::kNoHitType);

        // An incapacitated character returns 1 for the same exposure that returned 0 a moment
        // before: the message is consumed although nothing plays.
        character_->incapacitated = true;
        EXPECT_EQ(Character::ReactToHit(character_.get(), &message, nullptr), 1);
        character_->incapacitated = false;
    }
}

// Kinds 0 and 2 reach the component and get its 1; the remaining kinds up to 7 answer 0. Being
// busy turns the answer into 1 for each kind, since a busy character takes the hit without a
// reaction.
TEST_F(HitReactions, CanReactAsksTheComponentOnlyForCharacterHitsAndBlasts) {
    for (int32_t kind = 0; kind <= 7; ++kind) {
        SCOPED_TRACE(kind);
        EventMessage message = Message(kind);
        const uint8_t expected = kind == 0 || kind == 2 ? 1 : 0;
        EXPECT_EQ(Character::CanReactToHit(character_.get(), &message), expected);
        EXPECT_EQ(Component()->currentHitType, CharacterComponent3::kNoHitType);  // a query starts nothing
        character_->busy = true;
        EXPECT_EQ(Character::CanReactToHit(character_.get(), &message), 1);
        character_->busy = false;
    }
}

// A return value of 1 means that the hit was consumed, not that a reaction started. The hit is an
// allowed category 4 one, which would otherwise queue a message, so the empty queue shows that the
// busy check comes before that step.
TEST_F(HitReactions, ABusyCharacterTakesTheHitWithoutAReaction) {
    character_->busy = true;
    EventMessage message = Message(0, 4);
    Allow(true);
    EXPECT_EQ(Character::ReactToHit(character_.get(), &message, nullptr), 1);
    EXPECT_EQ(Component()->currentHitType, CharacterComponent3::kNoHitType);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 0u);
}

// The held-item component of slot 5 hears of impacts and can refuse blasts and queries about
// character hits.
TEST_F(HitReactions, TheHolderHearsOfImpactsAndCanRefuseBlastsAndQueries) {
    CharacterComponent5* holder = CharacterComponent5::Create(character_.get());
    ASSERT_NE(holder, nullptr);
    ComponentTable::Set(character_->componentTable, 5, holder);
    EventMessage impact = Message(1);
    Character::ReactToHit(character_.get(), &impact, nullptr);
    EXPECT_EQ(holder->hitNotes, 1u);
    EXPECT_EQ(holder->lastHitPosition.x, 1.0f);
    EXPECT_EQ(holder->lastHitDirection.z, 2.0f);
    EXPECT_EQ(holder->lastHitSender, 0u) << "no sender";

    EventMessage blast = Message(2);
    blast.subKind = 1;
    holder->refusesHitKind2 = 1;
    // The impact above may have left its kind on the component. Without this reset the check after
    // the refused blast could not tell an old reaction from a new one.
    Component()->currentHitType = CharacterComponent3::kNoHitType;
    EXPECT_EQ(Character::ReactToHit(character_.get(), &blast, nullptr), 0);
    EXPECT_EQ(Component()->currentHitType, CharacterComponent3::kNoHitType) << "refused before any reaction";
    EXPECT_EQ(holder->hitNotes, 1u) << "only impacts are noted";

    // The same query is asked twice: the holder's refusal turns the answer from 1 to 0. The flag
    // for kind 2, still set from the blast, has no say in a query about kind 0.
    EventMessage hit = Message(0);
    EXPECT_EQ(Character::CanReactToHit(character_.get(), &hit), 1);
    holder->refusesHitKind0 = 1;
    EXPECT_EQ(Character::CanReactToHit(character_.get(), &hit), 0);
}

// A busy character takes the hit without reacting unless its slot-27 component keeps it
// reacting.
TEST_F(HitReactions, TheSlot27ComponentKeepsABusyCharacterReacting) {
    CharacterComponent27* actions = CharacterComponent27::Create(character_.get());
    ASSERT_NE(actions, nullptr);
    // The table is given what TableInterface returns, while the test keeps the pointer from Create
    // to set stateA and stateB. The two should not be swapped when filling the slot.
    ComponentTable::Set(character_->componentTable, 27, CharacterComponent27::TableInterface(actions));
    character_->busy = true;
    Allow(true);
    // An incapacitated character is tried with a swing, which it would react to.
    const struct {
        uint8_t stateA, stateB;
        bool incapacitated;
        bool reacts;
    } cases[] = {
        {0, 0, false, false},
        {CharacterComponent27::kStateAHolds, 0, false, true},
        {0, CharacterComponent27::kStateBReacting, false, true},
        {0, CharacterComponent27::kStateBIncapacitatedReacts, false, false},
        {0, 0, true, false},
        {0, CharacterComponent27::kStateBIncapacitatedReacts, true, true},
    };
    // The return value is 1 in each row, so the reaction can be seen only in currentHitType.
    // kStateBIncapacitatedReacts counts solely for the incapacitated: the same bit gives no
    // reaction in the fourth row and one in the last.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.stateA) << " " << int(c.stateB) << " " << c.incapacitated);
        actions->stateA = c.stateA;
        actions->stateB = c.stateB;
        character_->incapacitated = c.incapacitated;
        Component()->currentHitType = CharacterComponent3::kNoHitType;
        EventMessage message = c.incapacitated ? Message(HitMessageKind::kSwing) : Message(0, 2);
        EXPECT_EQ(Character::ReactToHit(character_.get(), &message, nullptr), 1);
        EXPECT_EQ(Component()->currentHitType != CharacterComponent3::kNoHitType, c.reacts);
    }
}

// The mask is 4 when there is nothing to tell, and an aim override or a reacting component
// replaces that with 1. One request is reused throughout, so the return from 1 to 4 at the end
// also shows that the mask is written anew and not added to the old value.
TEST_F(HitReactions, TheActivityMaskTellsTheAimAndTheReactingSlot27Component) {
    CharacterComponent27* actions = CharacterComponent27::Create(character_.get());
    ASSERT_NE(actions, nullptr);
    ComponentTable::Set(character_->componentTable, 27, CharacterComponent27::TableInterface(actions));
    HitReactionRequest request{};
    ComputeCharacterActivityFlags(character_.get(), &request, nullptr, nullptr);
    EXPECT_EQ(request.activityMask, 4u) << "nothing to tell";
    character_->control.aimOverride.overrideTargeted = 1;
    ComputeCharacterActivityFlags(character_.get(), &request, nullptr, nullptr);
    EXPECT_EQ(request.activityMask, 1u);
    character_->control.aimOverride.overrideTargeted = 0;
    character_->busy = true;
    actions->stateB = CharacterComponent27::kStateBReacting;
    ComputeCharacterActivityFlags(character_.get(), &request, nullptr, nullptr);
    EXPECT_EQ(request.activityMask, 1u);
    actions->stateA = CharacterComponent27::kStateAHolds;
    ComputeCharacterActivityFlags(character_.get(), &request, nullptr, nullptr);
    EXPECT_EQ(request.activityMask, 4u) << "a holding component tells nothing";
}

// The first pursuit that applies tells the activity; later ones are not asked.
TEST_F(HitReactions, TheActivityMaskTellsTheFirstPursuitThatApplies) {
    CharacterComponentTable* table = character_->GetComponentTable();
    TestCharacter carrier;
    auto* rider = new CharacterComponent15;
    ComponentTable::Set(table, 15, rider);
    ReportingComponent targetHandler(0x40);
    ReportingComponent second(0, false);
    auto* slot13 = new ReportingComponent(0x100);
    ComponentTable::Set(table, 13, slot13);
    ReportingComponent fallback(0x200);
    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    int targetObject = 0;

    const auto maskNow = [&] {
        HitReactionRequest request{};
        ComputeCharacterActivityFlags(character_.get(), &request, nullptr, nullptr);
        return request.activityMask;
    };
    EXPECT_EQ(maskNow(), 0x100u) << "slot 13 is last but one";
    character_->fallback = &fallback;
    slot13->active = false;
    EXPECT_EQ(maskNow(), 0x200u) << "the fallback handler reports when nothing else does";
    second.active = true;
    table->secondObject = &second;
    EXPECT_EQ(maskNow(), 4u) << "an active second object comes before the fallback";
    character_->heldItem = &item;
    EXPECT_EQ(maskNow(), 0x10000000000u);
    // A definition with flag 0x1000 adds bit 29 to the bit 40 that any item in hand gives:
    // 0x10000000000 plus 0x20000000 is 0x10020000000.
    definition.flags = 0x1000;
    EXPECT_EQ(maskNow(), 0x10020000000u);
    // Mounting and dismounting already count as riding.
    AnimationComponent animation{};
    AnimState mounting{};
    mounting.nameHash = 0x08c138a029d69f46;
    animation.graph.activeState = &mounting;
    rider->animation = &animation;
    EXPECT_EQ(maskNow(), 4u) << "a mounting rider reports its own flags";
    mounting.nameHash = 0x5b3c3033267e42fa;  // a dismount
    EXPECT_EQ(maskNow(), 4u) << "so does one getting off";
    // The mount state is taken away before the carrier is set, so this check rests on the carrier
    // handle alone. The held item is still there, and its bits 40 and 29 must not show up.
    rider->animation = nullptr;
    rider->carrier = carrier.GetHandle();
    EXPECT_EQ(maskNow(), 4u) << "a rider reports its own (empty) flags, not the held item";

    character_->engaged = true;
    EXPECT_EQ(maskNow(), 1u) << "engaged without a target handler";
    character_->engagementKind = 2;
    EXPECT_EQ(maskNow(), 4u) << "an engagement of a kind adds nothing";
    // The handler is asked only when there is also a current target. With the handler alone the
    // mask stays 4; once the target is set, the handler's 0x40 comes through.
    table->targetHandler = &targetHandler;
    EXPECT_EQ(maskNow(), 4u) << "no current target, no handler";
    character_->target = &targetObject;
    EXPECT_EQ(maskNow(), 0x40u) << "the current target's handler reports";
    // The two handlers are locals of this test, while the table lives until TearDown. They are
    // detached here so that destroying the character cannot reach objects that are gone.
    table->targetHandler = nullptr;
    table->secondObject = nullptr;
}

// A hit in the reaction window drops the item equip in progress unless the caller flagged it.
TEST_F(HitReactions, AHitInTheReactionWindowResetsTheItemEquip) {
    EquipObject equip;
    character_->GetComponentTable()->equipObject = &equip;
    const struct {
        bool windowOpen;
        uint8_t outcomeFlagA;
        bool resets;
    } cases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowOpen << " " << int(c.outcomeFlagA));
        equip.pendingItem = 0x17e;
        equip.phase = 1;
        character_->windowOpen = c.windowOpen;
        const HitOutcome outcome{0.0f, c.outcomeFlagA, 0, 0};
        EventMessage message = Message(6);
        Character::ReactToHit(character_.get(), &message, &outcome);
        EXPECT_EQ(equip.pendingItem == 0 && equip.phase == 0, c.resets);
    }

    // A named reaction resets the equip whatever the window, then plays on the main channel.
    AnimationComponent animation{};
    // A named reaction needs something to play on. With the animation component attached the key
    // reaches the component's main request with status kPlaying; with it removed the call returns
    // false. The component is a local, so it has to be detached before the test ends in any case.
    Entity::SetAnimationComponent(character_.get(), &animation);
    equip.pendingItem = 0x17e;
    character_->windowOpen = false;
    EXPECT_TRUE(Character::PlayNamedHitReaction(character_.get(), nullptr, 0xabc1));
    EXPECT_EQ(equip.pendingItem, 0u);
    EXPECT_EQ(Component()->main.key, 0xabc1u);
    EXPECT_EQ(Component()->main.status, AnimRequest::kPlaying);
    Entity::SetAnimationComponent(character_.get(), nullptr);
    EXPECT_FALSE(Character::PlayNamedHitReaction(character_.get(), nullptr, 0xabc2)) << "nothing to play on";
    character_->GetComponentTable()->equipObject = nullptr;
}

// An impact that starts a reaction hands the interrupted item to the holder, once.
TEST_F(HitReactions, AnImpactHandsTheInterruptedItemToTheHolder) {
    CharacterComponent5* holder = CharacterComponent5::Create(character_.get());
    ASSERT_NE(holder, nullptr);
    ComponentTable::Set(character_->componentTable, 5, holder);
    HeldItem item{};
    character_->heldItem = &item;
    TestCharacter sender;
    EventMessage impact = Message(1);
    impact.source = sender.GetHandle();
    EXPECT_EQ(Character::ReactToHit(character_.get(), &impact, nullptr), 1);
    EXPECT_EQ(holder->hitItem, &item);
    EXPECT_EQ(holder->hitItemSender.id, sender.GetHandle().id);
    EntityHandle itemHolder;
    EXPECT_EQ(HitReactionComponent::TakePendingItem(Component(), &itemHolder), nullptr) << "taken once";

    // The second impact starts from a clean holder and component. It is consumed as before, but
    // with empty hands no item is recorded, so a null hitItem is a normal result.
    holder->hitItem = nullptr;
    character_->heldItem = nullptr;
    Component()->currentHitType = CharacterComponent3::kNoHitType;
    EXPECT_EQ(Character::ReactToHit(character_.get(), &impact, nullptr), 1);
    EXPECT_EQ(holder->hitItem, nullptr) << "no item in hand, nothing to hand on";
}

// Every hit stops the character's hit cues and those its target's handler names; only an
// incapacitated character's reaction ends the hits it deals.
TEST_F(HitReactions, AHitReleasesTheCuesAndAnIncapacitatedOneEndsTheHitsDealt) {
    constexpr uint64_t kHandlerCue = 0x111;
    constexpr uint64_t kOtherCue = 0x222;
    EndHitObject endHits;
    for (const uint64_t cue :
         {uint64_t{0x90fa95b23a88b6b1}, kHandlerCue, uint64_t{0x6fb731ccea68223b}, kOtherCue})
        ASSERT_TRUE(EndHitObject::PlayCue(&endHits, cue));
    // Opens one dealt hit, so activeHits is 1. It stays 1 through a hit on a character that can
    // act and through an exposure on an incapacitated one, and drops to 0 with the character hit
    // on the incapacitated one.
    EndHitObject::BeginHit(&endHits);
    character_->endHits = &endHits;
    ReportingComponent handler(0);
    handler.cue = kHandlerCue;
    character_->GetComponentTable()->targetHandler = &handler;
    int targetObject = 0;
    // The handler's cue is found only through the current target, so both have to be set. Of the
    // four cues playing, two are fixed ones, one is named by the handler, and only kOtherCue must
    // survive, which gives the count of 1.
    character_->target = &targetObject;

    EventMessage message = Message(0);
    EXPECT_EQ(Character::ReactToHit(character_.get(), &message, nullptr), 1);
    EXPECT_EQ(endHits.cueCount, 1);
    EXPECT_TRUE(EndHitObject::IsCuePlaying(&endHits, kOtherCue));
    EXPECT_EQ(endHits.activeHits, 1) << "a character that can act keeps dealing its hits";

    character_->incapacitated = true;
    EventMessage exposure = Message(3);
    EXPECT_EQ(Character::ReactToHit(character_.get(), &exposure, nullptr), 1);
    EXPECT_EQ(endHits.activeHits, 1) << "an exposure ends no hits";
    EXPECT_EQ(Character::ReactToHit(character_.get(), &message, nullptr), 1);
    EXPECT_EQ(endHits.activeHits, 0);
    character_->GetComponentTable()->targetHandler = nullptr;
}

// Blasts of sub-kinds 5 and 6 land as light ones under the current tier's flag or on an
// incapacitated character; the other sub-kinds do not heed the tier.
TEST_F(HitReactions, TheTiersLightBlastFlagLightensOnlySubKinds5And6) {
    TieredRecords::Reset();
    const TierRecord1 light{0, 1};
    const struct {
        int32_t subKind;
        bool lightTier;
        int32_t expected;
    } cases[] = {{5, false, 4096}, {5, true, 2048}, {6, true, 2048}, {2, true, 4096}, {1, true, 8192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.subKind << " " << c.lightTier);
        SetTierRecord1(0, c.lightTier ? &light : nullptr);
        Component()->currentHitType = CharacterComponent3::kNoHitType;
        EventMessage blast = Message(2);
        blast.subKind = c.subKind;
        EXPECT_EQ(Character::ReactToHit(character_.get(), &blast, nullptr), 1);
        EXPECT_EQ(Component()->currentHitType, c.expected);
    }
    SetTierRecord1(0, nullptr);
}

}  // namespace

namespace {

// A graph state tagged to take character hits without a reaction hands the hit to the
// character's condition fallback, unless the developer switch or the engine's debug flag
// asks for full reactions; an incapacitated character's flagged state reacts to nothing.
TEST_F(HitReactions, ATaggedGraphStateTakesCharacterHitsWithoutAReaction) {
    AnimationComponent animation{};
    Entity::SetAnimationComponent(character_.get(), &animation);
    AnimSubGraph* graph = AnimationComponent::AddSubGraph(&animation, kHitReactionGraph);
    ASSERT_NE(graph, nullptr);
    const uint64_t tags[] = {0x1234, kTakesHitsWithoutReaction};
    AnimSubGraph::SetState(graph, 0x5151, 0, tags, 2);
    ConditionComponent::SetLevel(&character_->condition, 7);
    const struct {
        int32_t kind;
        uint8_t fullSwitch;
        uint8_t debugFlag;
        bool fallsBack;
    } cases[] = {{0, 0, 0, true}, {0, 1, 0, false}, {0, 0, 1, false}, {1, 0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << int(c.fullSwitch) << " " << int(c.debugFlag));
        g_developerFullReactionSwitch = c.fullSwitch;
        g_reactionDebugFlag = c.debugFlag;
        character_->fallbackAmounts.clear();
        Component()->currentHitType = CharacterComponent3::kNoHitType;
        Component()->reactionRate = 0.25f;
        EventMessage message = Message(c.kind, 2);
        EXPECT_EQ(Character::ReactToHit(character_.get(), &message, nullptr), 1);
        EXPECT_EQ(character_->fallbackAmounts,
                  c.fallsBack ? std::vector<float>{107.0f} : std::vector<float>{});
        EXPECT_EQ(Component()->currentHitType == CharacterComponent3::kNoHitType, c.fallsBack);
        EXPECT_EQ(Component()->reactionRate, c.fallsBack ? 1.0f : 0.25f);
    }
    // Both switches are process-wide and the fixture does not reset them; left on, they would turn
    // off the fallback in later tests.
    g_developerFullReactionSwitch = 0;
    g_reactionDebugFlag = 0;

    AnimSubGraph::SetState(graph, 0x5151, kNoReactionWhileIncapacitated, nullptr, 0);
    EventMessage impact = Message(1);
    Component()->currentHitType = CharacterComponent3::kNoHitType;
    EXPECT_EQ(Character::ReactToHit(character_.get(), &impact, nullptr), 1);
    EXPECT_NE(Component()->currentHitType, CharacterComponent3::kNoHitType)
        << "the flag binds only the incapacitated";
    character_->incapacitated = true;
    // A cancelled reaction would leave kNoHitType and a new one its own kind, so the marker 77 can
    // survive only if the component was not touched. The hit is still consumed, and the rate still
    // goes back to 1.
    Component()->currentHitType = 77;
    Component()->reactionRate = 0.25f;
    EXPECT_EQ(Character::ReactToHit(character_.get(), &impact, nullptr), 1);
    EXPECT_EQ(Component()->currentHitType, 77) << "nothing cancelled, nothing started";
    EXPECT_EQ(Component()->reactionRate, 1.0f);
    Entity::SetAnimationComponent(character_.get(), nullptr);
}

// Mode 1 gives the condition's rate 0.4, mode 4 the fixed 1.5, and the other two modes tried give
// 1. A character without a type record gets 0.75 even in mode 1, so the type is checked before the
// mode.
TEST_F(HitReactions, TheRateFollowsTheRateModeForCharactersWithAType) {
    CharacterTypeRecord type;
    ConditionComponent::SetRate(&character_->condition, 0.4f);
    const struct {
        bool typed;
        int32_t mode;
        float rate;
    } cases[] = {{true, 1, 0.4f}, {true, 4, 1.5f}, {true, 0, 1.0f}, {true, 2, 1.0f}, {false, 1, 0.75f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " " << c.mode);
        character_->typeRef.typeRecord = c.typed ? &type : nullptr;
        g_hitReactionRateMode = c.mode;
        EXPECT_EQ(HitReactionRate(character_.get()), c.rate);
    }
    // The mode is a global, and the type record is a local the character still points at; both are
    // put back before the test returns.
    g_hitReactionRateMode = 0;
    character_->typeRef.typeRecord = nullptr;
}

// A blast is measured from the character's named reference point; an impact filed with a
// flagged named record blasts heavily; an incapacitating blast on a flagged character asks
// for its named action.
TEST_F(HitReactions, BlastsTakeTheReferencePointTheHeavyRecordAndTheFlaggedAction) {
    // Before the point is named, the blast is measured from the character's own position. After
    // that the result is compared with what the entity reports for the point, and not with the 2
    // that was set.
    EXPECT_EQ(BlastReferencePoint(character_.get()).y, character_->transform.position.y);
    ASSERT_TRUE(Entity::SetNamedPoint(character_.get(), kBlastReferencePoint, Vec4{0, 2, 0, 0}));
    Vec4 expected{};
    ASSERT_TRUE(Entity::GetNamedPoint(character_.get(), kBlastReferencePoint, &expected));
    EXPECT_EQ(BlastReferencePoint(character_.get()).y, expected.y);

    constexpr uint64_t kHeavyImpact = 0x4ea7;
    HitImpactRecord heavy{1};
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kHeavyImpact, &heavy);
    Allow(true);
    const struct {
        int32_t subKind;
        uint64_t impact;
        int32_t expected;
    } cases[] = {
        {1, kHeavyImpact, 0x10000}, {1, 0, 8192}, {1, 0x777, 8192}, {2, kHeavyImpact, 0x10000},
        {3, kHeavyImpact, 1024},
    };
    // Sub-kinds 1 and 2 become 0x10000 when the impact's record has its flag set. No impact name
    // and a name without a record both leave sub-kind 1 at 8192. Sub-kind 3 gives 1024 even with
    // the flagged record, so the record does not lift it to 0x10000.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.subKind << " " << std::hex << c.impact);
        Component()->currentHitType = CharacterComponent3::kNoHitType;
        EventMessage blast = Message(2);
        blast.subKind = c.subKind;
        blast.impact.nameHash = c.impact;
        EXPECT_EQ(Character::ReactToHit(character_.get(), &blast, nullptr), 1);
        EXPECT_EQ(Component()->currentHitType, c.expected);
    }
    // The record is changed in place after it was registered, so the registry must refer to this
    // object and not to a copy. The name is removed again before the record, a local, goes away.
    heavy.flags = 0;
    EventMessage blast = Message(2);
    blast.subKind = 1;
    blast.impact.nameHash = kHeavyImpact;
    Component()->currentHitType = CharacterComponent3::kNoHitType;
    Character::ReactToHit(character_.get(), &blast, nullptr);
    EXPECT_EQ(Component()->currentHitType, 8192) << "a clear flag byte is not heavy";
    NameRegistry::UnregisterNamed(kNamedRecordNamespace, kHeavyImpact);

    // The blast tells the reaction what the outcome was: this one lifts the protection.
    HitOutcome lifting{};
    // outcomeFlagB in the outcome clears the component's protection: protectTime goes from 5 to
    // -1. This works only if ReactToHit passes the outcome on to the blast's reaction.
    lifting.outcomeFlagB = 1;
    Component()->currentHitType = CharacterComponent3::kNoHitType;
    Component()->protectTime = 5.0f;
    Character::ReactToHit(character_.get(), &blast, &lifting);
    EXPECT_EQ(Component()->protectTime, -1.0f);

    character_->incapacitated = true;
    // An incapacitated character's running reaction, 8192 here, is cancelled whether or not bit
    // 0x20 is set in flags. That bit only decides whether the named action is requested as well.
    // It belongs to flags, not to hitFlags, where the same value allows heavy reactions. The
    // pending action is cleared each time so that an old request cannot pass for a new one.
    for (const uint8_t flags : {uint8_t{0}, uint8_t{0x20}}) {
        SCOPED_TRACE(int(flags));
        character_->flags = flags;
        character_->reactionState.pendingAction = {};
        Component()->currentHitType = 8192;
        EXPECT_EQ(Character::ReactToHit(character_.get(), &blast, nullptr), 1);
        EXPECT_EQ(Component()->currentHitType, CharacterComponent3::kNoHitType) << "cancelled";
        EXPECT_EQ(character_->reactionState.pendingAction.name, flags != 0 ? kIncapacitatedBlastAction : 0u);
    }
}

// The interaction mode, the held item's attributes and an incapacitated character's pose join
// the activity mask.
TEST_F(HitReactions, TheActivityMaskTellsInteractionItemAttributesAndPose) {
    const auto maskNow = [&](const HitOutcome* outcome) {
        HitReactionRequest request{};
        ComputeCharacterActivityFlags(character_.get(), &request, outcome, nullptr);
        return request.activityMask;
    };
    // Mode 1 replaces the idle 4 with bit 36, while mode 2 adds nothing and leaves 4.
    character_->interactionModeWord = 1;
    EXPECT_EQ(maskNow(nullptr), 0x1000000000u);
    character_->interactionModeWord = 2;
    EXPECT_EQ(maskNow(nullptr), 4u);

    HeldItem item{};
    ItemAttributeRecord attributes{};
    item.attributes = &attributes;
    character_->heldItem = &item;
    // An item in hand gives bit 40. Attribute 187 adds bit 41, making 0x30000000000, and attribute
    // 188 adds bit 43 on top, making 0xb0000000000. The item has no definition here, so attributes
    // are read without one.
    ItemAttributes::Set(&attributes, 187, true);
    EXPECT_EQ(maskNow(nullptr), 0x30000000000u);
    ItemAttributes::Set(&attributes, 188, true);
    EXPECT_EQ(maskNow(nullptr), 0xb0000000000u);
    character_->heldItem = nullptr;

    const HitOutcome detailed{0.0f, 0, 0, 1};
    const struct {
        uint16_t pose;
        bool poseClass;
        uint64_t bits;
    } cases[] = {
        {3, false, 0x4000000000},
        {0, false, 0x2000000000},
        {1, false, 0x2000000000},
        {2, false, 0},
        {4, false, 0},
        {2, true, 0x2000000000},
        {5, true, 0x2000000000},
    };
    character_->incapacitated = true;
    // Pose 3 gives bit 38 and poses 0 and 1 give bit 37. Poses 2 and 4 give nothing by themselves,
    // but 2 and 5 give bit 37 once the pose class bit is set. Unlike the item bits, these are
    // added to the idle 4 and do not replace it.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pose << " " << c.poseClass);
        character_->poseState = c.pose;
        character_->poseClass = c.poseClass;
        EXPECT_EQ(maskNow(&detailed), 4u | c.bits);
    }
    character_->incapacitated = false;
    character_->poseState = 3;
    EXPECT_EQ(maskNow(&detailed), 4u) << "the pose counts only for the incapacitated";
}

// The request tells whether the struck character is aware, through its primary record.
TEST_F(HitReactions, TheRequestCarriesTheAwarenessOfThePrimaryRecord) {
    TieredRecords::Reset();
    const TierRecord1 aware{1, 0};
    character_->knowledge = new KnowingKnowledge;
    EventMessage message = Message(0);
    HitReactionRequest request;
    BuildHitReactionRequest(character_.get(), &message, &request);
    EXPECT_EQ(request.aware, 0) << "the tier does not make characters aware";
    SetTierRecord1(0, &aware);
    BuildHitReactionRequest(character_.get(), &message, &request);
    EXPECT_EQ(request.aware, 1);
    Population::SetExcluded(character_.get(), true);
    BuildHitReactionRequest(character_.get(), &message, &request);
    EXPECT_EQ(request.aware, 0);
    Population::SetExcluded(character_.get(), false);
    SetTierRecord1(0, nullptr);
}

// An entry is resolved by its part reference first, then by key, then by position. The parts stand
// at x = 0, 10 and 20 and the hit at 9, so the nearest is part 1 at distance 1. Key 0x102 names
// part 2 instead, although it is 11 away.
TEST_F(HitReactions, TheFirstEntryThatNamesAPartGivesItsDataAndReactionAndMarksIt) {
    BodyPart parts[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        parts[i].name = 0x100 + i;
        parts[i].data = 0xd0 + i;
        parts[i].reactionName = 0xa0 + i;
        Transform::InitIdentity(&parts[i].transform);
        parts[i].transform.position = {static_cast<float>(i) * 10.0f, 0, 0, 1};
    }
    BodyPartList list{3, parts};
    BodyPart loose{};  // named by reference, in no list
    loose.data = 0xee;
    loose.reactionName = 0xef;
    enum Way { kByReference, kByKey, kByPosition, kUnknownKey, kNoPosition };
    struct Case {
        Way way;
        bool withList;
        const BodyPart* expected;
    };
    const Case cases[] = {
        {kByReference, false, &loose},   // a reference needs no part list
        {kByKey, true, &parts[2]},       // the key before the position
        {kByPosition, true, &parts[1]},  // nearest to (9, 0, 0)
        {kUnknownKey, true, &parts[1]},  // an unknown key falls back on the position
        {kByKey, false, nullptr},        // keys and positions need the part list
        {kNoPosition, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way));
        // Marks add up between calls, so they are cleared for each row; otherwise a part struck in
        // two rows would show a count of 2.
        StruckParts::Reset();
        character_->physicsParts = c.withList ? &list : nullptr;
        EventMessage message = Message(0);
        message.hit.pointCount = 2;  // the first entry names nothing
        HitPoint& entry = message.hit.points[1];
        entry.position = c.way == kNoPosition ? UnsetPoint : Vec4{9, 0, 0, 1};
        if (c.way == kByReference) PartRef::Set(&entry.part, &loose);
        if (c.way == kByKey) entry.partKey = 0x102;
        if (c.way == kUnknownKey) entry.partKey = 0x999;
        // The helper put the first point at (1, 0, 0), which by position would pick part 0 and end
        // the search there. Unsetting it forces the search on to the second entry.
        message.hit.points[0].position = UnsetPoint;
        HitReactionRequest request;
        BuildHitReactionRequest(character_.get(), &message, &request);
        EXPECT_EQ(request.partData, c.expected != nullptr ? c.expected->data : 0u);
        EXPECT_EQ(request.reactionName, c.expected != nullptr ? c.expected->reactionName : 0u);
        if (c.expected != nullptr) {
            EXPECT_EQ(StruckParts::MarkCount(c.expected), 1u);
        }
    }
    // The part list and its parts are locals, so the character must let go of them before TearDown
    // destroys it.
    character_->physicsParts = nullptr;
    StruckParts::Reset();
}

// What a hit of each kind leaves on the reaction component, with the component there or not.
TEST_F(HitReactions, EachHitTakesItsKindAndNameAndIsConsumedOnlyWhenItReacts) {
    HitTables::AddType({0x2121, 0, 0, 21});
    static EntityClock clock{};  // outlives the character that points at it
    // The entity clock says 1234 s and the frame clock 1000 s. As lastReactionTime must equal the
    // entity's value, the test tells which of the two the reaction uses.
    clock.now = GameTime{1234} << 32;
    character_->clock = &clock;
    enum Shape { kPlain, kFlaggedName, kFlooredKind, kKind21Impact };
    struct Case {
        int32_t kind;
        Shape shape;
        bool withComponent;
        bool incapacitated;
        uint8_t consumed;
        int32_t hitType;  // the component's kind afterwards (with a component)
        uint64_t reaction;
    };
    const Case cases[] = {
        {0, kPlain, true, false, 1, 16, kDefaultReaction},
        {0, kFlaggedName, true, false, 1, 16, kFlaggedReaction},
        {0, kFlooredKind, true, false, 1, HitReactionKind::kFloored, kDefaultReaction},
        {1, kPlain, true, false, 1, 0x200000, kDefaultReaction},
        {1, kKind21Impact, true, false, 1, 0x400000, kDefaultReaction},
        {1, kPlain, false, false, 0, 0, 0},  // nothing reacted: the hit is not consumed
        {7, kPlain, false, false, 0, 0, 0},
        {7, kPlain, false, true, 1, 0, 0},  // an incapacitated character's swing is consumed all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " shape " << c.shape);
        character_->incapacitated = c.incapacitated;
        // Fetched anew for each row, because a row without a component empties the slot and then
        // fills it with a new one. A pointer kept from the previous row would be stale.
        CharacterComponent3* component = Component();
        component->currentHitType = CharacterComponent3::kNoHitType;
        component->reactionKey = 0;
        component->lastReactionTime = 0;
        if (!c.withComponent)
            ComponentTable::Set(character_->componentTable, CharacterComponentTable::kHitReactionSlot,
                                nullptr);
        EventMessage message = Message(c.kind);
        if (c.shape == kFlaggedName) message.flagsA = 0x01;
        if (c.shape == kFlooredKind) message.flagsB = 0x04;
        if (c.shape == kKind21Impact) message.typeHash = 0x2121;
        // With the slot empty, impacts and swings return 0 and stay unconsumed. The one exception
        // is the swing on an incapacitated character, which returns 1 with no component to react.
        EXPECT_EQ(Character::ReactToHit(character_.get(), &message, nullptr), c.consumed);
        if (!c.withComponent) {
            ComponentTable::Set(character_->componentTable, CharacterComponentTable::kHitReactionSlot,
                                CharacterComponent3::Create(character_.get()));
            // From here on the local pointer no longer names the component in the slot, so the
            // checks below must be skipped.
            continue;
        }
        EXPECT_EQ(component->currentHitType, c.hitType);
        EXPECT_EQ(component->reactionKey, c.reaction);
        EXPECT_EQ(component->lastReactionTime, clock.now);  // a consumed reaction notes the time
    }
    character_->incapacitated = false;
    character_->clock = nullptr;
}

// The first pass, with the flag clear, shows that both events do come for this ally, so the zeros
// of the second pass are due to the flag. Flag and team are process-wide and are saved here to be
// restored at the end, as is the alliance.
TEST_F(HitReactions, AHitOnAnAllyOfTheLocalPlayerRaisesNoEventsWhileTheEngineModeFlagIsSet) {
    const uint8_t savedFlag = EngineModeFlag;
    const uint8_t savedTeam = LocalPlayerTeam();
    character_->team = 3;
    SetLocalPlayerTeam(3);
    TeamRelations::SetAllied(TeamRelations::GetTable(), 3, 3, true);
    for (uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(flag));
        EngineModeFlag = flag;
        ResetDeferredQueueStoreForTests();
        EventMessage hit = Message(0);
        Character::ReactToHit(character_.get(), &hit, nullptr);
        EventMessage volume = Message(3);
        // 400 seconds exceed the exposure interval in both passes. Without this step the second
        // volume event could be missing because of the interval and not because of the flag.
        clock_->time += GameTime{400} << 32;
        Character::ReactToHit(character_.get(), &volume, nullptr);
        EXPECT_EQ(Raised(kCharacterHitEvent), flag != 0 ? 0 : 1);
        EXPECT_EQ(Raised(kVolumeEvent), flag != 0 ? 0 : 1);
    }
    TeamRelations::SetAllied(TeamRelations::GetTable(), 3, 3, false);
    SetLocalPlayerTeam(savedTeam);
    EngineModeFlag = savedFlag;
}

TEST_F(HitReactions, TheMessageFlagsAndThePlayerReachTheRequest) {
    HitReactionRequest request{};
    EventMessage message = Message(0);
    // This flag adds bit 1 to the idle 4, giving 5, while an aim override gives 1 in place of the
    // 4.
    message.flagsD = 0x02;
    ComputeCharacterActivityFlags(character_.get(), &request, nullptr, &message);
    EXPECT_EQ(request.activityMask, 4u | 1u);

    TestCharacter player;
    player.transform.position = {0, 0, 5, 1};
    character_->transform.position = {0, 0, 1, 1};
    // The player is a local registered in a global, so it is taken out again right after the call.
    // The two stand at z = 5 and z = 1, hence the distance of 4; with no player the field is -1.
    SetPlayerCharacter(&player);
    BuildHitReactionRequest(character_.get(), &message, &request);
    SetPlayerCharacter(nullptr);
    EXPECT_FLOAT_EQ(request.playerDistance, 4.0f);
}

}  // namespace

// Uses no fixture and reads the copy taken at start-up, since the fixture's SetUp writes {0, 0}
// into the global and would hide a wrong default.
TEST(HitReactionOverrideDefault, IsOffWhenTheProcessStarts) {
    EXPECT_EQ(kOverrideAtStart.on, 0) << "on, every reaction would take the override's value";
}
