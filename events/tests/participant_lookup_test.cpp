#include "events/participant_lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "engine/actors/actor_entity.h"
#include "engine/world/entity_queries.h"
#include "engine/world/world.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"

namespace {

// An entity with a participant, whose actor state the test sets.
class Participating : public ActorEntity {
public:
    bool IsInactive() const override { return inactive; }
    WorldEntity* GetAwarenessObject() const override { return awareness; }
    EntityStatus* GetStatusObject() const override { return status; }
    // The participant is a member of the actor, so the pointer is good only as long as the actor
    // lives.
    EntityRequestHandler* GetFamilyBEntity() override { return &participant; }

    bool inactive = false;
    WorldEntity* awareness = nullptr;
    EntityStatus* status = nullptr;
    FamilyBEntity participant;
};

class ParticipantLookupTest : public ::testing::Test {
protected:
    void SetUp() override { TypeRegistry::Build(); }
    // The tests hand the overrides and the registry addresses of their own local objects, which
    // must not be found by a later test.
    void TearDown() override {
        ExclusionOverrides::ResetForTests();
        NameRegistry::Reset();
        EventService::ResetForTests();
    }
};

TEST_F(ParticipantLookupTest, ExcludedEntitiesGetTheirParticipantOnlyWhenForced) {
    // A null entity gives null, forced or not.
    for (bool force : {false, true}) EXPECT_EQ(GetEntityRequestHandler(nullptr, force), nullptr);

    Participating actor;
    EXPECT_EQ(GetEntityRequestHandler(&actor, false), &actor.participant);
    // Force gets past an inactive actor, but not past the 0x01 flag set further down.
    actor.inactive = true;
    EXPECT_EQ(GetEntityRequestHandler(&actor, false), nullptr);
    EXPECT_EQ(GetEntityRequestHandler(&actor, true), &actor.participant);
    actor.flags |= 0x01;  // out of events altogether
    EXPECT_EQ(GetEntityRequestHandler(&actor, true), nullptr);
}

TEST_F(ParticipantLookupTest, ExclusionAsksAwarenessThenOverrideThenTheActorThenItsStatus) {
    Participating actor;
    Participating awareness;
    EntityStatus status;
    struct Case {
        const char* what;
        bool awarenessInactive;
        bool useAwareness;
        bool overrideAnswer;
        bool useOverride;
        bool actorInactive;
        bool statusExcluded;
        bool excluded;
    };
    // The awareness object and the override each replace the actor's own answer in both
    // directions: they can clear an inactive actor or exclude an active one. The status is asked
    // as well, and can exclude an actor that is otherwise active.
    const Case cases[] = {
        {"active actor", false, false, false, false, false, false, false},
        {"inactive actor", false, false, false, false, true, false, true},
        {"awareness wins over the actor", false, true, false, false, true, false, false},
        {"inactive awareness", true, true, false, false, false, false, true},
        {"override wins over the actor", false, false, false, true, true, false, false},
        {"override excludes", false, false, true, true, false, false, true},
        {"the status has the last word", false, false, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        awareness.inactive = c.awarenessInactive;
        actor.awareness = c.useAwareness ? &awareness : nullptr;
        // Null means no override, and setting it in each round keeps the one from the row before
        // from staying on. The unary plus turns both lambdas into plain function pointers; as two
        // different closure types they could not be the branches of one conditional.
        ExclusionOverrides::Set(
            &actor, !c.useOverride     ? nullptr
                    : c.overrideAnswer ? +[](const WorldEntity*) { return true; }
                                       : +[](const WorldEntity*) { return false; });
        actor.inactive = c.actorInactive;
        status.excluded = c.statusExcluded ? 1 : 0;
        actor.status = &status;
        EXPECT_EQ(IsExcluded(&actor), c.excluded);
    }
}

TEST_F(ParticipantLookupTest, PlainEntitiesAreInEventsWithoutState) {
    WorldEntity plain;
    EXPECT_FALSE(IsExcluded(&plain));
    // An entity without state answers 2, which sets it apart from an actor, whose answer is 0 or 1
    // by the 0x04 flag.
    EXPECT_EQ(OwnerStateBit(&plain), 2);
    EXPECT_EQ(OwnerDataRecord(&plain), nullptr);
    Participating actor;
    EntityDefinition definition{};
    actor.definition = &definition;
    EXPECT_EQ(OwnerStateBit(&actor), 0);
    actor.stateFlags = 0x04;
    EXPECT_EQ(OwnerStateBit(&actor), 1);
    EXPECT_EQ(OwnerDataRecord(&actor), &definition);
}

TEST_F(ParticipantLookupTest, KeysAreListedInTheCurrentContentSet) {
    EventService::SetUp();
    const uint64_t primary = GetEventServiceShared()->primaryScopeKey;
    // Bit 62 of the second argument is enough for a yes, whatever the key; without it the key has
    // to be in a registered list.
    EXPECT_TRUE(IsKeyListed(42, uint64_t{1} << 62));  // no table needed
    EXPECT_FALSE(IsKeyListed(42, 0));                 // no table at all
    NameKeyList empty{0, nullptr};
    NameRegistry::RegisterInGroup(kListedKeyGroup, primary, &empty);
    EXPECT_FALSE(IsKeyListed(42, 0));
    NameKeyList keyless{3, nullptr};  // a count without its keys lists nothing
    NameRegistry::RegisterInGroup(kListedKeyGroup, primary, &keyless);
    EXPECT_FALSE(IsKeyListed(42, 0));
    const uint64_t one[] = {42};
    NameKeyList single{1, one};
    NameRegistry::RegisterInGroup(kListedKeyGroup, primary, &single);
    EXPECT_TRUE(IsKeyListed(42, 0));
    EXPECT_FALSE(IsKeyListed(41, 0));
    // The keys ascend as unsigned numbers. Read as signed, the last two would be negative and sort
    // before 3, so a signed comparison in an ordered search would miss them.
    const uint64_t many[] = {3, 9, 0x8000000000000000, 0xffffffffffffffff};
    NameKeyList sorted{4, many};
    NameRegistry::RegisterInGroup(kListedKeyGroup, primary, &sorted);
    for (uint64_t key : many) EXPECT_TRUE(IsKeyListed(key, 0)) << key;
    EXPECT_FALSE(IsKeyListed(10, 0));
    // The lists were filed under the primary scope, so key 9 is no longer listed once the flag
    // selects the other set.
    GetEventServiceShared()->alternateContentSet = 1;  // another set, no table
    EXPECT_FALSE(IsKeyListed(9, 0));
}

// Another thread that passes through an event lock scope; the future is ready once it has.
std::future<void> PassTheEventLockElsewhere() {
    std::promise<void> passed;
    std::future<void> done = passed.get_future();
    // The promise is moved into the thread, which may outlive this function. The lambda is mutable
    // because set_value changes the promise, and the thread is detached because destroying a
    // joinable std::thread ends the program.
    std::thread([passed = std::move(passed)]() mutable {
        { EventLockScope scope; }
        // Set after the inner scope has closed, so a ready future means that the lock was both
        // taken and given back.
        passed.set_value();
    }).detach();
    return done;
}

// A thread that never gets through is left blocked: the bound only keeps a lost release from
// hanging the run.
bool Passes(const std::future<void>& done) {
    return done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

// The scope holds the lock against other threads until it ends; with the developer switch on
// it takes none.
TEST_F(ParticipantLookupTest, TheEventLockIsHeldForItsScopeUnlessSwitchedOff) {
    // Declared outside the block, so it can be checked again after the scope has released the
    // lock.
    std::future<void> waiting;
    {
        EventLockScope scope;
        waiting = PassTheEventLockElsewhere();
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    }
    EXPECT_TRUE(Passes(waiting));
    EventGlobalLockOff = 1;
    {
        EventLockScope scope;
        // The other thread gets through while this scope is still open, which shows that neither
        // of them takes the lock.
        EXPECT_TRUE(Passes(PassTheEventLockElsewhere()));
    }
    // The switch is global, so it is put back for the tests that follow.
    EventGlobalLockOff = 0;
}

}  // namespace
