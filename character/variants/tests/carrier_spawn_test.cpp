/*
 * Follows a carrier from spawn through gait selection and the per-frame update to its removal. The
 * spawn tests run SpawnInit on carriers from the shared fixture and check what each failure leaves
 * behind; the gait and update tests skip spawning and wire a bare carrier by hand with the objects
 * the calls need. An update applies waiting requests, chooses a table and gait, launches contact
 * probes and informs policies and riders, and probe answers arrive after the batches flip.
 * Registries, counters, the player pointer and the global modes are shared across tests, so they
 * are reset or compared as differences.
 */
#include <cmath>
#include <latch>
#include <string>

#include "character/variants/tests/carrier_fixture.h"
#include "engine/actors/attachment_record.h"
#include "engine/animation/anim_clip.h"
#include "engine/data/data_ref.h"
#include "engine/motion/motion_mode_server.h"
#include "engine/world/entity_channels.h"
#include "engine/world/keyed_values.h"
#include "engine/world/script_id_registry.h"

namespace {

TEST_F(CarrierSpawnTest, OutcomesOfTheBaseTheHitProfileAndTheIndexService) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        bool behaviourRoot, hitProfile, serviceFull;
        int32_t code;
        const char* warning;
    };
    // The rows follow the order in which spawning can fail, and the checks below read that order
    // back: motion object, base, hit profile and registry entry, boarding points, index service,
    // then the helper objects. A step that fails leaves the later ones undone.
    const Case cases[] = {
        {"the base refuses", false, true, false, Character::kNoBehaviourRoot, nullptr},
        {"no hit profile in the data", true, false, false, CharacterVariantB::kHitProfileMissing,
         "0xf7aeed543387ce57"},
        {"the index service refuses", true, true, true, CharacterVariantB::kRegistrationRefused,
         "index service"},
        {"spawned", true, true, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once for the whole test. Repeating the pair by hand
        // gives each row a fresh fixture, so counts and registrations of one row do not reach the
        // next.
        TearDown();
        SetUp();
        // The records exist for this pass of the loop alone. Leaving them out is what makes the
        // hit profile impossible to find.
        std::unique_ptr<CarrierData> records = c.hitProfile ? std::make_unique<CarrierData>() : nullptr;
        if (!c.behaviourRoot) params_.parameters.behaviourRoot = 0;
        int32_t fill[5] = {};
        Character filler;  // holds its registrations while it lives
        // The loop has no body: it registers the filler until the service refuses, so the
        // carrier's own registration is bound to be refused. When serviceFull is false the
        // condition stops before the first call.
        while (c.serviceFull && CarrierIndexService::Register(&filler, 1, fill, fill, 0, 0)) {
        }
        ScopedLogCapture capture;
        SpawnResult result;
        CharacterVariantB* b = SpawnOne(&result);

        EXPECT_EQ(result.code, c.code);
        if (c.warning != nullptr) {
            EXPECT_EQ(CountLines(capture, c.warning), 1);
        }
        const bool spawned = c.code == 0;
        EXPECT_EQ(CharacterVariantB::carrierCount.load(), spawned ? 1 : 0);
        // A spawn ends in exactly one of the two counts. The refused one rises for each of the
        // three failures, wherever in the sequence they happen.
        EXPECT_EQ(CharacterVariantB::GetCounts().refused.load(), spawned ? 0u : 1u);
        EXPECT_NE(b->motionObject, nullptr) << "made before the base";
        EXPECT_EQ(b->speedTableRef.id, CharacterVariantB::kSpeedTable);
        const bool pastBase = c.code != Character::kNoBehaviourRoot;
        // Two rows give null for different reasons: when the base refuses, registration is not
        // reached, and without a hit profile it is not completed. A full index service comes
        // later, so the token is already there.
        EXPECT_EQ(b->registryToken != nullptr, pastBase && c.hitProfile)
            << "registered once the base succeeded";
        EXPECT_EQ(b->profileKey, CharacterVariantB::kDefaultProfileKey);
        // The points are made before the index service is asked, so they exist even when it
        // refuses. The two objects checked next are made after it and exist only on success.
        EXPECT_EQ(b->boardingPoints[0] != nullptr, c.serviceFull || spawned);
        EXPECT_EQ(b->gaitNavHelper != nullptr, spawned);
        EXPECT_EQ(b->occupantLink != nullptr, spawned);
    }
}

TEST_F(CarrierSpawnTest, ASpawnedCarrierStartsWithItsDefaultsAndItsObjects) {
    ScopedAssertThrow assertThrow;
    CarrierData records;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    // The coordinators are started before the spawn, so that the base has one to join. Without
    // them a member count of 0 would prove nothing.
    CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    CharacterVariantB* b = SpawnOk();
    // The count is copied before the registry is cleared, because the coordinator it belongs to
    // should not be read afterwards. The check itself comes at the end of the test.
    const int32_t members = GetCoordinatorRegistry()->started[0]->members.count;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    EXPECT_EQ(b->settingsRef.id, CharacterVariantB::kDefaultSettings);
    EXPECT_EQ(b->settingsRef.group, CharacterVariantB::kSettingsGroup);
    EXPECT_EQ(b->profileKey, CharacterVariantB::kDefaultProfileKey);
    EXPECT_EQ(b->secondaryKey, CharacterVariantB::kDefaultSecondaryKey);
    EXPECT_NE(b->carrierFlags & CharacterVariantB::kEnabledFlag, 0);
    EXPECT_EQ(b->carrierFlags & CharacterVariantB::kSpawnOptionFlag, 0);
    EXPECT_EQ(b->movementTuning[0], 0.7f);
    EXPECT_EQ(b->movementTuning[1], 0.8f);
    EXPECT_EQ(b->locomotionRecord.values[0], 2.0f);
    EXPECT_EQ(b->locomotionRecord.values[2], 1.5f);
    EXPECT_EQ(b->definitionRefId, CharacterVariantB::kHitProfileKey);
    EXPECT_EQ(b->definitionRef.id, CharacterVariantB::kHitProfileKey);
    EXPECT_EQ(b->flag4Frame, -1000);
    EXPECT_EQ(Entity::GetTickMode(b), 3) << "ticked every frame";
    ASSERT_NE(b->attachmentRecord, nullptr);
    uint64_t attachmentName = 0;
    EXPECT_EQ(b->attachmentRecord->name, *b->GetAttachmentName(&attachmentName));
    // Comparing with the full mask demands both bits, 0x20 and 0x40. A test against zero would
    // pass with just one of them.
    EXPECT_EQ(b->flags & 0x60, 0x60);
    EXPECT_NE(b->cuePlayer, nullptr);
    ASSERT_NE(b->motionObject, nullptr);
    EXPECT_EQ(b->motionObject->started, 1);
    EXPECT_EQ(b->occupancyPolicy->bound, b);
    EXPECT_EQ(b->motionPolicy->bound, b);
    // Slots 0 and 1 are the seats; 2 is the value that stands for no waiting request, and it
    // returns once a request has been applied.
    EXPECT_EQ(b->pendingOccupant.slot, 2);
    // Two slots with two sides each give four boarding points for one carrier.
    EXPECT_EQ(CarrierPointList::Count(), 4);
    EXPECT_EQ(CarrierIndexService::Registrations(), 2);
    // The smoothed height starts at the spawn height rather than at 0, so the first frames do not
    // spring up from the origin.
    EXPECT_EQ(b->smoothedPosition.height, params_.transform.position.y);
    // A new carrier has not followed yet. The special time keeps it from looking like one whose
    // follow condition ended a short while ago.
    EXPECT_EQ(b->followState.lastActiveTime, kNeverTime);
    // The cast fails if slot 16 is empty or holds a component of another class, so both the place
    // and the type are checked.
    EXPECT_NE(dynamic_cast<CharacterComponent16*>(ComponentTable::Get(b->componentTable, 16)), nullptr);
    EXPECT_EQ(CharacterVariantB::GetCounts().spawned.load(), 1u);
    // The base joined the coordinator of its team; the carrier leaves it, so it may not act.
    EXPECT_EQ(members, 0);
    EXPECT_EQ(b->coordinatorIndex, -1);
    EXPECT_EQ(b->registryEntry, nullptr);
    EXPECT_FALSE(Character::CanActNow(b));
}

