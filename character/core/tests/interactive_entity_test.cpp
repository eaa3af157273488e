/*
 * Checks who may use an interactive entity, how entities are cast and looked up by kind and id,
 * and which point a character aims at on the item it uses. The fixture supplies one user whose
 * claim, used item and sequence are plain fields, with a behaviour record attached; clips and
 * knowledge are added by the tests that need them. Most tests set up one entity, ask, change a
 * field or two and ask again. State therefore carries over from one expectation to the next, and
 * the order inside a test body matters.
 */
#include "character/core/interactive_entity.h"

#include <gtest/gtest.h>

#include <string>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/slot_components.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/sequence_object.h"
#include "engine/core/log.h"
#include "engine/world/entity_state.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/handle_and_transform.h"

namespace {

// A user whose claim, used object and sequence the test sets.
class User : public Character {
public:
    bool HasInteractiveClaim(const InteractiveEntity*) const override {
        ++claimAsked;
        return claim;
    }
    const InteractiveEntity* GetUsedInteractive() const override { return used; }
    const SequenceObject* GetSequenceObject() const override { return sequence; }

    bool claim = false;
    mutable int32_t claimAsked = 0;
    const InteractiveEntity* used = nullptr;
    const SequenceObject* sequence = nullptr;
};

class KnownAt : public KnowledgeEntryBase {
public:
    bool HasPosition() const override { return true; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        out->transform.position = position;
        return out;
    }
    Vec4 position;
};

class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return entry; }
    KnowledgeEntryBase* entry = nullptr;
};

class InteractiveUse : public ::testing::Test {
protected:
    void SetUp() override {
        user_.physicsBody.extents = {0.5f, 1.0f, 0.5f, 0};
        behaviour_.flags = 0;
        user_.behaviourState = &behaviour_;
    }
    // Members are destroyed in reverse order, so user_ outlives behaviour_ and animation_, and its
    // pointers to them are dropped first. The filed clips are locals of the test bodies and
    // already gone here, so the registry is reset before another test can look one up.
    void TearDown() override {
        user_.behaviourState = nullptr;
        Entity::SetAnimationComponent(&user_, nullptr);
        AnimClips::Reset();
    }
    // The tag value is written either way and tagCount alone tells the two sorts apart, so an
    // untagged clip still holds kUseTag in a slot that does not count. A test that files no clip
    // also leaves the user without the animation component.
    void FileClip(AnimClip* clip, uint64_t key, bool tagged) {
        clip->key = key;
        clip->tagCount = tagged ? 1 : 0;
        clip->tags[0] = InteractiveEntity::kUseTag;
        AnimClips::File(clip);
        Entity::SetAnimationComponent(&user_, &animation_);
    }
    // The knowledge points at the fixture's entry_, not at a copy, so a test can later write
    // entry_.position and the next query sees the new place.
    void GiveKnowledge(const Vec4& known) {
        auto* knowledge = new PrimaryKnowledge;
        entry_.position = known;
        knowledge->entry = &entry_;
        user_.knowledge = knowledge;
    }

    User user_;
    BehaviourStateRecord behaviour_;
    AnimationComponent animation_{};
    KnownAt entry_;
};

TEST_F(InteractiveUse, KindZeroBlocksBySubKindThenAsksAcceptanceAndReach) {
    InteractiveEntity seat;
    seat.kind = 0;
    // Sub-kind 1 is blocked by state bit 12 and sub-kind 4 by bit 11; each also runs with the
    // other's bit to show that it is ignored. Sub-kind 7 passes with both bits set, then fails on
    // acceptance and on reach separately. The last use point, x = 3, lies well outside the user's
    // 0.5 extent.
    const struct {
        const char* name;
        int32_t subKind;
        uint32_t stateFlags;
        uint32_t useFlags;
        uint8_t accepts;
        Vec4 usePoint;
        bool usable;
    } cases[] = {
        {"reachable", 0, 0, 0, 1, {0, 0, 0, 1}, true},
        {"use flag 0", 0, 0, 0x1, 1, {0, 0, 0, 1}, false},
        {"use flag 3", 0, 0, 0x8, 1, {0, 0, 0, 1}, false},
        {"sub-kind 1 blocked by bit 12", 1, 1u << 12, 0, 1, {0, 0, 0, 1}, false},
        {"sub-kind 1 ignores bit 11", 1, 1u << 11, 0, 1, {0, 0, 0, 1}, true},
        {"sub-kind 4 blocked by bit 11", 4, 1u << 11, 0, 1, {0, 0, 0, 1}, false},
        {"sub-kind 4 ignores bit 12", 4, 1u << 12, 0, 1, {0, 0, 0, 1}, true},
        {"sub-kind 7 skips the state test", 7, (1u << 11) | (1u << 12), 0, 1, {0, 0, 0, 1}, true},
        {"sub-kind 7 still needs acceptance", 7, 0, 0, 0, {0, 0, 0, 1}, false},
        {"sub-kind 7 still needs reach", 7, 0, 0, 1, {3, 0, 0, 1}, false},
    };
    for (const auto& k : cases) {
        seat.subKind = k.subKind;
        behaviour_.flags = k.stateFlags;
        seat.useFlags = k.useFlags;
        seat.acceptsUsers = k.accepts;
        seat.usePoint = k.usePoint;
        EXPECT_EQ(InteractiveEntity::IsUsableBy(&seat, &user_), k.usable) << k.name;
    }
    EXPECT_FALSE(InteractiveEntity::IsUsableBy(&seat, nullptr));
}

