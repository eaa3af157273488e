/*
 * Drives the hit reaction code of CharacterComponent3 from a hit to the animation it starts. The
 * fixture files two clips and registers a table whose definitions it owns. A test shapes a
 * definition, calls an entry point, then reads back the component's channels, the animation
 * component and the owner's notices. Tables, listeners and team relations sit in shared
 * registries, so tests take out what they add. The last test builds its own owner, because turning
 * needs a variant with a turn table.
 */
#include <gtest/gtest.h>

#include <vector>

#include "behaviour/behaviour_module.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/hit_reaction_developer.h"
#include "components/tests/hit_reaction_test_support.h"
#include "engine/actors/action_controller.h"
#include "engine/actors/entity_reactions.h"
#include "engine/actors/held_item.h"
#include "engine/animation/anim_start_notice.h"
#include "engine/animation/state_attachments.h"
#include "engine/navigation/locomotion.h"
#include "engine/spatial/physical_body.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/typed_object.h"
#include "engine/world/world.h"
#include "tasks/controller_slots.h"

namespace {

using namespace hit_reaction_test;

constexpr uint64_t kClipA = 0xa11;
constexpr uint64_t kClipB = 0xb22;
constexpr uint64_t kFollowUpKey = 0xf011;

// The fixture owns everything the registered table reaches: table_ points into keys_ and
// pointers_, those point at elements of sets_, and the sets point at definitions such as one_.
// None of these may be moved or resized while the table is registered, except by filing again.
class HitReactTest : public HitReactionFixture {
protected:
    void SetUp() override {
        HitReactionFixture::SetUp();
        clipA = MakeClip(kClipA);
        clipB = MakeClip(kClipB);
        File(&clipA);
        File(&clipB);
        component->entity = character;
    }
    void TearDown() override {
        // The table points at members of this fixture, so it is unregistered before they are
        // destroyed. The reaction state is keyed by the character and is forgotten ahead of the
        // base teardown.
        HitReactionTable::Register(CharacterComponent3::kFallbackHitTable, nullptr);
        Entity::ForgetReactionState(character);
        HitReactionFixture::TearDown();
    }

    // Files one set per key (keys given in ascending order).
    void FileSets(std::vector<uint64_t> keys, std::vector<HitReactionSet> sets) {
        keys_ = std::move(keys);
        sets_ = std::move(sets);
        pointers_.clear();
        // Taken only once sets_ holds its final contents, because the pointers address its
        // elements and a later reallocation would leave them dangling.
        for (const HitReactionSet& set : sets_) pointers_.push_back(&set);
        table_ = HitReactionTable{static_cast<int32_t>(keys_.size()), keys_.data(), pointers_.data()};
        HitReactionTable::Register(CharacterComponent3::kFallbackHitTable, &table_);
    }
    // The definition is copied into one_, so a test compares against &one_ rather than its own
    // local, and may change one_ afterwards without filing it again.
    void FileOne(const HitReactionDef& def, uint64_t key = CharacterComponent3::kReactionKeys[0]) {
        one_ = def;
        FileSets({key}, {HitReactionSet{1, &one_}});
    }
    bool React(const HitInfo& hit) { return CharacterComponent3::React(component, &hit, nullptr, nullptr); }

