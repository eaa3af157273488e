/*
 * Checks how a bound pair passes its target on to the member that is not the target, and what
 * happens when the target goes away. The fixture joins two characters into one group of the shared
 * registry and gives each a request slot. Most steps set the group's target script id by hand,
 * call ApplyTarget or Update, then read the slots back. The registry's counters are global and run
 * on from test to test, so they are compared with a value read just before. Init has to come
 * before the joins, and the group pointer is good only until Shutdown.
 */
#include <gtest/gtest.h>

#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/world/entity_now.h"
#include "gameplay/pair_link_object.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

// Answers yes to HasStateB and serves as the head's primary entry in the lost-target test.
class ConfirmedRecord : public KnowledgeEntryBase {
public:
    bool HasStateB() const override { return true; }
};

// The primary entry is whatever the test puts in `record`. The pointer is not owned, so the entry
// has to live as long as the knowledge is used. Left null, as for the mate, it means there is no
// primary entry.
class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(kSingleEntryProfile) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    KnowledgeEntryBase* record = nullptr;
};

// A bound pair whose members hold request slots, and an outsider a request may name.
class PairTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        CharacterGroupRegistry::Init(registry_);
        head_.scriptId = 10;
        mate_.scriptId = 20;
        outsider_.scriptId = 30;
        head_.requestSlot = CreateRequestHolder<ActionRequestHolder>(head_.GetHandle());
        mate_.requestSlot = CreateRequestHolder<ActionRequestHolder>(mate_.GetHandle());
        // Both members join under the head's script id, 10, and that shared key puts them in one
        // group. The role argument is what tells head from mate.
        CharacterGroupRegistry::JoinGroupLocked(registry_, &head_, head_.scriptId, CharacterGroup::kPairKind,
                                                GroupMember::kHead, 0);
        CharacterGroupRegistry::JoinGroupLocked(registry_, &mate_, head_.scriptId, CharacterGroup::kPairKind,
                                                GroupMember::kMate, 0);
        CharacterGroupRegistry::FindGroupOf(registry_, &head_, CharacterGroup::kPairKind, &group_);
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests can
        // use group_ without a check of their own.
        ASSERT_NE(group_, nullptr);
        GetRelationStyleRecord(&style_, nullptr);
    }
    void TearDown() override {
        CharacterGroupRegistry::Shutdown(registry_);
        DestroyRequestHolder(head_.requestSlot);
        DestroyRequestHolder(mate_.requestSlot);
        // The holders are destroyed by now and the knowledge objects were locals of a test body,
        // so the pointers are dropped before the characters' destructors run.
        head_.requestSlot = mate_.requestSlot = nullptr;
        head_.knowledge = mate_.knowledge = nullptr;
    }
    // Files a request that names a target, in the payload type that Held can cast back.
    static void Give(Character* c, const EntityHandle& target, uint64_t kind) {
        TypedPayloadA9a0 payload;
        TypedPayloadA9a0::Construct(&payload, target, kind, 0, 0, 0);
        RequestHolder::Assign(c->requestSlot, &payload);
    }
    // Files a payload of the other type, which is built from a number and names no target. It
    // plays the member's own kind of request in the case table.
    static void GiveOwn(Character* c) {
        TypedPayloadFa0d payload;
        TypedPayloadFa0d::Construct(&payload, 2.0f);
        RequestHolder::Assign(c->requestSlot, &payload);
    }
    // Null when the slot holds no request of the target-naming type, so the tests assert on the
    // result before they read through it.
    static const TypedPayloadA9a0* Held(Character* c) { return TypedPayloadA9a0::Cast(c->requestSlot); }

    CharacterGroupRegistry* registry_ = GetCharacterGroupRegistry();
    CharacterVariantA head_;
    CharacterVariantC mate_;
    CharacterVariantC outsider_;
    CharacterGroup* group_ = nullptr;
    RelationStyleRecord style_{};
};

TEST_F(PairTargetTest, TheOtherMemberIsSentAtTheTargetAndTheTargetsOwnRequestIsCleared) {
    Give(&head_, mate_.GetHandle(), 0x1234);
    group_->targetScriptId = head_.scriptId;
    const uint64_t before = CharacterGroupRegistry::GetCounts().targetRequests;
    CharacterGroupRegistry::ApplyTarget(registry_, group_, &head_);

    const TypedPayloadA9a0* sent = Held(&mate_);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->target, head_.GetHandle());
    EXPECT_EQ(sent->definitionName, style_.requestKindDefault) << "the chosen one's mode word is 0";
    EXPECT_TRUE(RequestHolder::IsEmpty(head_.requestSlot)) << "the target itself is sent nowhere";

    // The same order again is not handed over a second time.
    CharacterGroupRegistry::ApplyTarget(registry_, group_, &head_);
    // The count covers both calls: one from the first and none from the repeat.
    EXPECT_EQ(CharacterGroupRegistry::GetCounts().targetRequests, before + 1);
}

