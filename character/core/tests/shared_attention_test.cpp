/*
 * Exercises how characters pass attention on to one another, along with a few neighbouring
 * character queries. The first fixture builds a shared request with three members whose knowledge
 * just records what it is told, so a share can be read back from the members' shared fields and
 * from the posted records. The second places a caller, its subject and a player in a small world
 * where the lost-target call goes out, and the cases then alter one condition at a time. The gauge
 * is drawn from that same check, so its case reuses the fixture. Clock, camera, local team and
 * gauge switch are global, so the cases set what they rely on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/core/debug_gauge.h"
#include "engine/actors/blocked_state.h"
#include "engine/actors/focus_source.h"
#include "engine/events/shared_request.h"
#include "engine/render/camera.h"
#include "engine/render/debug_overlay.h"
#include "engine/world/entity_now.h"
#include "events/family_b_entity.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/events/event_post.h"
#include "options/local_player_team.h"
#include "options/team_index.h"
#include "world/tests/world_fixture.h"

namespace {

constexpr uint64_t kRoleBit0 = 0xfbf1ac4d96ebd022;
constexpr uint64_t kRoleBit4 = 0xe2ade553030cf5cb;

// Perceive stores the fields the cases compare, one element in each list per call, so the length
// of a list counts the records posted since it was last cleared.
class RecordingKnowledge : public ActorKnowledge {
public:
    RecordingKnowledge() : ActorKnowledge(0) {}
    void Perceive(const TrackedRecord* record) override {
        // The cast is unchecked: a record that reaches this class has to be a TrackedRecordB.
        const auto* b = static_cast<const TrackedRecordB*>(record);
        kinds.push_back(b->kind);
        subjects.push_back(b->perception.subjectHandle);
        flags.push_back(b->flags);
    }
    std::vector<int32_t> kinds;
    std::vector<EntityHandle> subjects;
    std::vector<uint8_t> flags;
};

class Member : public Character {
public:
    // Sharing through the coordinator finds a member's request by way of this handler, so a case
    // has to bind it to the request it wants reached.
    EntityRequestHandler* GetFamilyBEntity() override { return &participant; }
    bool IsActionBlocked() const override { return blocked; }
    FamilyBEntity participant;
    RecordingKnowledge records;
    bool blocked = false;
};

class SharedAttention : public ::testing::Test {
protected:
    void SetUp() override {
        // Times carry whole units in the upper 32 bits, so this is 900 units.
        GetEntityClock()->now = GameTime{900} << 32;
        request_.id = SharedRequest::NextId();
        // Bit 0 lets holders of kRoleBit0 share. The leader below is named by script id, not by
        // index, which makes member 0, with id 1, the leader.
        request_.roleBits = 0x01;
        request_.leaderId = 1;
        for (uint64_t id = 1; id <= 3; ++id) {
            members_.push_back(std::make_unique<Member>());
            Member* m = members_.back().get();
            m->scriptId = id;
            m->flags &= static_cast<uint8_t>(~0x01);  // the character takes part in events
            m->knowledge = &m->records;
            m->transform.position = {static_cast<float>(id), 0.0f, 0.0f, 1.0f};
            SharedRequest::AddMember(&request_, m, kRoleBit0);
        }
    }
    void TearDown() override {
        // The records are a part of the member itself, not a separate allocation, so the character
        // has to let go of them before its destructor would treat them as knowledge it owns.
        for (auto& m : members_) m->knowledge = nullptr;
    }
    Member* M(int32_t i) { return members_[static_cast<size_t>(i)].get(); }
    bool Share(int32_t sharer, bool announce) {
        return Character::ShareWithActivity(SharedRequestHandle::For(&request_), M(sharer), announce);
    }

    SharedRequest request_;
    std::vector<std::unique_ptr<Member>> members_;
};

TEST_F(SharedAttention, ARoleThatMayNotShareChangesNoMember) {
    request_.members[1].roleKey = 0x1234;  // not one of the seven
    EXPECT_FALSE(Share(1, true));
    request_.members[1].roleKey = kRoleBit4;  // its bit clear
    EXPECT_FALSE(Share(1, true));
    request_.id = 0;
    // The role is put back to one that may share, so that the zero id alone is left to refuse.
    request_.members[1].roleKey = kRoleBit0;
    EXPECT_FALSE(Share(1, true)) << "a request that is not live";
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(M(i)->sharedSourceId, 0u) << i;
}

// Member 1 has script id 2 while the leader is 1, so its share leaves a copy in the others, its
// transform included, and posts nothing yet. The false answer means that no event was raised, not
// that nothing was shared.
TEST_F(SharedAttention, ANonLeadersShareCopiesIntoEveryMemberWhoPostLaterOnce) {
    M(1)->transform.position.z = 7.0f;
    EXPECT_FALSE(Share(1, true));
    for (const int32_t i : {0, 2}) {
        EXPECT_EQ(M(i)->sharedSourceId, 2u);
        EXPECT_EQ(M(i)->sharedPosted, 0);
        EXPECT_EQ(M(i)->sharedSecondHand, 0);
        EXPECT_EQ(M(i)->reference.transform.position.z, 7.0f);
        EXPECT_TRUE(M(i)->records.kinds.empty());
    }
    EXPECT_EQ(M(1)->sharedSourceId, 0u) << "the sharer itself is skipped";
    // The first call finds sharedPosted at 0, posts a record of kind 3 and sets it to 1; the
    // second finds 1 and posts nothing, so one element is left.
    Character::PostSharedAttention(M(0));
    Character::PostSharedAttention(M(0));
    EXPECT_EQ(M(0)->records.kinds, std::vector<int32_t>{3});
    EXPECT_EQ(M(0)->records.flags, std::vector<uint8_t>{TrackedRecordB::kHeard}) << "heard, not gated";
    EXPECT_EQ(M(0)->sharedPosted, 1);
}

TEST_F(SharedAttention, ALeaderPostsRecordsAndRaisesOneEventWhenAnnouncing) {
    // A leader's share posts at once, so sharedPosted is 1 straight away and the members need no
    // later PostSharedAttention.
    EXPECT_FALSE(Share(0, false));
    for (const int32_t i : {1, 2}) {
        EXPECT_EQ(M(i)->records.kinds, std::vector<int32_t>{3}) << i;
        EXPECT_EQ(M(i)->records.subjects[0], M(0)->GetHandle());
        EXPECT_EQ(M(i)->records.flags[0], TrackedRecordB::kHeard | TrackedRecordB::kDistanceGated);
        EXPECT_EQ(M(i)->sharedPosted, 1);
    }
    for (auto& m : members_) m->records.kinds.clear();
    // The share above left the leader's id in the other two members. Without this clearing, the
    // last check could not tell a member that was not reached from one that still holds the old
    // copy.
    for (auto& m : members_) m->sharedSourceId = 0;
    EXPECT_TRUE(Share(0, true));
    EXPECT_EQ(M(1)->records.kinds.size(), 1u);
    EXPECT_EQ(M(2)->sharedSourceId, 0u) << "the share ends with the first event";
}

TEST_F(SharedAttention, SecondHandAttentionIsAboutThePlayerAndAlwaysRaised) {
    // A sharer that already carries somebody's attention passes it on second hand: the record is
    // of kind 4 instead of 3, and the event is raised although announce is false.
    M(0)->sharedSourceId = 77;
    EXPECT_TRUE(Share(0, false));
    EXPECT_EQ(M(1)->records.kinds, std::vector<int32_t>{4});
    EXPECT_EQ(M(1)->sharedSecondHand, 1);
}

TEST_F(SharedAttention, TheCoordinatorsMembersReachEachActivityOnce) {
    ActorCoordinator coordinator;
    EventPost post;
    post.owner = &coordinator;
    SharedRequest other;
    other.id = SharedRequest::NextId();
    other.roleBits = 0x01;
    other.leaderId = 5;  // the sharer leads neither
    SharedRequest::AddMember(&other, M(0), kRoleBit0);
    SharedRequest::AddMember(&other, M(2), kRoleBit0);
    // Members 0 and 1 take part in the fixture's request (led by member 0), member 2 only in
    // the other.
    request_.memberCount = 2;
    RequestHandler::Bind(&M(0)->participant, &request_);
    RequestHandler::Bind(&M(1)->participant, &request_);
    RequestHandler::Bind(&M(2)->participant, &other);
    for (int32_t i = 0; i < 3; ++i) MemberSet::Add(&coordinator.members, M(i)->GetHandle());
    // The entry leads ShareAttention to the coordinator through its owner, and from there to the
    // members and their handlers.
    M(0)->registryEntry = &post;
    // Member 0 leads the first request, so member 1 gets a record at once. It does not lead the
    // second, so member 2 gets the copy without a record.
    EXPECT_FALSE(Character::ShareAttention(M(0), false));
    EXPECT_EQ(M(1)->records.kinds.size(), 1u) << "two handlers name the first request: shared once";
    EXPECT_EQ(M(2)->sharedSourceId, 1u) << "through the second, its own handler's";
    EXPECT_TRUE(M(2)->records.kinds.empty());
    EXPECT_TRUE(Character::IsSharedRequestKey(M(0), 0));
    EXPECT_FALSE(Character::HasFlaggedSharedRequest(M(0)));
    request_.flags = SharedRequest::kActiveFlag;
    EXPECT_TRUE(Character::HasFlaggedSharedRequest(M(0)));

    // Member 2 blocked: its activity is not reached; the sharer itself is walked even blocked.
    M(2)->sharedSourceId = 0;
    M(2)->blocked = true;
    M(0)->blocked = true;
    for (auto& m : members_) m->records.kinds.clear();
    EXPECT_FALSE(Character::ShareAttention(M(0), false));
    EXPECT_EQ(M(2)->sharedSourceId, 0u) << "the blocked member's own activity";
    EXPECT_EQ(M(1)->records.kinds.size(), 1u) << "the sharer's activity";
    M(0)->blocked = M(2)->blocked = false;
    EXPECT_TRUE(Character::ShareAttention(M(0), true)) << "an announced share raised its event";
    // The post is a local of this case while the member lives as long as the fixture, so the
    // pointer is dropped here, which also sets up the last check.
    M(0)->registryEntry = nullptr;
    EXPECT_FALSE(Character::ShareAttention(M(0), true)) << "no coordinator entry";
}

class Busy : public Character {
public:
    bool IsActionBlocked() const override { return blocked; }
    bool IsBusyState() const override { return busy; }
    bool blocked = false;
    bool busy = false;
};

TEST(SmallOperations, TheQuietBitSilencesTheCharacterAndClearQuietLiftsOnlyIt) {
    Busy c;
    c.statusFlags[6] = 0x01;
    EXPECT_TRUE(Character::IsNotQuiet(&c));
    // 0x09 is bit 3 on top of bit 0. Bit 3 is the one that silences, and bit 0 has to survive
    // ClearQuiet.
    c.statusFlags[6] = 0x09;
    EXPECT_FALSE(Character::IsNotQuiet(&c));
    EXPECT_FALSE(Character::CanRaiseTeamEvents(&c)) << "a quiet character raises no team events";
    Character::ClearQuiet(&c);
    EXPECT_TRUE(Character::IsNotQuiet(&c));
    EXPECT_EQ(c.statusFlags[6], 0x01);
}

TEST(SmallOperations, UnblockedAndFreeAllowsBusyOnlyWhenAsked) {
    Busy c;
    struct Case {
        bool blocked, busy;
        uint8_t allowBusy;
        bool free;
    };
    // The last case sets the allowance as well: it excuses the busy state but not a block.
    for (const Case& k : {Case{false, false, 0, true}, Case{false, true, 0, false},
                          Case{false, true, 1, true}, Case{true, false, 1, false}}) {
        c.blocked = k.blocked;
        c.busy = k.busy;
        EXPECT_EQ(Character::IsUnblockedAndFree(&c, k.allowBusy), k.free)
            << k.blocked << k.busy << int(k.allowBusy);
    }
}

// ---- the lost-target call ----

// The primary record of the caller: about a live subject, suspected, known `elapsed` ago.
class LostRecord : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    bool HasStateB() const override { return suspected; }
    GameTime* TimeSince(GameTime* out) const override { return &(*out = elapsed); }
    EntityHandle subject;
    bool suspected = true;
    // One tick past the quiet time, the smallest elapsed time that passes a strict comparison with
    // it.
    GameTime elapsed = kKnownQuiet + 1;
    static constexpr GameTime kKnownQuiet = GameTime{2400} << 32;
};

class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// A team mate of the player's hostile team stands near the player; the caller's group has
// reported nothing and knew of its subject just over 2400 units ago.
class LostTargetCall : public WorldFixture {
public:  // the cases below arrange the fixture through a pointer
    static constexpr GameTime kUnit = GameTime{1} << 32;
    static constexpr uint8_t kPlayerTeam = 1;
    static constexpr uint8_t kCallerTeam = 2;

    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        GetLocalPlayerTeam(&savedTeam_);
        // The mate entered below at x = 5 has this team and so meets the test for somebody near
        // the player. The case with team 9 finds nobody.
        SetLocalPlayerTeam(kCallerTeam);
        TeamRelations::SetHostile(TeamRelations::GetTable(), kCallerTeam, kPlayerTeam, true);
        Character* player = EnterAt(0.0f);
        player->team = kPlayerTeam;
        GiveSnapshot(player, kPlayerTeam, 0.0f);
        SetPlayerCharacter(player);
        EnterAt(5.0f)->team = kCallerTeam;
        subject_ = EnterAt(30.0f);
        c_ = EnterAt(10.0f);
        c_->team = 3;
        Settle();
        // Far enough from zero that the ages the cases subtract, up to 3001 units, leave a
        // positive stamp.
        GetEntityClock()->now = 100000 * kUnit;
        record_.subject = subject_->GetHandle();
        knowledge_->primary = &record_;
        // Both links are needed: the caller's own tests read the primary entry, while the
        // coordinator's search for the least elapsed time goes through the appended entries.
        knowledge_->AppendEntry(&record_);
        c_->knowledge = knowledge_;
        MemberSet::Add(&coordinator_.members, c_->GetHandle());
        coordinator_.post.clock = GetEntityClock();
        c_->registryEntry = &coordinator_.post;
    }
    void TearDown() override {
        // The record and the coordinator are members of this class and are destroyed before the
        // base fixture's part, while the knowledge belongs to the character. Both links are cut
        // first, so the character keeps no pointer into either.
        knowledge_->UnlinkEntry(&record_);
        c_->registryEntry = nullptr;
        TeamRelations::SetHostile(TeamRelations::GetTable(), kCallerTeam, kPlayerTeam, false);
        SetLocalPlayerTeam(savedTeam_);
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }
    GameTime Now() const { return GetEntityClock()->now; }

    uint8_t savedTeam_ = 0;
    Character* c_ = nullptr;
    Character* subject_ = nullptr;
    PrimaryKnowledge* knowledge_ = new PrimaryKnowledge;  // owned by the character
    LostRecord record_;
    ActorCoordinator coordinator_;
};

TEST_F(LostTargetCall, EachTestMustPassStrictlyAndTheCallIsStamped) {
    struct Case {
        const char* what;
        void (*arrange)(LostTargetCall*);
        bool calls;
    };
    const Case cases[] = {
        {"every test passes", [](LostTargetCall*) {}, true},
        {"called 3000 units ago", [](LostTargetCall* f) { f->c_->lastCallStamp = f->Now() - 3000 * kUnit; },
         false},
        {"called 3001 units ago", [](LostTargetCall* f) { f->c_->lastCallStamp = f->Now() - 3001 * kUnit; },
         true},
        {"the group reported 1500 units ago",
         [](LostTargetCall* f) {
             f->coordinator_.post.records[0].alertTime = f->Now() - 1500 * kUnit;
             f->coordinator_.post.count = 1;
         },
         false},
        {"the group reported 1501 units ago",
         [](LostTargetCall* f) {
             f->coordinator_.post.records[0].alertTime = f->Now() - 1501 * kUnit;
             f->coordinator_.post.count = 1;
         },
         true},
        {"known 2400 units ago", [](LostTargetCall* f) { f->record_.elapsed = LostRecord::kKnownQuiet; },
         false},
        {"not suspected", [](LostTargetCall* f) { f->record_.suspected = false; }, false},
        {"the subject is gone", [](LostTargetCall* f) { f->record_.subject = EntityHandle{}; }, false},
        {"no coordinator entry", [](LostTargetCall* f) { f->c_->registryEntry = nullptr; }, false},
        {"team 6",
         [](LostTargetCall* f) {
             uint8_t six = 0;
             f->c_->team = *GetTeamConst6(&six);
         },
         false},
        {"the world entity flag bit 1", [](LostTargetCall* f) { f->c_->flags |= 0x02; }, false},
        {"nobody near the player", [](LostTargetCall*) { SetLocalPlayerTeam(9); }, false},
    };
    for (const Case& k : cases) {
        // Each value that an arrange function touches is put back first, so the cases do not
        // depend on their order. The count of 0 hides whatever alertTime an earlier case left in
        // records[0].
        c_->lastCallStamp = kNeverTime;
        c_->team = 3;
        c_->flags &= static_cast<uint8_t>(~0x02);
        c_->registryEntry = &coordinator_.post;
        coordinator_.post.count = 0;
        record_.subject = subject_->GetHandle();
        record_.suspected = true;
        record_.elapsed = LostRecord::kKnownQuiet + 1;
        SetLocalPlayerTeam(kCallerTeam);
        k.arrange(this);
        // Read after the case is arranged, because a refused call must leave the arranged stamp
        // alone. In the 3000-unit case it stays at 97000 units; with 3001 it becomes Now(), 100000
        // units.
        const GameTime before = c_->lastCallStamp;
        Character::CheckLostTargetCall(c_);
        EXPECT_EQ(c_->lastCallStamp, k.calls ? Now() : before) << k.what;
    }
}

TEST_F(LostTargetCall, TheGroupsFreshestKnowledgeOfTheSubjectCounts) {
    // A second member knew of the subject 100 units ago: too fresh for a call.
    Character* mate = EnterAt(12.0f);
    Settle();
    auto* mateKnowledge = new PrimaryKnowledge;
    LostRecord fresh;
    fresh.subject = record_.subject;
    fresh.elapsed = 100 * kUnit;
    mateKnowledge->AppendEntry(&fresh);
    mate->knowledge = mateKnowledge;
    MemberSet::Add(&coordinator_.members, mate->GetHandle());
    GameTime least = 0;
    // The caller's own record is one tick past 2400 units and would pass, but the least over the
    // group is 100 units, which does not exceed 2400.
    EXPECT_EQ(*ActorCoordinator::MinElapsedSinceKnown(&coordinator_, &least, record_.subject), 100 * kUnit);
    EXPECT_EQ(*ActorCoordinator::MinElapsedSinceKnown(&coordinator_, &least, mate->GetHandle()), kFarFuture)
        << "nobody knows of the mate";
    Character::CheckLostTargetCall(c_);
    EXPECT_EQ(c_->lastCallStamp, kNeverTime);
    // This record dies with the case, before the mate whose knowledge lists it, so it is taken out
    // of the list first.
    mateKnowledge->UnlinkEntry(&fresh);
}

// ---- linked objects and the guarded flag ----

class Listener : public WorldEntity {
public:
    explicit Listener(std::vector<const WorldEntity*>* heard) : heard_(heard) {}
    // The listeners of a case add themselves to one list, so it shows the order of delivery as
    // well as who was reached.
    void HandleMessage(NamedMessage* /*message*/) override { heard_->push_back(this); }