TEST_F(CarrierSpawnTest, SpawnParametersChangeOnlyWhatTheyName) {
    ScopedAssertThrow assertThrow;
    CarrierData records;
    struct Case {
        uint64_t key;
        TypedValue value;
        uint64_t profile, settings;
        bool enabled, option;
    };
    // The first row passes a key of 0, which must leave the default profile in place, while 0x77
    // in the second replaces it. The other rows change one setting or flag and expect the
    // remaining three values to stay at their defaults.
    const Case cases[] = {
        {CharacterVariantB::kProfileKeyParam, TypedValue::MakeKey(0), CharacterVariantB::kDefaultProfileKey,
         CharacterVariantB::kDefaultSettings, true, false},
        {CharacterVariantB::kProfileKeyParam, TypedValue::MakeKey(0x77), 0x77,
         CharacterVariantB::kDefaultSettings, true, false},
        {CharacterVariantB::kSettingsParam, TypedValue::MakeKey(0x55), CharacterVariantB::kDefaultProfileKey,
         0x55, true, false},
        {CharacterVariantB::kEnabledParam, TypedValue::MakeBool(false), CharacterVariantB::kDefaultProfileKey,
         CharacterVariantB::kDefaultSettings, false, false},
        {CharacterVariantB::kSpawnOptionParam, TypedValue::MakeBool(true),
         CharacterVariantB::kDefaultProfileKey, CharacterVariantB::kDefaultSettings, true, true},
    };
    for (const Case& c : cases) {
        SpawnParams params = params_;
        SpawnParameterSet::Set(&params.parameters, c.key, c.value);
        // SpawnOk works from params_, so the changed request is swapped in for the spawn and
        // swapped out straight after. Without the second swap the parameters would pile up from
        // row to row.
        std::swap(params, params_);
        CharacterVariantB* b = SpawnOk();
        std::swap(params, params_);
        EXPECT_EQ(b->profileKey, c.profile) << std::hex << c.key;
        EXPECT_EQ(b->settingsRef.id, c.settings) << std::hex << c.key;
        EXPECT_EQ((b->carrierFlags & CharacterVariantB::kEnabledFlag) != 0, c.enabled) << std::hex << c.key;
        EXPECT_EQ((b->carrierFlags & CharacterVariantB::kSpawnOptionFlag) != 0, c.option)
            << std::hex << c.key;
    }
}

TEST_F(CarrierSpawnTest, APendingRequestIsSeatedAtSpawnAndSlotZeroMakesTheOwner) {
    ScopedAssertThrow assertThrow;
    CarrierData records;
    for (int32_t slot : {0, 1}) {
        Character* rider = Spawn<Character>(1.0f);
        // The carrier is built by hand here because the request has to be stored before SpawnInit
        // runs. The animation component and the state record are therefore also made by the test.
        // The fixture's owned_ keeps the carrier alive.
        auto owned = std::make_unique<CharacterVariantB>();
        CharacterVariantB* b = owned.get();
        owned_.push_back(std::move(owned));
        Character previous;
        // An earlier owner is set so that both outcomes are visible: a rider in slot 0 replaces
        // it, a rider in slot 1 leaves it where it was.
        b->ownerHandle = previous.GetHandle();
        CharacterVariantB::SetPendingOccupant(b, rider, slot);
        Entity::CreateAnimationComponent(b);
        Entity::CreateEngineStateRecord(b);
        SpawnResult result;
        b->SpawnInit(&result, &params_.parameters);
        ASSERT_EQ(result.code, 0);
        EXPECT_EQ(b->occupantSlots[slot].Resolve(), rider) << slot;
        EXPECT_EQ(b->ownerHandle.Resolve(), slot == 0 ? rider : &previous) << slot;
        EXPECT_EQ(b->pendingOccupant.slot, 2);
        // The rider's seat is emptied again before the next pass spawns another pair.
        CharacterVariantB::ReleaseOccupant(b, nullptr, slot, false);
    }
}

TEST_F(CarrierSpawnTest, RemovalUncountsAndForgetsOnlyItsOwnDistinguishedHandle) {
    ScopedAssertThrow assertThrow;
    CarrierData records;
    CharacterVariantB* first = SpawnOk();
    CharacterVariantB* second = SpawnOk();
    EXPECT_EQ(CharacterVariantB::carrierCount.load(), 2);
    EXPECT_TRUE(CharacterVariantB::AnyCarrierExists());
    EXPECT_EQ(CarrierRegistry::Count(), 2);
    // The handle names the first carrier while the second is removed first, so the test can tell
    // forgetting one's own handle from clearing whatever is stored.
    CharacterVariantB::globalCarrierHandle = first->GetHandle();

    second->OnRemoveFromWorld(0, 0, 0);
    EXPECT_EQ(CharacterVariantB::globalCarrierHandle.Resolve(), first) << "another carrier leaves it";
    EXPECT_EQ(CharacterVariantB::carrierCount.load(), 1);
    EXPECT_EQ(second->registryToken, nullptr);
    // Removal treats the objects differently: the motion object is gone and its pointer null,
    // while the policies, the helper, component 16 and the boarding points are still reachable and
    // carry a mark that they were shut down or released.
    EXPECT_EQ(second->motionObject, nullptr);
    EXPECT_EQ(second->occupancyPolicy->shutDown, 1);
    EXPECT_EQ(second->motionPolicy->shutDown, 1);
    EXPECT_EQ(second->gaitNavHelper->released, 1);
    const CharacterComponent16* component = Character::GetComponent16(second);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->shutDown, 1);
    EXPECT_EQ(second->boardingPoints[0]->released, 1);
    EXPECT_EQ(CarrierPointList::Count(), 4) << "only the first carrier's points remain";

    first->OnRemoveFromWorld(0, 0, 0);
    // Now the handle names the carrier being removed, so it is cleared, and the counts return to
    // zero with the last carrier.
    EXPECT_FALSE(CharacterVariantB::globalCarrierHandle.IsSet());
    EXPECT_EQ(CharacterVariantB::carrierCount.load(), 0);
    EXPECT_FALSE(CharacterVariantB::AnyCarrierExists());
    EXPECT_EQ(CarrierRegistry::Count(), 0);
}

TEST_F(CarrierSpawnTest, ALifeEventTellsOccupantsThatCannotActUnlessARequestIsStored) {
    ScopedAssertThrow assertThrow;
    CarrierData records;
    CharacterVariantB* b = SpawnOk();
    Character* rider = Spawn<Character>(1.0f);
    // With a rider given, this call puts the rider into slot 1, which is how the event below finds
    // someone to notify. The same call with null empties the slot at the end of the test.
    CharacterVariantB::ReleaseOccupant(b, rider, 1, false);
    b->OnLifecycleEvent();
    EXPECT_EQ(rider->cannotActNotices, 1u);
    // With a request stored the second event sends no notice, so the count stays at the 1 from the
    // first event.
    b->pendingRequestSet = 1;
    b->OnLifecycleEvent();
    EXPECT_EQ(rider->cannotActNotices, 1u) << "a stored request holds the notice back";
    CharacterVariantB::ReleaseOccupant(b, nullptr, 1, false);
}

