// The owner gates a character's container keeps as Flags bits 1 and 2 after each tick: each
// case shuts one gate condition; the second gate reads only the first three.

#include <gtest/gtest.h>

#include <memory>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/entries/knowledge_switches.h"

namespace {

// Turns each answer the gates ask of an owner into a plain field, so a row can change one
// condition alone. The defaults describe a free owner: in action, allowed, not busy, not carried
// and with empty hands.
class GateOwner : public Character {
public:
    bool IsOutOfAction() const override { return outOfAction; }
    bool IsActionAllowed() const override { return allowed; }
    bool IsBusy() const override { return busy; }
    bool IsCarried() const override { return carried; }
    void* GetHeldItem() const override { return held; }
    bool outOfAction = false;
    bool allowed = true;
    bool busy = false;
    bool carried = false;
    HeldItem* held = nullptr;
};

// An entry about a hostile subject that answers the pressing tests of the first gate.
class PressingEntry : public KnowledgeEntryBase {
public:
    int32_t QueryA() const override { return 0; }
    int32_t GetMode() const override { return 3; }
    bool StateTestH() const override { return true; }
};

class KnowledgeGatesTest : public ::testing::Test {
public:
    // Owner and container are built anew, which drops whatever a row changed on them; the state,
    // definition and item are fixture members and are put back by hand. player_ is not rebuilt and
    // keeps its held item, so TearDown takes it out of play by clearing the player character.
    void SetUp() override {
        owner_ = std::make_unique<GateOwner>();
        owner_->clock = &clock_;
        state_.flags = 0;
        owner_->behaviourState = &state_;
        knowledge_ = std::make_unique<CharacterKnowledge>();
        knowledge_->Attach(owner_->GetHandle());
        definition_ = HeldItemDefinition{};
        item_ = HeldItem{};
        item_.definition = &definition_;
        // Has to follow the creation of the owner, whose handle it stores. It makes the owner the
        // item's user even in rows where player_ is the one holding it.
        item_.user = owner_->GetHandle();
    }
    void TearDown() override {
        owner_->behaviourState = nullptr;
        // The switches, the player character and the team relations live outside the fixture, so a
        // row's change to them would reach later rows and tests.
        KnowledgeSwitches::Reset();
        SetPlayerCharacter(nullptr);
        TeamRelations::Reset(TeamRelations::GetTable());
    }
    // The gates as the tick leaves them: {A, B}.
    std::pair<bool, bool> Gates() {
        // The flags change in the tick, so a condition set by a row shows only after this call.
        knowledge_->Tick(owner_.get());
        return {(knowledge_->Flags & ActorKnowledge::kFlagA) != 0,
                (knowledge_->Flags & ActorKnowledge::kFlagB) != 0};
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{1, Units(1000), 0};
    BehaviourStateRecord state_{};
    HeldItemDefinition definition_{};
    HeldItem item_{};
    GateOwner player_;
    // Declared before the container, and so destroyed after it: the container is given a plain
    // pointer to this entry. The clock, state and item that the owner points at outlive the owner
    // for the same reason.
    PressingEntry pressing_;
    std::unique_ptr<GateOwner> owner_;
    std::unique_ptr<CharacterKnowledge> knowledge_;
};

// The opening check proves that both gates are open for an untouched owner, so a shut gate in a
// row comes from that row's change. Each row then starts from a fresh TearDown and SetUp, which
// keeps the calls paired with those the test framework makes.
TEST_F(KnowledgeGatesTest, EachConditionShutsItsGates) {
    EXPECT_EQ(Gates(), std::make_pair(true, true)) << "a free owner";
    const struct {
        const char* what;
        void (*shut)(KnowledgeGatesTest*);
        bool a, b;
    } cases[] = {
        {"may not act", [](KnowledgeGatesTest* t) { t->owner_->outOfAction = true; }, false, false},
        {"held behaviour state",
         [](KnowledgeGatesTest* t) { t->state_.flags = CharacterKnowledge::kGatesHeldStateFlag; }, false,
         false},
        {"not allowed under the permission switch",
         [](KnowledgeGatesTest* t) {
             // Being disallowed counts only together with the switch: the next row leaves the
             // switch off and both gates stay open.
             t->owner_->allowed = false;
             KnowledgeSwitches::permissionSwitch = 1;
         },
         false, false},
        {"not allowed, switch off", [](KnowledgeGatesTest* t) { t->owner_->allowed = false; }, true, true},
        {"busy", [](KnowledgeGatesTest* t) { t->owner_->busy = true; }, false, true},
        {"carried", [](KnowledgeGatesTest* t) { t->owner_->carried = true; }, false, true},
        {"holds an item of bit 51",
         [](KnowledgeGatesTest* t) {
             // Bit 51 of the definition is enough by itself; the item's state is left at its
             // default, with which a plain held item shuts nothing.
             t->definition_.flagWord = uint64_t{1} << 51;
             t->owner_->held = &t->item_;
         },
         false, true},
        {"uses its item now",
         [](KnowledgeGatesTest* t) {
             // Here the definition has no bits set, so the in-use state alone shuts the first
             // gate.
             t->item_.stateWord = HeldItem::kInUseState;
             t->owner_->held = &t->item_;
         },
         false, true},
        {"holds an item not in use", [](KnowledgeGatesTest* t) { t->owner_->held = &t->item_; }, true, true},
        {"uses the player's item that is not ready",
         [](KnowledgeGatesTest* t) {
             // The owner's hands are empty. What ties it to the item is the user handle from
             // SetUp, while the player character is the holder; with bit 55 clear the item counts
             // as not ready.
             t->player_.held = &t->item_;
             SetPlayerCharacter(&t->player_);
         },
         false, true},
        {"uses the player's ready item",
         [](KnowledgeGatesTest* t) {
             // The only difference from the row before is bit 55, which opens the first gate
             // again.
             t->definition_.flagWord = uint64_t{1} << 55;
             t->player_.held = &t->item_;
             SetPlayerCharacter(&t->player_);
         },
         true, true},
        {"presses a hostile while hostile to team 2",
         [](KnowledgeGatesTest* t) {
             // The same pressing entry is used here and in the next row. Only the team differs, 2
             // here and 3 there, and just team 2 shuts the first gate.
             TeamRelations::SetHostile(TeamRelations::GetTable(), t->owner_->team, 2, true);
             t->knowledge_->AppendEntry(&t->pressing_);
         },
         false, true},
        {"presses a hostile, not hostile to team 2",
         [](KnowledgeGatesTest* t) {
             TeamRelations::SetHostile(TeamRelations::GetTable(), t->owner_->team, 3, true);
             t->knowledge_->AppendEntry(&t->pressing_);
         },
         true, true},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        c.shut(this);
        EXPECT_EQ(Gates(), std::make_pair(c.a, c.b)) << c.what;
    }
}

TEST_F(KnowledgeGatesTest, AttachClearsTheGatesUntilTheNextTick) {
    // Both gates must be seen open first, or the zero checked after Attach would prove nothing.
    ASSERT_EQ(Gates(), std::make_pair(true, true));
    knowledge_->Attach(owner_->GetHandle());
    EXPECT_EQ(knowledge_->Flags & (ActorKnowledge::kFlagA | ActorKnowledge::kFlagB), 0);
}

}  // namespace