    AnimClip clipA;
    AnimClip clipB;
    HitReactionDef one_{};
    std::vector<uint64_t> keys_;
    std::vector<HitReactionSet> sets_;
    std::vector<const HitReactionSet*> pointers_;
    HitReactionTable table_{};
};

TEST_F(HitReactTest, AFullBodyReactionStartsOnTheMainChannelAndMarksTheComponent) {
    // The definition comes from MakeDef and only its protection time is changed. The checks follow
    // it from the table into fullDef and currentDef, and from there into the main channel.
    HitReactionDef def = MakeDef(kClipA);
    def.protectTime = 1.5f;
    FileOne(def);
    HitInfo hit = MakeHit();
    hit.hitType = 4096;
    ASSERT_TRUE(React(hit));
    EXPECT_EQ(component->fullDef, &one_);
    EXPECT_EQ(component->currentDef, &one_);
    EXPECT_EQ(component->fullHitFlags, hit.hitFlags);
    EXPECT_EQ(component->reactionKey, CharacterComponent3::kReactionKeys[0]);
    EXPECT_EQ(component->main.status, AnimRequest::kPlaying);
    EXPECT_EQ(component->main.key, 0x9d40ca58acc32304u);
    EXPECT_EQ(component->started, 1);
    EXPECT_EQ(component->interruptFlag, 1);
    EXPECT_EQ(component->currentHitType, 4096);
    EXPECT_EQ(component->recordedClip, kClipA);
    EXPECT_FLOAT_EQ(component->protectTime, 1.5f);
    // Both times are taken from the owner's clock, which stands still during the test, so they can
    // be compared exactly.
    EXPECT_EQ(component->lastFullStartTime, clock.now);
    EXPECT_EQ(component->lastReactionTime, clock.now);
    EXPECT_FLOAT_EQ(component->releasePoint, 0.9f);  // the later of release and exit
    EXPECT_FALSE(component->lockWord.load());
}

TEST_F(HitReactTest, KindsDispatchToTheirChannelsAndOnlyFullBodyReactionsReturnTrue) {
    // Added before any case runs, because the last check reads the parameter through FindParameter
    // without testing for null.
    AnimationComponent::AddParameter(&animation, CharacterComponent3::kAdditiveAWeight);
    // Kinds 2 and 4 share the second additive channel. Kind 3 starts on none of the channels
    // checked here, yet it still becomes the current definition and stamps the reaction time.
    struct Case {
        uint8_t kind;
        bool result;
        bool additiveA;
        bool additiveB;
    } cases[] = {{0, true, false, false},
                 {1, false, true, false},
                 {2, false, false, true},
                 {4, false, false, true},
                 {3, false, false, false}};
    for (const Case& c : cases) {
        // Stops what the case before started; otherwise its channel would still be playing and
        // count for this one.
        CharacterComponent3::Reset(component);
        HitReactionDef def = MakeDef(kClipA);
        def.kind = c.kind;
        FileOne(def);
        // The result tells whether a full-body reaction started, not whether anything did: kinds
        // 1, 2 and 4 play and still return false. A caller that needs to know about those must
        // look at the channels.
        EXPECT_EQ(React(MakeHit()), c.result) << int(c.kind);
        EXPECT_EQ(component->additiveA.status == AnimRequest::kPlaying, c.additiveA) << int(c.kind);
        EXPECT_EQ(component->additiveB.status == AnimRequest::kPlaying, c.additiveB) << int(c.kind);
        EXPECT_EQ(component->fullDef != nullptr, c.kind == 0) << int(c.kind);
        EXPECT_EQ(component->started, c.kind == 0 ? 1 : 0) << int(c.kind);
        EXPECT_EQ(component->currentDef, &one_);
        EXPECT_EQ(component->lastReactionTime, clock.now);
    }
    EXPECT_FLOAT_EQ(
        AnimationComponent::FindParameter(&animation, CharacterComponent3::kAdditiveAWeight)->value, 1.0f);
}

TEST_F(HitReactTest, AShortHitRecordsItsTimeAndStartsNothing) {
    FileOne(MakeDef(kClipA));
    HitInfo hit = MakeHit();
    // A direction of length 0.001 is too short to react to. The hit time is recorded all the same,
    // so hitTimes is no proof that a reaction started.
    hit.direction = Vec4{0.0f, 0.0f, 0.001f, 0.0f};
    EXPECT_FALSE(CharacterComponent3::React(component, nullptr, nullptr, nullptr)) << "no hit";
    EXPECT_FALSE(React(hit));
    EXPECT_EQ(component->hitTimes[0], clock.now);
    EXPECT_EQ(component->currentDef, nullptr);
    EXPECT_EQ(component->main.status, AnimRequest::kIdle);
}

TEST_F(HitReactTest, TheFirstKeyWithACandidateWinsAndTheFollowUpComesFirst) {
    // A reaction under way whose follow-up names kFollowUpKey at its current progress.
    static const FollowUp followUps[] = {{1.0f, kFollowUpKey}};
    HitReactionDef playing = MakeDef(kClipA);
    playing.followUps = followUps;
    playing.followUpCount = 1;
    std::vector<HitReactionDef> defs{MakeDef(kClipA), MakeDef(kClipB)};
    // The definitions are filed crosswise: the follow-up key gets defs[1] and the fixed key
    // defs[0]. The address found in fullDef therefore tells which key won.
    FileSets({kFollowUpKey, CharacterComponent3::kReactionKeys[0]},
             {HitReactionSet{1, &defs[1]}, HitReactionSet{1, &defs[0]}});
    // Sorted ascending: the follow-up key is the smaller.
    ASSERT_LT(kFollowUpKey, CharacterComponent3::kReactionKeys[0]);
    // A reaction under way is built by hand from two parts, a playing main channel and the
    // definition in fullDef that carries the follow-ups.
    ASSERT_TRUE(AnimRequest::Play(&component->main, &animation, kClipA, 0, 0.2f, 0.2f, 0, 1.0f, true));
    component->fullDef = &playing;
    ASSERT_TRUE(React(MakeHit()));
    EXPECT_EQ(component->fullDef, &defs[1]);
    EXPECT_EQ(component->reactionKey, kFollowUpKey);
    // Without a follow-up the fixed keys decide.
    CharacterComponent3::Reset(component);
    // The reset ended the reaction, so the same table and the same hit now give the other
    // definition.
    ASSERT_TRUE(React(MakeHit()));
    EXPECT_EQ(component->fullDef, &defs[0]);
}

TEST_F(HitReactTest, AnUnblockingHitTypeStartsWithoutTheInterruptFlag) {
    FileOne(MakeDef(kClipA));
    HitInfo hit = MakeHit();
    // This type still starts a full-body reaction, as type 4096 does. Only the interrupt flag is
    // left clear, so started and interruptFlag must be read separately.
    hit.hitType = CharacterComponent3::kUnblockingHitType;
    ASSERT_TRUE(React(hit));
    EXPECT_EQ(component->started, 1);
    EXPECT_EQ(component->interruptFlag, 0);
}

// A reset ends the reaction: neither started nor interruptible.
TEST_F(HitReactTest, AResetClearsTheStartedAndInterruptFlags) {
    FileOne(MakeDef(kClipA));
    ASSERT_TRUE(React(MakeHit()));
    ASSERT_EQ(component->interruptFlag, 1);
    CharacterComponent3::Reset(component);
    EXPECT_EQ(component->started, 0);
    EXPECT_EQ(component->interruptFlag, 0);
}

TEST_F(HitReactTest, TheExitPointComesFromTheExitFrameAndHostilityToTeamTwoSetsModeTwo) {
    // The table of clips refers to this member, so changing its length here is seen by the next
    // reaction without filing it again.
    clipA.duration = 2.0f;
    HitReactionDef def = MakeDef(kClipA);
    def.exitFrame = 30.0f;  // one second of a two-second clip
    FileOne(def);
    character->team = 1;
    // Team relations are shared by the whole process, so the hostility is taken back below, before
    // other tests run.
    TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, true);
    ASSERT_TRUE(React(MakeHit()));
    // 30 frames at 30 a second are one second, and one second of a two-second clip is 0.5.
    EXPECT_FLOAT_EQ(component->exitPoint, 0.5f);
    EXPECT_EQ(character->modeCode, 2);
    TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, false);

    CharacterComponent3::Reset(component);
    // 300 frames are ten seconds, five times the clip's length, and the exit point is held at 1.
    one_.exitFrame = 300.0f;
    ASSERT_TRUE(React(MakeHit()));
    EXPECT_FLOAT_EQ(component->exitPoint, 1.0f);
    // A clip without length keeps the definition's own exit point.
    CharacterComponent3::Reset(component);
    // A length of zero cannot be divided by, so the exit frame is not used even though it is still
    // set to 300.
    clipA.duration = 0.0f;
    ASSERT_TRUE(React(MakeHit()));
    EXPECT_FLOAT_EQ(component->exitPoint, 0.9f);
}

TEST_F(HitReactTest, ABusyActionControllerRefusesAFullBodyReactionAndAFreeOneIsReported) {
    ActionController controller;
    // The same hit is sent twice and only the busy word changes in between, so the refusal can
    // come from nothing else.
    controller.busy = 1;
    Entity::SetActionController(character, &controller);
    FileOne(MakeDef(kClipA));
    const HitInfo hit = MakeHit();
    EXPECT_FALSE(CharacterComponent3::ReactAndNotify(component, &hit));
    // A refused reaction must not be announced. The notice belongs to a reaction that started, and
    // the controller gets exactly one for it.
    EXPECT_EQ(controller.notices, 0);
    controller.busy = 0;
    EXPECT_TRUE(CharacterComponent3::ReactAndNotify(component, &hit));
    EXPECT_EQ(controller.notices, 1);
    EXPECT_EQ(controller.lastKind, 2);
    EXPECT_EQ(controller.lastKey, 0xac52508e61f0fd04u);
    // The controller is a local of this test, so it is unlinked before it goes out of scope.
    Entity::SetActionController(character, nullptr);
}