TEST_F(CarrierSpawnTest, ParallelSpawnsCountEveryCarrier) {
    ScopedAssertThrow assertThrow;
    CarrierData records;
    // The base joins its team's coordinator and the carrier leaves it again, so the eight
    // spawns change one member set at once.
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    std::vector<std::unique_ptr<CharacterVariantB>> carriers;
    // A spawn writes its placement back into its own request, so each has one.
    std::vector<SpawnParams> requests(8);
    for (SpawnParams& request : requests) {
        // Requests, carriers and their components are prepared on one thread, so that the parallel
        // part consists of SpawnInit alone.
        SpawnDataFixture::Describe(&request, CharacterVariantB::kTypeHash, 0);
        carriers.push_back(std::make_unique<CharacterVariantB>());
        Entity::CreateAnimationComponent(carriers.back().get());
        Entity::CreateEngineStateRecord(carriers.back().get());
    }
    ScopedLogCapture capture;
    // Sized before the threads start, because they hold references into the vector and a later
    // growth would move the elements.
    std::vector<SpawnResult> results(carriers.size());
    std::vector<std::thread> jobs;
    // Every spawn starts at once, so that the shared registrations really overlap.
    std::latch start(static_cast<std::ptrdiff_t>(carriers.size()));
    for (size_t i = 0; i < carriers.size(); ++i)
        jobs.emplace_back([&, i] {
            // Each thread waits here until all eight have arrived. Each then writes to its own
            // carrier, result and request, so whatever they contend for lies inside SpawnInit.
            start.arrive_and_wait();
            carriers[i]->SpawnInit(&results[i], &requests[i].parameters);
        });
    // The joins come before results, counts and log are read; without them the checks would race
    // with the spawns.
    for (std::thread& job : jobs) job.join();
    std::string log;
    // The captured log is attached to the result checks, since a failure that depends on timing
    // may not show again on the next run.
    for (const LogLine& line : capture.Lines()) log += line.text + "\n";
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].code, 0) << "carrier " << i << "\n" << log;
    EXPECT_EQ(CharacterVariantB::carrierCount.load(), 8);
    const CoordinatorRegistry* registry = GetCoordinatorRegistry();
    // The coordinator a carrier joined does not matter here. If one join or leave were lost in the
    // overlap, some member count would end up different from 0.
    for (int32_t i = 0; i < registry->startedCount; ++i)
        EXPECT_EQ(registry->started[i]->members.count, 0) << "every carrier left coordinator " << i;
    // Joined threads cannot run again, so the list is emptied and filled with new ones for the
    // removals, which may overlap as well.
    jobs.clear();
    for (size_t i = 0; i < carriers.size(); ++i)
        jobs.emplace_back([&, i] { carriers[i]->OnRemoveFromWorld(0, 0, 0); });
    for (std::thread& job : jobs) job.join();
    EXPECT_EQ(CharacterVariantB::carrierCount.load(), 0);
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// ---- gaits and settings ----

class CarrierGaitTest : public ::testing::Test {
protected:
    // The carrier does not go through SpawnInit, so the locomotion object and the two references
    // are set up here. The frame is fixed at 100, and the stamps 98, 99 and 100 in the tests are
    // chosen relative to it.
    void SetUp() override {
        carrier_.locomotion = CarrierLocomotion::Create();
        NamedRef::Init(&carrier_.speedTableRef, CharacterVariantB::kSpeedTable,
                       CharacterVariantB::kSettingsGroup);
        NamedRef::Init(&carrier_.settingsRef, CharacterVariantB::kDefaultSettings,
                       CharacterVariantB::kSettingsGroup);
        frames_.Set(100);
    }
    // Declared before the carrier, so the tables and settings it refers to by name exist first and
    // are destroyed last.
    CarrierData records_;
    FrameScope frames_;
    CharacterVariantB carrier_;
};

TEST_F(CarrierGaitTest, APickIsDrawnAmongTheAllowedEntriesOfTheSelectedTable) {
    struct Case {
        uint32_t seed;
    };
    std::vector<uint64_t> picked;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SeedRandom(seed);
        carrier_.gaitIndex = 0;
        // Index and table reference are reset for each seed, so each pick starts from a changed
        // table. Otherwise the entry picked last could be ruled out as a repeat and the expected
        // draw would not match.
        NamedRef::InitEmpty(&carrier_.gaitTableRef);
        CharacterVariantB::SelectGait(&carrier_, false);
        EXPECT_EQ(carrier_.gaitTableRef.id, CharacterVariantB::kGaitTableA);
        picked.push_back(carrier_.requestedGaitClip);
        // Seeding again with the same number replays the draw the selection made. A draw of 5, for
        // example, gives 5 % 3 = 2 and must match the third entry's clip.
        SeedRandom(seed);
        const uint32_t draw = RandomUInt() % 3;
        EXPECT_EQ(carrier_.requestedGaitClip, records_.entriesA[draw].clip)
            << seed << " a changed table allows all";
    }
    // Six equal clips would mean that the seed has no influence, even though each pick matched its
    // own prediction.
    EXPECT_NE(std::count(picked.begin(), picked.end(), picked[0]), 6) << "the draw decides";
    // Played directly unless it is the default gait, and timed from the pick.
    frames_.SetTime(SecondsToTime(42.0));
    CharacterVariantB::SelectGait(&carrier_, false);
    EXPECT_EQ(carrier_.gaitClipStart, SecondsToTime(42.0));
    if (carrier_.requestedGaitClip != CharacterVariantB::kDefaultGait) {
        EXPECT_EQ(carrier_.locomotion->clip, carrier_.requestedGaitClip);
    }
}

TEST_F(CarrierGaitTest, TheOnlyAllowedEntryThatIsCurrentAndNotRepeatableFallsBackToTheDefault) {
    // Table A with the default and the third entry blocked on a rise, the second is current.
    records_.entriesA[0].allowedOnRise = 0;
    records_.entriesA[2].allowedOnRise = 0;
    // A positive steer value counts as a rise, which brings the allowedOnRise marks into force.
    // Entry 1 is then the sole one left, and it is the current gait.
    carrier_.lastSteerValue = 1.0f;
    // The reference already names table A, so the selection sees an unchanged table and the rule
    // against repeating the current entry applies.
    NamedRef::Init(&carrier_.gaitTableRef, CharacterVariantB::kGaitTableA, CharacterVariantB::kSettingsGroup);
    carrier_.gaitIndex = 1;
    CharacterVariantB::SelectGait(&carrier_, false);
    EXPECT_EQ(carrier_.gaitIndex, 0) << "the default gait";
    EXPECT_EQ(carrier_.requestedGaitClip, CharacterVariantB::kDefaultGait);
    carrier_.gaitIndex = 1;
    // Forcing lifts the rule against repeats but not the block on a rise, so entry 1 is again the
    // one candidate and is taken.
    CharacterVariantB::SelectGait(&carrier_, true);
    EXPECT_EQ(carrier_.gaitIndex, 1) << "forced: a changed table lets it repeat";
}

TEST_F(CarrierGaitTest, ALongTableOffersEveryEntryToThePick) {
    // Eighty entries, all but the last few blocked on a rise: the pick reaches the far end.
    std::vector<CharacterVariantB::GaitEntry> entries(80, CarrierData::Entry(0xc0));
    entries[0] = CarrierData::Entry(CharacterVariantB::kDefaultGait);
    for (CharacterVariantB::GaitEntry& entry : entries) entry.allowedOnRise = 0;
    // Entry 77 is the single one left open, so the seed does not decide the result. A candidate
    // list shorter than the table would lose it and the pick would fall back to the default at
    // index 0.
    entries[77].allowedOnRise = 1;
    entries[77].clip = 0xc77;
    records_.tableA = CharacterVariantB::GaitTable{80, entries.data()};
    carrier_.lastSteerValue = 1.0f;
    NamedRef::Init(&carrier_.gaitTableRef, CharacterVariantB::kGaitTableA, CharacterVariantB::kSettingsGroup);
    SeedRandom(7);
    CharacterVariantB::SelectGait(&carrier_, false);
    EXPECT_EQ(carrier_.gaitIndex, 77);
    EXPECT_EQ(carrier_.requestedGaitClip, 0xc77u);
}

