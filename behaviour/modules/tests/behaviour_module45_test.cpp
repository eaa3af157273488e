/*
 * Drives the module numbered 45 by hand, on a clock that moves only when a test moves it, and
 * checks which table entry it picks, which state it enters and what it does at the times given in
 * that entry. The fixture builds an actor, a partner and the coordinator that groups them, and
 * publishes a pair table by name for the module to read. A test usually fills the table, enters a
 * state, then alternates advancing the clip with ticking, because the timed steps are seen only on
 * a tick. The registries used are global, so whatever a test registers or files must be taken out
 * again before the next one. A second fixture adds what the search for a partner within the group
 * needs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module45.h"
#include "behaviour/modules/module_steps.h"
#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "engine/actors/presence_registry.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/entity_clips.h"
#include "engine/animation/target_params.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/data/named_ref.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/volume_sets.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/events/event_post.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "world/interaction_lists.h"

namespace {

using Module = BehaviourModule45;
using PairEntry = BehaviourModule45::PairEntry;

// A character whose hold and pairing answers are the test's.
template <class Base>
class PairingAs : public Base {
public:
    // One query gives two answers, told apart by the asker: with a null asker it says whether this
    // character holds something, and with a real asker whether it accepts that asker as a pair. A
    // test can therefore set the two independently.
    bool IsBlockedStateA(const Character* asker, int32_t, int32_t) const override {
        return asker == nullptr ? holds : acceptsPair;
    }
    float GetLoadValue() const override { return load; }
    bool holds = false;
    bool acceptsPair = false;
    float load = 0.0f;
};
using Pairing = PairingAs<Character>;

// The three times are the same for every entry, so the tests can reckon with them: release at 1 s,
// message at 2 s, end at 4 s. The default angle window is the full circle, which leaves kind and
// distance to decide.
PairEntry Entry(int32_t kind, uint64_t partnerClip, uint64_t ownClip, float maxDistance,
                float minAngle = -180.0f, float maxAngle = 180.0f) {
    PairEntry entry;
    entry.kind = kind;
    entry.partnerAnimation = partnerClip;
    entry.ownAnimation = ownClip;
    entry.releaseTime = 1.0f;
    entry.messageTime = 2.0f;
    entry.endTime = 4.0f;
    entry.minimumAngle = minAngle;
    entry.maximumAngle = maxAngle;
    entry.maximumDistance = maxDistance;
    return entry;
}

// An actor and a partner of one group on a manual clock; the partner holds a point of kind 0
// at the origin facing +z.
class Module45Test : public ::testing::Test {
protected:
    // The order matters: the coordinator has to be registered before its index can be given to the
    // characters, and the module needs its owner and an initialised runner before any state can be
    // entered.
    void SetUp() override {
        for (Pairing* c : {&actor_, &partner_}) c->clock = &clock_;
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(index, 0);
        for (Pairing* c : {&actor_, &partner_}) {
            c->coordinatorIndex = index;
            ASSERT_TRUE(MemberSet::Add(&coordinator_.members, c->GetHandle()));
        }
        // The table is registered while still empty. The registry holds its address, so entries
        // set later through SetEntries are seen without registering again.
        table_.count = 0;
        table_.entries = entries_.data();
        NameRegistry::Register(Module::kPairTable, &table_);
        module_ = static_cast<Module*>(BuildBehaviourModule(45));
        ASSERT_NE(module_, nullptr);
        module_->owner = &actor_;
        // The runner is sized for the module's largest state, so that any of its states can be
        // entered.
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
        PlacePartnerPoint(0);
    }
    void TearDown() override {
        // The fixture owns the module. It is deleted while the characters still exist, since they
        // are members and are destroyed only after TearDown.
        delete module_;
        NameRegistry::Unregister(Module::kPairTable);
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        InteractionPoints::Reset();
        EntityClips::Reset();
        VolumeSets::Reset();
        PresenceRegistry::ClearFrame();
        ResetNamedMessageListeners();
    }
    // Places point 7 at the origin and refreshes the partner's record of it. A test that wants
    // another point kind calls this again, and the partner then refers to the point with the new
    // kind.
    void PlacePartnerPoint(uint8_t kind) {
        Transform at;
        Transform::InitIdentity(&at);
        InteractionPoints::PlaceOnObject(7, at, kind, 0);
        ASSERT_TRUE(InteractionPoints::Find(7, &partner_.interaction));
    }
    // The assignment can move the vector's storage, so the table's pointer and count are set again
    // each time. Changing entries_ directly could leave the table pointing at freed memory.
    void SetEntries(std::vector<PairEntry> entries) {
        entries_ = std::move(entries);
        table_.entries = entries_.data();
        table_.count = static_cast<int32_t>(entries_.size());
    }
    // The partner comes first and the actor second: distance and angle are those of the actor as
    // seen from the partner's point. When nothing fits, the result is an empty entry with
    // partnerAnimation 0, which the tests use as the sign of failure.
    PairEntry Select(const uint32_t* mask = nullptr) {
        PairEntry out;
        module_->SelectPairEntry(&out, partner_.GetHandle(), actor_.GetHandle(), mask);
        return out;
    }
    // A switch is only requested by SwitchToState and takes effect at Sync, so the state is
    // checked after both. Entering a state already active starts it afresh, which the
    // once-per-entry tests depend on.
    void Enter(int32_t state) {
        Module::SwitchToState(module_, state);
        StateRunner::Sync(&module_->runner);
        ASSERT_TRUE(module_->InState(state));
    }
    // The result is that of the state that was ticked. Sync comes afterwards, so a switch
    // requested during the tick is complete when this returns, and InState then names the new
    // state.
    bool Tick() {
        const bool goOn = StateRunner::TickCurrent(&module_->runner);
        StateRunner::Sync(&module_->runner);
        return goOn;
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{5000} << 32, 0};
    Pairing actor_;
    Pairing partner_;
    ActorCoordinator coordinator_;
    // Backs table_.entries, so it must live as long as the table is registered.
    std::vector<PairEntry> entries_;
    Module::PairTable table_;
    Module* module_ = nullptr;
};

// The sign bit decides except for the zeros: -0.0 has it set and still gives 0. A NaN compares
// false with everything, so a result of -1 or 1 for it can come only from its sign bit. Since
// -0.0f equals 0.0f, the first two checks do not tell which zero is returned.
TEST(SignOfTest, GivesTheSignBitsSideAndZeroForBothZeros) {
    EXPECT_EQ(SignOf(-0.0f), 0.0f);
    EXPECT_EQ(SignOf(0.0f), 0.0f);
    EXPECT_EQ(SignOf(-2.5f), -1.0f);
    EXPECT_EQ(SignOf(1.0e-30f), 1.0f);
    EXPECT_EQ(SignOf(std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f)), -1.0f);
    EXPECT_EQ(SignOf(std::numeric_limits<float>::quiet_NaN()), 1.0f);
}

TEST_F(Module45Test, APartnerExactlyAtTheMaximumDistanceIsAcceptedAndOneBeyondIsNot) {
    SetEntries({Entry(3, 11, 12, 5.0f)});
    // The partner's point is at the origin, so the z coordinate is the distance: 5.0 meets the
    // limit of 5.0 and is accepted, 5.01 is not.
    actor_.transform.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    EXPECT_EQ(Select().partnerAnimation, 11u);
    actor_.transform.position = Vec4{0.0f, 0.0f, 5.01f, 1.0f};
    EXPECT_EQ(Select().partnerAnimation, 0u);
    EXPECT_EQ(Select().maximumDistance, Module::kDefaultMaximumDistance) << "the empty entry";
}

TEST_F(Module45Test, TheEntryKindFollowsThePartnersPointKindAndTheAngleWindow) {
    // Kind 3 for a kind-0 point, 2 for kind 1; the angle is measured from the point's facing.
    SetEntries({Entry(2, 21, 22, 9.0f), Entry(3, 31, 32, 9.0f, 10.0f, 90.0f),
                Entry(3, 41, 42, 9.0f, -90.0f, -10.0f)});
    struct Case {
        uint8_t pointKind;
        Vec4 other;
        uint64_t chosen;
    };
    // With the point facing +z, the angle is positive towards -x. The position (-2, 0, 2) is at
    // +45 degrees and fits 10 to 90, while (2, 0, 2) is at -45 and fits -90 to -10. Both are about
    // 2.83 m away, well within the 9 m limit, so distance plays no part.
    const Case cases[] = {
        {0, Vec4{-2.0f, 0.0f, 2.0f, 1.0f}, 31},
        {0, Vec4{2.0f, 0.0f, 2.0f, 1.0f}, 41},
        {0, Vec4{0.0f, 0.0f, 2.0f, 1.0f}, 0},  // straight ahead: angle 0 fits neither window
        {1, Vec4{2.0f, 0.0f, 2.0f, 1.0f}, 21},
    };
    for (const Case& k : cases) {
        PlacePartnerPoint(k.pointKind);
        actor_.transform.position = k.other;
        EXPECT_EQ(Select().partnerAnimation, k.chosen) << int(k.pointKind) << " " << k.other.x;
    }
}

TEST_F(Module45Test, TwoFittingEntriesAreChosenByTheRandomNumberModuloTheirCount) {
    // The middle entry has kind 1 and does not fit a kind-0 point. The random number therefore
    // indexes the fitting entries, not the table: remainder 1 gives the third entry, clip 21, and
    // not the second.
    SetEntries({Entry(3, 11, 12, 9.0f), Entry(1, 99, 98, 9.0f), Entry(3, 21, 22, 9.0f)});
    actor_.transform.position = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    int32_t seen[2] = {};
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        // The seed is set twice so that the test and the selection draw the same number. This
        // holds only while the selection takes its choice from the first number drawn; an extra
        // draw before it would break the expectation.
        SeedRandom(seed);
        const uint32_t expected = RandomUInt() % 2;
        SeedRandom(seed);
        const uint64_t chosen = Select().partnerAnimation;
        EXPECT_EQ(chosen, expected == 0 ? 11u : 21u) << seed;
        ++seen[expected];
    }
    // Both remainders must turn up among the sixteen seeds, otherwise one of the two choices would
    // go untested.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST_F(Module45Test, TheMaskKeepsItsBitsEntriesAndNoneBeyondTheThirtySecond) {
    // The filler entries have kind 1 and never fit the partner's kind-0 point, so only entries 3
    // and 32 can be chosen.
    std::vector<PairEntry> entries(33, Entry(1, 0, 0, 9.0f));
    entries[3] = Entry(3, 33, 34, 9.0f);
    entries[32] = Entry(3, 77, 78, 9.0f);
    SetEntries(entries);
    actor_.transform.position = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    const uint32_t all = 0xffffffffu;
    // Bit i of the mask admits entry i, so 32 bits reach entries 0 to 31. Even a mask with every
    // bit set leaves entry 32 out, and entry 3 is then the sole candidate whatever the random
    // number.
    EXPECT_EQ(Select(&all).partnerAnimation, 33u) << "entry 32 lies past the mask";
    const uint32_t notThree = ~(1u << 3);
    EXPECT_EQ(Select(&notThree).partnerAnimation, 0u);
    // Without a mask both fit.
    int32_t late = 0;
    // A null mask means no restriction, unlike a full one. The choice between entries 3 and 32 is
    // random here, so the test asks only that the late one comes up at least once in eight seeds.
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SeedRandom(seed);
        late += Select().partnerAnimation == 77u ? 1 : 0;
    }
    EXPECT_GT(late, 0);
}

// The owner's type selects the table at each call, so changing the owner is enough to change the
// answer. Lookups by clip go through the same choice: clip 56 finds its entry, while clip 11,
// present only in the ordinary table, is not a pair clip.
TEST_F(Module45Test, AVariantAActorReadsTheOtherPairTable) {
    CharacterVariantA variant;
    variant.clock = &clock_;
    Module::PairTable other;
    const PairEntry otherEntry = Entry(3, 55, 56, 9.0f);
    other.count = 1;
    other.entries = &otherEntry;
    NameRegistry::Register(Module::kPairTableVariantA, &other);
    SetEntries({Entry(3, 11, 12, 9.0f)});
    EXPECT_EQ(module_->GetPairTable(), &table_);
    module_->owner = &variant;
    EXPECT_EQ(module_->GetPairTable(), &other);
    PairEntry found;
    EXPECT_EQ(module_->FindPairEntryByAnim(&found, 56)->partnerAnimation, 55u) << "matched by its own clip";
    EXPECT_FALSE(module_->IsPairAnimation(11)) << "the other table's clip is not a pair clip here";
    // The variant and its table are locals, so the owner is put back and the name unregistered
    // before they go out of scope.
    module_->owner = &actor_;
    NameRegistry::Unregister(Module::kPairTableVariantA);
}

TEST_F(Module45Test, TheSoloClipsMessageGoesOutOncePerStateEntryAndTheChildAtItsReleaseTime) {
    // Alone and holding nothing of a point: the solo entries (kind 0) fit.
    InteractionRecord::Init(&partner_.interaction);
    // In the solo state the actor itself plays the entry's partnerAnimation, here 61, and not its
    // ownAnimation.
    SetEntries({Entry(0, 61, 62, 9.0f)});
    int32_t sent = 0;
    RegisterNamedMessageListener(
        Module::kPairMessage, [](void* context, NamedMessage*) { ++*static_cast<int32_t*>(context); }, &sent);
    Enter(Module::kSoloState);
    ASSERT_EQ(EntityClips::GetCurrent(&actor_), 61u);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(sent, 0);
    // The ticks fall at 0.75, 1.5 and 2.25 s. Only the last is past the message time of 2 s, so
    // the message goes out on the first tick at or after that time, not at an exact match.
    for (int i = 0; i < 3; ++i) {
        EntityClips::Advance(&actor_, 0.75f);
        EXPECT_TRUE(Tick());
    }
    EXPECT_EQ(sent, 1) << "at 2.25 s, past the message time";
    EntityClips::Advance(&actor_, 1.0f);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(sent, 1) << "once per entry";
    // The clip is now at 4.25 s, beyond the end time of 4 s.
    EntityClips::Advance(&actor_, 1.0f);
    EXPECT_FALSE(Tick()) << "the clip reached its end";
    Enter(Module::kSoloState);
    // Two seconds after the new entry the tick still returns true, so the clip has started over;
    // otherwise it would be past its end. The message at exactly 2 s also shows that the time
    // itself counts as reached.
    EntityClips::Advance(&actor_, 2.0f);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(sent, 2) << "a new entry sends again";
}

TEST_F(Module45Test, StartingNeedsAGroupAndThenAHeldChildOrAReadyPartner) {
    // Starts at a nonzero value so that the 0 checked below must have been written by CanActivate,
    // even though it refuses.
    uint64_t value = 7;
    EXPECT_FALSE(module_->CanActivate(&actor_, &value));
    EXPECT_EQ(value, 0u);
    actor_.holds = true;
    EXPECT_TRUE(module_->CanActivate(&actor_, &value));
    // The player team flag refuses the start even though the actor holds a child, which was enough
    // a moment before.
    actor_.worldFlags |= Character::kPlayerTeamFlag;
    EXPECT_FALSE(module_->CanActivate(&actor_, &value));
    actor_.worldFlags = 0;
    actor_.holds = false;
    actor_.partnerHandle = partner_.GetHandle();
    partner_.acceptsPair = true;
    EXPECT_TRUE(module_->CanActivate(&actor_, &value));
    InteractionRecord::Init(&partner_.interaction);
    EXPECT_FALSE(module_->CanActivate(&actor_, &value)) << "the partner needs a point";
    actor_.coordinatorIndex = -1;
    // The child is held again so that the missing group is the one reason left for the refusal.
    actor_.holds = true;
    EXPECT_FALSE(module_->CanActivate(&actor_, &value)) << "no group";
}

TEST_F(Module45Test, ActivationChoosesItsStateFromTheHeldChildItsLoadAndItsPartner) {
    struct Case {
        bool holds;
        float load;
        bool inVolume;
        bool partnerReady;
        int32_t state;
    };
    // A held child takes precedence and is then judged by weight: a load of 60, or standing
    // outside every volume, leads to the point approach, and a light one inside leads to the drop
    // point. Without a child, a ready partner decides between the partner state and the solo
    // state.
    const Case cases[] = {
        {true, 60.0f, true, false, Module::kPointApproachState},  // heavy by load
        {true, 0.0f, false, false, Module::kPointApproachState},  // heavy outside every volume
        {true, 0.0f, true, false, Module::kDropPointState},
        {false, 0.0f, true, true, Module::kPartnerState},
        {false, 0.0f, true, false, Module::kSoloState},
    };
    // The box reaches from -1 to 1 on each axis, so the origin lies inside it and x = 5 outside.
    VolumeSets::Add(Module::kWorldVolumeSet, VolumeBox{Vec4{-1, -1, -1, 1}, Vec4{1, 1, 1, 1}});
    for (const Case& k : cases) {
        actor_.holds = k.holds;
        actor_.load = k.load;
        actor_.transform.position = k.inVolume ? Vec4{0, 0, 0, 1} : Vec4{5, 0, 0, 1};
        actor_.partnerHandle = k.partnerReady ? partner_.GetHandle() : EntityHandle{};
        partner_.acceptsPair = k.partnerReady;
        // Activation itself takes the role and sets the mode, 3 with a ready partner and 2
        // without. The state it chooses is entered at the Sync that follows.
        module_->Activate(&actor_, 0, 0);
        StateRunner::Sync(&module_->runner);
        EXPECT_TRUE(module_->InState(k.state)) << k.holds << " " << k.load << " " << k.inVolume;
        EXPECT_EQ(actor_.modeCode, k.partnerReady ? 3 : 2);
        EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, &actor_, Module::kRole));
        // Ends the state so that the next case does not start from the one before it.
        StateRunner::Stop(&module_->runner);
    }
}

TEST_F(Module45Test, KeepingOnSubmitsThePresenceAndTheEndGivesEverythingBack) {
    VolumeSets::Add(Module::kWorldVolumeSet, VolumeBox{Vec4{-1, -1, -1, 1}, Vec4{1, 1, 1, 1}});
    actor_.holds = true;
    module_->Activate(&actor_, 0, 0);
    // The partner is set only after activation, so it has no say in the state chosen, but End then
    // has a live handle to clear.
    actor_.partnerHandle = partner_.GetHandle();
    ASSERT_TRUE(module_->Update(&actor_));
    ASSERT_EQ(PresenceRegistry::Count(), 1);
    EXPECT_EQ(PresenceRegistry::Get(0)->kind, Module::kPresenceKind);
    EXPECT_EQ(PresenceRegistry::Get(0)->value, 20);
    EXPECT_EQ(PresenceRegistry::Get(0)->flag, 1);
    // End gives up the role, clears the partner handle and the interaction record, and leaves a
    // flag saying that the pair action ended. It does not leave the current state, as the check
    // further down shows.
    module_->End(&actor_);
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, &actor_, Module::kRole));
    EXPECT_NE(actor_.moduleStateFlags & Character::kPairActionEnded, 0);
    EXPECT_FALSE(actor_.partnerHandle.IsLive());
    EXPECT_FALSE(InteractionRecord::IsValid(Character::GetInteractionRecord(&actor_)));
    actor_.holds = false;
    // The state is checked first because some states keep the module going by themselves. The
    // drop-point state does not, so with neither child nor partner the update must return false.
    ASSERT_TRUE(module_->InState(Module::kDropPointState));
    EXPECT_FALSE(module_->Update(&actor_)) << "without child or partner, and out of the kept states";
}

TEST_F(Module45Test, APairClipThePartnerStartedIsPlayedOutReleasingTheChildInTime) {
    SetEntries({Entry(3, 11, 12, 9.0f)});
    actor_.holds = true;
    actor_.attachFlags = Character::kAttachedChildFlags;
    Enter(Module::kDropPointState);
    ClipPlayRequest request;
    request.clip = 11;
    // The partner's clip of the entry is played on the actor, as a partner starting the pair would
    // do. The drop-point state recognises it on its next tick, looks up the entry it belongs to
    // and moves on to the playing state.
    ASSERT_TRUE(EntityClips::Play(&actor_, request));
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(module_->InState(Module::kPairPlayingState));
    EXPECT_EQ(module_->pairEntry.ownAnimation, 12u);
    EXPECT_TRUE(Tick());
    EXPECT_NE(actor_.attachFlags, 0) << "before the release time";
    EntityClips::Advance(&actor_, 1.0f);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(actor_.attachFlags, 0) << "let go at 1 s";
    // This brings the clip to 1 + 3 = 4 s, exactly the end time, which already counts as played
    // out.
    EntityClips::Advance(&actor_, 3.0f);
    EXPECT_FALSE(Tick());
}

TEST_F(Module45Test, ThePoseQueryRecordCarriesItsSetFieldsThroughACopy) {
    module_->approachRecord.blend = 0.4f;
    TargetParams query;
    // The blend-in time is taken from the current approach record, here 0.4. The bits are set by
    // hand afterwards, so that the copy is checked for a field the module did not fill.
    module_->FillPoseQuery(&query);
    query.bits = 0xb;
    const TargetParams copy = query;
    EXPECT_EQ(copy.startTime, 0.0f);
    EXPECT_EQ(copy.blendIn, 0.4f);
    EXPECT_EQ(copy.blendOut, 0.25f);
    EXPECT_EQ(copy.switches[0], 1);
    EXPECT_EQ(copy.switches[1], 3);
    EXPECT_EQ(copy.bits, 0xb);
}

}  // namespace

namespace {

TEST_F(Module45Test, WithAReadyPartnerBothWalkToItsPointAndStartTheirClipsTogether) {
    SetEntries({Entry(3, 11, 12, 9.0f)});
    actor_.partnerHandle = partner_.GetHandle();
    partner_.acceptsPair = true;
    actor_.transform.position = Vec4{0.0f, 0.0f, 3.0f, 1.0f};
    Enter(Module::kPartnerState);
    // Entering the state copies the partner's interaction record to the actor, so that both refer
    // to the same point, and chooses the entry before any walking starts.
    EXPECT_TRUE(InteractionRecord::Equals(Character::GetInteractionRecord(&actor_), &partner_.interaction));
    ASSERT_EQ(module_->pairEntry.ownAnimation, 12u);
    EXPECT_TRUE(Tick()) << "the walk starts";
    EXPECT_TRUE(Tick()) << "still 3 m from the point";
    EXPECT_EQ(EntityClips::GetCurrent(&partner_), 0u);
    // A quarter of a metre from the point is close enough to count as arrived. The same tick
    // starts clip 11 on the partner and clip 12 on the actor, so the two run in step.
    actor_.transform.position = Vec4{0.0f, 0.0f, 0.25f, 1.0f};
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(module_->InState(Module::kOwnAnimState));
    EXPECT_EQ(EntityClips::GetCurrent(&partner_), 11u);
    EXPECT_EQ(EntityClips::GetCurrent(&actor_), 12u);
    EXPECT_EQ(EntityClips::GetRequest(&actor_)->name, Module::kPairRequestKind0);

    // The own clip plays out; leaving drops the keyed mark.
    const uint64_t key = Module::kDroppedKey;
    SortedKeyInsertResult inserted;
    // The mark is put in by hand so that its removal can be seen. The state takes it out on
    // leaving, which happens at Stop and not when the clip ends.
    LockedKeyVector::InsertOrAssign(actor_.GetNamedValues(), &inserted, &key, TypedValue::MakeKey(1));
    EXPECT_TRUE(Tick());
    EntityClips::Advance(&actor_, 4.0f);
    EXPECT_FALSE(Tick());
    StateRunner::Stop(&module_->runner);
    TypedValue value;
    EXPECT_FALSE(LockedKeyVector::TryGetValue(actor_.GetNamedValues(), &key, &value));
}

TEST_F(Module45Test, TheActorWalksToWhereItsOwnClipStartsInThePairFrame) {
    // The partner's point faces +x; the own clip's root starts 1.5 m behind the point.
    Transform at;
    Transform::InitIdentity(&at);
    at.position = Vec4{4.0f, 0.0f, 2.0f, 1.0f};
    Quat::FromDirection(&at.rotation, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, Vec4{0.0f, 1.0f, 0.0f, 0.0f},
                        Quat::kAboutUp);
    InteractionPoints::PlaceOnObject(8, at, 0, 0);
    ASSERT_TRUE(InteractionPoints::Find(8, &partner_.interaction));
    partner_.transform.position = at.position;
    AnimClip clip;
    clip.key = 12;
    // The offset of -1.5 along z is in the frame of the pair. The point's facing turns local +z
    // into world +x, so the start is (4, 0, 2) + (-1.5, 0, 0) = (2.5, 0, 2).
    clip.tracks[0] =
        AnimTrack{0x5fed8d7a1d8cf89, Vec4{}, Quat{}, 0.0f, Vec4{0.0f, 0.0f, -1.5f, 0.0f}, Quat{}};
    clip.trackCount = 1;
    AnimClips::File(&clip);
    AnimationComponent animation{};
    Entity::SetAnimationComponent(&actor_, &animation);
    SetEntries({Entry(3, 11, 12, 9.0f)});
    actor_.partnerHandle = partner_.GetHandle();
    partner_.acceptsPair = true;
    actor_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    Enter(Module::kPartnerState);

    EXPECT_TRUE(Tick()) << "the walk starts";
    // The cast is unchecked and relies on the walk being the actor's current task, which is why a
    // tick has to come first.
    const auto* walk = static_cast<const MoveToTask*>(ModuleSteps::CurrentTask(&actor_));
    ASSERT_NE(walk, nullptr);
    LocationRef destination;
    walk->GetDestination(&destination);
    const Vec4 expected{2.5f, 0.0f, 2.0f, 1.0f};
    EXPECT_NEAR(Length3(LocationRef::GetPosition(destination) - expected), 0.0f, 1.0e-4f);
    // Standing on the point is not where the clip starts; the start is.
    actor_.transform.position = at.position;
    // The point is 1.5 m from the clip's start, too far to count as arrived, so no clip may begin
    // yet.
    EXPECT_TRUE(Tick());
    EXPECT_EQ(EntityClips::GetCurrent(&actor_), 0u);
    actor_.transform.position = expected;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(EntityClips::GetCurrent(&actor_), 12u);
    // The actor outlives this local component and must not keep a pointer to it.
    Entity::SetAnimationComponent(&actor_, nullptr);
    AnimClips::Remove(12);
}

TEST_F(Module45Test, APartnerThatGoesAwayEndsTheWalk) {
    SetEntries({Entry(3, 11, 12, 9.0f)});
    actor_.partnerHandle = partner_.GetHandle();
    partner_.acceptsPair = true;
    Enter(Module::kPartnerState);
    // Readiness is asked for again on each tick of the walk, not just on entry, so a partner that
    // stops accepting ends the state.
    partner_.acceptsPair = false;
    EXPECT_FALSE(Tick());
}

}  // namespace

namespace {

TEST_F(Module45Test, ASoloClipLetsTheChildGoAtItsReleaseTimeAndHandsOverToAPairClipStartedOnIt) {
    InteractionRecord::Init(&partner_.interaction);
    SetEntries({Entry(0, 61, 62, 9.0f), Entry(3, 71, 72, 9.0f)});
    actor_.holds = true;
    actor_.attachFlags = Character::kAttachedChildFlags;
    Enter(Module::kSoloState);
    // Just short of the release time the child is still attached; a further 0.001 s reaches 1 s
    // and lets it go. The comparison therefore includes the release time itself.
    EntityClips::Advance(&actor_, 0.999f);
    EXPECT_TRUE(Tick());
    EXPECT_NE(actor_.attachFlags, 0);
    EntityClips::Advance(&actor_, 0.001f);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(actor_.attachFlags, 0) << "let go at exactly 1 s";
    // A partner starts the pair clip 71 on the actor: the solo watch hands over to it.
    ClipPlayRequest request;
    // Clip 71 is the partner's clip of the kind-3 entry. The solo state looks for foreign pair
    // clips while its own plays, and the entry found this way replaces the solo one.
    request.clip = 71;
    ASSERT_TRUE(EntityClips::Play(&actor_, request));
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_->InState(Module::kPairPlayingState));
    EXPECT_EQ(module_->pairEntry.ownAnimation, 72u);
}

TEST_F(Module45Test, TheApproachClipPlaysWhileTheRoleIsHeldAndSendsItsMessageOnce) {
    const Module::ApproachRecord records[] = {{81, 1, 0.2f, 1.0f, 1.0f, 3.0f},
                                              {82, 0, 0.2f, 1.0f, 1.0f, 3.0f}};
    Module::ApproachTable table{2, records};
    NameRegistry::Register(Module::kApproachTable, &table);
    int32_t sent = 0;
    RegisterNamedMessageListener(
        Module::kApproachMessage, [](void* context, NamedMessage*) { ++*static_cast<int32_t*>(context); },
        &sent);
    // On a kind-1 point the entries of point kind 0 fit; on a kind-0 point those of kind 1.
    for (const auto& [kind, clip] :
         {std::pair{uint8_t{1}, uint64_t{82}}, std::pair{uint8_t{0}, uint64_t{81}}}) {
        Transform at;
        Transform::InitIdentity(&at);
        InteractionPoints::PlaceOnObject(9, at, kind, 0);
        ASSERT_TRUE(InteractionPoints::Find(9, &actor_.interaction));
        Module::ApproachRecord chosen;
        EXPECT_EQ(Module::SelectApproachRecord(&chosen, actor_.GetHandle())->animation, clip) << int(kind);
    }
    // The loop above ends with the kind-0 point, so the actor's record still refers to it and
    // entering the state plays clip 81. Reversing the order of the two pairs would give 82 here.
    Enter(Module::kApproachAnimState);
    EXPECT_EQ(EntityClips::GetCurrent(&actor_), 81u);
    EXPECT_FALSE(Tick()) << "without the role";
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &actor_, Module::kRole, 0));
    // The state is entered again because the tick without the role had already ended it; the role
    // alone does not bring it back.
    Enter(Module::kApproachAnimState);
    EXPECT_TRUE(Tick());
    EntityClips::Advance(&actor_, 1.0f);
    EXPECT_TRUE(Tick());
    // Ticks have now run at 0, 1 and 2 s with one message sent, and the end comes at 3 s.
    EntityClips::Advance(&actor_, 1.0f);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(sent, 1);
    EntityClips::Advance(&actor_, 1.0f);
    EXPECT_FALSE(Tick()) << "played out";
    NameRegistry::Unregister(Module::kApproachTable);
}

TEST_F(Module45Test, OnAnotherPointKindEveryEntryKindFitsAtAngleZero) {
    PlacePartnerPoint(2);
    SetEntries({Entry(1, 91, 92, 9.0f, -1.0f, 1.0f)});
    // This position would be at -45 degrees if the angle were measured as for a kind-0 point. For
    // kind 2 the angle is taken as 0, which fits the window -1 to 1 but not 0.5 to 1.
    actor_.transform.position = Vec4{3.0f, 0.0f, 3.0f, 1.0f};
    EXPECT_EQ(Select().partnerAnimation, 91u);
    SetEntries({Entry(1, 91, 92, 9.0f, 0.5f, 1.0f)});
    EXPECT_EQ(Select().partnerAnimation, 0u) << "the angle is 0 there";
}

TEST_F(Module45Test, ActivatingAgainAfterItselfRetakesAFreeDropPoint) {
    VolumeSets::Add(Module::kWorldVolumeSet, VolumeBox{Vec4{-1, -1, -1, 1}, Vec4{1, 1, 1, 1}});
    InteractionKindDef def;
    def.kind = 79;
    InteractionKindTable::File(GetInteractionKindTable(), def);
    Transform at;
    Transform::InitIdentity(&at);
    InteractionPoints::PlaceOnObject(11, at, 79, 0);
    // The point has to be in the actor's list for its kind before activation can find it.
    RefreshInteractionList(&actor_, 79);
    actor_.holds = true;
    module_->Activate(&actor_, 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kDropPointState)) << "the last module to end was another";
    StateRunner::Stop(&module_->runner);
    // Nothing else differs between the two activations. Only when the module that ended last was
    // this one does a light child inside the volume lead to the point approach, with the free
    // point 11 taken into the actor's record.
    actor_.lastEndedModuleIndex = 45;
    module_->Activate(&actor_, 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kPointApproachState));
    EXPECT_EQ(Character::GetInteractionRecord(&actor_)->pointId, 11);
    // The base fixture's TearDown does not reset the kind table, so the test does it here.
    InteractionKindTable::Reset(GetInteractionKindTable());
}

}  // namespace

namespace {

// A child-holding actor looks in its group for a member to pair with: the actor must reach its
// own drop point, and the member's point and the actor's own clips decide the entry.
class Module45PartnerTest : public Module45Test {
protected:
    static constexpr uint64_t kDefinition = 0x45aa000000000d01;
    static constexpr uint64_t kPickyDefinition = 0x45aa000000000d02;
    static constexpr uint16_t kDropPoint = 12;
    void SetUp() override {
        Module45Test::SetUp();
        // Just paired_ is allowed to pair. picky_ is value-initialised and keeps 0, so giving a
        // character that definition takes the permission away.
        paired_.mayPair = 1;
        NameRegistry::Register(kDefinition, &paired_);
        NameRegistry::Register(kPickyDefinition, &picky_);
        for (Pairing* c : {&actor_, &partner_, &late_}) Define(c, kDefinition);
        late_.clock = &clock_;
        late_.coordinatorIndex = actor_.coordinatorIndex;
        ASSERT_TRUE(MemberSet::Add(&coordinator_.members, late_.GetHandle()));
        {
            // Its handle stays in the group after the object is destroyed at the end of this
            // block, so every search in these tests meets a dead member on its way.
            Pairing gone;  // a member that no longer exists is passed over
            ASSERT_TRUE(MemberSet::Add(&coordinator_.members, gone.GetHandle()));
        }
        // The drop-point kind takes points of class 0; the actor holds one 3 m before the
        // partner's point, facing +z.
        InteractionKindDef drop;
        drop.kind = 79;
        drop.classMask = 1u;
        InteractionKindTable::File(GetInteractionKindTable(), drop);
        Transform at;
        Transform::InitIdentity(&at);
        at.position = Vec4{0.0f, 0.0f, 3.0f, 1.0f};
        InteractionPoints::PlaceOnObject(kDropPoint, at, 0, 0);
        ASSERT_TRUE(InteractionPoints::Find(kDropPoint, &actor_.interaction));
        actor_.transform.position = at.position;
        actor_.registryEntry = &entry_;
        Entity::SetAnimationComponent(&actor_, &animation_);
        // Matches the own clip of the entry that Restore sets. The search needs that clip filed,
        // not merely named in the table.
        clip_.key = 12;
        clip_.duration = 4.0f;
        Restore();
    }
    // The pairing the cases below each break one way.
    void Restore() {
        // Puts back everything the cases change, and also makes the first valid pairing at the end
        // of SetUp. A case that changes anything further needs its undoing added here, or the
        // cases after it would fail for the wrong reason.
        for (Pairing* c : {&actor_, &partner_}) Define(c, kDefinition);
        // The partner's index serves as the kept copy, since the cases only ever clear the
        // actor's.
        actor_.coordinatorIndex = partner_.coordinatorIndex;
        actor_.holds = true;
        partner_.holds = false;
        InteractionPoints::Release(kDropPoint, &late_);
        AnimClips::File(&clip_);
        SpatialScene::Clear();
        SetEntries({Entry(3, 11, 12, 9.0f)});
    }
    void TearDown() override {
        Entity::SetAnimationComponent(&actor_, nullptr);
        AnimClips::Reset();
        SpatialScene::Clear();
        InteractionKindTable::Reset(GetInteractionKindTable());
        NameRegistry::Unregister(kDefinition);
        NameRegistry::Unregister(kPickyDefinition);
        Module45Test::TearDown();
    }
    static void Define(Character* c, uint64_t name) {
        // The character refers to its definition by name, so the choice between paired_ and picky_
        // is made by the name given here, and both must be registered first.
        NamedRef::Init(&c->taskController->definitionRef, name, 0x89c3b07b545891f);
    }
    EntityHandle Find() {
        // Starts with a live handle, so a search that finds nobody must clear it and not just
        // return false. The comparison below holds the two answers together.
        EntityHandle out = late_.GetHandle();
        const bool found = module_->FindPartnerNear(actor_.GetHandle(), &out);
        EXPECT_EQ(found, out.IsLive());
        return out;
    }

    CharacterDefinition paired_{};
    CharacterDefinition picky_{};
    EventPost entry_{};
    AnimationComponent animation_{};
    AnimClip clip_;
    Pairing late_;  // a third member, with no point until a case gives it one
};

TEST_F(Module45PartnerTest, TheMemberWhosePointFitsIsFoundOnlyWhileTheActorCanPair) {
    EXPECT_EQ(Find(), partner_.GetHandle());
    const EntityHandle none{};
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"the actor holds nothing", [&] { actor_.holds = false; }},
        {"the actor may not pair", [&] { Define(&actor_, kPickyDefinition); }},
        {"the member may not pair", [&] { Define(&partner_, kPickyDefinition); }},
        {"the member holds something itself", [&] { partner_.holds = true; }},
        {"another holds the actor's drop point", [&] { InteractionPoints::Claim(kDropPoint, &late_); }},
        {"the actor is in no group", [&] { actor_.coordinatorIndex = -1; }},
        {"the actor's own clip is not filed", [&] { AnimClips::Remove(12); }},
        {"the member stands beyond the entry's distance", [&] { SetEntries({Entry(3, 11, 12, 2.9f)}); }},
        {"something stands in the sweep from the drop point",
         [&] {
             // The sphere spans z from 3.7 to 3.9, in front of the drop point at z = 3 and on the
             // far side from the partner at the origin. The sweep thus follows the drop point's
             // facing, not the line to the partner.
             SpatialScene::AddSphere(Vec4{0.0f, 0.0f, 3.8f, 1.0f}, 0.1f, SceneShapeInfo{nullptr, 0, 1});
         }},
    };
    for (const auto& k : cases) {
        k.change();
        EXPECT_EQ(Find(), none) << k.name;
        Restore();
        // Finding the partner again shows that the change alone caused the failure. It is an
        // assertion that stops the test, since later cases mean nothing without a working pairing
        // to break.
        ASSERT_EQ(Find(), partner_.GetHandle()) << k.name;
    }
    // Of two fitting members the last in the group answers.
    Transform at;
    Transform::InitIdentity(&at);
    at.position = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    InteractionPoints::PlaceOnObject(8, at, 0, 0);
    // The third member now has a point as well, 2 m from the actor. It was added to the group
    // after the partner, and both fit the same entry.
    ASSERT_TRUE(InteractionPoints::Find(8, &late_.interaction));
    EXPECT_EQ(Find(), late_.GetHandle());
}

TEST_F(Module45PartnerTest, AVariantCActorOnItsWayToTheDropPointLinksThePartnerOncePerEntry) {
    PairingAs<CharacterVariantC> actor;
    actor.clock = &clock_;
    actor.coordinatorIndex = actor_.coordinatorIndex;
    ASSERT_TRUE(MemberSet::Add(&coordinator_.members, actor.GetHandle()));
    Define(&actor, kDefinition);
    // The actor of this test takes over the drop point and position of the fixture's actor, so the
    // same geometry and the same entry apply to it.
    actor.interaction = actor_.interaction;
    actor.transform.position = actor_.transform.position;
    actor.registryEntry = &entry_;
    actor.holds = true;
    Entity::SetAnimationComponent(&actor, &animation_);
    actor_.holds = true;  // the fixture's actor, also holding, is no partner
    module_->owner = &actor;
    Enter(Module::kDropPointState);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(partner_.partnerHandle, actor.GetHandle());
    // The link is cleared by hand to see whether a second tick sets it again. It stays empty, so
    // the state remembers that it has already linked during this entry.
    partner_.partnerHandle = EntityHandle{};
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(partner_.partnerHandle.IsLive()) << "linked once per entry";
    // Leaving a state can still touch its owner, so the state is stopped while the local actor
    // exists, and only then is the owner put back.
    StateRunner::Stop(&module_->runner);
    Entity::SetAnimationComponent(&actor, nullptr);
    module_->owner = &actor_;
}

}  // namespace