TEST_F(HitReactTest, ASetTooLargeToAllocateGivesNoCandidateAndReadsNothing) {
    HitReactionDef def = MakeDef(kClipA);
    // The count claims 4294967295 definitions while only one lies behind the pointer, so reading
    // on before the allocation is known to have worked would run far past it.
    FileSets({CharacterComponent3::kReactionKeys[0]}, {HitReactionSet{0xffffffffu, &def}});
    // Temporary memory is bounded: a block that large is refused, as the engine's would be.
    SetTempAllocLimitForTests(size_t{1} << 24);
    EXPECT_FALSE(React(MakeHit()));
    SetTempAllocLimitForTests(0);
    EXPECT_EQ(component->currentDef, nullptr);
}

TEST_F(HitReactTest, PlayWithNoticeRefusesAMissingClipAndOtherwiseAnnouncesTheStart) {
    int32_t messages = 0;
    const NamedMessageListener listener = [](void* context, NamedMessage*) {
        ++*static_cast<int32_t*>(context);
    };
    // The listener counts into a local through its context pointer, so it must be unregistered
    // before the test returns.
    RegisterNamedMessageListener(0x949be7b7822d4798, listener, &messages);
    ReactionStartRecord record;
    record.clip = 0xdead;
    // A clip that is not filed is refused before anything is visible: no channel plays and no
    // message goes out.
    EXPECT_FALSE(CharacterComponent3::PlayWithNotice(component, record));
    EXPECT_EQ(component->main.status, AnimRequest::kIdle);
    EXPECT_EQ(messages, 0);
    for (int32_t kind : {0, 1, 2}) {
        const int32_t before = Entity::CountAnimStartNotices(character);
        record.clip = kClipA;
        record.noticeKind = kind;
        record.stateKey = kind == 2 ? 0x5 : 0;
        record.releasePoint = 0.4f;
        ASSERT_TRUE(CharacterComponent3::PlayWithNotice(component, record));
        // Kind 0 files no start notice, but the named message is sent for it too: three starts
        // give three messages and two notices.
        EXPECT_EQ(Entity::CountAnimStartNotices(character) - before, kind == 0 ? 0 : 1) << kind;
        // The start with a state key goes to another state than the two without one.
        EXPECT_EQ(component->main.key, kind == 2 ? 0x2f5dd40ad407404eu : 0x9d40ca58acc32304u);
    }
    EXPECT_EQ(messages, 3);
    EXPECT_FLOAT_EQ(component->releasePoint, 0.4f);
    // The same record is used again, so it keeps kind 2 and its state key; only the rate and the
    // target key are new, and both must reach the reaction pose.
    record.rate = 1.5f;
    record.targetKey = 0x77;
    ASSERT_TRUE(CharacterComponent3::PlayWithNotice(component, record));
    EXPECT_FLOAT_EQ(animation.reactionPose.rate, 1.5f);
    EXPECT_EQ(animation.reactionPose.targetKey, 0x77u);
    EXPECT_EQ(animation.carriedResource, kClipA);
    UnregisterNamedMessageListener(0x949be7b7822d4798, listener, &messages);
}

TEST_F(HitReactTest, PlayChoosesTheStateByCarrierReleaseAndStateKey) {
    WorldEntity carrier;
    // The rows show which input wins. A carrier decides even with the release and the state key
    // set, the release comes next, then the state key, and the last row is the start with none of
    // them.
    struct Case {
        bool carried;
        uint8_t release;
        uint64_t stateKey;
        uint64_t state;
        bool releasesPhysics;
    } cases[] = {{true, 1, 5, 0x852511d6ad7e87ba, true},
                 {false, 1, 5, 0x6fa5eeee95d2d474, true},
                 {false, 0, 5, 0x3ae378bf9c5f2b21, false},
                 {false, 0, 0, 0x44b587fec5b6de77, false}};
    PhysicalBody body;
    Entity::SetPhysicalBody(character, &body);
    for (const Case& c : cases) {
        character->carrierHandle = c.carried ? carrier.GetHandle() : EntityHandle{};
        // Set again for each row, because a start that releases the owner clears this bit and the
        // next row would then find it already gone.
        body.ownerFlags = 0x02;  // physics drives the body
        ReactionStartRecord record;
        record.clip = kClipB;
        record.physicsRelease = c.release;
        record.stateKey = c.stateKey;
        CharacterComponent3::Play(component, record);
        EXPECT_EQ(component->main.key, c.state) << std::hex << c.state;
        EXPECT_EQ(animation.reactionPose.stateKey, c.stateKey);
        // The bit follows the release value alone: it is cleared on a carrier and off one, and it
        // stays when only a state key is given.
        EXPECT_EQ((body.ownerFlags & 0x02) == 0, c.releasesPhysics) << std::hex << c.state;
    }
    Entity::SetPhysicalBody(character, nullptr);
    character->carrierHandle = EntityHandle{};
}

// On a carrier, a state that holds the owner to an entity keeps the owner's body on that
// entity's part, unless the reaction releases the owner; without the carrier nothing holds.
TEST_F(HitReactTest, OnACarrierTheLeftStatesAttachmentHoldsTheBodyToItsPart) {
    constexpr uint64_t kAttachmentTag = 0xc28c062e5c4b9813;
    WorldEntity carrier;
    WorldEntity seat;
    PhysicalBody seatBody;
    seatBody.partCount = 1;
    Entity::SetPhysicalBody(&seat, &seatBody);
    PhysicalBody body;
    Entity::SetPhysicalBody(character, &body);
    AnimState leaving{0x3e47, 0.0f, 0, 0.0f};
    // The attachment hangs on the state and not on the owner, so it counts only while this state
    // is the graph's active one.
    ASSERT_TRUE(StateAttachments::Attach(&leaving, kAttachmentTag, &seat));
    const struct {
        const char* what;
        bool carried;
        uint8_t release;
        bool attached;
        AnimState* state;
    } cases[] = {{"carried", true, 0, true, &leaving},
                 {"released", true, 1, false, &leaving},
                 {"not carried", false, 0, false, &leaving},
                 {"carried, nothing attached", true, 0, false, nullptr}};
    // Each row starts with the body attached to nothing and with both flags set, so a result
    // cannot be left over from the row before.
    for (const auto& k : cases) {
        animation.graph.activeState = k.state;
        character->carrierHandle = k.carried ? carrier.GetHandle() : EntityHandle{};
        body.attachedTo = nullptr;
        body.flags = PhysicalBody::kFollowsAnimation | PhysicalBody::kAttached;
        component->ragdollActive = 0;
        ReactionStartRecord record;
        record.clip = kClipB;
        record.physicsRelease = k.release;
        CharacterComponent3::Play(component, record);
        // Being carried is enough for this, with or without an attachment and even when the
        // reaction releases the owner.
        EXPECT_EQ(component->ragdollActive, k.carried ? 1 : 0)
            << "only a carried owner goes limp: " << k.what;
        EXPECT_EQ(body.attachedTo, k.attached ? &seatBody.parts[0] : nullptr) << k.what;
        // The two results go together: when the body is put on the seat's part, kAttached is
        // cleared, and when it is not, the flag stays as it was.
        EXPECT_EQ((body.flags & PhysicalBody::kAttached) == 0, k.attached) << k.what;
    }
    // The attachments are kept outside the test and refer to its local state and seat, so they are
    // dropped here.
    StateAttachments::Reset();
    animation.graph.activeState = nullptr;
    character->carrierHandle = EntityHandle{};
    Entity::SetPhysicalBody(character, nullptr);
    Entity::SetPhysicalBody(&seat, nullptr);
}

