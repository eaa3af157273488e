/*
 * Drives the queries of a knowledge entry that has been started for the fixture's owner and
 * subject, and compares the answers with values set by hand. Small subclasses override virtual
 * queries, so a test sets a plain field and the entry method under test picks it up through the
 * override. The tests share the fixture's owner, subject and time, and the marker test also
 * changes a global text scale and the engine's clock. Whatever outlives a test is therefore put
 * back before the test returns.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/debug_draw.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_debug_marker.h"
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

// A container whose key query and primary entry a test sets.
class KeyedKnowledge : public ActorKnowledge {
public:
    KeyedKnowledge() : ActorKnowledge(0) {}
    // Writes through the caller's pointer and returns that same pointer; both arguments are
    // ignored, so the answer is the set key whatever is asked.
    uint64_t* GetKey(uint64_t* out, uint64_t /*a*/, uint64_t /*b*/) const override {
        *out = key;
        return out;
    }
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    uint64_t key = 0;
    KnowledgeEntryBase* primary = nullptr;
};

TEST_F(EntryQueryTest, AnEntrysKeyIsComparedWithItsOwnersKeyQueryAndItsOwnersPrimaryKey) {
    KeyedKnowledge knowledge;
    KnowledgeEntry primary;
    // There is no record here, and the third argument becomes the entry's key. It is 7, not the 42
    // of the key query, so the two comparisons can be told apart.
    primary.Initialise(owner_.GetHandle(), nullptr, 7);
    knowledge.key = 42;
    KnowledgeEntry entry;
    Start(&entry);
    ASSERT_EQ(primary.Key, 7u);
    // An absent source reads as 0 and is not refused. Without knowledge a key of 0 therefore
    // matches both comparisons; with knowledge but no primary entry the key query still reads 42,
    // so 0 matches the primary comparison alone.
    struct Case {
        const char* what;
        uint64_t key;
        bool withKnowledge;
        bool withPrimary;
        bool queryValue;
        bool primaryKey;
    } cases[] = {
        {"the key query's value", 42, true, true, true, false},
        {"the primary entry's key", 7, true, true, false, true},
        {"neither", 8, true, true, false, false},
        {"no primary entry: its key reads 0", 0, true, false, false, true},
        {"no knowledge: both read 0", 0, false, false, true, true},
        {"no knowledge and a key", 42, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner_.knowledge = c.withKnowledge ? &knowledge : nullptr;
        knowledge.primary = c.withPrimary ? &primary : nullptr;
        entry.Key = c.key;
        EXPECT_EQ(entry.KeyIsOwnersQueryValue(), c.queryValue);
        EXPECT_EQ(entry.KeyIsOwnersPrimaryKey(), c.primaryKey);
    }
    // The owner belongs to the fixture and outlives this local container, so the pointer has to go
    // before the function returns.
    owner_.knowledge = nullptr;
    // Once the owner is gone, nothing is its key.
    entry.Key = 0;
    // A key of 0 matched both comparisons for an owner without knowledge. An owner that no longer
    // resolves answers false instead, even for 0.
    entry.Owner = EntityHandle{};
    EXPECT_FALSE(entry.KeyIsOwnersQueryValue());
    EXPECT_FALSE(entry.KeyIsOwnersPrimaryKey());
}

TEST_F(EntryQueryTest, ADebugMarkerCopiesThePerceptionAndLabelsItsSubjectInAScalableScrollingText) {
    KnowledgeEntry entry;
    Start(&entry);
    entry.Perception.flags |= PerceptionRecord::kPositionUpdated;
    entry.Perception.lastPosition.transform.position = Vec4{2.0f, 0.0f, 3.0f, 1.0f};
    entry.Perception.reportedStamp = Now() - Units(4);
    entry.Perception.descriptorValue = 0x5151;
    // The scale is read while the marker is built. The global goes back to 1 right after, and the
    // text still shows 1.5, so the marker keeps its own copy.
    g_knowledgeMarkerTextScale = 1.5f;
    KnowledgeDebugMarker marker{};
    BuildDebugMarker(&marker, &entry);
    g_knowledgeMarkerTextScale = 1.0f;
    EXPECT_FLOAT_EQ(marker.position.x, 2.0f);
    EXPECT_GT(marker.position.y, 0.0f) << "above the entry";
    EXPECT_EQ(marker.perception.reportedStamp, entry.Perception.reportedStamp);
    EXPECT_EQ(marker.perception.descriptorValue, 0x5151u);
    EXPECT_EQ(marker.perception.subjectHandle.Resolve(), &subject_);
    ASSERT_NE(marker.text, nullptr);
    EXPECT_FLOAT_EQ(marker.text->scale, 1.5f);
    EXPECT_EQ(marker.text->visible, 1);
    EXPECT_EQ(marker.text->colour, kDebugColourWhite);
    ASSERT_EQ(marker.text->lineCount, 3);
    EXPECT_STREQ(marker.text->lines[0], subject_.GetDebugName()) << "the subject's label first";

    // Scrolling moves the offset by the speed over the engine's step, down or up.
    EntityClock* clock = GetEntityClock();
    // The scroll step reads the shared engine clock, so the whole clock is copied here and written
    // back once the scrolling checks are done.
    const EntityClock saved = *clock;
    // Half a unit at speed 4 moves the offset by 2. One step down gives 2, and the two steps up
    // that follow give 2 - 2 - 2 = -2.
    clock->elapsed = Units(1) / 2;
    marker.text->speed = 4.0f;
    // A value other than 0, so that the reset done by the step shows.
    marker.text->resetCounter = 9;
    marker.text->scrollsDown = 1;
    MarkerText::ScrollStep(marker.text);
    EXPECT_FLOAT_EQ(marker.text->offset, 2.0f);
    EXPECT_EQ(marker.text->resetCounter, 0);
    marker.text->scrollsDown = 0;
    MarkerText::ScrollStep(marker.text);
    MarkerText::ScrollStep(marker.text);
    EXPECT_FLOAT_EQ(marker.text->offset, -2.0f);
    *clock = saved;

    // A subject that is gone is labelled by a default; the text keeps no more lines than it has room for.
    entry.Perception.subjectHandle = EntityHandle{};
    KnowledgeDebugMarker unnamed{};
    BuildDebugMarker(&unnamed, &entry);
    ASSERT_NE(unnamed.text, nullptr);
    EXPECT_GT(std::strlen(unnamed.text->lines[0]), 0u);
    // The text already holds at least its label, so printing a full capacity of further lines must
    // overrun it; the surplus is dropped and the count stops at the capacity.
    for (int32_t i = 0; i < MarkerText::kLineCapacity; ++i) MarkerText::Print(unnamed.text, "more");
    EXPECT_EQ(unnamed.text->lineCount, MarkerText::kLineCapacity);
    // Each built marker holds a text of its own and needs its own release, which also nulls the
    // pointer.
    ReleaseDebugMarker(&unnamed);
    ReleaseDebugMarker(&marker);
    EXPECT_EQ(marker.text, nullptr);
}

TEST_F(EntryQueryTest, TrackedNotEngagingNeedsBothTestsNoEngagingAndAPerceivedSubject) {
    struct Case {
        // The first row meets all four conditions; each later row breaks exactly one of them, so a
        // failure points at one condition.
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
    // The hold is a count on the owner watch. With the same idle actor the answer turns from false
    // to true as the count goes from 0 to 1.
    entry.OwnerWatch.count = 1;
    EXPECT_TRUE(entry.IsSubjectIdle());
    actor.idle = false;
    EXPECT_FALSE(entry.IsSubjectIdle());
    actor.idle = true;
    entry.Perception.subjectHandle = subject_.GetHandle();  // no character
    EXPECT_FALSE(entry.IsSubjectIdle());
}

TEST_F(EntryQueryTest, TheRunnerBlockHoldsObjectsUpToItsSizeAndAlignment) {
    // The block is 80 bytes. 81 bytes are too many, an alignment of 32 is too strict, 12 is no
    // power of two, and a size and alignment of 0 are refused.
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

namespace {

// An entry kind that keeps its own stamp E.
class StampEEntry : public KnowledgeEntry {
public:
    GameTime* GetStampE(GameTime* out, int32_t /*index*/) const override {
        *out = stamp;
        return out;
    }
    GameTime stamp = kInvalidTime;
};

TEST_F(EntryQueryTest, AStampWindowIncludesItsEndAndNeedsASetStamp) {
    StampEEntry entry;
    Start(&entry);
    // The unset stamp is refused outright and does not count as a very old or very new time.
    EXPECT_FALSE(entry.IsWithinStampWindow(0, Units(5))) << "never stamped";
    // The stamp is 5 units old, so a window of 5 still holds it and a window of 4 does not.
    entry.stamp = Now() - Units(5);
    EXPECT_TRUE(entry.IsWithinStampWindow(0, Units(5)));
    EXPECT_FALSE(entry.IsWithinStampWindow(0, Units(4)));
}

}  // namespace
