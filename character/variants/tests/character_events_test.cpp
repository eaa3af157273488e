// The event service's contexts with real characters: stand-ins give their roles to the
// characters they are bound to, and the nearby gathering takes characters only, asks their
// knowledge and leaves watchers out. These run through the answers this folder registers.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/actors/actor_entity.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/tests/event_context_fixture.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"

namespace {

// A valid entry about one subject.
class SubjectEntry : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    EntityHandle subject;
};

class TestCharacter : public Character {
public:
    bool IsInactive() const override { return inactive; }
    bool inactive = false;
};

class CharacterEventsTest : public EventContextFixture<TestCharacter> {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        ResetWorldState();
        EventService::ResetForTests();
    }
    void TearDown() override {
        EventService::ResetForTests();
        ResetWorldState();
    }
};

TEST_F(CharacterEventsTest, AStandInGivesItsBoundCharacterTheRole) {
    TestCharacter* bound = Make(0, 21);
    auto* standIn = Make<CharacterVariantA>(1, 22);
    standIn->boundCharacter = bound->GetHandle();
    struct Case {
        int32_t role;
        uint64_t valueKey;  // 0: no value set
    };
    for (const Case& c : {Case{0, kRole0StandInKey}, Case{1, kRole1StandInKey}, Case{2, 0}}) {
        SCOPED_TRACE(c.role);
        EventContext context;
        ASSERT_TRUE(EventContext::SetRoleEntity(&context, c.role, standIn->GetHandle()));
        uint64_t id = 0;
        EXPECT_EQ(*EventContext::GetRoleEntityId(&context, &id, c.role), bound->scriptId);
        EXPECT_EQ(LockedKeyVector::Size(&context.values), c.valueKey != 0 ? 1u : 0u);
        if (c.valueKey != 0) {
            EXPECT_EQ(ValueOf(&context, c.valueKey), standIn->scriptId);
        }
    }
    bound->inactive = true;
    EventContext inactive;
    EXPECT_FALSE(EventContext::SetRoleEntity(&inactive, 0, standIn->GetHandle()));
    standIn->boundCharacter.Clear();
    EventContext unbound;
    EXPECT_FALSE(EventContext::SetRoleEntity(&unbound, 0, standIn->GetHandle()));
    EXPECT_EQ(unbound.roleCount, 0u);
    EXPECT_EQ(LockedKeyVector::Size(&unbound.values), 0u);
}

// The primary at the origin, characters at 3, 2, 4 and 1 units. The gathering keeps the world's
// entity order, so only the sorted cases fix which slot gets whom.
TEST_F(CharacterEventsTest, NearbyGatheringHonoursItsFlags) {
    TestCharacter* primary = Make(0, 100);
    TestCharacter* at3 = Make(3, 103);
    Make(2, 102);
    TestCharacter* at4 = Make(4, 104);
    TestCharacter* at1 = Make(1, 101);
    TestCharacter* far = Make(90, 190);  // beyond the gathering radius
    // 104 and 101 know the primary; 103 knows only someone else.
    SubjectEntry entries[3];
    int32_t next = 0;
    for (auto [knower, subject] : {std::pair{at4, primary}, std::pair{at1, primary}, std::pair{at3, far}}) {
        auto* knowledge = new CharacterKnowledge;
        knower->knowledge = knowledge;
        SubjectEntry* entry = &entries[next++];
        entry->subject = subject->GetHandle();
        knowledge->AppendEntry(entry);
    }
    const std::vector<uint64_t> anyone = {101, 102, 103, 104};
    const std::vector<uint64_t> knowers = {101, 104};
    struct Case {
        int32_t flags;
        uint32_t maxOthers;
        uint64_t primary;  // role 0 afterwards
        size_t taken;      // roles 1 to 3 filled
        const std::vector<uint64_t>* from;
    };
    const Case cases[] = {
        {0, 0, 100, 0, &anyone},
        {0, 2, 100, 2, &anyone},
        {0, 5, 100, 3, &anyone},  // never more than three
        {EventContext::kNearbyMustKnowPrimary, 5, 100, 2, &knowers},
        {EventContext::kDropPrimaryAfterGathering, 1, 0, 1, &anyone},
        {EventContext::kNearbyByDistance, 5, 100, 3, &anyone},
        {EventContext::kNearbyByDistance | EventContext::kNearbyMustKnowPrimary, 5, 100, 2, &knowers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " max " << c.maxOthers);
        alignas(EventContextWithNearby) unsigned char block[sizeof(EventContextWithNearby)];
        EventContext* context =
            EventContext::ConstructWithNearby(block, primary->GetHandle(), c.flags, c.maxOthers, nullptr);
        const std::vector<uint64_t> roles = RoleIds(context);
        EXPECT_EQ(roles[0], c.primary);
        std::vector<uint64_t> nearby;
        for (int32_t role : kNearbyRoles) {
            if (roles[role] != 0) nearby.push_back(roles[role]);
        }
        EXPECT_EQ(nearby.size(), c.taken);
        EXPECT_EQ(context->roleCount,
                  nearby.size() + (c.primary != 0 ? 1 : 0));  // no roles past the nearby ones
        for (uint64_t id : nearby)
            EXPECT_NE(std::find(c.from->begin(), c.from->end(), id), c.from->end()) << id;
        // The ids are 100 + distance, so nearest first is ascending.
        if ((c.flags & EventContext::kNearbyByDistance) != 0) {
            EXPECT_TRUE(std::is_sorted(nearby.begin(), nearby.end()));
        }
        context->~EventContext();
    }
}