// Held by the character its ride component is on, before the carrier handle names it: the held
// state, and physics no longer drives the body.
TEST_F(HitReactTest, PlayOnAnOwnerItsRideComponentHoldsChoosesTheHeldState) {
    Character carrier;
    WorldEntity notACharacter;
    character->componentTable = CharacterComponentTable::Create();
    CharacterComponent15* ride = CharacterComponent15::Create(character);
    // From here the table owns the ride component, so deleting the table at the end is enough, and
    // deleting the component as well would free it twice.
    ComponentTable::Set(character->componentTable, CharacterComponent15::kSlot, ride);
    PhysicalBody body;
    Entity::SetPhysicalBody(character, &body);
    // Only a carrier that is a Character counts. A plain entity gives the same state as no carrier
    // at all and leaves physics in charge of the body.
    const struct {
        const WorldEntity* on;
        uint64_t state;
    } cases[] = {
        {&carrier, 0xb0c39cbf4f0c8b0b}, {&notACharacter, 0x44b587fec5b6de77}, {nullptr, 0x44b587fec5b6de77}};
    for (const auto& c : cases) {
        ride->carrier = c.on != nullptr ? c.on->GetHandle() : EntityHandle{};
        body.ownerFlags = 0x02;
        ReactionStartRecord record;
        record.clip = kClipB;
        CharacterComponent3::Play(component, record);
        EXPECT_EQ(component->main.key, c.state) << std::hex << c.state;
        EXPECT_EQ((body.ownerFlags & 0x02) == 0, c.on == &carrier);
    }
    Entity::SetPhysicalBody(character, nullptr);
    delete character->componentTable;  // with the ride component
    character->componentTable = nullptr;
}

TEST_F(HitReactTest, DirectStartsRefuseWhileReactingOrOutOfRangeAndRespectPriorities) {
    std::vector<HitReactionDef> defs{MakeDef(kClipA), MakeDef(kClipB)};
    // One key with two definitions, so indices 0 and 1 are valid, 2 is one past the end, and key
    // 0x11 is missing altogether.
    FileSets({0x10}, {HitReactionSet{2, defs.data()}});
    const uint64_t table = CharacterComponent3::kFallbackHitTable;
    // None of these three calls returns a result, so the refusal is read from currentDef, which
    // must stay null.
    CharacterComponent3::StartFromSet(component, table, 0x10, 2, 1.0f, nullptr, false);
    CharacterComponent3::StartFromSet(component, table, 0x11, 0, 1.0f, nullptr, false);
    CharacterComponent3::StartFromSetTimed(component, table, 0x11, 0, 0.0f, 5, nullptr);
    EXPECT_EQ(component->currentDef, nullptr);
    CharacterComponent3::StartFromSet(component, table, 0x10, 1, 0.7f, nullptr, false);
    EXPECT_EQ(component->currentDef, &defs[1]);
    // The fourth argument ends up as the release point, in place of the one the definition would
    // give.
    EXPECT_FLOAT_EQ(component->releasePoint, 0.7f);
    // This start carries no priority, so it gives way to a reaction under way whatever that is.
    CharacterComponent3::StartFromSet(component, table, 0x10, 0, 1.0f, nullptr, false);
    EXPECT_EQ(component->currentDef, &defs[1]) << "refused while reacting";

    // Timed starts give way only to a higher priority, and never past the held item's.
    CharacterComponent3::Reset(component);
    CharacterComponent3::StartFromSetTimed(component, table, 0x10, 0, 0.0f, 5, nullptr);
    EXPECT_EQ(component->requestPriority, 5u);
    EXPECT_EQ(component->started, 1);
    EXPECT_EQ(component->fullDef, &defs[0]);
    EXPECT_EQ(component->lastRequestTime, clock.now);
    EXPECT_EQ(animation.carriedFlag, 0) << "mirrored only with the option";
    // An equal priority is not enough: 5 against 5 leaves the first definition in place, while 6
    // against 5 below replaces it.
    CharacterComponent3::StartFromSetTimed(component, table, 0x10, 1, 0.0f, 5, nullptr);
    EXPECT_EQ(component->currentDef, &defs[0]);
    // The table points into this vector, so the change is seen at the next start without filing
    // the set again.
    defs[1].options = HitReactionDef::kOptionMirror;
    CharacterComponent3::StartFromSetTimed(component, table, 0x10, 1, 0.0f, 6, nullptr);
    EXPECT_EQ(component->currentDef, &defs[1]);
    EXPECT_EQ(animation.carriedFlag, 1);
    HeldItem item{};
    item.reactionPriority = 6;
    character->held = &item;
    // 7 would beat the 6 under way, but the held item allows no more than 6. With the item gone
    // this limit no longer applies.
    CharacterComponent3::StartFromSetTimed(component, table, 0x10, 0, 0.0f, 7, nullptr);
    EXPECT_EQ(component->currentDef, &defs[1]) << "the held item's priority is lower";
    character->held = nullptr;
}

