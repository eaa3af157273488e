#include <gtest/gtest.h>

#include "knowledge/entries/tests/knowledge_fixture.h"

namespace {

// An entry whose state tests a test sets.
class TestedEntry : public KnowledgeEntry {
public:
    bool StateTestA() const override { return tracked; }
    bool StateTestC() const override { return active; }
    bool MayEngage() const override { return mayEngage; }

    bool tracked = false;
    bool active = false;
    bool mayEngage = false;
};

class IdleCharacter : public Character {
public:
    bool IsIdleState() const override { return idle; }
    bool idle = false;
};

class EntryQueryTest : public KnowledgeFixture {};

TEST_F(EntryQueryTest, TrackedNotEngagingNeedsBothTestsNoEngagingAndAPerceivedSubject) {
    struct Case {
        bool tracked, active, mayEngage, accepted, expected;
    } cases[] = {
        {true, true, false, true, true}, {false, true, false, true, false}, {true, false, false, true, false},
        {true, true, true, true, false}, {true, true, false, false, false},
    };
    for (const Case& c : cases) {
        TestedEntry entry;
        Start(&entry);
        entry.tracked = c.tracked;
        entry.active = c.active;
        entry.mayEngage = c.mayEngage;
        entry.LastAccepted = c.accepted ? Now() : kInvalidTime;
        EXPECT_EQ(entry.IsTrackedNotEngaging(), c.expected)
            << c.tracked << c.active << c.mayEngage << c.accepted;
    }
}

TEST_F(EntryQueryTest, TheSubjectIsIdleOnlyWhileTheEntryHoldsItAndItsActorIsIdle) {
    IdleCharacter actor;
    actor.idle = true;
    KnowledgeEntry entry;
    Start(&entry);
    entry.Perception.subjectHandle = actor.GetHandle();
    EXPECT_FALSE(entry.IsSubjectIdle());  // no hold
    entry.OwnerWatch.count = 1;
    EXPECT_TRUE(entry.IsSubjectIdle());
    actor.idle = false;
    EXPECT_FALSE(entry.IsSubjectIdle());
    actor.idle = true;
    entry.Perception.subjectHandle = subject_.GetHandle();  // no character
    EXPECT_FALSE(entry.IsSubjectIdle());
}

TEST_F(EntryQueryTest, TheRunnerBlockHoldsObjectsUpToItsSizeAndAlignment) {
    struct Case {
        size_t size, alignment;
        bool expected;
    } cases[] = {
        {80, 16, true}, {81, 8, false}, {8, 32, false}, {8, 12, false}, {0, 0, false}, {1, 1, true},
    };
    KnowledgeEntry entry;
    for (const Case& c : cases)
        EXPECT_EQ(entry.GetRunnerBlockQuery(c.size, c.alignment), c.expected) << c.size << " " << c.alignment;
}

}  // namespace