TEST_F(InteractiveUse, TheReachSegmentRunsAlongTheObjectsTurnedAxisInTheUsersFrame) {
    InteractiveEntity seat;
    seat.usePoint = {0.9f, 0, 0, 1};  // beside the body: the axis along z misses it
    EXPECT_FALSE(InteractiveEntity::IsKind0Reachable(&seat, &user_));
    // A quarter turn about y: a quaternion holds the half angle, so 0.25 * pi gives 90 degrees,
    // which swings the z axis onto x. The stored use point is not changed; the segment now meets
    // the body instead of passing beside it.
    seat.world.rotation = Quat{0, std::sin(0.25f * 3.14159265f), 0, std::cos(0.25f * 3.14159265f)};
    EXPECT_TRUE(InteractiveEntity::IsKind0Reachable(&seat, &user_)) << "turned to run along x";
    user_.transform.position = {0, 0, 5, 1};
    EXPECT_FALSE(InteractiveEntity::IsKind0Reachable(&seat, &user_)) << "the user moved away";
}

TEST_F(InteractiveUse, KindOneAndUnknownKindsAreNeverUsable) {
    InteractiveEntity object;
    for (const uint8_t kind : {1, 5, 10}) {
        object.kind = kind;
        EXPECT_FALSE(InteractiveEntity::IsUsableBy(&object, &user_)) << int(kind);
    }
}

TEST_F(InteractiveUse, KindTwoCountsOnlyResolvedResourcesWithTheTagInModesOneAndThree) {
    AnimClip tagged, untagged;
    FileClip(&tagged, 0x20, true);
    FileClip(&untagged, 0x30, false);
    InteractiveEntity device;
    device.kind = 2;
    device.hasUserEntry = 1;
    device.userEntry = {1, 4};
    device.resourceUserKind = 4;
    device.resources[0].name = 0x10;  // resolves to nothing
    device.resources[1].name = 0x20;
    device.resourceCount = 2;
    EXPECT_TRUE(InteractiveEntity::IsUsableBy(&device, &user_)) << "only the second resolves, and is tagged";

    // Slot 0 still resolves to nothing and slot 1 now finds the untagged clip, so no resource
    // qualifies. The unresolved one must not be reported, hence a count of one and not two.
    device.resources[1].name = 0x30;
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(InteractiveEntity::IsUsableBy(&device, &user_));
        int32_t reports = 0;
        for (const LogLine& line : capture.Lines())
            if (line.text.find("use tag") != std::string::npos) ++reports;
        EXPECT_EQ(reports, 1) << "one line for the one resolved resource without the tag";
    }
    // Slot 1 still names the untagged clip, so a pass shows that the tag is not asked for. The
    // mode stays at 2 for the table below, which keeps the tag out of its results.
    device.userEntry.mode = 2;
    EXPECT_TRUE(InteractiveEntity::IsUsableBy(&device, &user_)) << "another mode needs no tag";

    // Time is judged apart from the right to use: the "not yet" and "never" rows have both claim
    // and acceptance and still fail. Once the time is open, either a claim or acceptance is
    // enough. A usableFrom of -1 means no time at all, not one long past.
    const struct {
        const char* name;
        GameTime usableFrom;
        uint8_t accepts;
        bool claim;
        bool usable;
    } cases[] = {
        {"usable from now", 0, 1, false, true}, {"not yet", GameTime{1} << 50, 1, true, false},
        {"never", -1, 1, true, false},          {"neither claimed nor accepted", 0, 0, false, false},
        {"claimed", 0, 0, true, true},
    };
    for (const auto& k : cases) {
        device.usableFrom = k.usableFrom;
        device.acceptsUsers = k.accepts;
        user_.claim = k.claim;
        EXPECT_EQ(InteractiveEntity::IsUsableBy(&device, &user_), k.usable) << k.name;
    }
}

