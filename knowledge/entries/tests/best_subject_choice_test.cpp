/*
 * Checks how BestSubjectChoice scores knowledge entries and how a chosen key becomes the owner's
 * secondary entry. The scoring tests file a weights record parsed from JSON, then pass a
 * ScriptedEntry straight to ScoreEntry. The last test goes through CharacterKnowledge instead: a
 * perceived record becomes an entry, its key is put into the choice, and UpdateSecondary finds it
 * through the owner. Filed settings outlive a single test object, so the fixture resets them after
 * each test.
 */
#include "knowledge/entries/best_subject_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/name_hash.h"
#include "engine/data/tests/json_data.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/tests/knowledge_fixture.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/knowledge_run_counts.h"

namespace {

// An entry whose relation, engagement and recent stimulus a test sets.
class ScriptedEntry : public KnowledgeEntry {
public:
    int32_t GetMode() const override { return mode; }
    bool MayEngage() const override { return mayEngage; }
    bool RecentStimulus(int32_t /*kind*/, GameTime /*duration*/) override { return recent; }

    // The defaults are a combination that gets a score once weights are filed, so a test sets only
    // what it wants to differ.
    int32_t mode = 3;
    bool mayEngage = true;
    bool recent = true;
};

class BestSubjectChoiceTest : public KnowledgeFixture {
protected:
    void SetUp() override {
        KnowledgeFixture::SetUp();
        knowledge_.Attach(owner_.GetHandle());
        owner_.knowledge = &knowledge_;
        BestSubjectChoice::Reset(&choice_);
        choice_.Owner = owner_.GetHandle();
    }
    // The owner's pointers lead to members of this fixture, so they are cleared before the base
    // class tears down.
    void TearDown() override {
        owner_.knowledge = nullptr;
        owner_.bestSubject = nullptr;
        BestSubjectChoice::ResetSettings();
        KnowledgeFixture::TearDown();
    }
    // The record is pasted in unquoted, so it must be valid JSON by itself; the outer object lets
    // its parsed tree be found by hashed name.
    bool File(const std::string& record, const char** why) {
        const std::string text = "{\"record\": " + record + "}";
        json_.Load(text, "scoring.json");
        const PropertyValue* value = json_.Root()->Find(HashName64("record"));
        return BestSubjectChoice::AddSettingsFromData(BestSubjectChoice::kSettingsName, value->tree, why);
    }
    // A failed ASSERT leaves only this helper, not the calling test. Counted from zero, weight 7
    // is 3 and weight 8 is 1, the two that the base score test compares.
    void FileStandard() {
        const char* why = "";
        ASSERT_TRUE(File("{\"weights\": [0, 5, 40, 1, 0, 0, 2, 3, 1, 1, 0.5]}", &why)) << why;
    }

    JsonData json_;
    CharacterKnowledge knowledge_;
    BestSubjectChoice choice_;
};

TEST_F(BestSubjectChoiceTest, TheSettingsRecordNeedsElevenNumbers) {
    const char* why = "";
    EXPECT_FALSE(File("{\"weights\": [1, 2, 3]}", &why));
    EXPECT_FALSE(File("{\"weights\": [0, 5, 40, 1, 0, 0, 2, 3, \"x\", 1, 0.5]}", &why));
    EXPECT_FALSE(File("{\"other\": 1}", &why));
    EXPECT_STREQ(why, "its weights are no list of eleven numbers");
    ScriptedEntry entry;
    Start(&entry);
    EXPECT_EQ(BestSubjectChoice::ScoreEntry(&choice_, &entry), BestSubjectChoice::kNoScore)
        << "no settings filed: nothing is chosen";
    FileStandard();
    EXPECT_NE(BestSubjectChoice::ScoreEntry(&choice_, &entry), BestSubjectChoice::kNoScore);
}

TEST_F(BestSubjectChoiceTest, TheBaseScoreFollowsTheRelationAndTheSubjectsClass) {
    FileStandard();
    ScriptedEntry plain;
    Start(&plain);
    const float thing = BestSubjectChoice::ScoreEntry(&choice_, &plain);
    ScriptedEntry person;
    Start(&person);
    Character subjectCharacter;
    person.Perception.subjectHandle = subjectCharacter.GetHandle();
    const float character = BestSubjectChoice::ScoreEntry(&choice_, &person);
    // Both entries keep the same scripted answers, so the other terms cancel and only the class
    // weights remain: 3 - 1 = 2.
    EXPECT_FLOAT_EQ(character - thing, 3.0f - 1.0f) << "S7 for a character, S8 for anything else";

    struct Case {
        const char* name;
        int32_t mode;
        bool mayEngage;
        bool recent;
        bool scored;
    };
    // Rows two and three each switch off one condition of the first row, and either is enough to
    // lose the score. The neutral row scores without being engageable, while mode 0 gets nothing
    // even with both answers true.
    const Case cases[] = {
        {"hostile, engageable, recent", 3, true, true, true},
        {"hostile but not engageable", 3, false, true, false},
        {"hostile, not perceived lately", 3, true, false, false},
        {"neutral and recent", 2, false, true, true},
        {"no relation", 0, true, true, false},
    };
    for (const Case& c : cases) {
        plain.mode = c.mode;
        plain.mayEngage = c.mayEngage;
        plain.recent = c.recent;
        EXPECT_EQ(BestSubjectChoice::ScoreEntry(&choice_, &plain) != BestSubjectChoice::kNoScore, c.scored)
            << c.name;
    }
}

TEST_F(BestSubjectChoiceTest, WithNothingKnownTheChoiceIsEmptyAndTheSecondaryEntryFollowsAChoice) {
    FileStandard();
    // A stale key, so that the zero expected below shows that Choose cleared it.
    choice_.Key = 9;
    BestSubjectChoice::Choose(&choice_);
    EXPECT_EQ(choice_.Key, 0u);
    EXPECT_EQ(choice_.Score, BestSubjectChoice::kNoScore);

    WorldEntity seen;
    seen.scriptId = 0x77;  // the entry's key
    TrackedRecordB record;
    record.perception.subjectHandle = seen.GetHandle();
    record.perception.lastPosition.handle = seen.GetHandle();
    knowledge_.Perceive(&record);
    knowledge_.ProcessQueued();
    ASSERT_NE(knowledge_.first, nullptr);
    // Zeroed after the entry was created, so the count below covers only the UpdateSecondary
    // calls.
    ResetKnowledgeRunTotals();
    owner_.bestSubject = &choice_;
    choice_.Key = knowledge_.first->Key;
    knowledge_.UpdateSecondary();
    EXPECT_EQ(knowledge_.GetSecondaryEntry(), knowledge_.first);
    knowledge_.UpdateSecondary();
    EXPECT_EQ(GetKnowledgeRunTotals().secondaryChanges, 1u) << "told once";

    choice_.Key = 0;
    knowledge_.UpdateSecondary();
    EXPECT_EQ(knowledge_.GetSecondaryEntry(), knowledge_.first)
        << "an empty choice keeps the secondary entry";
}

}  // namespace
