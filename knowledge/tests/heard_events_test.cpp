// A perceived stimulus reaches the perceiving character's knowledge as an event it hears: the
// entry about whoever made it is stamped on its hearing channel, and its hearing rises over
// the rise time the event curves of the stimulus give.

#include <gtest/gtest.h>

#include <memory>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/events/event_post.h"
#include "knowledge/perceived_stimulus.h"
#include "navigation/event_hearing.h"

namespace {

constexpr uint64_t kStep = 0x8b00800e662a0942;
// Two seconds to be heard fully at any distance while unaware.
constexpr CurvePoint kSlowPoints[] = {{0.0f, 2.0f}, {10.0f, 2.0f}};
constexpr Curve kSlow{kSlowPoints, 2};

class HeardEventsTest : public ::testing::Test {
public:
    void SetUp() override {
        owner_.clock = subject_.clock = &clock_;
        owner_.team = 1;
        subject_.team = 0;
        subject_.transform.position = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
        knowledge_ = std::make_unique<CharacterKnowledge>();
        knowledge_->Attach(owner_.GetHandle());
        owner_.knowledge = knowledge_.get();
        owner_.registryEntry = &entry_;
        RegisterEventCurves(kStep, &kSlow, &kSlow);
    }
    void TearDown() override {
        owner_.knowledge = nullptr;
        owner_.registryEntry = nullptr;
        knowledge_.reset();
        ResetEventCurves();
    }
    // The step of `source` as the perception pass hands it on: from the source, the source
    // held responsible.
    PerceivedStimulus StepOf(const WorldEntity& source) const {
        PerceivedStimulus heard{};
        heard.point = source.transform.position;
        heard.type = kStep;
        heard.kind = 2;
        heard.source = heard.instigator = source.GetHandle();
        heard.strength = 1.0f;
        return heard;
    }
    KnowledgeEntry* EntryAbout(const WorldEntity& subject) const {
        for (KnowledgeEntryBase* entry = knowledge_->first; entry != nullptr; entry = entry->Next) {
            EntityHandle handle;
            if (*entry->GetSubjectHandle(&handle) == subject.GetHandle())
                return static_cast<KnowledgeEntry*>(entry);
        }
        return nullptr;
    }
    // One frame of `seconds`: the clock moves on and the container ticks.
    void Frame(double seconds) {
        clock_.elapsed = SecondsToTime(seconds);
        clock_.now += clock_.elapsed;
        knowledge_->Tick(&owner_);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{1, Units(1000), 0};
    Character owner_;
    Character subject_;
    EventPost entry_;
    std::unique_ptr<CharacterKnowledge> knowledge_;
};

// Heard every half second with a rise time of 2 s: a quarter more each frame, noticed once the
// hearing is full, alerted when it is full again.
TEST_F(HeardEventsTest, AHeardStepStampsHearingAndRisesOverTheCurvesTime) {
    knowledge_->SubmitRecord(StepOf(subject_));
    EXPECT_FALSE(knowledge_->Lock.IsHeldExclusiveByThisThread()) << "the container's lock is given back";
    Frame(0.5);
    KnowledgeEntry* entry = EntryAbout(subject_);
    ASSERT_NE(entry, nullptr) << "the step makes an entry about the one who stepped";
    EXPECT_TRUE(entry->CheckRecentStimulus(2, Units(1), true)) << "heard just now";
    EXPECT_FLOAT_EQ(entry->Awareness.HearingValue, 0.25f);
    int32_t noticedAt = -1;
    int32_t alertedAt = -1;
    for (int32_t frame = 2; frame <= 10; ++frame) {
        knowledge_->SubmitRecord(StepOf(subject_));
        Frame(0.5);
        if (noticedAt < 0 && entry->Level >= 1) noticedAt = frame;
        if (alertedAt < 0 && entry->Level >= 2) alertedAt = frame;
    }
    EXPECT_EQ(noticedAt, 4) << "two seconds of steps";
    EXPECT_EQ(alertedAt, 8) << "two seconds more";
}

// What the container takes no event from: its owner's own stimuli, while it refuses events, or
// while its clock stands still.
TEST_F(HeardEventsTest, RefusedEventsMakeNoEntry) {
    const struct {
        const char* what;
        void (*set)(HeardEventsTest*);
        bool ownStimulus;
    } cases[] = {
        {"its own step", [](HeardEventsTest*) {}, true},
        {"it refuses events",
         [](HeardEventsTest* t) { t->owner_.flags |= CharacterKnowledge::kRefusesEventsFlag; }, false},
        {"its clock stands still", [](HeardEventsTest* t) { t->clock_.rate = 0.0f; }, false},
        {"it may not act", [](HeardEventsTest* t) { t->owner_.registryEntry = nullptr; }, false},
        {"its container is overridden",
         [](HeardEventsTest* t) { t->knowledge_->Flags |= ActorKnowledge::kExternalOverride; }, false},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        c.set(this);
        knowledge_->SubmitRecord(StepOf(c.ownStimulus ? static_cast<const WorldEntity&>(owner_) : subject_));
        clock_.rate = 1.0f;
        Frame(0.5);
        EXPECT_EQ(knowledge_->EntryCount(), 0) << c.what;
        owner_.flags = 0;
    }
    TearDown();
    SetUp();
    knowledge_->SubmitRecord(StepOf(subject_));
    Frame(0.5);
    EXPECT_EQ(knowledge_->EntryCount(), 1) << "the same step from another is heard";
}

}  // namespace