TEST_F(HitReactTest, EndReactionFollowsTheTargetMode) {
    HitReactionDef def = MakeDef(kClipA);
    component->fullDef = &def;
    for (uint8_t mode : {0, 1, 6}) {
        // Stopped before each mode, so a recovery left playing by another mode cannot count for
        // this one.
        AnimRequest::Stop(&component->recovery, &animation);
        const int32_t notices = Entity::CountAnimStartNotices(character);
        def.targetMode = mode;
        CharacterComponent3::EndReaction(component);
        // Each mode ends in its own way: 0 does neither, 1 files a start notice, and 6 plays the
        // recovery state.
        EXPECT_EQ(Entity::CountAnimStartNotices(character) - notices, mode == 1 ? 1 : 0) << int(mode);
        EXPECT_EQ(component->recovery.status == AnimRequest::kPlaying, mode == 6) << int(mode);
    }
    EXPECT_EQ(component->recovery.key, CharacterComponent3::kRecoveryState);
    // The recovery fades in over the time the reaction takes to fade out, so the two blends cover
    // each other.
    EXPECT_FLOAT_EQ(component->recovery.blendIn, def.blendOutTime);
    // A target object that no longer resolves: the recovery plays, and the binding is gone.
    AnimRequest::Stop(&component->recovery, &animation);
    def.targetMode = 3;
    // No object with this id exists here, so looking it up fails. UINT32_MAX is the value for no
    // target, and leaving the old id would make later calls look for it again.
    component->targetObjectId = 12345;
    CharacterComponent3::EndReaction(component);
    EXPECT_EQ(component->recovery.status, AnimRequest::kPlaying);
    EXPECT_EQ(component->targetObjectId, UINT32_MAX);
}

// Leaves a pattern where the next call's locals will lie, so a request record that call forgets
// to fill shows as noise rather than as the zeros a fresh stack happens to hold.
[[gnu::noinline]] void SoilTheStack() {
    // The writes are volatile so the compiler cannot drop them as unused. Being kept out of line,
    // the function has a frame of its own, which is released on return and lies where the next
    // call's frame will be.
    volatile unsigned char noise[16384];
    for (auto& byte : noise) byte = 0xa5;
}

TEST_F(HitReactTest, AHoldNeedsAReadyOwnerAndEndsAtItsTime) {
    // Without bit 0x20 in the owner's reaction flags the hold is refused. The call is then
    // repeated with only that bit added.
    EXPECT_FALSE(CharacterComponent3::StartHold(component, 2.0f, 0x400));
    character->reactionFlags |= 0x20;
    // Called directly before StartHold, since another call in between could overwrite the pattern.
    SoilTheStack();
    ASSERT_TRUE(CharacterComponent3::StartHold(component, 2.0f, 0x400));
    // GameTime counts in units of 2^-32 seconds, so a hold of 2.0 seconds ends 2 shifted left by
    // 32 after now.
    EXPECT_EQ(component->holdUntil, clock.now + (GameTime{2} << 32));
    EXPECT_EQ(component->main.key, 0x1791d44c541d1acu);
    // The hold plays on the base layer, from its start, without a target or a mode of its own.
    EXPECT_EQ(component->main.mode, 0);
    EXPECT_EQ(component->main.layer, 0);
    EXPECT_EQ(component->main.follow, 0);
    EXPECT_EQ(component->main.hasTarget, 0);
    EXPECT_EQ(component->main.startTime, 0.0f);
    EXPECT_EQ(component->currentHitType, 0x400);
    EXPECT_EQ(component->interruptFlag, 1);
}

TEST_F(HitReactTest, OnlyAHitOfTheClipTypeKeepsItsClipAndTheNextReactionForgetsIt) {
    FileOne(MakeDef(kClipA));
    HitInfo hit = MakeHit();
    hit.hitType = 0x200000;
    // The result is not checked, because only the clip that is remembered matters here.
    React(hit);
    EXPECT_EQ(component->typeXClip, kClipA);
    CharacterComponent3::Reset(component);
    hit.hitType = 16;
    React(hit);
    // Read after both the reset and the second reaction, so this shows that the clip is gone by
    // then and not which of the two removed it.
    EXPECT_EQ(component->typeXClip, 0u);
}

TEST_F(HitReactTest, AKeyListReactionAsksForTheSlotControllerInTheBanksItsDefinitionNames) {
    ControllerSlots* slots = character->controllerSlots;
    ASSERT_NE(slots, nullptr);
    constexpr uint64_t kReactionController = 0xc92e387fc4a96e1d;
    ControllerRequest before;
    before.type = 0x16a962aeb1c17010;  // another registered controller, so a request shows
    struct Case {
        uint8_t requestA;
        uint8_t requestB;
        bool bankA;
        bool bankB;
    };
    // Request A alone is bank B's slot, request B alone bank A's, both are both.
    const Case cases[] = {{0, 0, false, false}, {1, 0, false, true}, {0, 1, true, false}, {1, 1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.requestA) << int(c.requestB));
        // Slot 4 of both banks is filled again for each case, because the case before may have
        // left the reaction controller there.
        ControllerSlots::ActivateBankA(slots, 4, before, -1.0f);
        ControllerSlots::ActivateBankB(slots, 4, before, -1.0f, false);
        CharacterComponent3::Reset(component);
        HitReactionDef def = MakeDef(kClipA);
        def.slotRequestA = c.requestA;
        def.slotRequestB = c.requestB;
        FileOne(def);
        // FileOne assigns to table_ in place, so both registrations share one address and the key
        // list sees the definition just filed.
        HitReactionTable::Register(CharacterComponent3::kFallbackKeyListTable, &table_);
        const HitInfo hit = MakeHit();
        CharacterComponent3::ReactToKeyList(component, &hit, false);
        EXPECT_EQ(slots->bankA[4].type == kReactionController, c.bankA);
        EXPECT_EQ(slots->bankB[4].type == kReactionController, c.bankB);
    }
    HitReactionTable::Register(CharacterComponent3::kFallbackKeyListTable, nullptr);
    // Empties the slot in both banks, whichever controller the last case left there.
    ControllerSlots::ResetBothBanks(slots, 4);
}

TEST_F(HitReactTest, TheDefaultStartPlaysAndTheExtraStartDropsTheRequestLayers) {
    // No table is filed at this point: the default start needs no definition and no hit.
    CharacterComponent3::StartDefault(component);
    EXPECT_EQ(component->main.status, AnimRequest::kPlaying);

    const uint32_t clears = animation.graph.layerClears;
    CharacterComponent3::PlayExtra(component);
    // The count is compared with the one taken just before, since the default start may have
    // cleared layers as well.
    EXPECT_EQ(animation.graph.layerClears, clears + 1);
}