TEST_F(CarrierGaitTest, SelectorsOtherThanTheTwoTablesChangeNothing) {
    // The selector knows 0 and 1. With 2 even a forced call must return without touching the
    // index, the table reference or the requested clip.
    carrier_.gaitTableSelect = 2;
    carrier_.gaitIndex = 7;
    CharacterVariantB::SelectGait(&carrier_, true);
    EXPECT_EQ(carrier_.gaitIndex, 7);
    EXPECT_EQ(carrier_.gaitTableRef.id, 0u);
    EXPECT_EQ(carrier_.requestedGaitClip, 0u);
    // The recent selector holds within one frame of its stamp.
    carrier_.gaitTableSelect = 0;
    carrier_.gaitTableSelectRecent = 1;
    // At frame 100 a stamp of 99 is one frame old, so the recent selector 1 still wins over the
    // plain 0. A stamp of 98 is two frames old and the plain selector returns.
    carrier_.gaitTableSelectFrame = 99;
    EXPECT_EQ(CharacterVariantB::GetCurrentGaitSelector(&carrier_), 1);
    CharacterVariantB::SelectGait(&carrier_, false);
    EXPECT_EQ(carrier_.gaitTableRef.id, CharacterVariantB::kGaitTableB);
    carrier_.gaitTableSelectFrame = 98;
    EXPECT_EQ(CharacterVariantB::GetCurrentGaitSelector(&carrier_), 0);
    CharacterVariantB::RecentSelector recent{};
    EXPECT_EQ(CharacterVariantB::GetRecentGaitSelector(&carrier_, &recent)->valid, 0);
}

TEST_F(CarrierGaitTest, AForcingRiderTakesTheDefaultGait) {
    // The stamp equals the current frame, so the forced gait is in effect. It has to win although
    // table B and its entry 1 are current: both table and gait change.
    carrier_.gaitForceFrame = 100;
    NamedRef::Init(&carrier_.gaitTableRef, CharacterVariantB::kGaitTableB, CharacterVariantB::kSettingsGroup);
    carrier_.gaitIndex = 1;
    CharacterVariantB::SelectGait(&carrier_, false);
    EXPECT_EQ(carrier_.gaitTableRef.id, CharacterVariantB::kGaitTableA);
    EXPECT_EQ(carrier_.requestedGaitClip, CharacterVariantB::kDefaultGait);
    EXPECT_EQ(carrier_.locomotion->speedPair[0], 3.0f) << "the default gait sets the speed pair";
    EXPECT_EQ(carrier_.carrierFlags & CharacterVariantB::kGaitThroughGraph, 0);
    // A forced pick goes through the graph once, and plays directly when asked again.
    records_.entriesA[0].clip = 0xa0;
    // A stamp far in the past switches the forced gait off again, so the argument of SelectGait is
    // the only thing that forces.
    carrier_.gaitForceFrame = -1000;
    const uint32_t plays = carrier_.locomotion->plays;
    // The first forced call sets the graph flag and leaves the play count alone. The second finds
    // the flag set, clears it and plays directly, which raises the count by one.
    CharacterVariantB::SelectGait(&carrier_, true);
    EXPECT_NE(carrier_.carrierFlags & CharacterVariantB::kGaitThroughGraph, 0) << "forced through the graph";
    EXPECT_EQ(carrier_.locomotion->plays, plays);
    CharacterVariantB::SelectGait(&carrier_, true);
    EXPECT_EQ(carrier_.carrierFlags & CharacterVariantB::kGaitThroughGraph, 0);
    EXPECT_EQ(carrier_.locomotion->plays, plays + 1);
}

TEST_F(CarrierGaitTest, TheOneFrameSettingsHoldInTheirFrameAndTheNextAndAnOverrideBeatsBoth) {
    CharacterVariantB::Settings oneFrame{{0, 0, 1.0f, 2.0f, 0, 0, 0, 0}, nullptr, {}, nullptr, {}};
    CharacterVariantB::Settings override{{0, 0, 5.0f, 6.0f, 0, 0, 0, 0}, nullptr, {}, nullptr, {}};
    NameRegistry::Register(0x0f, &oneFrame);
    NameRegistry::Register(0x0e, &override);
    NamedRef::Init(&carrier_.oneFrameSettingsRef, 0x0f, CharacterVariantB::kSettingsGroup);
    // Stamped at 99, the settings hold in frames 99 and 100 and are over at 101, where the
    // carrier's normal settings return.
    carrier_.oneFrameSettingsFrame = 99;
    struct Case {
        uint64_t frame;
        bool overridden;
        const CharacterVariantB::Settings* expected;
    };
    for (const Case& c :
         {Case{99, false, &oneFrame}, Case{100, false, &oneFrame}, Case{101, false, &records_.settings},
          Case{100, true, &override}, Case{101, true, &override}}) {
        frames_.Set(c.frame);
        if (c.overridden)
            NamedRef::Init(&carrier_.overrideSettingsRef, 0x0e, CharacterVariantB::kSettingsGroup);
        else
            NamedRef::InitEmpty(&carrier_.overrideSettingsRef);
        EXPECT_EQ(CharacterVariantB::GetSettings(&carrier_), c.expected) << c.frame << c.overridden;
        // This answer depends on the frame alone. At frame 100 it stays true although the override
        // decides which settings are used.
        EXPECT_EQ(CharacterVariantB::IsOneFrameSettingsActive(&carrier_), c.frame <= 100);
    }
    // Both records are locals, so their names are withdrawn before they go out of scope.
    NameRegistry::Unregister(0x0f);
    NameRegistry::Unregister(0x0e);
}

TEST_F(CarrierGaitTest, RatiosStayWithinZeroAndOneAndNamesStayWithinTheirTables) {
    // The speed of 100 lies beyond the settings' range and -3 below zero, so these two show the
    // clamping at 1 and at 0.
    for (float speed : {0.0f, 2.0f, 4.0f, 100.0f, -3.0f}) {
        carrier_.currentSpeed = speed;
        const float a = CharacterVariantB::GetSettingsSpeedRatio(&carrier_, true);
        const float b = CharacterVariantB::GetSettingsSpeedRatio(&carrier_, false);
        EXPECT_GE(a, 0.0f);
        EXPECT_LE(a, 1.0f);
        EXPECT_GE(b, 0.0f);
        EXPECT_LE(b, 1.0f);
    }
    carrier_.currentSpeed = 2.0f;
    EXPECT_FLOAT_EQ(CharacterVariantB::GetSettingsSpeedRatio(&carrier_, true), 0.25f) << "the fourth float";
    EXPECT_FLOAT_EQ(CharacterVariantB::GetSettingsSpeedRatio(&carrier_, false), 0.5f) << "the third float";
    // This ratio is not clamped: a speed of 2 against a reference of 1 gives 2. It differs in that
    // from the two settings ratios.
    EXPECT_FLOAT_EQ(CharacterVariantB::GetSpeedRatio(&carrier_, 1.0f, true), 2.0f);
    // The same call answers 3 while the alternate speed is off and 1.5 once it is on.
    EXPECT_EQ(CharacterVariantB::GetTargetSpeed(&carrier_), 3.0f);
    carrier_.locomotion->alternate = 1;
    EXPECT_EQ(CharacterVariantB::GetTargetSpeed(&carrier_), 1.5f);

    const CharacterVariantB plain;
    // Mode 3 has no name of its own, so the answer must equal that of an untouched carrier and
    // must not be read past the table.
    carrier_.carrierMode = 3;
    EXPECT_STREQ(CharacterVariantB::GetModeName(&carrier_), CharacterVariantB::GetModeName(&plain))
        << "the default name";
    carrier_.carrierMode = 1;
    EXPECT_STRNE(CharacterVariantB::GetModeName(&carrier_), "");
    EXPECT_TRUE(CharacterVariantB::IsModeOneOrBusy(&carrier_));
    struct Level {
        int32_t level;
        uint64_t key;
    };
    // Levels -1 and 6 share the key used for lack of a better one, while 2 and 5 have their own.
    // The flags are 256 in each case, whatever the level.
    for (const Level& l : {Level{-1, 0x9e9b04c54923ae13}, Level{2, 0xa576e5aa7fb95c20},
                           Level{5, 0x14f99267294fcd6a}, Level{6, 0x9e9b04c54923ae13}}) {
        carrier_.gaitLevel = l.level;
        CharacterVariantB::SoundKey key{};
        EXPECT_EQ(CharacterVariantB::GetLevelSoundKey(&carrier_, &key)->key, l.key) << l.level;
        EXPECT_EQ(key.flags, 256u);
    }
}