private:
    std::vector<const WorldEntity*>* heard_;
};

class Linked : public Character {
public:
    void* GetPrimaryItem() const override { return item; }
    int32_t GetGuardedFlag() const override { return guarded; }
    FocusSource* GetOwnFocusSource() const override { return focus; }
    WorldEntity* item = nullptr;
    FocusSource* focus = nullptr;
    int32_t guarded = 1;
};

TEST(LinkedObjects, TheMessageReachesTheLiveLinkedAttachedAndItemInThatOrder) {
    std::vector<const WorldEntity*> heard;
    Listener linked(&heard), attached(&heard), item(&heard);
    Linked c;
    c.linkedEntity = linked.GetHandle();
    c.attachedEntity = attached.GetHandle();
    c.item = &item;
    NamedMessage message;
    message.id = 0x55;
    FocusSource focus;
    c.focus = &focus;
    Character::BroadcastToLinked(&c, &message);
    EXPECT_EQ(heard, (std::vector<const WorldEntity*>{&linked, &attached, &item}));
    EXPECT_EQ(focus.messages, 1u) << "the own focus source last";
    EXPECT_EQ(focus.lastMessage, 0x55u);
    c.focus = nullptr;

    heard.clear();
    c.linkedEntity = EntityHandle{};
    c.item = nullptr;
    {
        Listener gone(&heard);
        // The entity is destroyed at the closing brace below while its handle stays in the
        // character, so the broadcast meets a handle that no longer resolves.
        c.attachedEntity = gone.GetHandle();
    }
    Character::BroadcastToLinked(&c, &message);
    EXPECT_TRUE(heard.empty()) << "stale and missing targets are skipped";
}