TEST_F(HitReactTest, AKeyListHitWithoutACandidateAsksForTheDefaultPoseWhileReacting) {
    ASSERT_TRUE(AnimRequest::Play(&component->additiveB, &animation, kClipA, 0, 0.2f, 0.2f, 0, 1.0f, false));
    const HitInfo hit = MakeHit();
    EXPECT_FALSE(CharacterComponent3::ReactToKeyList(component, &hit, false));
    // The reset stopped every channel first, so the owner no longer reacts: nothing asked.
    EXPECT_EQ(Entity::GetReactionState(character).defaultPoseRequests, 0u);

    HitReactionDef def = MakeDef(kClipB);
    def.tag = 0x7a9;
    one_ = def;
    // Filed under the second fixed key only, so the search has to go on past the first key, which
    // has no set.
    FileSets({CharacterComponent3::kReactionKeys[1]}, {HitReactionSet{1, &one_}});
    HitReactionTable::Register(CharacterComponent3::kFallbackKeyListTable, &table_);
    EXPECT_TRUE(CharacterComponent3::ReactToKeyList(component, &hit, false));
    EXPECT_EQ(component->fullDef, &one_);
    EXPECT_EQ(component->main.key, 0x44b587fec5b6de77u);
    // Two calls were made and the total is one, so the call that found no candidate asked for no
    // release.
    EXPECT_EQ(character->heldReleaseRequests, 1u);
    HitReactionTable::Register(CharacterComponent3::kFallbackKeyListTable, nullptr);
}

TEST_F(HitReactTest, AKeyListStartCarriesItsMirrorAndOnACarrierTheCarriedTag) {
    WorldEntity carrier;
    HitReactionDef def = MakeDef(kClipB);
    // Kind 1 is additive and would make React return false. Through the key list the same kind
    // plays on the main channel and the call returns true.
    def.kind = 1;
    def.options = HitReactionDef::kOptionMirror;
    def.secondBlendTime = 0.35f;
    one_ = def;
    FileSets({CharacterComponent3::kReactionKeys[0]}, {HitReactionSet{1, &one_}});
    HitReactionTable::Register(CharacterComponent3::kFallbackKeyListTable, &table_);
    character->carrierHandle = carrier.GetHandle();
    HitInfo hit = MakeHit();
    hit.hitFlags = 0x30;
    EXPECT_TRUE(CharacterComponent3::ReactToKeyList(component, &hit, false));
    EXPECT_EQ(component->currentDef, &one_);
    EXPECT_EQ(component->fullDef, nullptr) << "only a full-body definition is kept as the full one";
    // The hit's flags belong to the full definition. As none is kept here, 0x30 must not be stored
    // either.
    EXPECT_EQ(component->fullHitFlags, 0u);
    EXPECT_EQ(animation.carriedResource, kClipB);
    EXPECT_EQ(animation.carriedFlag, 1);
    EXPECT_EQ(character->reactionTag, 0x4b3ebabeeb2ad1c1u);
    // The same state that Play chooses for a released owner on a carrier; the carrier decides here
    // as well.
    EXPECT_EQ(component->main.key, 0x852511d6ad7e87bau);
    // The carrier is a local, so the handle and the tag that came with it are cleared before it
    // goes.
    character->carrierHandle = EntityHandle{};
    character->reactionTag = 0;
    HitReactionTable::Register(CharacterComponent3::kFallbackKeyListTable, nullptr);
}

TEST_F(HitReactTest, NamedActionsPlayForTheirOwnersOnHeavyHitsOnly) {
    AnimClip actionA = MakeClip(0xa026905a097dfb3c);
    AnimClip actionB = MakeClip(0x29a7d6b0210b001e);
    File(&actionA);
    File(&actionB);
    // The rows pair an owner id with a hit type. 2048, 4096 and 8192 count as heavy and 1024 does
    // not, and an id that differs only in its last digit gets no action even on a heavy hit.
    struct Case {
        uint64_t scriptId;
        int32_t hitType;
        uint64_t action;  // 0: no named action
    } cases[] = {{0xd47fe91ae7415fac, 2048, 0xa026905a097dfb3c},
                 {0xd47fe91ae7415fac, 4096, 0xa026905a097dfb3c},
                 {0xd47fec1ae74164c5, 8192, 0x29a7d6b0210b001e},
                 {0xd47fec1ae74164c5, 1024, 0},
                 {0xd47fe91ae7415fad, 4096, 0}};
    for (const Case& c : cases) {
        // Cleared for each row, so a row without an action is seen to play nothing instead of
        // showing the clip of the row before.
        animation.carriedResource = 0;
        character->scriptId = c.scriptId;
        HitInfo hit = MakeHit();
        hit.hitType = c.hitType;
        // The last argument is true here and false in the tests of the key list. No table is
        // filed, so a true result can come only from the named action.
        EXPECT_EQ(CharacterComponent3::ReactToKeyList(component, &hit, true), c.action != 0) << c.hitType;
        EXPECT_EQ(CharacterComponent3::StartNamedActionForOwner(component, hit), c.action != 0) << c.hitType;
        EXPECT_EQ(animation.carriedResource, c.action) << c.hitType;
        // The main channel still holds the values of an earlier row, so the checks below would say
        // nothing about this one.
        if (c.action == 0) continue;
        EXPECT_EQ(component->main.key, 0x44b587fec5b6de77u);
        EXPECT_FLOAT_EQ(component->main.blendIn, 0.0f) << "a named action cuts in";
        EXPECT_FLOAT_EQ(component->releasePoint, 1.0f);
    }
    // An action whose clip is missing plays nothing.
    AnimClips::Reset();
    // The reset dropped the action clips as well. One other clip is filed again, so the refusal
    // comes from the missing action and not from an empty store.
    File(&clipA);
    character->scriptId = 0xd47fe91ae7415fac;
    HitInfo hit = MakeHit();
    hit.hitType = 4096;
    EXPECT_FALSE(CharacterComponent3::StartNamedActionForOwner(component, hit));
}

