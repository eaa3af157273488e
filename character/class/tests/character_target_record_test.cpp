/*
 * Submits records about a target through Character::SubmitTargetRecord and reads back what
 * arrived. The fixture gives the submitter a knowledge object that copies the records passed to
 * its Perceive, so a test submits and then inspects the newest copy through Last. The target's
 * probe and transform differ in height, which shows which of the two a record used. Later tests
 * swap the target's position for given points or a linked entity, and one works on global tables
 * that it has to put back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "engine/actors/frame_relations.h"
#include "engine/players/player_entities.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "options/game_clock.h"

namespace {

// Keeps a copy of every record it is handed.
class RecordingKnowledge : public ActorKnowledge {
public:
    RecordingKnowledge() : ActorKnowledge(0) {}
    // The downcast is unchecked, so this holds only while the records handed over are
    // TrackedRecordB objects. Copying by value keeps the fields readable after SubmitTargetRecord
    // has returned.
    void Perceive(const TrackedRecord* descriptor) override {
        records.push_back(*static_cast<const TrackedRecordB*>(descriptor));
    }
    std::vector<TrackedRecordB> records;
};

class ProbedCharacter : public Character {
public:
    Vec4* GetProbePosition(Vec4* out) const override {
        *out = probe;
        return out;
    }
    Vec4 probe{0.0f, 1.5f, 0.0f, 1.0f};
};

TargetExtraRecord Extras(uint8_t e0, uint8_t e1, uint8_t e2, uint8_t e3) {
    TargetExtraRecord extra;
    extra.extra0 = e0;
    extra.extra1 = e1;
    extra.extra2 = e2;
    extra.extra3 = e3;
    return extra;
}

class TargetRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The upper 32 bits count whole units, so this is 77 units. A nonzero time lets a stamp
        // that was left at 0 show up as a failure.
        clock_.now = GameTime{77} << 32;
        submitter_.clock = &clock_;
        submitter_.knowledge = knowledge_;
        target_.transform.position = {4.0f, 0.0f, 2.0f, 1.0f};
        // The probe sits 1.5 above the transform, so a y of 1.5 in a record points to the probe as
        // its source.
        target_.probe = {4.0f, 1.5f, 2.0f, 1.0f};
    }
    const TrackedRecordB& Last() const { return knowledge_->records.back(); }

    EntityClock clock_{};
    RecordingKnowledge* knowledge_ = new RecordingKnowledge;  // the submitter owns it
    ProbedCharacter submitter_;
    ProbedCharacter target_;
};

TEST_F(TargetRecordTest, ARecordNamesItsSourceKindTargetAndTheTargetsProbePosition) {
    ASSERT_TRUE(Character::SubmitTargetRecord(&submitter_, target_.GetHandle(), 2));
    ASSERT_EQ(knowledge_->records.size(), 1u);
    const TrackedRecordB& r = Last();
    EXPECT_EQ(r.perception.sourceHandle, submitter_.GetHandle());
    EXPECT_EQ(r.perception.subjectHandle, target_.GetHandle());
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.StampTime, clock_.now);
    EXPECT_EQ(r.perception.lastPosition.transform.position.y, 1.5f) << "the target's probe position";
    EXPECT_EQ(r.perception.lastPosition.transform.position.x, 4.0f);
    // Without options or extras no flag is set and the tag and value are 0.
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.flags2, 0);
    EXPECT_EQ(r.tagByte, 0);
    EXPECT_EQ(r.valueC, 0);
}

TEST_F(TargetRecordTest, OptionsAndExtrasSetTheirFlagBits) {
    TargetRecordOptions defaults;
    TargetRecordOptions::Init(&defaults);
    const struct {
        const char* name;
        TargetRecordOptions options;
        TargetExtraRecord extra;
        uint8_t flags;
        uint8_t flags2;
    } cases[] = {
        {"the default options mark the record", defaults, {}, 1u << 5, 0},
        {"flag B and flag C", {0, -1, 0, 0, 1, 1, 0, 0}, {}, (1u << 4) | (1u << 3), 0},
        {"extras 0 and 1, only their bit 0", {}, Extras(3, 1, 0, 0), (1u << 0) | (1u << 6), 0},
        {"extras 2 and 3", {}, Extras(0, 0, 1, 1), 0, (1u << 1) | (1u << 2)},
        {"an even extra byte sets nothing", {}, Extras(2, 0, 2, 0), 0, 0},
    };
    // The records pile up in the knowledge object, and Last reads the one this row just added. For
    // extras 3 and 1 the low bits are both set, giving bit 0 and bit 6, or 0x41; extras of 2 have
    // a clear low bit and give 0.
    for (const auto& c : cases) {
        Character::SubmitTargetRecord(&submitter_, target_.GetHandle(), 1, &c.options, &c.extra);
        EXPECT_EQ(Last().flags, c.flags) << c.name;
        EXPECT_EQ(Last().flags2, c.flags2) << c.name;
    }
    // The tag is cut to its low byte, 0x1234 becoming 0x34, while the value keeps its sign and
    // arrives as -9.
    const TargetRecordOptions tagged{0, 0x1234, 0, 0, 0, 0, -9, 0};
    Character::SubmitTargetRecord(&submitter_, target_.GetHandle(), 1, &tagged);
    EXPECT_EQ(Last().tagByte, 0x34) << "the tag's low byte";
    EXPECT_EQ(Last().valueC, -9);
}

TEST_F(TargetRecordTest, GivenPointsStandInForTheTargetsPosition) {
    // Both points lie away from the target at x 4, so the test can tell which point fills which
    // position: 9 goes to the perceived position and -3 to the reported one.
    const Vec4 a{9.0f, 0.0f, 9.0f, 1.0f};
    const Vec4 b{-3.0f, 0.0f, 1.0f, 1.0f};
    TargetExtraRecord extra;
    extra.pointA = &a;
    extra.pointB = &b;
    extra.extraWord = 0xabc;
    extra.extraHandle = submitter_.GetHandle();
    Character::SubmitTargetRecord(&submitter_, target_.GetHandle(), 3, nullptr, &extra);
    const TrackedRecordB& r = Last();
    EXPECT_EQ(r.perception.lastPosition.transform.position.x, 9.0f);
    EXPECT_EQ(r.reportedPosition.transform.position.x, -3.0f);
    EXPECT_EQ(r.flags, 1u << 7) << "a second point marks both flag bytes";
    EXPECT_EQ(r.flags2, 1u << 0);
    EXPECT_EQ(r.extraWord, 0xabcu);
    EXPECT_EQ(r.referenceHandle, submitter_.GetHandle());
}

TEST_F(TargetRecordTest, ALinkedTargetIsPlacedWhereItsLinkStands) {
    ProbedCharacter carrier;
    carrier.probe = {20.0f, 2.0f, 0.0f, 1.0f};
    // The link redirects just the position: x becomes the carrier's 20 in place of the target's 4,
    // while the subject handle is still the target's.
    target_.linkedHandle = carrier.GetHandle();
    Character::SubmitTargetRecord(&submitter_, target_.GetHandle(), 1);
    EXPECT_EQ(Last().perception.lastPosition.transform.position.x, 20.0f);
    EXPECT_EQ(Last().perception.subjectHandle, target_.GetHandle()) << "the record stays about the target";
}

TEST_F(TargetRecordTest, WithoutKnowledgeNothingIsHandedOver) {
    ProbedCharacter bare;
    bare.clock = &clock_;
    EXPECT_FALSE(Character::SubmitTargetRecord(&bare, target_.GetHandle(), 1));
}

// A type-X target's tracked-entity entry is stamped 300 units ahead when the options ask for
// it and the submitter has a coordinator, never for kind 4.
TEST_F(TargetRecordTest, ATypeXTargetIsStampedInTheTrackedTableExceptForKindFour) {
    // ControlledObjectClass is a global, so its value is saved here and put back at the end for
    // the tests that run after this one. Pointing it at the Character class makes the target count
    // as type X.
    const ClassDescriptor* saved = ControlledObjectClass;
    TypeRegistry::Build();
    ControlledObjectClass = Character::Descriptor();
    target_.typeRecord = TypeRegistry::RecordOf(Character::Descriptor());
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    TargetRecordOptions options;
    TargetRecordOptions::Init(&options);
    // The table stamp is measured from the game clock, not from the entity clock that the fixture
    // set to 77 units.
    const GameTime now = GetGameClock().now;
    const struct {
        const char* name;
        int32_t kind;
        bool withOptions;
        bool inCoordinator;
        bool stamped;
    } cases[] = {
        {"kind 3", 3, true, true, true},
        {"kind 4", 4, true, true, false},
        {"no options", 3, false, true, false},
        {"no coordinator", 3, true, false, false},
    };
    for (const auto& k : cases) {
        // A fresh table per row keeps a stamp from an earlier row from passing for this one's. The
        // target's handle goes into entry 5, and a row that must not stamp expects that entry's
        // time to stay 0.
        ResetTrackedEntityTableForTests();
        GetTrackedEntityTable()[5].handle = target_.GetHandle();
        if (k.inCoordinator) {
            submitter_.team = 3;
            Character::JoinCoordinator(&submitter_);
        }
        ASSERT_TRUE(Character::SubmitTargetRecord(&submitter_, target_.GetHandle(), k.kind,
                                                  k.withOptions ? &options : nullptr));
        EXPECT_EQ(GetTrackedEntityTable()[5].time, k.stamped ? now + Units(300) : 0) << k.name;
        Character::LeaveCoordinator(&submitter_);
    }
    ResetTrackedEntityTableForTests();
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    target_.typeRecord = nullptr;
    ControlledObjectClass = saved;
}

TEST_F(TargetRecordTest, AGoneTargetWithoutAPointSubmitsNothing) {
    EntityHandle gone = target_.GetHandle();
    // The slot stays the same but the id no longer matches, so the handle stops resolving.
    gone.id += 1;
    EXPECT_FALSE(Character::SubmitTargetRecord(&submitter_, gone, 3));
    EXPECT_TRUE(knowledge_->records.empty());
    const Vec4 a{1.0f, 0.0f, 1.0f, 1.0f};
    TargetExtraRecord extra;
    extra.pointA = &a;
    EXPECT_TRUE(Character::SubmitTargetRecord(&submitter_, gone, 3, nullptr, &extra)) << "a point places it";
    EXPECT_EQ(Last().perception.lastPosition.transform.position.x, 1.0f);
}

}  // namespace