TEST(LinkedObjects, TheGuardedFlagIsOffWhileEntityFlagBitZeroIsSet) {
    Linked c;
    // Written outright so that bit 0 is known to be clear. The query then follows the guarded
    // value until the bit is set, which turns it off even with guarded at 1.
    c.flags = 0;
    EXPECT_TRUE(Character::QueryGuardedFlag(&c));
    c.guarded = 0;
    EXPECT_FALSE(Character::QueryGuardedFlag(&c));
    c.guarded = 1;
    c.flags = 0x01;
    EXPECT_FALSE(Character::QueryGuardedFlag(&c));
}

TEST_F(LostTargetCall, TheGaugeIsDrawnAfterEachCheckWhileTheBlockWaitsOnALostTarget) {
    Camera* view = Camera::Get(0);
    const Camera saved = *view;
    *view = Camera{1, Vec4{10.0f, 2.0f, -10.0f, 1.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0.5f, 100.0f};
    BlockedState block;
    c_->blockedState = &block;
    c_->lastCallStamp = Now();  // just called: the gauge does not wait on a call
    struct Case {
        uint8_t enabled;
        int32_t kind;
        bool draws;
    };
    for (const Case& k : {Case{1, 10, true}, Case{1, 24, true}, Case{1, 13, false}, Case{0, 10, false}}) {
        DebugOverlay::Clear();
        DebugGaugeEnabled = k.enabled;
        block.kind = k.kind;
        Character::CheckLostTargetCall(c_);
        EXPECT_EQ(DebugOverlay::LineCount(), k.draws ? 66u : 0u) << k.kind;
        EXPECT_EQ(DebugOverlay::BoxCount(), k.draws ? 3u : 0u) << k.kind;
    }
    EXPECT_EQ(DebugOverlay::BoxCount(), 0u);
    DebugOverlay::Clear();
    DebugGaugeEnabled = 1;
    block.kind = 10;
    // Now the call itself goes out, which shows that the drawing follows the check whether or not
    // it called.
    c_->lastCallStamp = kNeverTime;
    Character::CheckLostTargetCall(c_);
    EXPECT_EQ(c_->lastCallStamp, Now());
    ASSERT_EQ(DebugOverlay::LineCount(), 66u) << "drawn after a call too";
    // The character stands straight ahead: the gauge sits above the screen's centre, its ellipse
    // closed, its boxes in a row to the right.
    const OverlayLine first = DebugOverlay::LineAt(0);
    const OverlayLine last = DebugOverlay::LineAt(63);
    EXPECT_NEAR(first.x0, last.x1, 1e-5f);
    EXPECT_NEAR(first.y0, last.y1, 1e-5f);
    const OverlayLine needle = DebugOverlay::LineAt(64);
    // The camera stands at x = 10 like the character and looks along +z, so the needle begins
    // halfway across a screen that is 1 wide. A smaller y is higher up.
    EXPECT_NEAR(needle.x0, 0.5f, 1e-5f);
    EXPECT_LT(needle.y0, 0.5f);
    EXPECT_LT(DebugOverlay::BoxAt(0).x, DebugOverlay::BoxAt(1).x);
    EXPECT_GT(DebugOverlay::BoxAt(0).x, needle.x0);

    DebugOverlay::Clear();
    c_->blockedState = nullptr;
    Character::CheckLostTargetCall(c_);
    EXPECT_EQ(DebugOverlay::LineCount(), 0u) << "no block";
    c_->blockedState = &block;
    // The camera at z = -10 now looks along -z, which leaves the character at z = 0 behind it.
    view->forward = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
    Character::CheckLostTargetCall(c_);
    ASSERT_EQ(DebugOverlay::LineCount(), 66u) << "behind the camera: still drawn";
    // Fails when the needle begins within 0.2 of the centre on both axes, so a place near any one
    // border passes.
    EXPECT_FALSE(std::fabs(DebugOverlay::LineAt(64).x0 - 0.5f) < 0.2f &&
                 std::fabs(DebugOverlay::LineAt(64).y0 - 0.5f) < 0.2f)
        << "at the border in its direction, not mid-screen";
    // The block is a local that the character would outlive, and the switch, camera and overlay
    // are shared with later cases, so all of them are put back.
    DebugGaugeEnabled = 0;
    c_->blockedState = nullptr;
    *view = saved;
    DebugOverlay::Clear();
}

}  // namespace