TEST_F(HitReactTest, APartialTablePlaysItsNearestEntryBesideAnAdditiveReaction) {
    const PartialReactionEntry entries[] = {
        {0x9a1, 0, Vec4{0.0f, 1.0f, 0.0f, 1.0f}},
        {0x9a2, 0, Vec4{0.0f, 0.2f, 0.0f, 1.0f}},
        {0x9a3, 0, Vec4{0.0f, 3.0f, 0.0f, 1.0f}},
    };
    const PartialReactionTable partial{3, entries};
    PartialReactionTable::Register(0x9a, &partial);
    // Set once for the whole test. Reset stops the channel but keeps this table, which is why the
    // later hit of type 16 still finds an entry.
    CharacterComponent3::SetPartialTable(component, 0x9a, 0.5f);
    HitReactionDef def = MakeDef(kClipA);
    def.kind = 1;
    FileOne(def);
    HitInfo hit = MakeHit();
    // The hit lies at height 0.3, at distances 0.7, 0.1 and 2.7 from the three entries, so the
    // second one, 0x9a2, is nearest.
    hit.position = Vec4{0.0f, 0.3f, 0.0f, 1.0f};
    // False although two channels start: neither a partial nor an additive reaction counts as
    // full-body.
    EXPECT_FALSE(React(hit));
    EXPECT_EQ(component->partial.status, AnimRequest::kPlaying);
    EXPECT_EQ(animation.reactionPose.partialKey, 0x9a2u);
    EXPECT_EQ(component->additiveA.status, AnimRequest::kPlaying);
    // A hit type that takes no partial reaction plays only the additive one.
    CharacterComponent3::Reset(component);
    hit.hitType = 0x8000;
    EXPECT_FALSE(React(hit));
    // The definition still plays, so the hit type shuts out only the partial channel.
    EXPECT_EQ(component->partial.status, AnimRequest::kIdle);
    EXPECT_EQ(component->additiveA.status, AnimRequest::kPlaying);
    // With no definition to play, a hit still plays its partial reaction, unless its type
    // takes none.
    HitReactionTable::Register(CharacterComponent3::kFallbackHitTable, nullptr);
    for (const auto& [type, plays] :
         {std::pair{16, true}, std::pair{0x100000, false}, std::pair{0x80000, false}}) {
        CharacterComponent3::Reset(component);
        hit.hitType = type;
        EXPECT_FALSE(React(hit));
        EXPECT_EQ(component->partial.status == AnimRequest::kPlaying, plays) << type;
    }
    // The table and its entries are locals, so the registration ends with the test.
    PartialReactionTable::Register(0x9a, nullptr);
}

// With the developer trace on, a partial reaction leaves one trace marker for its owner; a
// marker its carrier holds already stands for it; with the trace off none is made.
TEST_F(HitReactTest, TheDeveloperTraceLeavesOneMarkerForAPartialReaction) {
    const PartialReactionEntry entries[] = {{0x9a1, 0, Vec4{0.0f, 1.0f, 0.0f, 1.0f}}};
    const PartialReactionTable partial{1, entries};
    PartialReactionTable::Register(0x9a, &partial);
    CharacterComponent3::SetPartialTable(component, 0x9a, 0.5f);
    HitReactionTable::Register(CharacterComponent3::kFallbackHitTable, nullptr);
    // Starts from an empty store, so the count of live objects below belongs to the markers alone.
    TypedObjects::Reset();
    HitInfo hit = MakeHit();
    hit.hitType = 16;
    const auto markers = [this] {
        return TypedObjects::FindOwned(character, HitReactionDeveloper::kTraceMarkerType) != nullptr;
    };
    React(hit);
    EXPECT_FALSE(markers()) << "the trace is off";
    HitReactionDeveloper::gTracePartial = 1;
    // Two reactions in a row: the second must find the marker of the first and add none.
    for (int32_t i = 0; i < 2; ++i) {
        CharacterComponent3::Reset(component);
        React(hit);
    }
    EXPECT_TRUE(markers());
    EXPECT_EQ(TypedObjects::LiveCount(), 2) << "one marker: its entry and its value";
    // A carrier that holds a marker already: none more for the owner.
    TypedObjects::Reset();
    WorldEntity carrier;
    // With the store emptied, the owner has no marker of its own, so only the carrier's can keep a
    // new one from being made.
    character->carrierHandle = carrier.GetHandle();
    TypedObjectRequest request;
    // The marker is made for the carrier and not for the owner, so the lookup on the owner keeps
    // finding nothing.
    TypedObjectRequest::Init(&request, 0x19097f51417c39d2, &carrier);
    request.type = HitReactionDeveloper::kTraceMarkerType;
    ASSERT_NE(TypedObject::Create(0, &request), nullptr);
    CharacterComponent3::Reset(component);
    React(hit);
    EXPECT_FALSE(markers());
    // The switch is global and would make later tests leave markers too.
    HitReactionDeveloper::gTracePartial = 0;
    character->carrierHandle = EntityHandle{};
    TypedObjects::Reset();
    PartialReactionTable::Register(0x9a, nullptr);
}

TEST_F(HitReactTest, AMirroredStartCarriesItsFlagAndAMoveModeNoticeTakesTheOwnersMode) {
    ReactionStartRecord record;
    record.clip = kClipA;
    record.mirror = 1;
    record.noticeKind = 2;
    ASSERT_TRUE(CharacterComponent3::PlayWithNotice(component, record));
    EXPECT_EQ(animation.carriedFlag, 1);
    AnimStartNotice notice;
    ASSERT_TRUE(Entity::GetLastAnimStartNotice(character, &notice));
    // Kind 2 is only a request: the notice carries the owner's current move mode in its place.
    // Kind 1 becomes the fixed value 3 further down.
    EXPECT_EQ(notice.kind, Locomotion::GetCurrentMoveMode(character));
    record.noticeKind = 1;
    ASSERT_TRUE(CharacterComponent3::PlayWithNotice(component, record));
    ASSERT_TRUE(Entity::GetLastAnimStartNotice(character, &notice));
    EXPECT_EQ(notice.kind, 3);
    EXPECT_EQ(CharacterComponent3::PlayAdditiveB(component, kClipB, 0.6f), 1);
    EXPECT_EQ(component->additiveB.key, kClipB);
    // Taken away to reach the branches without an owner, and put back at the end of the test.
    component->entity = nullptr;
    EXPECT_EQ(CharacterComponent3::PlayAdditiveB(component, kClipB, 0.6f), 0) << "nothing to play on";
    // Without an owner the play paths do nothing.
    CharacterComponent3::Play(component, record);
    EXPECT_FALSE(CharacterComponent3::PlayWithNotice(component, record));
    component->entity = character;
}