TEST_F(CarrierGaitTest, EntriesThatNeedTheCurrentClipAndTheDefaultEntry) {
    // An entry marked this way is allowed under three conditions: the alternate speed is on, the
    // table is unchanged, and the requested clip is listed in that table. The checks below break
    // them one at a time.
    records_.entriesA[1].needsCurrentClip = 1;
    NamedRef::Init(&carrier_.gaitTableRef, CharacterVariantB::kGaitTableA, CharacterVariantB::kSettingsGroup);
    carrier_.requestedGaitClip = 0xa2;  // a clip the table lists
    EXPECT_FALSE(CharacterVariantB::IsGaitEntryAllowed(&carrier_, 1, false))
        << "not under the alternate speed";
    carrier_.locomotion->alternate = 1;
    EXPECT_TRUE(CharacterVariantB::IsGaitEntryAllowed(&carrier_, 1, false));
    EXPECT_FALSE(CharacterVariantB::IsGaitEntryAllowed(&carrier_, 1, true)) << "not on a changed table";
    carrier_.requestedGaitClip = 0xb1;  // a clip of the other table
    EXPECT_FALSE(CharacterVariantB::IsGaitEntryAllowed(&carrier_, 1, false));

    // The default entry is found wherever it stands.
    std::swap(records_.entriesA[0], records_.entriesA[2]);
    carrier_.gaitIndex = 0;
    CharacterVariantB::SelectDefaultGait(&carrier_);
    EXPECT_EQ(carrier_.gaitIndex, 2);
}

TEST_F(CarrierGaitTest, AReselectIsAskedForOnlyUnderTheAlternateSpeed) {
    NamedRef::Init(&carrier_.gaitTableRef, CharacterVariantB::kGaitTableA, CharacterVariantB::kSettingsGroup);
    carrier_.gaitIndex = 2;
    // The starting state is one without a reason to pick again: the right table, a valid index,
    // and a clip that belongs to it. The cases below each disturb a single part of it.
    carrier_.requestedGaitClip = 0xa2;
    EXPECT_FALSE(CharacterVariantB::NeedsGaitReselect(&carrier_)) << "not under the alternate speed";
    carrier_.locomotion->alternate = 1;
    EXPECT_FALSE(CharacterVariantB::NeedsGaitReselect(&carrier_)) << "nothing changed";
    struct Case {
        const char* name;
        void (*arrange)(CharacterVariantB*);
    };
    const Case cases[] = {
        {"the gait went through the graph",
         [](CharacterVariantB* c) { c->carrierFlags |= CharacterVariantB::kGaitThroughGraph; }},
        {"the other table is selected", [](CharacterVariantB* c) { c->gaitTableSelect = 1; }},
        {"no clip was requested yet", [](CharacterVariantB* c) { c->requestedGaitClip = 0; }},
        {"a forced gait that is not the default", [](CharacterVariantB* c) { c->gaitForceFrame = 100; }},
    };
    for (const Case& c : cases) {
        // Each case gets its own carrier, so a change made by one arrange function cannot be the
        // reason the next one passes.
        CharacterVariantB carrier;
        carrier.locomotion = CarrierLocomotion::Create();
        carrier.locomotion->alternate = 1;
        NamedRef::Init(&carrier.gaitTableRef, CharacterVariantB::kGaitTableA,
                       CharacterVariantB::kSettingsGroup);
        carrier.gaitIndex = 2;
        carrier.requestedGaitClip = 0xa2;
        c.arrange(&carrier);
        EXPECT_TRUE(CharacterVariantB::NeedsGaitReselect(&carrier)) << c.name;
    }

    // A filed clip asks for a new gait once it has played its whole duration.
    AnimClip clip;
    clip.key = 0xa2;
    clip.duration = 1.5f;
    AnimClips::File(&clip);
    // The clip starts at 10 s and lasts 1.5 s. At 11.0 one second has passed and it still plays;
    // at 11.5 the elapsed time equals the duration, which already counts as the end.
    carrier_.gaitClipStart = SecondsToTime(10.0);
    frames_.SetTime(SecondsToTime(11.0));
    EXPECT_FALSE(CharacterVariantB::NeedsGaitReselect(&carrier_)) << "still playing";
    frames_.SetTime(SecondsToTime(11.5));
    EXPECT_TRUE(CharacterVariantB::NeedsGaitReselect(&carrier_)) << "played to its end";
    // No clip is filed under 0xa3, so there is no duration to compare with, and elapsed time alone
    // must not ask for a new gait.
    carrier_.requestedGaitClip = 0xa3;
    EXPECT_FALSE(CharacterVariantB::NeedsGaitReselect(&carrier_)) << "an unfiled clip has no end";
    // The clip is a local object that was filed by address, so it is removed before the test
    // returns.
    AnimClips::Remove(clip.key);
}

TEST_F(CarrierGaitTest, LevelNamesAndSoundsStayWithinTheirTables) {
    carrier_.gaitLevel = 6;
    // Copied into a string, so the later comparison does not depend on what the returned text
    // points to after the level changes.
    const std::string fallback = CharacterVariantB::GetLevelName(&carrier_);
    carrier_.gaitLevel = -2;
    EXPECT_EQ(fallback, CharacterVariantB::GetLevelName(&carrier_)) << "both outside -1 to 5";
    carrier_.gaitLevel = 5;
    EXPECT_NE(fallback, CharacterVariantB::GetLevelName(&carrier_));
    CharacterVariantB::SoundKey key{};
    // Levels share keys in pairs: 4 answers the key the ratio test expects for 5, and 3 the one
    // expected for 2.
    carrier_.gaitLevel = 4;
    EXPECT_EQ(CharacterVariantB::GetLevelSoundKey(&carrier_, &key)->key, 0x14f99267294fcd6au);
    carrier_.gaitLevel = 3;
    EXPECT_EQ(CharacterVariantB::GetLevelSoundKey(&carrier_, &key)->key, 0xa576e5aa7fb95c20u);
    // A gait played directly runs in locomotion mode 2.
    NamedRef::InitEmpty(&carrier_.gaitTableRef);
    SeedRandom(1);
    // A forced pick may go through the graph first and then does not play, so several tries are
    // allowed. The loop ends with the first direct play, and the assertion after it rejects a run
    // without one.
    for (int32_t i = 0; i < 8 && carrier_.locomotion->plays == 0; ++i)
        CharacterVariantB::SelectGait(&carrier_, true);
    ASSERT_GT(carrier_.locomotion->plays, 0u);
    EXPECT_EQ(carrier_.locomotion->mode, 2);
}

// ---- the frame ----

class CarrierUpdateTest : public CarrierGaitTest {
protected:
    void SetUp() override {
        // The base step comes first because it creates the locomotion object, the references and
        // the frame. What is added here are the objects Update and PhysicsStep reach for: a clock,
        // the contact query, identity transforms and the boarding points.
        CarrierGaitTest::SetUp();
        // The shared counts are zeroed here, so a test can expect an absolute number such as one
        // launched probe. The motion counts are compared as differences instead.
        CharacterVariantB::ResetCounts();
        clock_ = EntityClock{1, GameTime{100} << 32, kTimeUnitsPerSecond / 30, 1.0f};
        carrier_.clock = &clock_;
        carrier_.contactQuery = CarrierContactQuery::Create();
        Transform::InitIdentity(&carrier_.transform);
        // Identity reference points put both slots at the carrier's origin until a test moves
        // them, so a point's offset is then just the metre to its side.
        for (Transform& t : carrier_.referencePoints) Transform::InitIdentity(&t);
        CharacterVariantB::CreateBoardingPoints(&carrier_);
    }
    EntityClock clock_{};
};