TEST_F(InteractiveUse, KindTwoHonoursItsOwnerAndFallsBackToTheSecondEntry) {
    AnimClip clip;
    FileClip(&clip, 0x20, false);
    InteractiveEntity device;
    device.kind = 2;
    EXPECT_FALSE(InteractiveEntity::IsUsableBy(&device, &user_)) << "no entry at all";
    // hasUserEntry is left unset, so the device is judged by the second entry. Its clip carries no
    // tag and is accepted all the same, while 0x21, under which nothing is filed, is refused.
    device.hasUserEntryB = 1;
    device.userEntryB.resourceName = 0x20;
    EXPECT_TRUE(InteractiveEntity::IsUsableBy(&device, &user_));
    device.userEntryB.resourceName = 0x21;
    EXPECT_FALSE(InteractiveEntity::IsUsableBy(&device, &user_));

    device.userEntryB.resourceName = 0x20;
    device.ownerRestricted = 1;
    device.ownerId = 77;
    EXPECT_FALSE(InteractiveEntity::IsUsableBy(&device, &user_));
    user_.scriptId = 77;
    EXPECT_TRUE(InteractiveEntity::IsUsableBy(&device, &user_));
}

TEST_F(InteractiveUse, KindThreeNeedsAFarKnownRecordAndALiveLink) {
    InteractiveEntity lever;
    lever.kind = 3;
    // The distance that counts is from the lever to the position in the user's record. With the
    // lever at x = 4, a record at the origin is 4 away and passes, and one at 4.5 is 0.5 away and
    // fails; the user itself does not move.
    lever.world.position = {4, 0, 0, 1};
    Character linked;
    lever.linkedHandle = linked.GetHandle();
    EXPECT_FALSE(InteractiveEntity::IsUsableBy(&lever, &user_)) << "no primary record";
    GiveKnowledge({0, 0, 0, 1});
    EXPECT_TRUE(InteractiveEntity::IsUsableBy(&lever, &user_));
    entry_.position = {4.5f, 0, 0, 1};
    EXPECT_FALSE(InteractiveEntity::IsUsableBy(&lever, &user_)) << "what it knows is too close";
    entry_.position = {0, 0, 0, 1};
    lever.linkedHandle = EntityHandle{};
    EXPECT_FALSE(InteractiveEntity::IsUsableBy(&lever, &user_)) << "the link is gone";
    lever.linkedHandle = linked.GetHandle();
    lever.useFlags = 0x1;
    EXPECT_FALSE(InteractiveEntity::IsUsableBy(&lever, &user_)) << "not usable at all";
}

TEST_F(InteractiveUse, KindFourAsksTheClaimAndThenTheEngineEveryTime) {
    InteractiveEntity terminal;
    terminal.kind = 4;
    terminal.useEnabled = 1;
    GiveKnowledge({0, 0, 0, 1});
    EXPECT_FALSE(InteractiveEntity::IsUsableBy(&terminal, &user_)) << "no slot-10 component";
    CharacterComponentTable* table = CharacterComponentTable::Create();
    user_.componentTable = table;
    ComponentTable::Set(table, 10, CharacterComponent13::Create(&user_));
    // Zeroed so that the count covers the next query alone: the claim is asked once even though
    // useEnabled is set.
    user_.claimAsked = 0;
    EXPECT_TRUE(InteractiveEntity::IsUsableBy(&terminal, &user_)) << "enabled, not claimed";
    EXPECT_EQ(user_.claimAsked, 1);
    terminal.useEnabled = 0;
    EXPECT_FALSE(InteractiveEntity::IsUsableBy(&terminal, &user_));
    user_.claim = true;
    EXPECT_TRUE(InteractiveEntity::IsUsableBy(&terminal, &user_));
    terminal.useFlags = 0x8;
    EXPECT_FALSE(InteractiveEntity::IsUsableBy(&terminal, &user_));
}

