/*
 * Tests how the members of a coordinator group share out the engagement with one subject. A claim
 * sits in a member's knowledge entry: Update follows the entry's state, entering the engaged state
 * after a recent event makes the claim seek a claimant, and HandOver then gives it to a member
 * that may hold the group's key, as a grant or a pending request. Leaving the engaged state
 * returns the key. The fixture builds three team-3 members that know one team-4 subject, and the
 * tests set entry fields by hand, then read claim flags, key holders, post counters and posted
 * events. Registry, hostility table, clock and run counts are shared, so tests reset them or
 * compare differences.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/engagement_claim.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "components/character_component5.h"
#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "knowledge/events/event_post.h"
#include "world/handle_and_transform.h"

#include <vector>

namespace {

constexpr uint64_t kKey = EngagementClaim::kKey;

// A knowledge entry about one subject, in a state the test sets, whose part is its claim.
class ClaimEntry : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    // An entry without a subject answers an empty handle, so the caller gets a defined value
    // either way.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        return out;
    }
    int32_t GetStateValue() const override { return state; }
    // The method is const but its callers need a claim they can change, hence the cast. The claim
    // is a member of the entry, so the pointer is good for as long as the entry lives.
    void* GetStatusRecord() const override { return const_cast<EngagementClaim*>(&claim); }
    // Answers yes for exactly the kind the test set. The age that goes with an event is not looked
    // at here; it is a separate field that the test sets alongside.
    bool CheckRecentStimulus(int32_t kind, GameTime, bool) override { return kind == recentKind; }
    // Narrower than the check above: an event of kind 2 is confirmed by both questions, one of
    // kind 3 by the first alone.
    bool RecentStimulus(int32_t kind, GameTime) override { return kind == 2 && recentKind == 2; }
    // Returns the age as set, so it does not grow when a test moves the clock; a test that needs
    // an older entry has to write the field itself.
    GameTime* TimeSince(GameTime* out) const override { return &(*out = age); }
    GameTime* GetLastSeenStamp(GameTime* out, int32_t) const override { return &(*out = seen); }
    // Writes the position and leaves the rest of the caller's record as it was.
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        out->transform.position = position;
        return out;
    }
    bool StateTestD() const override { return confirmed; }
    uint8_t* GetSubjectTeam(uint8_t* out) const override {
        *out = subject != nullptr ? subject->team : 0;
        return out;
    }

    WorldEntity* subject = nullptr;
    int32_t state = 0;
    int32_t recentKind = 0;
    // Until a test sets them, the age and the last-seen stamp both hold the value for never.
    GameTime age = kNeverTime;
    GameTime seen = kNeverTime;
    Vec4 position{};
    bool confirmed = false;
    EngagementClaim claim;
};

// A character the test can make busy.
class MemberCharacter : public Character {
public:
    // Busy and blocked are separate switches because the claims treat them differently: a busy
    // member may not claim, while a blocked owner is not updated and a blocked character does not
    // count as a rival.
    bool IsBusyState() const override { return busy; }
    bool IsActionBlocked() const override { return blocked; }
    // The item belongs to the test that sets it; the character just passes the pointer on, so it
    // has to be cleared before a character that outlives the item is used again.
    void* GetHeldItem() const override { return item; }
    bool busy = false;
    bool blocked = false;
    HeldItem* item = nullptr;
};

// A member of the team-3 group that knows the team-4 subject through one entry.
struct Member {
    MemberCharacter character;
    CharacterKnowledge knowledge;
    ClaimEntry entry;
};

class Claims : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is emptied and started before anyone joins, so the group holds the three
        // members below and nobody from an earlier test.
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
        subject_.team = 4;
        for (Member& m : members_) {
            // The team is set before joining, as in the other joins here. The three members share
            // a team and end up in one group, which is why group_ can be read from member 0 alone.
            m.character.team = 3;
            Character::JoinCoordinator(&m.character);
            m.entry.subject = &subject_;
            EngagementClaim::Init(&m.entry.claim, m.character.GetHandle());
            m.knowledge.AppendEntry(&m.entry);
            m.character.knowledge = &m.knowledge;
        }
        group_ = Character::GetCoordinator(&members_[0].character);
        // Hostility lives in a shared table, so TearDown switches it off again. The rival test
        // depends on it: members 1 and 2 count as rivals of the team-4 subject.
        TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, true);
    }
    void TearDown() override {
        TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, false);
        for (Member& m : members_) {
            // A Member's fields are destroyed in reverse order, the entry before the knowledge
            // that links it, so the entry is unlinked here while both still exist.
            m.knowledge.UnlinkEntry(&m.entry);
            m.character.knowledge = nullptr;
        }
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    }

    // At and ClaimOf take 0 to 2 and do not check the range.
    MemberCharacter* At(int32_t i) { return &members_[i].character; }
    EngagementClaim* ClaimOf(int32_t i) { return &members_[i].entry.claim; }

    ScopedAssertThrow assertThrow_;
    Character subject_;
    Member members_[3];
    ActorCoordinator* group_ = nullptr;
};

TEST_F(Claims, AKeyHolderCanAlwaysClaimAndAnyoneCanWhileNobodyHoldsIt) {
    const EngagementClaim* claim = ClaimOf(0);
    EXPECT_TRUE(EngagementClaim::CanClaim(claim, At(1))) << "nobody holds the key";
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group_, At(1), kKey));
    EXPECT_TRUE(EngagementClaim::CanClaim(claim, At(1))) << "the holder";
    EXPECT_FALSE(EngagementClaim::CanClaim(claim, At(2))) << "someone else holds it";
    // The young-entry flag does not get member 2 past a key that is already taken. In the
    // held-item test the same flag lets a member claim, because there the key is free.
    ClaimOf(0)->reportFlags = EngagementClaim::kYoungEntry;
    EXPECT_FALSE(EngagementClaim::CanClaim(claim, At(2))) << "a young entry, but no key is left for it";
    ClaimOf(0)->reportFlags = 0;
    At(1)->busy = true;
    EXPECT_FALSE(EngagementClaim::CanClaim(claim, At(1))) << "a busy holder";
    At(1)->busy = false;

    // With room for two holders, a member whose knowledge set is flagged may claim past the
    // holder; an unflagged one still may not.
    ASSERT_TRUE(ActorCoordinator::SetRoleLimit(group_, kKey, 2));
    EXPECT_FALSE(EngagementClaim::CanClaim(claim, At(2))) << "room, but someone else holds it";
    // Room and flag are both needed: with the limit at 2 the unflagged member was refused just
    // above, and the flag alone tips the answer.
    members_[2].knowledge.Flags |= ActorKnowledge::kFlagA;
    EXPECT_TRUE(EngagementClaim::CanClaim(claim, At(2))) << "room, and a flagged knowledge set";
    // The complement is computed as int, so it is cast back to the flag byte's type before being
    // combined with it.
    members_[2].knowledge.Flags &= static_cast<uint8_t>(~ActorKnowledge::kFlagA);

    Character stranger;
    EXPECT_FALSE(EngagementClaim::CanClaim(claim, &stranger)) << "no coordinator entry";
    EXPECT_FALSE(EngagementClaim::CanClaim(claim, nullptr));
}

TEST_F(Claims, AFreeKeyGoesToTheOwnerAndItsFirstRequestIsGranted) {
    EngagementClaim* claim = ClaimOf(0);
    EXPECT_EQ(EngagementClaim::HandOver(claim, &members_[0].entry), 1) << "the group's post took the request";
    EXPECT_TRUE(ActorCoordinator::HasKeyFor(group_, At(0), kKey));
    // Masking with two bits and comparing with one checks two things at once: the grant is set and
    // the first-request bit is gone.
    EXPECT_EQ(claim->flags & (EngagementClaim::kFirstRequest | EngagementClaim::kGranted),
              EngagementClaim::kGranted);
}

TEST_F(Claims, AHandOverGivesTheClaimToTheFirstMemberThatMayTakeIt) {
    // Member 2 holds the key, so the owner cannot take it and member 1 may not claim it.
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group_, At(2), kKey));
    EngagementClaim* claim = ClaimOf(0);

    // The owner is refused because member 2 has the key, member 1 is refused for the same reason,
    // and member 2 is accepted because a holder may claim. The 0 says the owner's own request did
    // not reach the post.
    EXPECT_EQ(EngagementClaim::HandOver(claim, &members_[0].entry), 0);
    EXPECT_EQ(claim->flags & EngagementClaim::kGranted, 0) << "the owner's claim went on";
    EXPECT_EQ(claim->flags & EngagementClaim::kPending, 0);
    EXPECT_EQ(ClaimOf(1)->flags & EngagementClaim::kGranted, 0) << "member 1 was passed over";
    EXPECT_EQ(ClaimOf(2)->flags & (EngagementClaim::kFirstRequest | EngagementClaim::kPending),
              EngagementClaim::kPending)
        << "member 2 took it as a request that was not its own first";

    // Wiping the flags makes the second result readable: the pending bit can then come from
    // nothing but the new hand-over.
    ClaimOf(2)->flags = 0;
    EngagementClaim::HandOver(claim, &members_[0].entry);
    EXPECT_NE(ClaimOf(2)->flags & EngagementClaim::kPending, 0) << "a new hand-over offers it afresh";
}

TEST_F(Claims, AHolderMayNotClaimWithAForbiddingSharedOrSecondHandItemNorWhileItsMovementHolds) {
    const EngagementClaim* claim = ClaimOf(0);
    MemberCharacter* c = At(1);
    // The component table has to exist before slots 0 and 5 are filled further down.
    c->componentTable = CharacterComponentTable::Create();
    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    // The item's rules apply to the character that holds it, so the holder is set to the member
    // under test; further down it is pointed at member 2 to show the difference.
    item.holder = c->GetHandle();
    c->item = &item;
    EXPECT_TRUE(EngagementClaim::CanClaim(claim, c)) << "a plain item of its own";
    const struct {
        const char* name;
        uint64_t flagWord;
        uint8_t shared;
    } refusing[] = {{"flag bit 32", uint64_t{1} << 32, 0},
                    {"flag bit 51", uint64_t{1} << 51, 0},
                    {"flag bit 4", uint64_t{1} << 4, 0},
                    {"shared", 0, 1}};
    // Both the flag word and the shared byte are written on every pass, so a refusal comes from
    // the row's own value and not from the one before.
    for (const auto& k : refusing) {
        definition.flagWord = k.flagWord;
        item.shared = k.shared;
        EXPECT_FALSE(EngagementClaim::CanClaim(claim, c)) << k.name;
    }
    // Bit 33 is next to the refusing bit 32, so this also shows that the test is for single bits
    // and not for a range.
    definition.flagWord = uint64_t{1} << 33;
    item.shared = 0;
    EXPECT_TRUE(EngagementClaim::CanClaim(claim, c)) << "another flag bit";
    item.holder = At(2)->GetHandle();
    definition.flagWord = uint64_t{1} << 32;
    EXPECT_TRUE(EngagementClaim::CanClaim(claim, c)) << "held by someone else: its rules do not apply";

    item.holder = c->GetHandle();
    definition.flagWord = 0;
    // Being the second user is not enough to refuse. The refusal comes once the slot-5 component
    // also has its holding field set to 1.
    item.secondUser = c->GetHandle();
    CharacterComponent5* holding = CharacterComponent5::Create(c);
    ASSERT_NE(holding, nullptr);
    ComponentTable::Set(c->componentTable, 5, holding);
    EXPECT_TRUE(EngagementClaim::CanClaim(claim, c)) << "second user, the slot-5 component not holding";
    holding->holding = 1;
    EXPECT_FALSE(EngagementClaim::CanClaim(claim, c)) << "second user while slot 5 holds";
    // With the item gone, the refusal that follows can come from the movement component in slot 0
    // alone.
    c->item = nullptr;

    struct HoldingMovement : CharacterComponent0 {
        bool IsHolding() const override { return true; }
    };
    ComponentTable::Set(c->componentTable, 0, new HoldingMovement);
    EXPECT_FALSE(EngagementClaim::CanClaim(claim, c)) << "its movement holds it";
    // The order of the tests inside CanClaim shows here: the movement still holds the character,
    // yet the young-entry flag is looked at first and, with the key free, settles the answer.
    ClaimOf(0)->reportFlags = EngagementClaim::kYoungEntry;
    EXPECT_TRUE(EngagementClaim::CanClaim(claim, c)) << "a young entry is claimed before the movement test";
    ClaimOf(0)->reportFlags = 0;
}

TEST_F(Claims, WhenNoMemberTakesItTheOwnersRequestWaits) {
    At(1)->statusFlags[5] |= 0x08;  // member 1 has claims switched off
    ActorCoordinator::SetRoleLimit(group_, kKey, 1);
    Character other;
    other.team = 3;
    // The holder is none of the three members, so member 2, which is otherwise fit to claim, is
    // refused as well. With member 1 switched off, no taker is left and the request stays with the
    // owner as pending.
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group_, &other, kKey)) << "held outside the members";

    EngagementClaim* claim = ClaimOf(0);
    EXPECT_EQ(EngagementClaim::HandOver(claim, &members_[0].entry), 1)
        << "the post takes the waiting request too";
    EXPECT_EQ(claim->flags & (EngagementClaim::kFirstRequest | EngagementClaim::kPending),
              EngagementClaim::kPending);
    // The stamp is the moment the waiting starts; Update measures from it when it decides whether
    // to give a pending request up.
    EXPECT_EQ(claim->requestStamp, At(0)->clock->now);
}

TEST_F(Claims, LeavingTheEngagedStateGivesTheKeyBackAndStartsTheClaimAfresh) {
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    entry->state = EngagementClaim::kEngagedState;
    // The first Update brings the claim into the engaged state, so the next one sees a change away
    // from it. Setting the entry's state alone would not touch the claim.
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(claim->state, EngagementClaim::kEngagedState);
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group_, At(0), kKey));
    // The extra 0x40 lies outside the named bits and must survive the reset, while the grant and
    // the seeking bit must not.
    claim->flags = EngagementClaim::kGranted | EngagementClaim::kSeeking | 0x40;
    claim->reportFlags = 0x1f;

    entry->state = EngagementClaim::kSearchState;
    EngagementClaim::Update(claim, entry);
    EXPECT_FALSE(ActorCoordinator::HasKeyFor(group_, At(0), kKey));
    EXPECT_EQ(claim->previousState, EngagementClaim::kEngagedState);
    EXPECT_EQ(claim->state, EngagementClaim::kSearchState);
    EXPECT_EQ(claim->flags, EngagementClaim::kFirstRequest | EngagementClaim::kFromEngaged | 0x40)
        << "bits 6 and 7 kept, and the search marked as entered from the engaged state";
    EXPECT_EQ(claim->reportFlags, 0);
    // The stamp of the state goes back to never, so time spent in the engaged state does not carry
    // over into the search.
    EXPECT_EQ(claim->stateStamp, kNeverTime);
}

TEST_F(Claims, AClaimFinishedInTheEngagedStateGivesTheOwnersKeyBack) {
    struct Case {
        int32_t state;
        bool keptKey;
    };
    for (const Case c : {Case{EngagementClaim::kEngagedState, false},
                         Case{EngagementClaim::kSearchState, true}, Case{0, true}}) {
        EngagementClaim* claim = ClaimOf(0);
        // The state is written straight into the claim, without Update, so that Finish alone
        // decides what happens to the key.
        claim->state = c.state;
        ASSERT_TRUE(ActorCoordinator::TryTakeKey(group_, At(0), kKey));
        // The run counts add up over the whole program, so a row compares the difference: 1 when
        // the key was released, 0 when it was kept.
        const uint64_t released = ReadEngagementClaimCounts().keysReleased;
        EngagementClaim::Finish(claim, &members_[0].entry);
        EXPECT_EQ(ActorCoordinator::HasKeyFor(group_, At(0), kKey), c.keptKey) << "state " << c.state;
        EXPECT_EQ(ReadEngagementClaimCounts().keysReleased - released, c.keptKey ? 0u : 1u);
        // Finish leaves the key with the owner outside the engaged state, so it is released here
        // and the next row starts with a free one.
        if (c.keptKey) ActorCoordinator::ReleaseKey(group_, At(0), kKey);
    }
}

TEST_F(Claims, TheSearchStateRemembersOnlyAnEntryFromTheEngagedState) {
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    entry->state = 1;
    EngagementClaim::Update(claim, entry);
    // The mark depends on the state just left: 1 to search leaves it clear, 2 to search sets it,
    // and moving on to state 1 clears it again.
    entry->state = EngagementClaim::kSearchState;
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(claim->flags & EngagementClaim::kFromEngaged, 0) << "from state 1";

    entry->state = EngagementClaim::kEngagedState;
    EngagementClaim::Update(claim, entry);
    entry->state = EngagementClaim::kSearchState;
    EngagementClaim::Update(claim, entry);
    EXPECT_NE(claim->flags & EngagementClaim::kFromEngaged, 0) << "from state 2";
    entry->state = 1;
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(claim->flags & EngagementClaim::kFromEngaged, 0) << "left again";
}

TEST_F(Claims, ABlockedOwnerOrOneWithClaimsSwitchedOffIsNotUpdated) {
    struct Blocked : Character {
        bool IsActionBlocked() const override { return true; }
    };
    ClaimEntry* entry = &members_[0].entry;
    entry->state = EngagementClaim::kLostState;
    At(0)->statusFlags[5] |= 0x08;
    // The update returns before it copies the entry's state, so the claim stays at 0 although the
    // entry says lost.
    EngagementClaim::Update(&entry->claim, entry);
    EXPECT_EQ(entry->claim.state, 0) << "claims switched off";

    Blocked blocked;
    blocked.team = 3;
    Character::JoinCoordinator(&blocked);
    // This entry is linked into no knowledge set; Update works from the claim and the entry it is
    // given, and finds the owner through the handle stored by Init.
    ClaimEntry own;
    own.subject = &subject_;
    own.state = EngagementClaim::kLostState;
    EngagementClaim::Init(&own.claim, blocked.GetHandle());
    EngagementClaim::Update(&own.claim, &own);
    EXPECT_EQ(own.claim.state, 0) << "blocked";

    // The same call now goes through with nothing else changed, which shows that the flag bit was
    // what held it back.
    At(0)->statusFlags[5] = 0;
    EngagementClaim::Update(&entry->claim, entry);
    EXPECT_EQ(entry->claim.state, EngagementClaim::kLostState);
    EXPECT_NE(entry->claim.flags & EngagementClaim::kFirstRequest, 0);
}

TEST_F(Claims, ACompanionClaimsNothingInAGroupPastItsLimitAndStartsAfreshWhenRefusedTheKey) {
    // The companion makes the group four strong, and a group of four is still within its limit.
    // The fifth member below takes it past that limit, and the claim then stops following the
    // entry: it stays in the search state while the entry says lost.
    CharacterVariantA companion;
    companion.team = 3;
    Character::JoinCoordinator(&companion);
    ASSERT_EQ(Character::GetCoordinator(&companion), group_);
    ClaimEntry entry;
    entry.subject = &subject_;
    EngagementClaim* claim = &entry.claim;
    EngagementClaim::Init(claim, companion.GetHandle());
    entry.state = EngagementClaim::kSearchState;
    EngagementClaim::Update(claim, &entry);
    EXPECT_EQ(claim->state, EngagementClaim::kSearchState) << "four members";

    Character fifth;
    fifth.team = 3;
    Character::JoinCoordinator(&fifth);
    entry.state = EngagementClaim::kLostState;
    EngagementClaim::Update(claim, &entry);
    EXPECT_EQ(claim->state, EngagementClaim::kSearchState) << "five members: past the companion's limit";
    // Back to four members, so the next Update gets past the size test and reaches the one for the
    // key. The local leaves the group before it is destroyed.
    Character::LeaveCoordinator(&fifth);

    // Member 1 takes the one key there is, so the companion's claim cannot have it. The claim goes
    // back to state 0 and not to the entry's lost state, keeping just bit 6 and a fresh first
    // request.
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group_, At(1), kKey)) << "the group's one key";
    claim->flags = EngagementClaim::kGranted | EngagementClaim::kSeeking | 0x40;
    EngagementClaim::Update(claim, &entry);
    EXPECT_EQ(claim->state, 0);
    EXPECT_EQ(claim->previousState, 0);
    EXPECT_EQ(claim->flags, 0x40 | EngagementClaim::kFirstRequest);
    Character::LeaveCoordinator(&companion);
}

TEST_F(Claims, AnEngagedClaimNeedsAnEngagedStateAndAGrantWithoutAPendingRequest) {
    EngagementClaim* claim = ClaimOf(0);
    struct Case {
        int32_t state;
        uint8_t flags;
        bool engaged;
    };
    // States 2, 3 and 5 count as engaged, 4 and 1 do not, even with a grant. Within an engaged
    // state a grant or the seeking bit is enough, and a pending request outweighs the grant.
    const Case cases[] = {
        {2, EngagementClaim::kGranted, true},
        {3, EngagementClaim::kGranted, true},
        {5, EngagementClaim::kGranted, true},
        {4, EngagementClaim::kGranted, false},
        {1, EngagementClaim::kGranted, false},
        {2, EngagementClaim::kGranted | EngagementClaim::kPending, false},
        {2, EngagementClaim::kFirstRequest | EngagementClaim::kSeeking, true},
        {2, EngagementClaim::kFirstRequest, false},
    };
    for (const Case& k : cases) {
        claim->state = k.state;
        claim->flags = k.flags;
        EXPECT_EQ(EngagementClaim::IsEngaged(claim), k.engaged) << k.state << " " << int{k.flags};
    }
    claim->state = 2;
    claim->flags = EngagementClaim::kGranted;
    // State and flags stay those of the passing first row, so leaving the group is the sole cause
    // of the refusal.
    Character::LeaveCoordinator(At(0));
    EXPECT_FALSE(EngagementClaim::IsEngaged(claim)) << "no coordinator entry";
}

// What the claims post: the announcements and the granted events, in order.
struct Posted {
    uint64_t id;
    EntityHandle sender;
    // The arguments are copied out of the message, so a test can look at them after the message
    // itself is gone.
    std::vector<TypedValue> args;
};
// The listener is a plain function registered with a null context, so it has nowhere else to put
// what it hears. SetUp clears the list before it registers.
std::vector<Posted> g_posted;
void Hear(void*, NamedMessage* message) {
    g_posted.push_back({message->id, message->sender, {message->args, message->args + message->argCount}});
}
// Has to match the id that a granted hand-over posts under; otherwise the listener hears nothing
// and the count of grants stays at 0.
constexpr uint64_t kGrantedEvent = 0x868cc6fe00c08342;

class ClaimReports : public Claims {
protected:
    void SetUp() override {
        Claims::SetUp();
        // Time starts at 10000 units and the tests step it forward from here; TearDown sets it
        // back to 0 for the tests that do not use this fixture.
        GetEntityClock()->now = Units(10000);
        // A team that already knows the subject from an earlier test would get no first-notice
        // marker, so the post's subjects are forgotten before and after.
        EventPost::ResetSubjects();
        g_posted.clear();
        RegisterNamedMessageListener(EventPost::kAnnounceEvent, Hear, nullptr);
        RegisterNamedMessageListener(kGrantedEvent, Hear, nullptr);
    }
    void TearDown() override {
        // The arguments repeat those of the registration. The base TearDown comes last, so the
        // members are still linked while the listeners and the queue are cleared.
        UnregisterNamedMessageListener(EventPost::kAnnounceEvent, Hear, nullptr);
        UnregisterNamedMessageListener(kGrantedEvent, Hear, nullptr);
        GetGlobalMessageQueue()->Clear();
        EventPost::ResetSubjects();
        GetEntityClock()->now = 0;
        Claims::TearDown();
    }
    int32_t CountPosted(uint64_t id) const {
        int32_t n = 0;
        // Counts posts with a valid sender. An announcement sent without an actor is recorded in
        // g_posted but not counted here.
        for (const Posted& p : g_posted) n += p.id == id && p.sender.IsValid() ? 1 : 0;
        return n;
    }
    EventPost* Post() { return Character::GetRegistryEntry(At(0)); }
    // A stand-in of team 3 in the group, bound to the second member.
    void JoinStandIn(CharacterVariantC* standIn) {
        standIn->team = 3;
        Character::JoinCoordinator(standIn);
        standIn->boundCharacter = At(1)->GetHandle();
    }
};

TEST_F(ClaimReports, AnAnnouncementSpawnsAMarkerOnlyForATeamsFirstNoticeOncePerCooldown) {
    ClaimEntry* entry = &members_[0].entry;
    // 0x05 sets bits 0 and 2. The event carries bit 2 as its first argument and bit 0 as its
    // second, and both are read back as true below.
    const uint8_t flags = 0x05;
    EXPECT_TRUE(EventPost::Send(At(0), entry, false, &flags)) << "team 3's first notice of the subject";
    ASSERT_EQ(CountPosted(EventPost::kAnnounceEvent), 1);
    const Posted& first = g_posted[0];
    EXPECT_EQ(first.sender, At(0)->GetHandle());
    ASSERT_GE(first.args.size(), 3u);
    EXPECT_TRUE(first.args[0].GetBool()) << "bit 2";
    EXPECT_TRUE(first.args[1].GetBool()) << "bit 0";
    EntityHandle about;
    EXPECT_EQ(*EventArg::GetHandle(first.args[2], &about), subject_.GetHandle());

    EXPECT_FALSE(EventPost::Send(At(1), entry, false, &flags)) << "the team knows it now";
    EXPECT_EQ(CountPosted(EventPost::kAnnounceEvent), 2) << "the event is posted all the same";
    EventPostSubject* known = EventPost::FindOrAddSubject(subject_.GetHandle());
    // Bit 3 stands for team 3. Marking the team unaware again takes away the first reason for
    // refusal, so the false that follows is due to the cooldown alone.
    known->unawareTeams |= uint64_t{1} << 3;
    EXPECT_FALSE(EventPost::Send(At(1), entry, false, &flags)) << "within 900 units of the last marker";
    // Exactly 900 units after the marker is enough: the limit itself already allows the next one.
    GetEntityClock()->now += Units(900);
    EXPECT_TRUE(EventPost::Send(At(1), entry, false, &flags));
    // The marker just spawned has restarted the cooldown, and the team has been told, yet the
    // forced send still gets its marker.
    EXPECT_TRUE(EventPost::Send(At(2), entry, true, nullptr)) << "forced";
    EXPECT_EQ(known->markerAllowedAt, GetEntityClock()->now + Units(900));
    EXPECT_FALSE(EventPost::Send(nullptr, entry, false, nullptr)) << "no actor, no team";
    EXPECT_FALSE(g_posted.back().args[1].GetBool()) << "no flags byte: no bits";
    EXPECT_FALSE(g_posted.back().sender.IsValid());
}

TEST_F(ClaimReports, AGrantedHandOverAsksThePostAndPostsTheGrantForTheSubject) {
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    // 0x1d is binary 11101. The post receives the whole byte, while the granted event carries its
    // three low bits, 101, which is 5.
    claim->reportFlags = 0x1d;
    EXPECT_EQ(EngagementClaim::HandOver(claim, entry), 1);
    EXPECT_EQ(Post()->engagement.requests, 1u);
    EXPECT_EQ(Post()->engagement.lastFirst, 1);
    EXPECT_EQ(Post()->engagement.lastFlags, 0x1d);
    ASSERT_EQ(CountPosted(kGrantedEvent), 1);
    EXPECT_EQ(g_posted[0].sender, subject_.GetHandle());
    EXPECT_EQ(g_posted[0].args[0].GetInt(), 0x05) << "the three low report bits";
    EXPECT_EQ(EventPost::RequestEngagement(nullptr, entry, true, At(0), 0, 0, 0), 0) << "no post";
    EXPECT_EQ(EventPost::RequestEngagement(Post(), nullptr, true, At(0), 0, 0, 0), 0) << "no entry";
    EventPost::NotifyStateFour(nullptr, subject_.GetHandle());  // no post: nothing to tell
    EventPost::NotifyStateThree(nullptr, subject_.GetHandle());
    EventPost::NotifyMoved(nullptr, Vec4{}, Vec4{}, At(0), nullptr);

    // An empty tracker on the subject is enough to refuse the encounter. The hand-over answers 0
    // before it asks the post, so the request count stays at 1.
    EventTracker tracker;
    subject_.eventTracker = &tracker;
    EngagementClaim::Init(ClaimOf(1), At(1)->GetHandle());
    EXPECT_EQ(EngagementClaim::HandOver(ClaimOf(1), &members_[1].entry), 0);
    EXPECT_EQ(Post()->engagement.requests, 1u) << "a subject that allows no encounter yet";
    // The tracker is a local and the subject belongs to the fixture, so the pointer is dropped
    // before the tracker goes away.
    subject_.eventTracker = nullptr;
}

TEST_F(ClaimReports, APendingRequestThatEndsIsAnnouncedOnce) {
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    // Bit 7 goes along to show that it outlives the fresh start, as bit 6 does when the engaged
    // state is left.
    claim->flags = EngagementClaim::kPending | 0x80;
    EngagementClaim::Finish(claim, entry);
    EXPECT_EQ(CountPosted(EventPost::kAnnounceEvent), 1);
    EXPECT_EQ(claim->flags, 0x80 | EngagementClaim::kFirstRequest) << "then started afresh";
    // The released bit says the end was already announced, so this second Finish adds nothing and
    // the count stays at 1.
    claim->flags = EngagementClaim::kPending | EngagementClaim::kReleased;
    EngagementClaim::Finish(claim, entry);
    EXPECT_EQ(CountPosted(EventPost::kAnnounceEvent), 1) << "already released";

    claim->flags = EngagementClaim::kFirstRequest;
    // Nobody holds the key at this point, and still the claim comes out pending and not granted: a
    // restart leaves the owner waiting even when the key is free.
    EngagementClaim::Restart(claim, entry);
    EXPECT_EQ(CountPosted(EventPost::kAnnounceEvent), 2);
    EXPECT_EQ(claim->flags & (EngagementClaim::kPending | EngagementClaim::kGranted),
              EngagementClaim::kPending)
        << "restarted without its first request: the owner's request waits";
}

TEST_F(ClaimReports, AnEngagementWithARecentEventSeeksAClaimantWithItsReportFlags) {
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    const struct {
        const char* name;
        int32_t recentKind;
        GameTime age;
        uint8_t reportFlags;
        uint8_t firstRequest;
    } cases[] = {
        {"an old entry with a kind-2 event", 2, Units(1000), 0x01, EngagementClaim::kFirstRequest},
        {"a young entry with a kind-3 event", 3, Units(100), 0x04, 0},
        {"no recent event", 0, Units(100), 0, EngagementClaim::kFirstRequest},
        {"back from the search", 1, Units(1000), 0x02, EngagementClaim::kFirstRequest},
    };
    for (const auto& k : cases) {
        EngagementClaim::Init(claim, At(0)->GetHandle());
        // A report flag of 0x02 marks the row that must come back from the search; the other rows
        // come from state 1. This first Update puts the claim there before the event is set.
        entry->state = k.reportFlags == 0x02 ? EngagementClaim::kSearchState : 1;
        EngagementClaim::Update(claim, entry);
        entry->recentKind = k.recentKind;
        entry->age = k.age;
        entry->state = EngagementClaim::kEngagedState;
        // With the flags wiped, the bits read after the next Update were set by that Update.
        claim->flags = 0;
        EngagementClaim::Update(claim, entry);
        EXPECT_EQ(claim->reportFlags, k.reportFlags) << k.name;
        // Without a recent event no claimant is sought, so that row checks the report flags and
        // its firstRequest value is not read.
        if (k.recentKind != 0) {
            EXPECT_EQ(claim->flags & (EngagementClaim::kFirstRequest | EngagementClaim::kSeeking),
                      k.firstRequest | EngagementClaim::kSeeking)
                << k.name;
        }
    }
}

// A subject using its own held item as the first user is reported armed, unless the item's
// definition carries flag bit 55.
TEST_F(ClaimReports, AnArmedSubjectIsReportedWithTheEngagement) {
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    MemberCharacter armed;
    armed.team = 4;
    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    // Holder and first user are the subject itself, which is the case that counts as armed. The
    // third row changes the user alone and leaves the holder in place.
    item.holder = item.user = armed.GetHandle();
    armed.item = &item;
    entry->subject = &armed;
    entry->recentKind = 3;
    // An age of 1000 units is not young, so the young-entry handling stays out of this test.
    entry->age = Units(1000);
    struct Case {
        const char* name;
        uint64_t flagWord;
        bool secondUserOnly;
        uint8_t armedBit;
    };
    for (const Case& k : {Case{"its own first use", 0, false, 0x10},
                          Case{"a definition with flag bit 55", uint64_t{1} << 55, false, 0},
                          Case{"another character is the first user", 0, true, 0}}) {
        definition.flagWord = k.flagWord;
        item.user = k.secondUserOnly ? At(1)->GetHandle() : armed.GetHandle();
        EngagementClaim::Init(claim, At(0)->GetHandle());
        entry->state = EngagementClaim::kEngagedState;
        EngagementClaim::Update(claim, entry);
        EXPECT_EQ(claim->reportFlags & 0x10, k.armedBit) << k.name;
        // The row ends outside the engaged state, since the report flags are built on entering it
        // and the next row has to enter it again.
        entry->state = 0;
        EngagementClaim::Update(claim, entry);
    }
    // The armed character is a local, so the fixture's entry is pointed back at the fixture's
    // subject before it goes.
    entry->subject = &subject_;
}

// A stand-in (variant C) engages after an event its bound character's entry about the subject
// had, whatever its own entry saw; a bound character that knows nothing of the subject gives none.
TEST_F(ClaimReports, AStandInEngagesOnTheEventsItsBoundCharactersEntryHad) {
    CharacterVariantC standIn;
    JoinStandIn(&standIn);
    ClaimEntry own;
    own.subject = &subject_;
    EngagementClaim* claim = &own.claim;
    struct Case {
        const char* name;
        bool boundKnows;
        int32_t boundRecentKind;
        bool seeks;
    };
    for (const Case& k : {Case{"the bound character's entry had a kind-3 event", true, 3, true},
                          Case{"its entry had none", true, 0, false},
                          Case{"the bound character has no entry about the subject", false, 3, false}}) {
        members_[1].entry.recentKind = k.boundRecentKind;
        // The unlinked entry still holds a kind-3 event, but member 1's knowledge no longer leads
        // to it, so the claim does not seek. It is linked again after the check because TearDown
        // unlinks it once more.
        if (!k.boundKnows) members_[1].knowledge.UnlinkEntry(&members_[1].entry);
        EngagementClaim::Init(claim, standIn.GetHandle());
        own.state = EngagementClaim::kEngagedState;
        EngagementClaim::Update(claim, &own);
        EXPECT_EQ((claim->flags & EngagementClaim::kSeeking) != 0, k.seeks) << k.name;
        if (!k.boundKnows) members_[1].knowledge.AppendEntry(&members_[1].entry);
    }
    Character::LeaveCoordinator(&standIn);
}

TEST_F(ClaimReports, TheLostAndSearchedSubjectAndItsMovesReachThePost) {
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    entry->state = EngagementClaim::kEngagedState;
    entry->seen = GetEntityClock()->now;
    entry->position = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(claim->moveStamp, GetEntityClock()->now) << "seen lately: the place is taken";
    GetEntityClock()->now += Units(1501);
    entry->seen = GetEntityClock()->now;
    entry->position = Vec4{3.0f, 0.0f, 0.0f, 0.0f};
    // Position 3 is 2 units from the last place, too near to report. The place and its time are
    // still renewed: otherwise 2501 units would have passed at the next step, and it would not be
    // too soon.
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(Post()->engagement.moves, 0u) << "not far enough";
    GetEntityClock()->now += Units(1000);
    entry->seen = GetEntityClock()->now;
    entry->position = Vec4{20.0f, 0.0f, 0.0f, 0.0f};
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(Post()->engagement.moves, 0u) << "far, but too soon after the last place";
    entry->position = Vec4{3.0f, 0.0f, 0.0f, 0.0f};
    // The last place is written by hand so the distance is known: from x 3 to x 9 is 6 units, and
    // 1501 units of time have passed, so the move is reported with both ends.
    claim->lastPosition = entry->position;
    GetEntityClock()->now += Units(1501);
    entry->seen = GetEntityClock()->now;
    entry->position = Vec4{9.0f, 0.0f, 0.0f, 0.0f};
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(Post()->engagement.moves, 1u);
    EXPECT_EQ(Post()->engagement.lastFrom.x, 3.0f);
    EXPECT_EQ(Post()->engagement.lastTo.x, 9.0f);

    // For a flagged owner the search and the loss go to the post. The same step from the engaged
    // state does not leave the from-engaged mark here, though it does for the unflagged owner in
    // the earlier tests.
    members_[0].knowledge.Flags |= ActorKnowledge::kFlagA;
    entry->state = EngagementClaim::kSearchState;
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(Post()->engagement.searched, 1u);
    EXPECT_EQ(claim->flags & EngagementClaim::kFromEngaged, 0);
    entry->state = EngagementClaim::kLostState;
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(Post()->engagement.lost, 1u);
    EXPECT_EQ(Post()->engagement.lastSubject, subject_.GetHandle());
    members_[0].knowledge.Flags &= static_cast<uint8_t>(~ActorKnowledge::kFlagA);
}

TEST_F(ClaimReports, APendingRequestIsGivenUpAfterItsTimeAndTheKeyGoesBack) {
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group_, At(0), kKey));
    claim->flags = EngagementClaim::kPending;
    // Without a stamp from the present the waiting time would be measured from some other moment;
    // here it starts at zero and passes its limit once the clock moves 11 seconds on.
    claim->requestStamp = GetEntityClock()->now;
    HeldItem item{};
    item.user = At(0)->GetHandle();
    At(0)->item = &item;
    EngagementClaim::Update(claim, entry);
    EXPECT_TRUE(ActorCoordinator::HasKeyFor(group_, At(0), kKey))
        << "still within its time; an armed owner that is no companion keeps waiting";
    // The item is a local and its part in the test is done; the give-up that follows rests on time
    // alone.
    At(0)->item = nullptr;
    GetEntityClock()->now += SecondsToTime(11.0);
    EngagementClaim::Update(claim, entry);
    EXPECT_FALSE(ActorCoordinator::HasKeyFor(group_, At(0), kKey));
    EXPECT_NE(claim->flags & EngagementClaim::kReleased, 0);
    EXPECT_EQ(CountPosted(EventPost::kAnnounceEvent), 1);
}

TEST_F(ClaimReports, ASeekingClaimWithNoBetterMemberIsHandedOver) {
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    claim->flags = EngagementClaim::kSeeking | EngagementClaim::kFirstRequest;
    // Member 1 knows the subject well and is flagged: it is the better claimant.
    members_[1].entry.confirmed = true;
    members_[1].entry.age = Units(200);
    members_[1].knowledge.Flags |= ActorKnowledge::kFlagA;
    EngagementClaim::Update(claim, entry);
    // Seeking ends although nobody has the key yet: the owner steps back and leaves the claim to
    // member 1's own updates.
    EXPECT_EQ(claim->flags & EngagementClaim::kSeeking, 0);
    EXPECT_FALSE(ActorCoordinator::HasKeyFor(group_, At(0), kKey)) << "left to the better member";

    members_[1].knowledge.Flags &= static_cast<uint8_t>(~ActorKnowledge::kFlagA);
    claim->flags = EngagementClaim::kSeeking | EngagementClaim::kFirstRequest;
    EngagementClaim::Update(claim, entry);
    EXPECT_TRUE(ActorCoordinator::HasKeyFor(group_, At(0), kKey)) << "nobody better: the owner claims";
    EXPECT_EQ(claim->flags & (EngagementClaim::kSeeking | EngagementClaim::kGranted),
              EngagementClaim::kGranted);

    // Gives back the key from the step before, so that finding it with the owner afterwards proves
    // a new claim.
    ActorCoordinator::ReleaseKey(group_, At(0), kKey);
    members_[1].knowledge.Flags |= ActorKnowledge::kFlagA;
    members_[1].entry.confirmed = false;
    claim->flags = EngagementClaim::kSeeking | EngagementClaim::kFirstRequest;
    EngagementClaim::Update(claim, entry);
    EXPECT_TRUE(ActorCoordinator::HasKeyFor(group_, At(0), kKey)) << "a member that has not confirmed it";
    members_[1].knowledge.Flags &= static_cast<uint8_t>(~ActorKnowledge::kFlagA);

    // Nobody better, but another member holds the key: the owner may not claim, hands nothing
    // on and keeps seeking.
    ActorCoordinator::ReleaseKey(group_, At(0), kKey);
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group_, At(2), kKey));
    claim->flags = EngagementClaim::kSeeking | EngagementClaim::kFirstRequest;
    // Unlike a direct HandOver, which offers the claim to the holder, the seeking path first asks
    // whether the owner itself may claim. It may not, so the seeking bit stays for a later update.
    EngagementClaim::Update(claim, entry);
    EXPECT_NE(claim->flags & EngagementClaim::kSeeking, 0);
    EXPECT_EQ(ClaimOf(2)->flags & (EngagementClaim::kGranted | EngagementClaim::kPending), 0)
        << "the holder was offered nothing";
}

TEST_F(ClaimReports, AGrantedClaimIsAnnouncedOnlyWhileNoRivalIsAbout) {
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    claim->flags = EngagementClaim::kGranted;
    entry->confirmed = true;
    // 151 is one unit past the known age of 150; the step below with exactly 150 is refused.
    entry->age = Units(151);
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(CountPosted(EventPost::kAnnounceEvent), 0) << "members 1 and 2 are rivals of the subject";
    At(1)->blocked = At(2)->blocked = true;
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(CountPosted(EventPost::kAnnounceEvent), 1) << "blocked characters are no rivals";
    // From here on each step spoils one condition and the next puts it back, so a count that stays
    // at 1 points to that one condition.
    entry->age = Units(150);
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(CountPosted(EventPost::kAnnounceEvent), 1) << "an entry not older than the known age";
    entry->age = Units(151);
    At(0)->busy = true;
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(CountPosted(EventPost::kAnnounceEvent), 1) << "a busy owner";
    At(0)->busy = false;
    claim->flags = 0;
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(CountPosted(EventPost::kAnnounceEvent), 1) << "neither granted nor seeking";
    At(1)->blocked = At(2)->blocked = false;
}

TEST_F(ClaimReports, AGrantedEngagementIsHandedOverAgainAfterItsWindow) {
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    members_[0].knowledge.Flags |= ActorKnowledge::kFlagA;
    entry->state = EngagementClaim::kEngagedState;
    EngagementClaim::Update(claim, entry);
    // Entering the engaged state has stamped the time; the flags are then replaced so the claim
    // counts as granted without a hand-over having reached the post.
    claim->flags = EngagementClaim::kGranted;
    // Exactly 300 units is still inside the window; the one unit added below makes 301 and
    // triggers the hand-over.
    GetEntityClock()->now += Units(300);
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(Post()->engagement.requests, 0u) << "within 300 units of entering the state";
    GetEntityClock()->now += Units(1);
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(Post()->engagement.requests, 1u);
    members_[0].knowledge.Flags &= static_cast<uint8_t>(~ActorKnowledge::kFlagA);
}

// Past the window the grant is handed over again only for a flagged owner or, for a stand-in,
// a flagged bound character.
TEST_F(ClaimReports, OnlyAFlaggedOwnerOrBoundCharacterHandsAGrantOverAgain) {
    CharacterVariantC standIn;
    JoinStandIn(&standIn);
    ClaimEntry own;
    own.subject = &subject_;
    struct Case {
        const char* name;
        bool byStandIn;
        bool boundFlagged;
        uint64_t requests;
    };
    for (const Case& k :
         {Case{"an unflagged owner", false, false, 0}, Case{"an unflagged bound character", true, false, 0},
          Case{"a flagged bound character", true, true, 1}}) {
        ClaimEntry* entry = k.byStandIn ? &own : &members_[0].entry;
        EngagementClaim* claim = &entry->claim;
        EngagementClaim::Init(claim, k.byStandIn ? standIn.GetHandle() : At(0)->GetHandle());
        if (k.boundFlagged) members_[1].knowledge.Flags |= ActorKnowledge::kFlagA;
        entry->state = EngagementClaim::kEngagedState;
        EngagementClaim::Update(claim, entry);
        claim->flags = EngagementClaim::kGranted;
        GetEntityClock()->now += Units(301);
        // The post counts requests over all the rows, so a row looks at the difference.
        const uint64_t before = Post()->engagement.requests;
        EngagementClaim::Update(claim, entry);
        EXPECT_EQ(Post()->engagement.requests - before, k.requests) << k.name;
        members_[1].knowledge.Flags &= static_cast<uint8_t>(~ActorKnowledge::kFlagA);
        // Leaving the engaged state gives back a key taken in this row and lets the next row enter
        // with a new stamp.
        entry->state = 0;
        EngagementClaim::Update(claim, entry);
    }
    Character::LeaveCoordinator(&standIn);
}

}  // namespace

namespace {

// The run's claims line counts what the claims did: an engagement taken and given back, a
// claim handed on to the key's holder, a request that waits and is given up.
TEST_F(ClaimReports, TheRunCountsFollowWhatTheClaimsDid) {
    // The fixture has already initialised three claims, so the counts are set to zero first; the
    // single Init below then makes exactly one.
    ResetEngagementClaimCounts();
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    EngagementClaim::Init(claim, At(0)->GetHandle());
    entry->recentKind = 3;
    entry->age = Units(1000);
    entry->state = EngagementClaim::kEngagedState;
    EngagementClaim::Update(claim, entry);  // engaged after an event: seeks a claimant
    EngagementClaim::Update(claim, entry);  // nobody better: the owner takes the key
    entry->state = EngagementClaim::kSearchState;
    EngagementClaim::Update(claim, entry);  // leaving the engaged state gives it back
    EngagementClaimCounts counts = ReadEngagementClaimCounts();
    EXPECT_EQ(counts.made, 1u);
    EXPECT_EQ(counts.updates, 3u);
    EXPECT_EQ(counts.engagedEntered, 1u);
    EXPECT_EQ(counts.keysTaken, 1u);
    EXPECT_EQ(counts.keysReleased, 1u);
    EXPECT_EQ(counts.handedOn + counts.pending + counts.givenUp, 0u);

    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group_, At(2), kKey));
    EngagementClaim::HandOver(claim, entry);  // member 2, the holder, takes it as a waiting request
    counts = ReadEngagementClaimCounts();
    EXPECT_EQ(counts.keysTaken, 2u);
    EXPECT_EQ(counts.handedOn, 1u);
    EXPECT_EQ(counts.pending, 1u);
    // The hand-over left member 2's request pending. Stamping it and moving the clock 11 seconds
    // on makes its own Update give it up, which is the fourth update and the second release.
    ClaimOf(2)->requestStamp = GetEntityClock()->now;
    GetEntityClock()->now += SecondsToTime(11.0);
    EngagementClaim::Update(ClaimOf(2), &members_[2].entry);
    counts = ReadEngagementClaimCounts();
    EXPECT_EQ(counts.givenUp, 1u);
    EXPECT_EQ(counts.keysReleased, 2u);
    // Searches for the sentence inside the description, so text around it does not matter. The
    // numbers repeat the counts checked above in a fixed order.
    EXPECT_NE(
        DescribeEngagementClaims().find("1 made, 4 updates; 1 entered the engaged state; 2 keys taken, 1 "
                                        "handed on, 1 left pending, 1 given up, 2 keys released"),
        std::string::npos)
        << DescribeEngagementClaims();
    ResetEngagementClaimCounts();
    EXPECT_EQ(ReadEngagementClaimCounts().made, 0u);
}

// Knowledge whose primary entry the test names.
class PrimaryEntryKnowledge : public ActorKnowledge {
public:
    PrimaryEntryKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return entry; }
    KnowledgeEntryBase* entry = nullptr;
};

TEST_F(Claims, ACharacterIsEngagedWhileTheClaimOfItsPrimaryEntryIsInTheEngagedState) {
    PrimaryEntryKnowledge knowledge;
    MemberCharacter* c = At(0);
    // Replaces the member's own knowledge, which is put back at the end because this one is a
    // local of the test.
    c->knowledge = &knowledge;
    EXPECT_FALSE(c->IsEngaged()) << "no primary entry";
    knowledge.entry = &members_[0].entry;
    EngagementClaim* claim = ClaimOf(0);
    // The state decides, whatever the key: a young entry's request stays pending.
    const struct {
        int32_t state;
        uint8_t flags;
        bool engaged;
    } cases[] = {
        {EngagementClaim::kEngagedState, EngagementClaim::kGranted, true},
        {EngagementClaim::kEngagedState, EngagementClaim::kPending, true},
        {EngagementClaim::kSearchState, EngagementClaim::kGranted, false},
        {EngagementClaim::kLostState, EngagementClaim::kGranted, false},
        {1, EngagementClaim::kGranted, false},
        {0, 0, false},
    };
    // The second row shows how this differs from EngagementClaim::IsEngaged: a pending request in
    // the engaged state counts as engaged for the character, but not for the claim.
    for (const auto& k : cases) {
        claim->state = k.state;
        claim->flags = k.flags;
        EXPECT_EQ(c->IsEngaged(), k.engaged) << "state " << k.state << ", flags " << int{k.flags};
    }
    c->knowledge = &members_[0].knowledge;
}

}  // namespace