TEST_F(CarrierUpdateTest, TheUpdatePicksAGaitAppliesRequestsAndKeepsItsPointsWithTheCarrier) {
    Character rider;
    CharacterVariantB::SetPendingOccupant(&carrier_, &rider, 1);
    // The value goes down by one in each update and stops at 0: it reads 1, then 0, then 0 after
    // the three calls.
    carrier_.pendingAlignKind = 2;
    carrier_.Update();
    EXPECT_EQ(carrier_.occupantSlots[1].Resolve(), &rider) << "the pending request is applied";
    EXPECT_EQ(carrier_.pendingAlignKind, 1);
    EXPECT_NE(carrier_.requestedGaitClip, 0u) << "a gait of the selected table";
    EXPECT_EQ(carrier_.gaitTableRef.id, CharacterVariantB::kGaitTableA);
    EXPECT_EQ(CharacterVariantB::GetCounts().probesLaunched.load(), 1u);
    carrier_.Update();
    EXPECT_EQ(carrier_.pendingAlignKind, 0);
    carrier_.Update();
    EXPECT_EQ(carrier_.pendingAlignKind, 0) << "it stops at 0";

    // The points follow the carrier in its physics step: the last one sits beside slot 1.
    carrier_.transform.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    carrier_.referencePoints[1].position = Vec4{0.0f, 0.0f, -2.0f, 1.0f};
    // Update alone does not place the points; the physics step afterwards does. The new carrier
    // position has to be set before both calls for the checks to see it.
    carrier_.Update();
    carrier_.PhysicsStep();
    EXPECT_FLOAT_EQ(carrier_.boardingPoints[3]->transform.position.x, 4.0f) << "slot 1, side 0, a metre out";
    EXPECT_FLOAT_EQ(carrier_.boardingPoints[0]->transform.position.x, 6.0f);
    EXPECT_FLOAT_EQ(carrier_.boardingPoints[2]->transform.position.x, 6.0f) << "slot 1, side 1";
    // The reference of slot 1 lies two units back, so its points end at z = -2 while those of slot
    // 0 stay at 0. On x, the carrier's 5 minus or plus 1 gives 4 and 6 for the two sides.
    EXPECT_FLOAT_EQ(carrier_.boardingPoints[2]->transform.position.z, -2.0f) << "beside slot 1's reference";
    EXPECT_FLOAT_EQ(carrier_.boardingPoints[1]->transform.position.z, 0.0f) << "beside slot 0's reference";
    CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 1, false);
}

TEST_F(CarrierUpdateTest, TheGaitTableFollowsTheCueBindingAndTheWorldHeldFlagFollowsThePlayer) {
    carrier_.cueBinding = CueBinding::Create(0, 0);
    ASSERT_NE(carrier_.cueBinding, nullptr);
    carrier_.cueBinding->scale = 0.75f;
    // The index -1 means that the held state has not been decided yet. The first update therefore
    // has to write the flag even when the answer is not held, and that removes the 8192 set by
    // hand below.
    ASSERT_EQ(carrier_.stateIndex, -1);
    Entity::SetMotionFlags(&carrier_, 8192u, true);  // left on by whoever held the world before
    carrier_.Update();
    EXPECT_EQ(carrier_.gaitTableSelect, 1);
    EXPECT_EQ(carrier_.gaitTableRef.id, CharacterVariantB::kGaitTableB);
    // A scale of 0.75 chose the second table and 0.25 goes back to the first, so the choice is
    // made anew in each update and does not stick.
    carrier_.cueBinding->scale = 0.25f;
    carrier_.Update();
    EXPECT_EQ(carrier_.gaitTableSelect, 0);
    EXPECT_EQ(carrier_.gaitTableRef.id, CharacterVariantB::kGaitTableA) << "a new table, a new pick";

    EXPECT_EQ(carrier_.stateIndex, 0) << "the first update clears the flag";
    EXPECT_EQ(Entity::GetMotionFlags(&carrier_) & 8192u, 0u);
    Character player;
    CharacterVariantB other;
    // The player rides another carrier, and that is enough to hold the world for this one: the
    // index becomes 1 and the motion flag is set. Once the player has left, both go back.
    player.carrierHandle = other.GetHandle();
    SetPlayerCharacter(&player);
    carrier_.Update();
    EXPECT_EQ(carrier_.stateIndex, 1);
    EXPECT_EQ(Entity::GetMotionFlags(&carrier_), 8192u);
    player.carrierHandle.Clear();
    carrier_.Update();
    EXPECT_EQ(carrier_.stateIndex, 0);
    EXPECT_EQ(Entity::GetMotionFlags(&carrier_), 0u);

    // Suspended, it stays so while the player is near and not once the player is far.
    carrier_.carrierFlags |= CharacterVariantB::kSuspendedFlag;
    player.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    carrier_.Update();
    EXPECT_NE(carrier_.carrierFlags & CharacterVariantB::kSuspendedFlag, 0);
    player.transform.position = Vec4{100.0f, 0.0f, 0.0f, 1.0f};
    carrier_.Update();
    EXPECT_EQ(carrier_.carrierFlags & CharacterVariantB::kSuspendedFlag, 0);
    SetPlayerCharacter(nullptr);
}

TEST_F(CarrierUpdateTest, TheFrameTellsItsPoliciesNamedTimesGaitTestAndRiders) {
    carrier_.occupancyPolicy = CarrierPolicy::Create(CarrierPolicy::kOccupancy);
    carrier_.motionPolicy = CarrierPolicy::Create(CarrierPolicy::kMotion);
    carrier_.gaitNavHelper = GaitTestObject::Create();
    carrier_.gaitLevel = 3;
    const uint64_t steps = CharacterVariantB::GetMotionCounts().namedTimeSteps.load();
    const uint64_t gaitCalls = CharacterVariantB::GetMotionCounts().gaitTestCalls.load();
    carrier_.Update();
    EXPECT_EQ(CharacterVariantB::GetMotionCounts().namedTimeSteps.load(), steps + 1);
    // The gait test object is called twice in a frame, once to sample and once to settle, as its
    // own two counters confirm below.
    EXPECT_EQ(CharacterVariantB::GetMotionCounts().gaitTestCalls.load(), gaitCalls + 2);
    EXPECT_EQ(carrier_.occupancyPolicy->occupantCalls, 0u) << "nobody aboard, no player";
    EXPECT_EQ(carrier_.motionPolicy->transformCalls, 0u) << "the motion policy waits for a rider";
    EXPECT_EQ(carrier_.namedTimes.steps, 1u);
    EXPECT_EQ(carrier_.namedTimes.stepTime, clock_.now);
    EXPECT_EQ(carrier_.namedTimes.stepLevel, 3);
    EXPECT_EQ(carrier_.gaitNavHelper->samples, 1u);
    EXPECT_EQ(carrier_.gaitNavHelper->settles, 1u);

    Character rider, player;
    EntityKeyedValues values;
    // The rider's clock stands at 7 and the carrier's at 100, so the stored value shows which of
    // the two was read.
    EntityClock riderClock{1, GameTime{7} << 32, kTimeUnitsPerSecond / 30, 1.0f};
    rider.clock = &riderClock;
    static_cast<WorldEntity&>(rider).keyedValues = &values;
    // Set to 1 beforehand, so the 0 found after the update can only come from the carrier's
    // handling of its front rider.
    rider.freeSimulation = 1;
    carrier_.occupantSlots[0] = rider.GetHandle();
    SetPlayerCharacter(&player);
    carrier_.transform.position.x = 2.0f;
    carrier_.Update();
    SetPlayerCharacter(nullptr);
    // Two calls are made and the player is the last occupant recorded, which fixes the order as
    // rider first. The motion policy hears of one transform, from the frame in which a rider was
    // aboard.
    EXPECT_EQ(carrier_.occupancyPolicy->occupantCalls, 2u) << "the front rider, then the player";
    EXPECT_EQ(carrier_.occupancyPolicy->lastOccupant, &player);
    EXPECT_EQ(carrier_.motionPolicy->transformCalls, 1u);
    EXPECT_EQ(carrier_.motionPolicy->lastTransform.position.x, 2.0f);
    EXPECT_EQ(rider.freeSimulation, 0);
    uint64_t riderTime = 0;
    ASSERT_TRUE(EntityKeyedValues::GetWord(&values, CharacterVariantB::kRiderClockKey, &riderTime));
    EXPECT_EQ(static_cast<GameTime>(riderTime), riderClock.now) << "the rider's own clock";
    EXPECT_EQ(values.entries[0].type, CharacterVariantB::kRiderClockType);
    carrier_.occupantSlots[0].Clear();
    for (CarrierPolicy* policy : {carrier_.occupancyPolicy, carrier_.motionPolicy})
        CarrierPolicy::Destroy(policy);
    carrier_.occupancyPolicy = carrier_.motionPolicy = nullptr;
}

