/*
 * Checks how names become resource requests and releases, and what defers, moves or suppresses
 * them. A name is turned into a base or alternate key with VariantKey, and the tests judge the
 * outcome by the calls that Resource records for that key and by the reference counts. A resource
 * has to be declared before a name is acquired, since names without one are passed over. Further
 * tests follow the references through a content switch, the extra variants through the slot pool,
 * and events through the suppression lists of the teams.
 */
#include "events/name_references.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/data/resources.h"
#include "engine/script/script_context.h"
#include "events/event_requests.h"
#include "events/tests/event_content_fixture.h"

namespace {

using namespace NameReferences;

class NameReferencesTest : public EventContentFixture {
protected:
    static uint64_t Base(const char* name) { return VariantKey(kBaseSetPrefix, name); }
    static uint64_t Alternate(const char* name) { return VariantKey(kAlternateSetPrefix, name); }
    static int32_t Count(Resource::CallKind kind, uint64_t key) { return Resource::CountCalls(kind, key); }
};

TEST_F(NameReferencesTest, ReferencesAreCountedAndTheLastReleaseSaysSo) {
    Resource::Declare(Base("crowd"));
    NameReferenceTable::Acquire("crowd", false);
    NameReferenceTable::Acquire("crowd", false);
    // Both acquires share one record with a count of 2, though each makes its own request. The
    // record goes away when the count reaches 0.
    EXPECT_EQ(Shared()->nameReferences.count, 1u);
    EXPECT_EQ(NameReferenceTable::ReferenceCount("crowd"), 2);
    EXPECT_EQ(Count(Resource::CallKind::Request, Base("crowd")), 2);
    NameReferenceTable::Release("crowd", false);
    EXPECT_EQ(NameReferenceTable::ReferenceCount("crowd"), 1);
    NameReferenceTable::Release("crowd", false);
    EXPECT_EQ(Shared()->nameReferences.count, 0u);
    ASSERT_EQ(Resource::CallCount(), 4);
    // Calls 0 and 1 are the requests, 2 and 3 the releases. Only the release that drops the final
    // reference is marked as the last.
    EXPECT_EQ(Resource::CallAt(2).last, 0);
    EXPECT_EQ(Resource::CallAt(3).last, 1);

    // A name whose resource the content lacks is neither counted nor released.
    NameReferenceTable::Acquire("absent", false);
    NameReferenceTable::Release("absent", false);
    EXPECT_EQ(NameReferenceTable::ReferenceCount("absent"), 0);
    EXPECT_EQ(Resource::CallCount(), 4);

    // Never acquired: the base and alternate keys go directly, each when it exists.
    Resource::Declare(Alternate("stray"));
    NameReferenceTable::Release("stray", false);
    // The base key was never declared, so no release is made for it.
    EXPECT_EQ(Count(Resource::CallKind::Release, Base("stray")), 0);
    EXPECT_EQ(Count(Resource::CallKind::Release, Alternate("stray")), 1);
}

TEST_F(NameReferencesTest, RequestsWaitWhileAScriptRunsWithTheDeferralFlag) {
    Resource::Declare(Base("a"));
    ScriptContext context;
    {
        ScriptContextScope running(&context);
        NameReferenceTable::Acquire("a", false);  // the flag is clear: served at once
        // Deferral needs both a running script and this flag; the acquire above had only the
        // script.
        NameRequestDeferral = 1;
        NameReferenceTable::Acquire("a", false);
        NameReferenceTable::Acquire("a", false);
        // The same request made twice waits as a single entry. With "a" in one place, "b" to "h"
        // take the other seven and "i" finds the queue full.
        EXPECT_EQ(GetDeferredNameRequests()->count, 1);
        for (const char* name : {"b", "c", "d", "e", "f", "g", "h", "i"})
            NameReferenceTable::Acquire(name, false);
        EXPECT_EQ(GetDeferredNameRequests()->count, 8);  // the ninth is dropped
    }
    // Just the acquire made before the flag was set has been counted so far.
    EXPECT_EQ(NameReferenceTable::ReferenceCount("a"), 1);
    // The script has ended, but the flag alone keeps the requests waiting through a frame step.
    EventService::FrameStep();
    EXPECT_EQ(GetDeferredNameRequests()->count, 8);
    NameRequestDeferral = 0;
    EventService::FrameStep();
    EXPECT_EQ(GetDeferredNameRequests()->count, 0);
    // The two deferred requests were merged, so serving them adds one reference: 1 + 1 = 2.
    EXPECT_EQ(NameReferenceTable::ReferenceCount("a"), 2);
}

TEST_F(NameReferencesTest, AContentSwitchNeedsMatchingResourcesAndMovesEveryName) {
    Resource::Declare(Base("crowd"));
    Resource::Declare(Alternate("crowd"));
    // Three references to one name, so that the switch below can be seen to carry the whole count
    // over.
    for (int i = 0; i < 3; ++i) NameReferenceTable::Acquire("crowd", false);
    struct Case {
        bool r1, r2, r3;
        bool switches;
    };
    // To the alternate set from the base set: R1 ready and R3 not.
    for (const Case c :
         {Case{false, false, false, false}, Case{true, false, true, false}, Case{false, true, true, false}}) {
        Resource::SetReady(kReadinessR1, c.r1);
        Resource::SetReady(kReadinessR2, c.r2);
        Resource::SetReady(kReadinessR3, c.r3);
        // A refused switch must leave the set in use as it was.
        EXPECT_EQ(SwitchContentSet(1), c.switches);
        EXPECT_EQ(Shared()->alternateContentSet, 0);
    }
    Resource::SetReady(kReadinessR1, true);
    Resource::SetReady(kReadinessR2, false);
    Resource::SetReady(kReadinessR3, false);
    Resource::Declare(0x147cd441b400d0d5);
    std::vector<uint64_t> listed = {0x501, 0x502};
    NameKeyList list{2, listed.data()};
    // The list is filed under the alternate set's scope, so it is the switch that reserves room
    // for its two keys and fills the group with them.
    NameRegistry::RegisterInGroup(Shared()->alternateScopeKey, kGroupResourceList, &list);
    EXPECT_TRUE(SwitchContentSet(1));
    EXPECT_EQ(Shared()->alternateContentSet, 1);
    // The old key is released once however many references there are, while the new one is
    // requested once for each: 1 release and 3 requests here.
    EXPECT_EQ(Count(Resource::CallKind::Release, Base("crowd")), 1);
    EXPECT_EQ(Count(Resource::CallKind::RequestDefault, Alternate("crowd")), 3);
    EXPECT_EQ(ResourceGroup::Reserved(kGroupResourceList), 2);
    EXPECT_EQ(ResourceGroup::Size(kGroupResourceList), 2);
    // References now release under the alternate set.
    NameReferenceTable::Release("crowd", false);
    EXPECT_EQ(Count(Resource::CallKind::Release, Alternate("crowd")), 1);
    // And back: the alternate set's resources are ready, the base set's not.
    EXPECT_TRUE(SwitchContentSet(0));
    EXPECT_EQ(Shared()->alternateContentSet, 0);
    // One of the three references was released under the alternate set, so two are left to request
    // on the way back.
    EXPECT_EQ(Count(Resource::CallKind::RequestDefault, Base("crowd")), 2);
}

TEST_F(NameReferencesTest, ASwitchToTheSetInUseNeedsOnlyItsOwnResourceReady) {
    struct Case {
        bool r1, r2, r3;
        bool switches;
    };
    // Of these combinations only R1 ready with R2 and R3 not ready lets the switch go through, and
    // R2 is then released once. A refused switch releases nothing.
    for (const Case c : {Case{true, true, false, false}, Case{true, false, true, false},
                         Case{false, false, false, false}, Case{true, false, false, true}}) {
        // Empties the record of calls, so that each case counts its own releases.
        Resource::ResetForTests();
        Resource::SetReady(kReadinessR1, c.r1);
        Resource::SetReady(kReadinessR2, c.r2);
        Resource::SetReady(kReadinessR3, c.r3);
        EXPECT_EQ(SwitchContentSet(0), c.switches) << c.r1 << c.r2 << c.r3;
        EXPECT_EQ(Count(Resource::CallKind::Release, kReadinessR2), c.switches ? 1 : 0)
            << c.r1 << c.r2 << c.r3;
    }
}

TEST_F(NameReferencesTest, AContentSwitchRebuildsTheAliasesOfTheNewSet) {
    Resource::Declare(Base("crowd"));
    Resource::Declare(Alternate("crowd"));
    AliasRecord alias{0xa2, "crowd", 0};
    const RegistryEntry records[1] = {{&alias, kAliasRecordKind}};
    RegistryEntryList aliases{1, records};
    // The alias is filed for the alternate set only. The key 0xa2 therefore leads nowhere until
    // the switch, which rebuilds the aliases without a separate call to RebuildIndexes.
    NameRegistry::RegisterInGroup(Shared()->alternateScopeKey, kAliasGroupKey, &aliases);
    NameReferenceTable::AcquireByKey(0xa2, false);
    EXPECT_EQ(NameReferenceTable::ReferenceCount("crowd"), 0) << "not an alias of the base set";
    Resource::SetReady(kReadinessR1, true);
    ASSERT_TRUE(SwitchContentSet(1));
    NameReferenceTable::AcquireByKey(0xa2, false);
    EXPECT_EQ(NameReferenceTable::ReferenceCount("crowd"), 1);

    // A key that names no alias is not deferred either.
    NameRequestDeferral = 1;
    NameReferenceTable::AcquireByKey(0xbad, false);
    EXPECT_EQ(GetDeferredNameRequests()->count, 0);
    NameRequestDeferral = 0;
}

TEST_F(NameReferencesTest, ExtraVariantsFollowTheSlotsAndNeverWaitForEver) {
    AliasRecord alias{0xa1, "crowd", 0};
    AliasRecord unnamed{0xa3, nullptr, 0};  // a slot whose alias names nothing is passed over
    const RegistryEntry records[2] = {{&alias, kAliasRecordKind}, {&unnamed, kAliasRecordKind}};
    RegistryEntryList aliases{2, records};
    NameRegistry::RegisterInGroup(Shared()->primaryScopeKey, kAliasGroupKey, &aliases);
    // The aliases were put in the registry directly and no content switch follows, so the indexes
    // have to be rebuilt by hand before the slots can lead to names.
    RebuildIndexes();
    KeyedSlotPool* pool = GetKeyedSlotPool();
    const int32_t slot = KeyedSlotPool::Occupy(pool, 0xa1);
    const int32_t unnamedSlot = KeyedSlotPool::Occupy(pool, 0xa3);
    const uint64_t extra = VariantKey(kExtraVariantPrefix, "crowd");
    Resource::Declare(extra);
    const uint64_t nameless = VariantKey(kExtraVariantPrefix, nullptr);
    // Declared on purpose: if the unnamed slot were not passed over, its release would be recorded
    // and the count below would not be 0.
    Resource::Declare(nameless);
    // The fallback scope's resource is never ready here: the switch gives up waiting.
    SetExtraVariantsEnabled(true);
    EXPECT_EQ(ExtraVariantsEnabled(), 1);
    EXPECT_EQ(Count(Resource::CallKind::Request, extra), 1);
    // Enabling what is already enabled must not request the variant a second time.
    SetExtraVariantsEnabled(true);
    EXPECT_EQ(Count(Resource::CallKind::Request, extra), 1);
    SetExtraVariantsEnabled(false);
    EXPECT_EQ(Count(Resource::CallKind::Release, extra), 1);
    EXPECT_EQ(Count(Resource::CallKind::Release, nameless), 0);
    EXPECT_EQ(Count(Resource::CallKind::Release, Shared()->fallbackScopeKey), 1);
    // Gives both slots back, so the pool does not keep keys whose aliases are local to this test.
    KeyedSlotPool::Vacate(pool, slot);
    KeyedSlotPool::Vacate(pool, unnamedSlot);
}

TEST_F(NameReferencesTest, SuppressionAsksEveryTeamFirstThenAllowThenBlockLists) {
    std::vector<uint64_t> keys = {0xe1, 0xe2};
    NameKeyList list{2, keys.data()};
    NameRegistry::RegisterInGroup(kContentGroups[0], 0x900, &list);
    struct Case {
        int32_t team;
        int32_t listTeam;
        int32_t which;  // 1 allow, 0 block
        uint64_t key;
        bool allowMiss;
        bool suppressed;
    };
    // A block list suppresses the keys it holds, so 0xe1 is suppressed and 0xe9 is not. An allow
    // list suppresses the keys it lacks, unless allowMiss lets them through. A list of team 15
    // also holds for team 3, but a list of team 3 holds neither for team 15 nor for team 4.
    for (const Case c : {Case{3, 3, 0, 0xe1, false, true}, Case{3, 3, 0, 0xe9, false, false},
                         Case{3, 3, 1, 0xe1, false, false}, Case{3, 3, 1, 0xe9, false, true},
                         Case{3, 3, 1, 0xe9, true, false}, Case{3, 15, 0, 0xe2, false, true},
                         Case{15, 3, 0, 0xe1, false, false}, Case{4, 3, 0, 0xe1, false, false},
                         Case{0, 0, 0, 0xe1, false, true}}) {
        // Leaves one list in force per case; a list from an earlier case could otherwise decide
        // the answer.
        SuppressionLists::ClearAll();
        SuppressionLists::Set(c.listTeam, 0x900, c.which);
        EXPECT_EQ(IsEventSuppressedForTeam(c.key, c.team, c.allowMiss), c.suppressed)
            << "team " << c.team << " list of " << c.listTeam << " which " << c.which << " key " << c.key;
    }
    SuppressionLists::Set(3, 0x900, 0);
    // Resetting the level state drops the lists: the block list just set would have suppressed
    // 0xe1 for team 3.
    EventService::ResetLevelState();
    EXPECT_FALSE(IsEventSuppressedForTeam(0xe1, 3, false));
}

}  // namespace