TEST_F(PairTargetTest, WithoutATargetOnlyTheMembersOwnAndOutsideRequestsStay) {
    struct Case {
        const char* what;
        bool own;      // the mate holds a request of its own kind
        bool outside;  // the mate's request names someone outside the pair
        bool kept;
    };
    // Outsider 30 is the one character here that belongs to neither side of the pair 10 and 20.
    // When `own` is set, `outside` is not read. Only the request aimed at the head is dropped,
    // since it made sense only while the pair had a target.
    const Case cases[] = {
        {"a request at the pair's member", false, false, false},
        {"a request of the member's own kind", true, false, true},
        {"a request at someone outside the pair", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.own)
            GiveOwn(&mate_);
        else
            Give(&mate_, c.outside ? outsider_.GetHandle() : head_.GetHandle(), 0x1234);
        // No target is told in two places that have to agree: script id 0 in the group and a null
        // character in the call.
        group_->targetScriptId = 0;
        CharacterGroupRegistry::ApplyTarget(registry_, group_, nullptr);
        EXPECT_EQ(!RequestHolder::IsEmpty(mate_.requestSlot), c.kept);
        // Empties the slot, so that a request kept in one case cannot be taken for the next one's.
        RequestHolder::Clear(mate_.requestSlot);
    }
    // An outside request stays even while the pair has a target.
    Give(&mate_, outsider_.GetHandle(), 0x1234);
    group_->targetScriptId = head_.scriptId;
    CharacterGroupRegistry::ApplyTarget(registry_, group_, &head_);
    ASSERT_NE(Held(&mate_), nullptr);
    // With the head as target an idle mate would be sent at the head, as the first test shows. The
    // request naming outsider 30 takes precedence and is left alone.
    EXPECT_EQ(Held(&mate_)->target, outsider_.GetHandle());
}

TEST_F(PairTargetTest, APairThatLosesItsTargetRaisesTheLostTargetEventAndStampsTheHeadsGroup) {
    PrimaryKnowledge headKnowledge;
    ConfirmedRecord record;
    headKnowledge.record = &record;
    head_.knowledge = &headKnowledge;
    PrimaryKnowledge mateKnowledge;
    mateKnowledge.Flags |= ActorKnowledge::kFlagA;
    mate_.knowledge = &mateKnowledge;
    ActorCoordinator coordinator;
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    // The head reaches its coordinator in two ways, by index in the global registry and by the
    // pointer to its post. Both have to lead to the same coordinator.
    head_.coordinatorIndex = index;
    head_.registryEntry = &coordinator.post;

    // The pair starts out with a target, so that the update has one to lose.
    group_->targetScriptId = mate_.scriptId;
    mate_.pendingModuleIndex = 31;  // a mate in module 31 ends the choice with no target
    const uint64_t events = CharacterGroupRegistry::GetCounts().lostTargetEvents;
    CharacterGroupRegistry::Update(registry_);

    EXPECT_EQ(group_->targetScriptId, 0u);
    // The shift puts 1800 in the upper 32 bits of the time and leaves the lower 32 bits of the
    // head's now as they are.
    EXPECT_EQ(head_.pairEventDue, NowOf(&head_) + (GameTime{1800} << 32));
    EXPECT_EQ(CharacterGroupRegistry::GetCounts().lostTargetEvents, events + 1);
    // The stamp is the entity clock's time, while the due time above counts from the head's own
    // now.
    EXPECT_EQ(coordinator.stamp, GetEntityClock()->now);

    // With no target before, nothing is lost.
    head_.pairEventDue = kNeverTime;
    // The first update left the target at 0 and the mate is still in module 31, so this one goes
    // from no target to no target. The event count stays and the reset due time is not written
    // again.
    CharacterGroupRegistry::Update(registry_);
    EXPECT_EQ(head_.pairEventDue, kNeverTime);
    EXPECT_EQ(CharacterGroupRegistry::GetCounts().lostTargetEvents, events + 1);

    // The coordinator is a local, so the head's links and the registry's entry go before it leaves
    // scope.
    head_.registryEntry = nullptr;
    head_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

}  // namespace