TEST_F(InteractiveUse, CastsAndLookupsAnswerOnlyForRegisteredObjectsOfTheirKind) {
    InteractiveEntity device;
    device.kind = 2;
    EngineObject plain{2, 0, Vec4{}, 0, nullptr, Vec4{}};
    // Has an object id and kind 2 but is not registered as an interactive entity, which
    // FindKind2ById requires. FindInteractiveEntityKind2 further down does find it by the same id.
    const uint32_t plainId = ObjectId::Make(&plain);
    EXPECT_EQ(InteractiveEntity::FindKind2ById(plainId), nullptr) << "an engine object only";
    const uint32_t id = InteractiveEntity::Register(&device);
    EXPECT_EQ(InteractiveEntity::FindKind2ById(id), &device);
    EXPECT_EQ(InteractiveEntity::FindKind2ByObject(&device), &device);
    EXPECT_EQ(InteractiveEntity::CastKind2Any(static_cast<EngineObject*>(&device)), &device);
    EXPECT_EQ(InteractiveEntity::CastKind3(&device), nullptr);
    EXPECT_EQ(InteractiveEntity::CastKind2(nullptr), nullptr);
    // The kind changes while the entity stays registered, and the same id stops matching: the
    // lookup goes by the current kind, not by one kept at registration.
    device.kind = 10;
    EXPECT_EQ(InteractiveEntity::FindKind2ById(id), nullptr);
    EXPECT_EQ(InteractiveEntity::CastKind10Any(static_cast<EngineObject*>(&device)), &device);
    device.kind = 2;
    EXPECT_EQ(FindInteractiveEntityKind2(plainId), &plain) << "the object lookup takes any kind-2 object";
    plain.kind = 3;
    EXPECT_EQ(FindInteractiveEntityKind2(plainId), nullptr);
    EXPECT_EQ(FindInteractiveEntityKind2(uint64_t{1} << 40), nullptr) << "no object id";
    // Both objects live on the stack, so their ids are given up before the test returns.
    InteractiveEntity::Forget(&device);
    EXPECT_EQ(InteractiveEntity::FromId(id), nullptr);
    ObjectId::Forget(&plain);
}

TEST_F(InteractiveUse, TheItemTargetPointIsTheStoredPointOrAnOffsetWithinReach) {
    // An offset from the item and a reach of 2. The item at x = 1.5 gives the point (1.5, 0 + 1, 0
    // + 0.5); at x = 2.5 it is too far, the result is 0 and out stays unwritten.
    const InteractiveEntityData::Reach reach{{0, 1, 0.5f}, 2.0f};
    InteractiveEntityData data;
    data.reach = &reach;
    InteractiveEntity item;
    item.data = &data;
    item.world.position = {1.5f, 0, 0, 1};
    Vec4 out{9, 9, 9, 9};
    EXPECT_EQ(Character::ComputeItemTargetPoint(&user_, &item, &out), 0.0f) << "not the item it uses";
    user_.used = &item;
    EXPECT_EQ(Character::ComputeItemTargetPoint(&user_, &item, &out), 1.0f);
    EXPECT_EQ(out, (Vec4{1.5f, 1, 0.5f, 1}));

    item.world.position = {2.5f, 0, 0, 1};  // out of reach
    out = Vec4{9, 9, 9, 9};
    EXPECT_EQ(Character::ComputeItemTargetPoint(&user_, &item, &out), 0.0f);
    EXPECT_EQ(out, (Vec4{9, 9, 9, 9}));

    // A built-in step of the sequence keeps it from handling items in reach.
    item.world.position = {1.5f, 0, 0, 1};
    SequenceObject sequence;
    sequence.mode = 2;
    sequence.currentStep = SequenceObject::GetEndStep();
    user_.sequence = &sequence;
    EXPECT_EQ(Character::ComputeItemTargetPoint(&user_, &item, &out), 0.0f);
    // A step of the test's own in place of the built-in end step. With passes at 1 the item is
    // refused, with 0 it is handled again, and the sequence stays attached in that state for the
    // rest of the test.
    SequenceStep own;
    own.passes = 1;
    sequence.currentStep = &own;
    EXPECT_EQ(Character::ComputeItemTargetPoint(&user_, &item, &out), 0.0f) << "no second graph reports";
    own.passes = 0;
    EXPECT_EQ(Character::ComputeItemTargetPoint(&user_, &item, &out), 1.0f);

    // The user's stored point wins when the data asks for it and a value is stored.
    user_.storedHandlingPoint = {3, 3, 3, 1};
    user_.storedHandlingValue = 0.5f;
    EXPECT_EQ(Character::ComputeItemTargetPoint(&user_, &item, &out), 1.0f) << "the data does not ask for it";
    data.useStoredPoint = 1;
    EXPECT_EQ(Character::ComputeItemTargetPoint(&user_, &item, &out), 0.5f);
    EXPECT_EQ(out, (Vec4{3, 3, 3, 1}));
}

}  // namespace