TEST_F(HitReactTest, TargetModesThreeAndFourBindTheOwnersTargetOfTheirKind) {
    EngineObject target{};
    target.id = 4321;
    Entity::SetTargetObject(character, &target);
    // Mode 4 takes a target of kind 4 and mode 3 one of kind 0. Crossed over, the target is there
    // but is not bound.
    struct Case {
        uint8_t mode;
        uint8_t kind;
        bool bound;
    } cases[] = {{3, 4, false}, {4, 4, true}, {3, 0, true}, {4, 0, false}};
    for (const auto& [mode, kind, bound] : cases) {
        target.kind = kind;
        CharacterComponent3::Reset(component);
        // Written by hand, so an id bound in the row before cannot pass for a binding made in this
        // one.
        component->targetObjectId = UINT32_MAX;
        const int32_t notices = Entity::CountAnimStartNotices(character);
        HitReactionDef def = MakeDef(kClipA);
        def.targetMode = static_cast<uint8_t>(mode);
        FileOne(def);
        ASSERT_TRUE(React(MakeHit()));
        EXPECT_EQ(component->targetObjectId, bound ? 4321u : UINT32_MAX) << int(mode) << int(kind);
        // Unbound, the start is announced with the first notice instead.
        EXPECT_EQ(Entity::CountAnimStartNotices(character) - notices, bound ? 0 : 1) << int(mode);
    }
    Entity::SetTargetObject(character, nullptr);
}

TEST_F(HitReactTest, InTheProtectionWindowOfAnAdditiveReactionOnlyPermittedDefinitionsReact) {
    HitReactionDef current = MakeDef(kClipB);
    // The window lasts five seconds from lastReactionTime. That is set to now below, so the hit
    // arrives after zero seconds, well inside it.
    current.reHitTime = 5.0f;
    HitReactionDef permitted = MakeDef(kClipA);
    permitted.allowInWindowKind24 = 1;  // allowed in the window of a kind-2 or kind-4 reaction
    // The permission covers kinds 2 and 4. With a current reaction of kind 0 the same definition
    // is refused.
    for (const auto& [kind, reacts] : {std::pair{2, true}, std::pair{4, true}, std::pair{0, false}}) {
        CharacterComponent3::Reset(component);
        current.kind = static_cast<uint8_t>(kind);
        component->currentDef = &current;
        component->lastReactionTime = clock.now;
        FileOne(permitted);
        EXPECT_EQ(React(MakeHit()), reacts) << kind;
    }
}

class RefusingModule : public BehaviourModule {
public:
    bool PermitsAction() override { return false; }
};

TEST_F(HitReactTest, AnActiveModuleThatRefusesKeepsTheChosenReactionUnplayed) {
    FileOne(MakeDef(kClipA));
    RefusingModule module;
    character->activeModule = &module;
    EXPECT_FALSE(React(MakeHit()));
    // fullDef is set before the module is asked, so it can name a definition that never played.
    // Whether a reaction runs has to be read from started or from the channel.
    EXPECT_EQ(component->fullDef, &one_) << "chosen all the same";
    EXPECT_EQ(component->main.status, AnimRequest::kIdle);
    EXPECT_EQ(component->started, 0);
    // The module is a local, and the owner outlives it until the fixture's teardown, so the
    // pointer is cleared here.
    character->activeModule = nullptr;
}

TEST_F(HitReactTest, HostilityToTeamTwoTakesAnyOtherModeToTwo) {
    FileOne(MakeDef(kClipA));
    character->team = 1;
    // Mode 3 is set first to show that hostility replaces a mode chosen earlier and does not
    // merely fill in an unset one.
    character->modeCode = 3;
    TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, true);
    ASSERT_TRUE(React(MakeHit()));
    EXPECT_EQ(character->modeCode, 2);
    TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, false);
}

TEST(HitReactionTurn, AVariantTurnsByWhereItsTargetStandsAndNeedsItsTurnTable) {
    CharacterVariantE owner;
    EntityClock clock{};
    owner.clock = &clock;
    AnimationComponent animation{};
    Entity::SetAnimationComponent(&owner, &animation);
    CharacterComponent3* component = CharacterComponent3::Create(&owner);
    VariantTurnEntry turns[VariantRequiredEntry::kTurnEntryCount] = {};
    AnimClip clips[VariantRequiredEntry::kTurnEntryCount];
    // Each row's clip is 0x700 plus its index, so the last digit of the clip that plays names the
    // row taken.
    for (int32_t i = 0; i < VariantRequiredEntry::kTurnEntryCount; ++i) {
        turns[i] = {0x700u + static_cast<uint64_t>(i), 0.1f * static_cast<float>(i), 0.0f};
        clips[i] = MakeClip(turns[i].clip);
        AnimClips::File(&clips[i]);
    }
    // Without an entry there is no turn table to read, and the start is refused.
    EXPECT_FALSE(CharacterComponent3::StartTurn(component, false, nullptr)) << "no entry";
    VariantRequiredEntry entry;
    entry.turnTable = turns;
    owner.requiredEntry = &entry;
    WorldEntity target;
    // A target along +z takes row 8 and one along -z row 9. One mostly to the side takes row 6 at
    // +x and row 7 at -x.
    struct Case {
        Vec4 at;
        uint64_t clip;
    } cases[] = {{{0.0f, 0.0f, 5.0f, 1.0f}, 0x708},
                 {{0.0f, 0.0f, -5.0f, 1.0f}, 0x709},
                 {{5.0f, 0.0f, 1.0f, 1.0f}, 0x706},
                 {{-5.0f, 0.0f, 1.0f, 1.0f}, 0x707}};
    for (const Case& c : cases) {
        target.transform.position = c.at;
        ASSERT_TRUE(CharacterComponent3::StartTurn(component, false, &target));
        EXPECT_EQ(component->turnRecord.clip, c.clip);
        EXPECT_EQ(animation.carriedResource, c.clip);
    }
    EXPECT_EQ(component->currentHitType, CharacterComponent3::kTurnHitType);
    EXPECT_EQ(component->started, 1);
    // Without a target there is no direction to turn to, and the row comes from the flag and the
    // stance: row 2 here, and row 4 with the flag and stance 1.
    ASSERT_TRUE(CharacterComponent3::StartTurn(component, false, nullptr));
    EXPECT_EQ(component->turnRecord.clip, 0x702u);
    component->stance = 1;
    ASSERT_TRUE(CharacterComponent3::StartTurn(component, true, nullptr));
    EXPECT_EQ(component->turnRecord.clip, 0x704u);
    // With stance 1 and the flag false the choice falls on row 5. A clip of zero marks the row as
    // empty, so the turn is refused and no other row stands in.
    turns[5].clip = 0;
    EXPECT_FALSE(CharacterComponent3::StartTurn(component, false, nullptr));
    // The component was made for this owner, so it goes first, before the state filed for the
    // owner is forgotten.
    delete component;
    Entity::ForgetState(&owner);
    AnimClips::Reset();
}

}  // namespace