// Two gathered characters are ordered too: the one the world holds first is put farther.
TEST_F(CharacterEventsTest, TwoNearbyCharactersAreOrderedByDistance) {
    TestCharacter* primary = Make(0, 100);
    Make(1, 101);
    Make(1, 102);
    const auto gather = [&](int32_t flags) {
        alignas(EventContextWithNearby) unsigned char block[sizeof(EventContextWithNearby)];
        EventContext* context =
            EventContext::ConstructWithNearby(block, primary->GetHandle(), flags, 2, nullptr);
        const std::vector<uint64_t> roles = RoleIds(context);
        context->~EventContext();
        return std::pair{roles[1], roles[2]};
    };
    const auto [first, second] = gather(0);
    World::FindEntityById(first)->transform.position.x = 2.0f;
    EXPECT_EQ(gather(0), std::pair(first, second)) << "the gathering keeps the world's order";
    EXPECT_EQ(gather(EventContext::kNearbyByDistance), std::pair(second, first));
}

TEST_F(CharacterEventsTest, NearbyGatheringSkipsWatchersAndExcludedDefinitions) {
    TestCharacter* primary = Make(0, 100);
    // A variant A is of the watcher type: gathered first (here, alone), its id is kept as a value.
    auto* watcher = Make<CharacterVariantA>(1, 101);
    alignas(EventContextWithNearby) unsigned char block[sizeof(EventContextWithNearby)];
    EventContext* context = EventContext::ConstructWithNearby(block, primary->GetHandle(), 0, 3, nullptr);
    EXPECT_EQ(context->roleCount, 1u);
    EXPECT_EQ(ValueOf(context, kRole1StandInKey), watcher->scriptId);
    context->~EventContext();

    TestCharacter* listed = Make(2, 102);
    Make(3, 103);
    Make<ActorEntity>(0.5f, 50);  // not a character
    const uint64_t setKeys[] = {0xabc};
    EntityDefinition definition{};
    definition.setKeys = setKeys;
    definition.setKeyCount = 1;
    listed->definition = &definition;
    const NearbyExclusion exclusion{0xabc};
    context = EventContext::ConstructWithNearby(block, primary->GetHandle(), 0, 16, &exclusion);
    EXPECT_EQ(RoleIds(context), (std::vector<uint64_t>{100, 103, 0, 0, 0, 0, 0}));
    context->~EventContext();
}

// The event service's start clears the event flag of every character of the character group.
TEST_F(CharacterEventsTest, TheServicesStartClearsTheCharactersEventFlags) {
    TestCharacter* member = Make(0, 1);
    TestCharacter* outside = Make(0, 2);
    member->eventFlags = Character::kEventFlag | 0x01;
    outside->eventFlags = Character::kEventFlag;
    WorldGroups::Join(WorldGroup::Characters, member);
    EventService::SetUp();
    EXPECT_EQ(member->eventFlags, 0x01);
    EXPECT_EQ(outside->eventFlags, Character::kEventFlag);
}

}  // namespace