TEST_F(CarrierUpdateTest, AChangedGaitTableChoiceIsToldToTheNamedTimes) {
    carrier_.cueBinding = CueBinding::Create(0, 0);
    ASSERT_NE(carrier_.cueBinding, nullptr);
    // The choice begins at 0, so a scale that also yields 0 is no change and nothing may be told.
    carrier_.cueBinding->scale = 0.0f;
    carrier_.Update();
    EXPECT_EQ(carrier_.namedTimes.tellings, 0u) << "the choice stays 0";
    carrier_.cueBinding->scale = 0.75f;
    const uint64_t told = CharacterVariantB::GetMotionCounts().namedTimeTellings.load();
    carrier_.Update();
    EXPECT_EQ(CharacterVariantB::GetMotionCounts().namedTimeTellings.load(), told + 1);
    const NamedTimeStore::Entry* fast =
        NamedTimeStore::Find(&carrier_.namedTimes, CharacterVariantB::kFastTableTimeKey);
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->valueType, CharacterVariantB::kFastTableTimeType);
    EXPECT_EQ(fast->time, clock_.now);
    carrier_.cueBinding->scale = 0.0f;
    // The scale of 0 would choose the first table, but global mode 3 keeps the choice at 1. As
    // nothing changes, the number of tellings stays at 1. The mode is put back right after the
    // update because it is shared by the process.
    GlobalModeValue = 3;
    carrier_.Update();
    GlobalModeValue = 0;
    EXPECT_EQ(carrier_.gaitTableSelect, 1) << "global mode 3 chooses the fast table";
    EXPECT_EQ(carrier_.namedTimes.tellings, 1u);
    // With the mode gone the scale decides again and the choice falls back to 0. This change is
    // told under the other key, which makes it the second telling.
    carrier_.Update();
    EXPECT_EQ(carrier_.gaitTableSelect, 0);
    EXPECT_NE(NamedTimeStore::Find(&carrier_.namedTimes, CharacterVariantB::kSpawnTimeKey), nullptr);
    EXPECT_EQ(carrier_.namedTimes.tellings, 2u);
}

TEST_F(CarrierUpdateTest, AFlaggedCarrierListsItsScriptIdWhereTheListIsItsNames) {
    struct Case {
        const char* what;
        bool flagged;
        bool listed;
        uint64_t ownKey;
        uint8_t globalMode;
        bool expected;
    };
    // The list is used when its own key is 0 or equals the name it is filed under; 0x99 belongs to
    // someone else. A missing list is not created, and the global mode blocks the entry even when
    // the rest fits.
    const Case cases[] = {
        {"flagged, a list of its own", true, true, 0, 0, true},
        {"flagged, a list keyed by its name", true, true, CharacterVariantB::kScriptIdList, 0, true},
        {"a list kept for someone else", true, true, 0x99, 0, false},
        {"not flagged", false, true, 0, 0, false},
        {"no list", true, false, 0, 0, false},
        {"under the global mode", true, true, 0, 1, false},
    };
    carrier_.scriptId = 4242;
    for (const Case& c : cases) {
        ScriptIdRegistry::Reset();
        if (c.listed) ScriptIdRegistry::Add(CharacterVariantB::kScriptIdList, c.ownKey);
        carrier_.auxFlags = c.flagged ? Character::kTeamRelationHooksFlag : 0;
        GlobalModeFlag = c.globalMode;
        carrier_.Update();
        // The second update would add the id again if the carrier did not notice that it is
        // already listed. The count below must therefore still be 1.
        carrier_.Update();
        GlobalModeFlag = 0;
        EXPECT_EQ(ScriptIdRegistry::Contains(CharacterVariantB::kScriptIdList, 4242), c.expected) << c.what;
        if (c.expected) {
            EXPECT_EQ(ScriptIdRegistry::Find(CharacterVariantB::kScriptIdList)->count, 1) << "once";
        }
    }
    carrier_.auxFlags = 0;
    ScriptIdRegistry::Reset();
}

TEST_F(CarrierUpdateTest, TheRiderChannelPlaysItsClipUnlessAFrontRiderDoesNotRide) {
    AnimationComponent* animation = Entity::CreateAnimationComponent(&carrier_);
    ASSERT_NE(animation, nullptr);
    carrier_.Update();
    AnimParameter* channel =
        AnimationComponent::FindParameter(animation, CharacterVariantB::kChannelParameter);
    ASSERT_NE(channel, nullptr) << "nobody aboard and the carrier free: the clip plays";
    EXPECT_EQ(channel->transition.name, CharacterVariantB::kChannelClip);
    EXPECT_EQ(channel->value, 1.0f);
    // Remembered so that the next update can be told apart: with the clip bound, the blend time is
    // the value that goes with the clip, and without it another, fixed one.
    const float playRate = channel->blendTime;
    Character front;  // without a ride component it does not ride
    carrier_.occupantSlots[0] = front.GetHandle();
    // The name and the mode are overwritten by hand. After the update the name is still 0, so no
    // clip was bound, while the mode is back at 1, so the channel was still driven.
    channel->transition.name = 0;
    channel->mode = 9;
    carrier_.Update();
    EXPECT_EQ(channel->transition.name, 0u) << "a front rider that does not ride: no clip";
    EXPECT_NE(channel->blendTime, playRate) << "only the fixed rate";
    EXPECT_EQ(channel->mode, 1);
    carrier_.occupantSlots[0].Clear();
}

TEST_F(CarrierUpdateTest, TheSuspendFlagClearsOnceThePlayerIsGoneOrFarAcross) {
    Character player;
    Transform::InitIdentity(&player.transform);
    struct Case {
        const char* what;
        bool hasPlayer;
        Vec4 at;
        bool kept;
    };
    // The distance is measured in the horizontal plane. At (10, 10) it is about 14 and the flag
    // stays, at 60 it is cleared, and 100 straight above counts as 0, so the flag stays.
    const Case cases[] = {
        {"no player", false, {}, false},
        {"the player near", true, {10, 0, 10, 1}, true},
        {"the player far across", true, {60, 0, 0, 1}, false},
        {"the player far only above", true, {0, 100, 0, 1}, true},
    };
    for (const Case& c : cases) {
        player.transform.position = c.at;
        SetPlayerCharacter(c.hasPlayer ? &player : nullptr);
        // Set again for each row, because a row that clears the flag would leave the next one
        // nothing to keep.
        carrier_.carrierFlags |= CharacterVariantB::kSuspendedFlag;
        carrier_.Update();
        EXPECT_EQ((carrier_.carrierFlags & CharacterVariantB::kSuspendedFlag) != 0, c.kept) << c.what;
    }
    SetPlayerCharacter(nullptr);
}

TEST_F(CarrierUpdateTest, ASpecialRiderBlendsInItsPoseWhileTheCarrierIsFree) {
    AnimationComponent* animation = Entity::CreateAnimationComponent(&carrier_);
    ASSERT_NE(animation, nullptr);
    AnimClip pose{};
    pose.key = 0xa227c7d284495bd5;
    pose.duration = 1.0f;
    // The pose has to be filed to be found by its key. Removing it further down is what makes the
    // blend fall back to 0.
    AnimClips::File(&pose);
    Character back;
    carrier_.occupantSlots[1] = back.GetHandle();
    carrier_.Update();
    AnimParameter* blend = AnimationComponent::FindParameter(animation, 0x1f3ff22703056a1f);
    ASSERT_NE(blend, nullptr);
    // The parameter already exists with an ordinary rider aboard, with the value 0, so the pointer
    // found here can be kept for the later checks.
    EXPECT_EQ(blend->value, 0.0f) << "an ordinary rider";
    back.selectedState.hash = 0x9782f61b5b3e36ff;
    carrier_.Update();
    EXPECT_EQ(blend->value, 1.0f);
    EXPECT_EQ(blend->transition.name, 0xa227c7d284495bd5u) << "bound to the special pose";
    Character front;
    carrier_.occupantSlots[0] = front.GetHandle();
    // Someone in the front seat must not change the result, since the blend looks at slot 1 alone.
    carrier_.Update();
    EXPECT_EQ(blend->value, 1.0f) << "the back rider counts whoever sits in front";
    carrier_.occupantSlots[0].Clear();
    AnimClips::Remove(0xa227c7d284495bd5);
    carrier_.Update();
    EXPECT_EQ(blend->value, 0.0f) << "the pose no longer resolves";
    carrier_.occupantSlots[1].Clear();
}

