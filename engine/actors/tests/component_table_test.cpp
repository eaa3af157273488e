/*
 * Checks the order in which a component table starts its components and runs their frame and late
 * steps. Each test component appends its letter and a step letter to one shared string, so a
 * single comparison covers both which calls were made and their order.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/actors/component_table.h"

namespace {

// Writes what the table asked of it into a shared journal, as "<name>:<step>".
class JournalComponent : public LogicComponent {
public:
    JournalComponent(std::string* journal, char name) : journal_(journal), name_(name) {}
    void Start(WorldEntity* owner, int32_t b) override {
        owner_ = owner;
        Note('s');
        EXPECT_EQ(b, 0);
    }
    void FrameWork() override { Note('f'); }
    void LateFrameWork() override { Note('l'); }

    WorldEntity* owner_ = nullptr;

private:
    void Note(char step) {
        *journal_ += name_;
        *journal_ += step;
        *journal_ += ' ';
    }
    std::string* journal_;
    char name_;
};

class ComponentTableTickTest : public ::testing::Test {
protected:
    // Four slots, numbered 0 to 3; the tests leave some empty, and the table has to pass over
    // those.
    void SetUp() override { ASSERT_TRUE(ComponentTable::Init(&table_, 4)); }

    JournalComponent* Put(int32_t slot, char name) {
        auto* component = new JournalComponent(&journal_, name);
        ComponentTable::Set(&table_, slot, component);
        return component;
    }

    // Declared before the table so that it is destroyed after it, since the components write
    // through a pointer to it.
    std::string journal_;
    ComponentTable table_;
};

TEST_F(ComponentTableTickTest, EachComponentStartsOnceForTheOwnerThenRunsItsStepsInSlotOrder) {
    WorldEntity owner;
    JournalComponent* a = Put(3, 'a');
    Put(1, 'b');

    ComponentTable::Tick(&table_, &owner);
    ComponentTable::LateTick(&table_);
    ComponentTable::Tick(&table_, &owner);
    ComponentTable::LateTick(&table_);

    // Slot 1 comes before slot 3 although it was filled second. Each component starts and runs
    // before the next one starts, and the second round has no start step.
    EXPECT_EQ(journal_, "bs bf as af bl al bf af bl al ");
    EXPECT_EQ(a->owner_, &owner);
}

TEST_F(ComponentTableTickTest, TheLateStepSkipsAComponentTheTableHasNotStarted) {
    WorldEntity owner;
    Put(0, 'a');
    ComponentTable::Tick(&table_, &owner);
    Put(2, 'b');  // filed after this frame's frame work

    ComponentTable::LateTick(&table_);
    // Nothing from b appears here, as a late step before Start would run without an owner; the
    // next Tick starts it.
    EXPECT_EQ(journal_, "as af al ");

    journal_.clear();
    ComponentTable::Tick(&table_, &owner);
    EXPECT_EQ(journal_, "af bs bf ");
}

TEST(ComponentTableTick, NoTableIsNoWork) {
    ComponentTable::Tick(nullptr, nullptr);
    ComponentTable::LateTick(nullptr);
}

}  // namespace
