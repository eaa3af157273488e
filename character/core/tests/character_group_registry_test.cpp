/*
 * Drives the character group registry through the one instance GetCharacterGroupRegistry returns,
 * which the fixture initialises before each test and shuts down after it. A test joins characters
 * by key, kind and member type, then asks the registry which group a character is in and checks
 * the binding, the limits, the freeing or the pair fields that result. The derived fixture goes on
 * from there: it joins a head and a mate into one pair, gives the mate a link object, and runs
 * target choice and the registry update on that pair.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/core/log.h"
#include "events/sorted_key_vector.h"
#include "gameplay/pair_link_object.h"

namespace {

// A fresh registry, a head and a mate with script ids, and helpers to read the group a
// character is in.
class GroupRegistryTest : public ::testing::Test {
public:
    void SetUp() override {
        CharacterGroupRegistry::Init(registry_);
        // The two ids differ so that a key, a linked id and a target id can be told apart in the
        // checks. Neither is 0, which is how a cleared target id reads in the pair tests.
        head_.scriptId = 10;
        mate_.scriptId = 20;
    }
    void TearDown() override { CharacterGroupRegistry::Shutdown(registry_); }

    // The pointer starts null, so a lookup that writes nothing comes back as null. The tests read
    // null as "in no group of this kind".
    CharacterGroup* GroupOf(const Character* c, int32_t kind) {
        CharacterGroup* group = nullptr;
        CharacterGroupRegistry::FindGroupOf(registry_, c, kind, &group);
        return group;
    }
    // The value read is thrown away; a key counts as held whatever is stored under it.
    static bool HasKey(Character* c, uint64_t key) {
        TypedValue value;
        return LockedKeyVector::TryGetValue(c->GetKeyedStore(), &key, &value);
    }
    // Fixes the last argument at 0 and takes no lock of its own. Tests that need the join driven
    // by body records call JoinPairGroups instead.
    void Join(Character* c, uint64_t key, int32_t kind, int32_t type) {
        CharacterGroupRegistry::JoinGroupLocked(registry_, c, key, kind, type, 0);
    }

    // Not owned by the fixture. It is fetched while the fixture is constructed, before SetUp runs,
    // so Init already has a registry to work on.
    CharacterGroupRegistry* registry_ = GetCharacterGroupRegistry();
    CharacterVariantA head_;
    CharacterVariantC mate_;
};

TEST_F(GroupRegistryTest, HeadAndMateOfAPairAreBoundAndTheMateHoldsTheBindingKeys) {
    // The mate comes first, under key 10, the script id of a head that has not joined yet. The
    // group must therefore form from the key alone and wait for its head before it binds.
    Join(&mate_, head_.scriptId, CharacterGroup::kPairKind, GroupMember::kMate);
    EXPECT_FALSE(HasKey(&mate_, kPairBoundKey)) << "no head yet";
    Join(&head_, head_.scriptId, CharacterGroup::kPairKind, GroupMember::kHead);
    CharacterGroup* group = GroupOf(&head_, CharacterGroup::kPairKind);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group, GroupOf(&mate_, CharacterGroup::kPairKind)) << "one group under the head's key";
    // Binding is held as handles and runs both ways, while linkedId carries the mate's script id,
    // 20.
    EXPECT_EQ(head_.boundCharacter, mate_.GetHandle());
    EXPECT_EQ(mate_.boundCharacter, head_.GetHandle());
    EXPECT_EQ(head_.linkedId, mate_.scriptId);
    // The mate's store holds the head's id as a value, so this lookup checks the content and not
    // just the presence of the key.
    TypedValue headId;
    ASSERT_TRUE(LockedKeyVector::TryGetValue(mate_.GetKeyedStore(), &kPairHeadKey, &headId));
    EXPECT_EQ(headId.GetKey(), head_.scriptId);
    EXPECT_TRUE(HasKey(&mate_, kPairBoundKey));
    EXPECT_EQ(CharacterGroupRegistry::CountBoundPairs(registry_), 1);

    // A second head replaces the first, which leaves the group and the mate's binding keys.
    CharacterVariantA second;
    // Id 30 differs from the group's key, which stays 10. A later head takes over the existing
    // pair instead of opening one under its own id.
    second.scriptId = 30;
    Join(&second, head_.scriptId, CharacterGroup::kPairKind, GroupMember::kHead);
    EXPECT_EQ(GroupOf(&head_, CharacterGroup::kPairKind), nullptr);
    EXPECT_EQ(GroupOf(&second, CharacterGroup::kPairKind), group);
    EXPECT_EQ(mate_.boundCharacter, second.GetHandle()) << "bound again to the new head";
    // The mate and the second head make two; a first head left behind would make three.
    EXPECT_EQ(group->members.inUse, 2u);
}

TEST_F(GroupRegistryTest, JoinsAsATable) {
    Character a, b;
    a.scriptId = 1;
    b.scriptId = 2;
    struct Case {
        const char* what;
        // A plain function pointer takes no capturing lambda, so the fixture is handed over as the
        // first argument.
        void (*act)(GroupRegistryTest*, Character*, Character*);
        bool aIn[3];  // a in a group of kind 0, 1, 2 afterwards
    };
    const Case cases[] = {
        {"a key held by a group of another kind joins that group",
         [](GroupRegistryTest* t, Character* a, Character* b) {
             // b opens key 5 as kind 2. When a then asks for key 5 as kind 0, it lands in b's
             // group, so the row expects a in kind 2 and not in kind 0.
             t->Join(b, 5, 2, 7);
             t->Join(a, 5, 0, 7);
         },
         {false, false, true}},
        {"kind 2 never finds the kind-1 group of the same character",
         [](GroupRegistryTest* t, Character* a, Character*) { t->Join(a, 5, CharacterGroup::kPairKind, 0); },
         {false, false, false}},
        {"a member type other than 1 or 2 joins no pair",
         [](GroupRegistryTest* t, Character* a, Character*) { t->Join(a, 5, CharacterGroup::kPairKind, 3); },
         {false, false, false}},
        {"a pair member of type 1 is in kind 1 only",
         [](GroupRegistryTest* t, Character* a, Character*) { t->Join(a, 5, CharacterGroup::kPairKind, 1); },
         {false, true, false}},
    };
    for (const Case& k : cases) {
        // The rows share key 5 and character a, so each needs a registry without the groups of the
        // row before.
        CharacterGroupRegistry::Init(registry_);
        k.act(this, &a, &b);
        // All three kinds are asked, so a join that lands in the wrong kind fails as surely as one
        // that is lost.
        for (int32_t kind = 0; kind < 3; ++kind)
            EXPECT_EQ(GroupOf(&a, kind) != nullptr, k.aIn[kind]) << k.what << ", kind " << kind;
    }
}

TEST_F(GroupRegistryTest, TheSeventeenthKeyAndTheFifthMemberAreRefusedWithOneWarningEach) {
    // Each character has its own allocation, so its address stays put while the vector grows.
    // Indexes 0 to 15 fill the groups, 16 is one too many, 17 to 19 fill one group and 20
    // overflows it.
    std::vector<std::unique_ptr<Character>> characters;
    for (int32_t i = 0; i < 21; ++i) {
        characters.push_back(std::make_unique<Character>());
        characters.back()->scriptId = 100 + static_cast<uint64_t>(i);
    }
    // Opened after the characters are made, so the line counts below cover the joins alone.
    ScopedLogCapture capture;
    // Sixteen different keys, 1000 to 1015, open sixteen groups of one member each without a
    // warning.
    for (int32_t i = 0; i < 16; ++i) Join(characters[i].get(), 1000 + static_cast<uint64_t>(i), 0, 1);
    EXPECT_TRUE(capture.Lines().empty());
    Join(characters[16].get(), 2000, 0, 1);
    EXPECT_EQ(GroupOf(characters[16].get(), 0), nullptr) << "the character is in no group";
    EXPECT_EQ(capture.Lines().size(), 1u);
    // An exact count, so it relies on the counter standing at zero when the test begins.
    EXPECT_EQ(CharacterGroupRegistry::GetCounts().refusedJoins, 1u);

    // Group 1000 holds one member; three more fill it, the next is refused.
    for (int32_t i = 17; i < 20; ++i) Join(characters[i].get(), 1000, 0, 1);
    // Key 1000 already has its group, so this refusal comes from the member limit and not from the
    // limit on keys.
    Join(characters[20].get(), 1000, 0, 1);
    EXPECT_EQ(GroupOf(characters[20].get(), 0), nullptr);
    EXPECT_EQ(GroupOf(characters[0].get(), 0)->members.inUse, 4u);
    EXPECT_EQ(capture.Lines().size(), 2u);
}

TEST_F(GroupRegistryTest, TheLastMemberLeavingFreesTheGroupAndALaterJoinStartsFresh) {
    Join(&head_, 7, 0, 1);
    // Value and state are moved off their starting values so that anything left over would show in
    // the group made later under the same key.
    CharacterGroupRegistry::SetGroupValueOf(registry_, &head_, 9);
    CharacterGroupRegistry::SetGroupStateOf(registry_, &head_, 1);
    CharacterGroupRegistry::RemoveCharacter(registry_, &head_);
    EXPECT_EQ(CharacterGroupRegistry::CountGroups(registry_, 0), 0);
    Join(&mate_, 7, 0, 1);
    CharacterGroup* group = GroupOf(&mate_, 0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->state, CharacterGroup::kNewGroupState);
    EXPECT_EQ(group->value, 0);

    // A character in no group changes nothing.
    CharacterGroupRegistry::SetGroupValueOf(registry_, &head_, 5);
    EXPECT_EQ(group->value, 0);
    // The call for a character without a group must give up the exclusive lock as well; one left
    // held would be seen here.
    EXPECT_FALSE(registry_->lock.IsHeldExclusiveByThisThread());
}

TEST_F(GroupRegistryTest, PairingFieldsJoinTheMateToItsHeadsPairAndTheHeadToItsOwn) {
    BodyRecord headBody, mateBody;
    // The flag makes the head join under its own script id, while the mate names that id as its
    // partner key. Both therefore arrive at key 10, though the mate is joined first.
    headBody.pairHeadFlag = 1;
    mateBody.pairPartnerKey = head_.scriptId;
    head_.bodyRecord = &headBody;
    mate_.bodyRecord = &mateBody;
    CharacterGroupRegistry::JoinPairGroups(registry_, &mate_);
    CharacterGroupRegistry::JoinPairGroups(registry_, &head_);
    CharacterGroup* group = GroupOf(&head_, CharacterGroup::kPairKind);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->key, head_.scriptId);
    EXPECT_EQ(group, GroupOf(&mate_, CharacterGroup::kPairKind));
    EXPECT_EQ(CharacterGroupRegistry::CountBoundPairs(registry_), 1);
    // The flag of the join spawns the pair's link and names it to both.
    const PairLinkObject* link = PairLinkObject::Resolve(mate_.linkObjectHandle);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(head_.linkObjectHandle, mate_.linkObjectHandle);
    // The order of the ends is fixed: the mate is end 0 and the head end 1, although the test
    // fetched the link through the mate.
    EXPECT_EQ(link->ends[0], mate_.GetHandle());
    EXPECT_EQ(link->ends[1], head_.GetHandle());
    // The body records are locals and die before the fixture's characters, so the pointers are
    // dropped first.
    head_.bodyRecord = nullptr;
    mate_.bodyRecord = nullptr;
}

// A bound pair with a link, run through the pair update.
class PairUpdateTest : public GroupRegistryTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because the joins below need an initialised registry and
        // the head's script id as their key.
        GroupRegistryTest::SetUp();
        head_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        mate_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
        // The mate stands 1 unit from the head, inside this threshold of 2.
        link_.distanceThreshold = 2.0f;
        mate_.linkObjectHandle = link_.GetHandle();
        Join(&head_, head_.scriptId, CharacterGroup::kPairKind, GroupMember::kHead);
        Join(&mate_, head_.scriptId, CharacterGroup::kPairKind, GroupMember::kMate);
        group_ = GroupOf(&head_, CharacterGroup::kPairKind);
        ASSERT_NE(group_, nullptr);
    }
    void Update() { CharacterGroupRegistry::Update(registry_); }

    PairLinkObject link_;
    CharacterGroup* group_ = nullptr;
};

TEST_F(PairUpdateTest, AHeadWithItsPairFlagChoosesTheMateAtOnce) {
    // With this flag set, nothing else about either character is prepared: neither has a module
    // index assigned here.
    head_.pairFlag = 1;
    Character* chosen = nullptr;
    EXPECT_TRUE(CharacterGroupRegistry::ChooseTarget(registry_, group_, &chosen, 0));
    EXPECT_EQ(chosen, &mate_);
    EXPECT_EQ(group_->targetScriptId, mate_.scriptId);
}

TEST_F(PairUpdateTest, TheMateFreeOfKnowledgeIsTheTargetAndEqualBestScoresLeaveNone) {
    Character* chosen = nullptr;
    EXPECT_TRUE(CharacterGroupRegistry::ChooseTarget(registry_, group_, &chosen, 0));
    EXPECT_EQ(chosen, &head_) << "an unengaged head scores above a free mate";
    EXPECT_EQ(group_->targetScriptId, head_.scriptId);
    head_.pendingModuleIndex = 13;  // a head in module 13 outscores...
    mate_.pendingModuleIndex = 0;
    // Cleared before each choice so that a pointer left from the previous call cannot satisfy the
    // check.
    chosen = nullptr;
    EXPECT_TRUE(CharacterGroupRegistry::ChooseTarget(registry_, group_, &chosen, 0));
    EXPECT_EQ(chosen, &head_);
    head_.pendingModuleIndex = 16;  // ...and module 16 ends the choice with the previous target
    chosen = nullptr;
    // The call still answers true and yields the head, but the group's recorded id goes from 10 to
    // 0, so the two results have to be read separately.
    EXPECT_TRUE(CharacterGroupRegistry::ChooseTarget(registry_, group_, &chosen, 0));
    EXPECT_EQ(chosen, &head_);
    EXPECT_EQ(group_->targetScriptId, 0u) << "the id stays cleared";
}

TEST_F(PairUpdateTest, GroupValueTwoLinksOnceAndClearsValueOneStays) {
    group_->value = 2;
    Update();
    EXPECT_EQ(link_.linkState, 1);
    EXPECT_EQ(link_.releasedState, 1);
    EXPECT_EQ(group_->value, 0);
    group_->value = 1;
    // The link state is already 1 from the first update. Zeroing it makes the next check prove
    // that value 1 writes it again.
    link_.linkState = 0;
    Update();
    Update();
    EXPECT_EQ(link_.linkState, 1);
    EXPECT_EQ(group_->value, 1) << "applied every frame until script changes it";
    group_->value = 3;
    Update();
    EXPECT_EQ(link_.linkState, 3);
    EXPECT_EQ(link_.releasedState, 0);
    EXPECT_EQ(group_->value, 0);
    // One update for value 2, two for value 1 and one for value 3 make four.
    EXPECT_EQ(CharacterGroupRegistry::GetCounts().pairUpdates, 4u);
}

}  // namespace