// ---- contact probes ----

TEST(CarrierContacts, KindsNameTheirStatesAndProbesFindTheGroundInTheNextFrame) {
    ScopedAssertThrow assertThrow;
    StaticLevel::Clear();
    StaticLevel::AddBox(Vec4{-10, -1, -10, 0}, Vec4{10, 0, 10, 0}, {0x400, 0x400, 0, nullptr});
    CharacterVariantB carrier;
    carrier.contactQuery = CarrierContactQuery::Create();
    // Kinds are not indices: 7 leads to state 0, 4 to state 3 and 2 to state 1.
    EXPECT_EQ(CharacterVariantB::GetContactState(&carrier, 7), &carrier.contactStates[0]);
    EXPECT_EQ(CharacterVariantB::GetContactState(&carrier, 4), &carrier.contactStates[3]);
    EXPECT_EQ(CharacterVariantB::GetContactState(&carrier, 2), &carrier.contactStates[1]);

    ASSERT_TRUE(CharacterVariantB::LaunchContactProbes(&carrier));
    EXPECT_FALSE(CharacterVariantB::LaunchContactProbes(&carrier)) << "one probe in flight";
    // Collecting before the flip finds no answers yet. The probe stays in flight, and the states
    // are still empty.
    CharacterVariantB::CollectContactProbes(&carrier);
    EXPECT_EQ(carrier.contactStates[0].channelA.hasPointA, 0) << "not before the batch flips";
    // The flip makes the answers of the finished batch readable, so launch, flip and collect have
    // to come in this order.
    SpatialScene::FlipBatches();
    CharacterVariantB::CollectContactProbes(&carrier);
    for (const FamilyAStateRecord& state : carrier.contactStates) {
        EXPECT_EQ(state.channelA.hasPointA, 1) << "one ray serves all four";
        EXPECT_NEAR(state.channelA.pointA[1], 0.0f, 0.1f);
    }

    // Over nothing, the completion takes the points away.
    carrier.transform.position = Vec4{50, 0, 50, 1};
    ASSERT_TRUE(CharacterVariantB::LaunchContactProbes(&carrier));
    SpatialScene::FlipBatches();
    CharacterVariantB::CollectContactProbes(&carrier);
    EXPECT_EQ(carrier.contactStates[2].channelA.hasPointA, 0);
    StaticLevel::Clear();
}

TEST(CarrierContacts, TheVelocityRatioStaysWithinZeroAndOne) {
    struct MovingCarrier : CharacterVariantB {
        Vec4 velocity{};
        Vec4* GetVelocity(Vec4* out) const override {
            *out = velocity;
            return out;
        }
    };
    const float k = CharacterVariantB::kVelocityRatioSpeed;
    // The ratio is the length of the velocity over the constant k, held between 0 and 1. On the
    // slant the length is the root of 0.36 + 0.64, times k, which gives exactly 1; three times k
    // is cut to 1, and a velocity that is not a number gives 0.
    const struct {
        Vec4 velocity;
        float ratio;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f},           // standing
        {{0.0f, 0.0f, 0.5f * k, 0.0f}, 0.5f},       // half the constant
        {{0.6f * k, 0.0f, 0.8f * k, 0.0f}, 1.0f},   // the constant, on a slant
        {{0.0f, 0.0f, 3.0f * k, 0.0f}, 1.0f},       // beyond it
        {{std::nanf(""), 0.0f, 0.0f, 0.0f}, 0.0f},  // no number
    };
    MovingCarrier carrier;
    for (const auto& c : cases) {
        carrier.velocity = c.velocity;
        EXPECT_FLOAT_EQ(CharacterVariantB::GetVelocityRatio(&carrier), c.ratio) << c.velocity.z;
    }
}

TEST(CarrierContacts, AnAnswerForACarrierThatIsGoneChangesNothing) {
    CarrierContactQuery query;
    ProbeHit hit{};
    hit.point = Vec4{1, 2, 3, 1};
    auto carrier = std::make_unique<CharacterVariantB>();
    // The query carries what an answer needs: the owner's handle and the index of the contact it
    // belongs to. Filling it by hand lets the callbacks run without a real probe.
    query.owner = carrier->GetHandle();
    query.contactIndex = 1;
    CharacterVariantB::OnContactHit(&hit, &query, 0);
    EXPECT_EQ(carrier->contactStates[1].channelA.hasPointA, 1);
    EXPECT_EQ(carrier->contactStates[0].channelA.hasPointA, 0) << "index 1 is its own state";
    Character other;
    // This handle resolves to a living character that is not a carrier. The completion has to
    // check the type, or it would write contact states into the wrong object.
    query.owner = other.GetHandle();
    CharacterVariantB::OnContactDone(0, &query, 0);
    EXPECT_EQ(carrier->contactStates[1].channelA.hasPointA, 1) << "not a carrier";
    // A live carrier's empty completion clears the point of its own contact only.
    query.owner = carrier->GetHandle();
    // Contact 0 gets a point of its own, so that the empty completion for contact 1 can be shown
    // to leave it alone.
    carrier->contactStates[0].channelA.hasPointA = 1;
    CharacterVariantB::OnContactDone(1, &query, 0);
    EXPECT_EQ(carrier->contactStates[1].channelA.hasPointA, 1) << "a completion with a hit keeps it";
    CharacterVariantB::OnContactDone(0, &query, 0);
    EXPECT_EQ(carrier->contactStates[1].channelA.hasPointA, 0);
    EXPECT_EQ(carrier->contactStates[0].channelA.hasPointA, 1);
    query.owner = carrier->GetHandle();
    // Once the carrier is destroyed its handle no longer leads to it, and both callbacks have to
    // accept that and return.
    carrier.reset();
    CharacterVariantB::OnContactDone(0, &query, 0);  // the owner is gone: nothing to touch
    CharacterVariantB::OnContactHit(&hit, &query, 0);
}

}  // namespace

TEST_F(CarrierUpdateTest, TheFrameAnswersThePoliciesFinalWordElseTheMoveTargetAndHandsOnItsForward) {
    carrier_.Update();
    EXPECT_EQ(carrier_.updateAnswer, carrier_.moveTargetSet) << "without a policy: the move target's answer";

    carrier_.occupancyPolicy = CarrierPolicy::Create(CarrierPolicy::kOccupancy);
    Character player;
    struct Frame {
        bool player;
        uint8_t answer;
    };
    // The policy answers whether it heard of anyone since its last final word.
    for (const Frame& frame : {Frame{false, 0}, Frame{true, 1}, Frame{true, 1}, Frame{false, 0}}) {
        SetPlayerCharacter(frame.player ? &player : nullptr);
        const uint64_t answered = CharacterVariantB::GetMotionCounts().updateAnswers.load();
        carrier_.Update();
        EXPECT_EQ(carrier_.updateAnswer, frame.answer) << frame.player;
        // The counter rises by the answer itself, so a frame that answers 0 adds nothing to it.
        EXPECT_EQ(CharacterVariantB::GetMotionCounts().updateAnswers.load() - answered, frame.answer);
    }
    SetPlayerCharacter(nullptr);
    EXPECT_EQ(carrier_.occupancyPolicy->finishes, 4u);
    CarrierPolicy::Destroy(carrier_.occupancyPolicy);
    carrier_.occupancyPolicy = nullptr;

    // In motion mode 1 the frame hands the mode's component the carrier's forward.
    Entity::SetMotionMode(&carrier_, 1, -1.0f);
    MotionModeServer* server = MotionModeServer::Create(&carrier_, 1);
    ASSERT_NE(server, nullptr);
    carrier_.Update();
    EXPECT_EQ(server->headingsTaken, 1u);
    EXPECT_NEAR(server->heading.z, 1.0f, 1e-5f);
    MotionModeServer::Destroy(&carrier_);
    Entity::SetMotionMode(&carrier_, 0, -1.0f);
}
