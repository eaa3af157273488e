/*
 * Drives two item reactions of a character, and its choice of which known entities to heed, by
 * starting from a working setup and altering a little at a time. A reaction travels from the Try
 * call through the global message queue to the slot-3 component, so nothing shows there until the
 * queue is pumped. The fixture wires the character, a tracked character with an item in use and a
 * knowledge record so that reaction B would run. The cases spoil one part, check the outcome and
 * put the baseline back. The name registry, message queue and player globals outlive a test, so
 * they are undone by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "components/character_component12.h"
#include "components/character_component3.h"
#include "engine/actors/carrier_view.h"
#include "engine/actors/component_table.h"
#include "engine/actors/held_item.h"
#include "engine/data/named_ref.h"
#include "engine/interaction/action_report.h"
#include "engine/interaction/item_definitions.h"
#include "engine/players/player_entities.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/events/event_post.h"
#include "navigation/inventory.h"
#include "tasks/task_controller.h"

namespace {

// Times are fixed point with 32 bits below one unit, so a single tick more or less tests a limit
// exactly.
constexpr GameTime kUnit = GameTime{1} << 32;
// Starts at 1000 units so that the oldest record used here, 300 units back, still has a positive
// stamp.
constexpr GameTime kNow = 1000 * kUnit;
constexpr uint64_t kDefinitionName = 0x5ca7000000000075;
constexpr uint64_t kDefinitionSpace = 0x89c3b07b545891f;

// What a known entity's record says: its subject, its newest stamp and its kind.
class Sighting : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    bool IsValid() const override { return true; }
    bool IsKnown() const override { return known; }
    int32_t GetMode() const override { return mode; }
    GameTime* GetNewestStamp(GameTime* out) const override { return &(*out = stamp); }
    uint8_t* GetSubjectTeam(uint8_t* out) const override { return &(*out = team); }
    EntityHandle subject;
    GameTime stamp = kNow;
    bool known = true;
    int32_t mode = 3;
    uint8_t team = 0;
};

class Knowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// An item entity that keeps the events it is told.
class CarriedItem : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override {
        ids.push_back(message->id);
        EntityHandle sender;
        senders.push_back(*EventArg::GetHandle(message->Arg(0), &sender));
    }
    std::vector<uint64_t> ids;
    std::vector<EntityHandle> senders;
};

class Holder : public Character {
public:
    void* GetHeldItem() const override { return held; }
    HeldItem* held = nullptr;
};

class Reactor : public Holder {
public:
    bool IsIdle() const override { return idle; }
    bool IsVetoedByLink() const override { return vetoed; }
    void* GetUseItem() const override { return carried; }
    WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
    bool idle = true;
    bool vetoed = false;
    WorldEntity* carried = nullptr;
    WorldEntity* tracked = nullptr;
};

class Flagged : public LogicComponent {
public:
    ComponentFlagWord GetFlagWord() const override { return word; }
    ComponentFlagWord word{};
};

// A character with a definition, a slot-3 reaction component, a carried item of category 18
// and a record about a tracked character close ahead that has begun a use of its own item.
class ItemReactions : public ::testing::Test {
protected:
    void SetUp() override {
        clock_.now = kNow;
        c_.clock = other_.clock = player_.clock = &clock_;
        // The task controller reaches definition_ by name, and the reference leads to the
        // fixture's own object, so a case can write definition_ and the next Try call goes by the
        // new value.
        NameRegistry::Register(kDefinitionName, &definition_);
        NamedRef::Init(&c_.taskController->definitionRef, kDefinitionName, kDefinitionSpace);
        definition_.reactionB = 1;
        if (c_.componentTable == nullptr) c_.componentTable = CharacterComponentTable::Create();
        reactions_ = CharacterComponent3::Create(&c_);
        ComponentTable::Set(c_.componentTable, 3, reactions_);
        flagged_ = new Flagged;
        ComponentTable::Set(c_.componentTable, 5, flagged_);

        // 0.5 is the cosine of 60 degrees. Facing the character gives a cosine of 1, inside the
        // window; turned away it gives -1, outside it.
        useState_.windowCos = 0.5f;
        otherDefinition_.useStates = &useState_;
        otherDefinition_.useStateCount = 1;
        otherItem_.definition = &otherDefinition_;
        otherItem_.user = other_.GetHandle();
        other_.held = &otherItem_;
        record_.subject = other_.GetHandle();
        knowledge_.primary = &record_;
        knowledge_.AppendEntry(&record_);
        c_.knowledge = &knowledge_;
        c_.tracked = &other_;
        Restore();
    }
    // What the cases change, as the fixture sets it: the tracked character 3 ahead of c_ (at
    // the origin), turned half round to face it.
    void Restore() {
        // Restore leaves idle, held, carrierHandle, lookDelay and the record's Kind, Key and known
        // alone; the loops that change those reset them by hand.
        definition_.reactionB = 1;
        flagged_->word = {};
        ItemDefinitions::Set(&carried_, ItemEntityDefinition{0, 0, 18});
        c_.carried = &carried_;
        record_.stamp = kNow;
        otherItem_.user = other_.GetHandle();
        otherDefinition_.useStateCount = 1;
        other_.transform.position = Vec4{0.0f, 0.0f, 3.0f, 0.0f};
        other_.transform.rotation = Quat{0.0f, 1.0f, 0.0f, 0.0f};
        // Drops messages still queued, which would otherwise be delivered at the next case's pump.
        GetGlobalMessageQueue()->Clear();
    }
    // The reference is emptied before its name is unregistered, the reverse of the order in SetUp.
    // The character lets go of knowledge_, a member of the fixture, before its destructor runs.
    // The player character is a global and would otherwise keep pointing at player_ after the
    // test.
    void TearDown() override {
        knowledge_.UnlinkEntry(&record_);
        c_.knowledge = nullptr;
        NamedRef::InitEmpty(&c_.taskController->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        ItemDefinitions::Forget(&carried_);
        GetGlobalMessageQueue()->Clear();
        SetPlayerCharacter(nullptr);
    }
    // Pumps first because the reaction is started by a queued message, then clears what the
    // component recorded, whatever the answer. A call therefore uses the result up: asking twice
    // about one reaction gives true, then false.
    bool ReactionStarted(int32_t hitType) {
        GetGlobalMessageQueue()->Pump();
        const bool started = reactions_->currentHitType == hitType;
        reactions_->currentHitType = 0;
        reactions_->reactionKey = 0;
        return started;
    }

public:  // the cases' lambdas change the fixture
    EntityClock clock_{1, kNow, kUnit / 30};
    CharacterDefinition definition_{};
    Sighting record_;
    Knowledge knowledge_;
    CarriedItem carried_;
    UseState useState_;
    HeldItemDefinition otherDefinition_{};
    HeldItem otherItem_{};
    Holder other_;
    Holder player_;
    Reactor c_;
    CharacterComponent3* reactions_ = nullptr;
    Flagged* flagged_ = nullptr;
};

TEST_F(ItemReactions, ReactionBAnswersATrackedUseStartedCloseAheadAndTellsTheCarriedItem) {
    Character::TryItemReactionB(&c_);
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(reactions_->currentHitType, 0x800000);
    EXPECT_EQ(reactions_->reactionKey, 0x48372f989dc9d75au);
    ASSERT_EQ(carried_.ids.size(), 1u);
    EXPECT_EQ(carried_.ids[0], 0x5a19721fefa0b66fu);
    EXPECT_EQ(carried_.senders[0], c_.GetHandle());
}

TEST_F(ItemReactions, ACharacterWithoutAComponentTableHasNoReactionToRun) {
    Reactor bare;
    NamedRef::Init(&bare.taskController->definitionRef, kDefinitionName, kDefinitionSpace);
    ComponentTable* table = bare.componentTable;
    bare.componentTable = nullptr;
    Character::TryItemReactionB(&bare);
    Character::TryItemReactionA(&bare);
    // The table goes back before bare is destroyed, so its destructor finds the character as it
    // was built.
    bare.componentTable = table;
    NamedRef::InitEmpty(&bare.taskController->definitionRef);
    // Reaction A stamps the time it starts, so an untouched kNeverTime shows that it did not get
    // that far.
    EXPECT_EQ(bare.reactionStampA, kNeverTime);
}

TEST_F(ItemReactions, EachConditionOfReactionBCanHoldItBack) {
    struct Case {
        const char* name;
        // A plain function pointer: the lambdas capture nothing and are handed the fixture
        // instead, which is why its members are public.
        void (*apply)(ItemReactions*);
        bool reacts;
    };
    // The rows pin down these limits. The flags block when 0x9f is set in full, and 0x1f, which
    // lacks 0x80, does not. Category 18 passes and 17 does not, yet carrying nothing passes too. A
    // record of exactly 30 units still counts and one tick more is too old. The reaction runs at a
    // distance of 3 and not at 5.01.
    const std::vector<Case> cases = {
        {"every condition holds", [](ItemReactions*) {}, true},
        {"the definition has no reaction B", [](ItemReactions* t) { t->definition_.reactionB = 0; }, false},
        {"a component carries the blocking flags",
         [](ItemReactions* t) {
             t->flagged_->word = {0, 0x9f};
         },
         false},
        {"a component carries only part of them",
         [](ItemReactions* t) {
             t->flagged_->word = {0, 0x1f};
         },
         true},
        {"the carried item is of another category",
         [](ItemReactions* t) {
             ItemDefinitions::Set(&t->carried_, ItemEntityDefinition{0, 0, 17});
         },
         false},
        {"no carried item", [](ItemReactions* t) { t->c_.carried = nullptr; }, true},
        {"the record exactly 30 units old", [](ItemReactions* t) { t->record_.stamp = kNow - 30 * kUnit; },
         true},
        {"the record a tick older", [](ItemReactions* t) { t->record_.stamp = kNow - 30 * kUnit - 1; },
         false},
        {"the item's primary user is someone else",
         [](ItemReactions* t) { t->otherItem_.user = t->player_.GetHandle(); }, false},
        {"the definition has no use states", [](ItemReactions* t) { t->otherDefinition_.useStateCount = 0; },
         false},
        {"the entity beyond the reaction distance",
         [](ItemReactions* t) { t->other_.transform.position.z = 5.01f; }, false},
        {"the character outside the use's window",
         [](ItemReactions* t) { t->other_.transform.rotation = Quat{}; }, false},
    };
    for (const Case& k : cases) {
        k.apply(this);
        Character::TryItemReactionB(&c_);
        EXPECT_EQ(ReactionStarted(0x800000), k.reacts) << k.name;
        Restore();
    }
}

TEST_F(ItemReactions, ReactionAAnswersAPlayerClosingInWithAReadyItemAndIsDelayedAfterwards) {
    static ClassDescriptor playerClass{};
    // A function-local static runs its initialiser once per process, so the class is registered a
    // single time even if the test is repeated.
    static const bool filed = [] {
        TypeRegistry::Register(&playerClass, nullptr, 0x7e57d7a3000000f5, nullptr, 0, kWorldEntityTypeHash);
        return true;
    }();
    ASSERT_TRUE(filed);
    // The player class is a global, put back at the end so that other tests see the one they
    // expect.
    const ClassDescriptor* savedClass = PlayerEntityClass;
    PlayerEntityClass = &playerClass;
    player_.typeRecord = TypeRegistry::RecordOf(&playerClass);
    // Four units behind the origin, where c_ stands, so motion along +z closes in and motion along
    // -z leads away.
    player_.transform.position = Vec4{0.0f, 0.0f, -4.0f, 0.0f};
    SetPlayerCharacter(&player_);
    HeldItemDefinition ready{};
    ready.flags = 0x400;
    HeldItem playerItem{};
    playerItem.definition = &ready;
    playerItem.hasUseState = 1;
    playerItem.useState.recordRadius = 2.0f;
    playerItem.useState.speed = 3.0f;
    PlayerController controller;
    controller.valid = 1;
    controller.currentItem = &playerItem;
    controller.motion = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    PlayerEntities::SetController(&player_, &controller);
    Sighting playerRecord;
    playerRecord.subject = player_.GetHandle();
    knowledge_.AppendEntry(&playerRecord);
    definition_.reactionADelay = 2.0f;

    struct Case {
        const char* name;
        void (*apply)(ItemReactions*, PlayerController*, Sighting*);
        bool reacts;
    };
    const std::vector<Case> cases = {
        {"the player faces and moves toward the character",
         [](ItemReactions*, PlayerController*, Sighting*) {}, true},
        {"the reaction switch is set",
         [](ItemReactions*, PlayerController*, Sighting*) { g_itemReactionSwitch = 1; }, false},
        {"the character is not idle",
         [](ItemReactions* t, PlayerController*, Sighting*) { t->c_.idle = false; }, false},
        {"the definition forbids it",
         [](ItemReactions* t, PlayerController*, Sighting*) { t->definition_.reactionAForbidden = 1; },
         false},
        {"the controller is not valid", [](ItemReactions*, PlayerController* p, Sighting*) { p->valid = 0; },
         false},
        {"the player's record is 31 units old",
         [](ItemReactions*, PlayerController*, Sighting* r) { r->stamp = kNow - 31 * kUnit; }, false},
        {"the player's item is too quick",
         [](ItemReactions*, PlayerController* p, Sighting*) {
             // currentItem points to const, but the playerItem behind it is not const, so the
             // write is well defined. It changes the shared item, which is why the loop sets the
             // speed back to 3.0.
             const_cast<HeldItem*>(p->currentItem)->useState.speed = 3.01f;
         },
         false},
        {"the player moves away",
         [](ItemReactions*, PlayerController* p, Sighting*) {
             p->motion = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
         },
         false},
        {"the player looks aside",
         [](ItemReactions*, PlayerController* p, Sighting*) {
             p->facing = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
         },
         false},
        {"a component carries its blocking flags",
         [](ItemReactions* t, PlayerController*, Sighting*) {
             // This is the 0x9f of reaction B's row without 0x04, and it is enough to hold
             // reaction A back.
             t->flagged_->word = {0, 0x9b};
         },
         false},
    };
    for (const Case& k : cases) {
        // A copy per case, so changes to valid, motion and facing vanish with it and need no
        // undoing.
        PlayerController fresh = controller;
        playerItem.useState.speed = 3.0f;
        fresh.currentItem = &playerItem;
        Sighting* record = &playerRecord;
        record->stamp = kNow;
        k.apply(this, &fresh, record);
        PlayerEntities::SetController(&player_, &fresh);
        // A reaction in an earlier case stamped kNow, and the delay of 2 units would hold this one
        // back.
        c_.reactionStampA = kNeverTime;
        Character::TryItemReactionA(&c_);
        EXPECT_EQ(ReactionStarted(512), k.reacts) << k.name;
        // The stamp moves exactly when the reaction starts; a refused attempt must not begin a new
        // delay.
        EXPECT_EQ(c_.reactionStampA == kNow, k.reacts) << k.name;
        // A global, so a value left at 1 would block the cases and tests that follow.
        g_itemReactionSwitch = 0;
        c_.idle = true;
        definition_.reactionAForbidden = 0;
        flagged_->word = {};
    }
    // Within the definition's delay of the last one, no second reaction.
    PlayerEntities::SetController(&player_, &controller);
    // The last case was refused and left the stamp at kNeverTime, so this call is free to react
    // and stamps kNow. One tick short of 2 units later is refused; exactly 2 units later is
    // accepted.
    Character::TryItemReactionA(&c_);
    EXPECT_TRUE(ReactionStarted(512));
    clock_.now = kNow + 2 * kUnit - 1;
    Character::TryItemReactionA(&c_);
    EXPECT_FALSE(ReactionStarted(512));
    clock_.now = kNow + 2 * kUnit;
    playerRecord.stamp = clock_.now;
    Character::TryItemReactionA(&c_);
    EXPECT_TRUE(ReactionStarted(512));
    // controller and playerRecord are locals, so the player table and the knowledge let go of them
    // before the test returns.
    PlayerEntities::Forget(&player_);
    PlayerEntityClass = savedClass;
    knowledge_.UnlinkEntry(&playerRecord);
}

}  // namespace

namespace {

TEST_F(ItemReactions, WhichKnownEntitiesTheCharacterMustHeed) {
    HeldItemDefinition ownDefinition{};
    HeldItem own{};
    own.definition = &ownDefinition;
    struct Case {
        const char* name;
        void (*apply)(ItemReactions*, HeldItem*, HeldItemDefinition*);
        bool concern;
    };
    // Records of kind 3 and kind 2 age in opposite ways. Heard of 299 units ago, the entity needs
    // no heed; at 300 it does. Seen, it counts if the record is known, has a non-zero Key and is
    // recent: exactly 30 units is already too old here, although reaction B accepts that age. With
    // lookDelay at 1, a record 2 units old is too old as well. A record of kind 0 is heeded unless
    // the held item or riding rules it out.
    const std::vector<Case> cases = {
        {"a record of another kind", [](ItemReactions*, HeldItem*, HeldItemDefinition*) {}, true},
        {"an item of kind 20 in hand",
         [](ItemReactions* t, HeldItem* i, HeldItemDefinition*) {
             i->kind = 20;
             t->c_.held = i;
         },
         false},
        {"an item of category 37 in hand",
         [](ItemReactions* t, HeldItem* i, HeldItemDefinition* d) {
             d->category = 37;
             t->c_.held = i;
         },
         false},
        {"a shared item the entity uses first",
         [](ItemReactions* t, HeldItem* i, HeldItemDefinition*) {
             i->user = t->other_.GetHandle();
             i->secondUser = t->c_.GetHandle();
             t->c_.held = i;
         },
         false},
        {"a shared item that engages when used",
         [](ItemReactions* t, HeldItem* i, HeldItemDefinition* d) {
             // The entity is the first user and the character the second, which by itself means no
             // concern, as in the row above; flag 0x10 in the item's definition reverses that.
             i->user = t->other_.GetHandle();
             i->secondUser = t->c_.GetHandle();
             d->flags = 0x10;
             t->c_.held = i;
         },
         true},
        {"while the character rides",
         [](ItemReactions* t, HeldItem*, HeldItemDefinition*) {
             t->c_.carrierHandle = t->player_.GetHandle();
         },
         false},
        {"heard 299 units ago",
         [](ItemReactions* t, HeldItem*, HeldItemDefinition*) {
             t->record_.Kind = 3;
             t->record_.stamp = kNow - 299 * kUnit;
         },
         false},
        {"heard 300 units ago",
         [](ItemReactions* t, HeldItem*, HeldItemDefinition*) {
             t->record_.Kind = 3;
             t->record_.stamp = kNow - 300 * kUnit;
         },
         true},
        {"seen lately, known and keyed",
         [](ItemReactions* t, HeldItem*, HeldItemDefinition*) { t->record_.Kind = 2; }, true},
        {"seen without a key",
         [](ItemReactions* t, HeldItem*, HeldItemDefinition*) {
             t->record_.Kind = 2;
             t->record_.Key = 0;
         },
         false},
        {"seen, not known",
         [](ItemReactions* t, HeldItem*, HeldItemDefinition*) {
             t->record_.Kind = 2;
             t->record_.known = false;
         },
         false},
        {"seen 30 units ago",
         [](ItemReactions* t, HeldItem*, HeldItemDefinition*) {
             t->record_.Kind = 2;
             t->record_.stamp = kNow - 30 * kUnit;
         },
         false},
        {"seen longer ago than the look delay",
         [](ItemReactions* t, HeldItem*, HeldItemDefinition*) {
             t->record_.Kind = 2;
             t->record_.stamp = kNow - 2 * kUnit;
             t->definition_.lookDelay = 1.0f;
         },
         false},
    };
    for (const Case& k : cases) {
        // A fresh HeldItem has lost its definition pointer, so it is set again; ownDefinition is
        // assigned in place and keeps its address.
        own = HeldItem{};
        own.definition = &ownDefinition;
        ownDefinition = HeldItemDefinition{};
        record_.Kind = 0;
        record_.Key = 7;
        record_.known = true;
        definition_.lookDelay = -1.0f;
        c_.held = nullptr;
        c_.carrierHandle = EntityHandle{};
        k.apply(this, &own, &ownDefinition);
        EXPECT_EQ(c_.IsEntityOfConcern(&other_), k.concern) << k.name;
        Restore();
    }
    // own is a local, so c_, which outlives it, must not keep pointing at it. The carrier handle
    // is cleared too, since riding alone would make the answer false.
    c_.held = nullptr;
    c_.carrierHandle = EntityHandle{};
    EXPECT_FALSE(c_.IsEntityOfConcern(nullptr));
    // knowledge_ lists just the record about other_. An entity without a record is heeded, while
    // null is not.
    EXPECT_TRUE(c_.IsEntityOfConcern(&player_)) << "no record of it";
}

}  // namespace
