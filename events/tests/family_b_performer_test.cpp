/*
 * Exercises the performer and its helpers through their public fields and calls: message handling,
 * construction, spawn parameters, reset, peer search, group calls and debug text, then the delay,
 * timer and source file lookup. The fixture tests share one performer per test, built on freshly
 * reset global registries; the tests set its fields directly, make one call and read back the
 * result. The last three tests stand outside the fixture and set up what they need themselves.
 * Objects that join a world group or declare a resource are taken out again within the same test,
 * because those tables are global.
 */
#include "events/family_b_performer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/data/file_storage.h"
#include "engine/data/resources.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"
#include "events/sorted_key_vector.h"

namespace {

// Records each restart as a count and returns whatever selection the test has put in, so a test
// can see a call arrive and steer the peer search.
class CountingParticipant : public FamilyBEntity {
public:
    void OnRestart() override { ++restarts; }
    void* CurrentSelection() const override { return selection; }
    int32_t restarts = 0;
    void* selection = nullptr;
};

// Hands out its own member as the participant, so the participant lives exactly as long as the
// entity.
class Owner : public WorldEntity {
public:
    EntityRequestHandler* GetFamilyBEntity() override { return &participant; }
    CountingParticipant participant;
};

class FamilyBPerformerTest : public ::testing::Test {
protected:
    // Global state is reset before the performer is constructed, so its constructor does not meet
    // leftovers from an earlier test.
    void SetUp() override {
        TypeRegistry::Build();
        ResetWorldState();
        WorldGroups::ResetForTests();
        performer_ = std::make_unique<FamilyBPerformer>();
    }
    // The performer goes first, so its destructor still runs against the groups and event service
    // it was used with; they are reset only afterwards.
    void TearDown() override {
        performer_.reset();
        WorldGroups::ResetForTests();
        EventService::ResetForTests();
    }

    // The handler writes its answer into the message, so the message is returned for the caller to
    // inspect. Without a sender argument the message carries an empty handle.
    NamedMessage Send(uint64_t id, const EntityHandle& sender = EntityHandle{}) {
        NamedMessage message;
        message.id = id;
        message.sender = sender;
        performer_->HandleMessage(&message);
        return message;
    }

    // Members are constructed in order of declaration and destroyed in reverse, so this one is in
    // place before the performer pointer and outlasts it.
    ScopedAssertThrow assertThrow_;
    std::unique_ptr<FamilyBPerformer> performer_;
};

TEST_F(FamilyBPerformerTest, TheOwnerMessageAnswersTheOwnersHandleEvenWhenTheOwnerIsGone) {
    auto owner = std::make_unique<WorldEntity>();
    // The handle is taken while the entity lives. After the owner is destroyed it refers to
    // nothing, yet the answer must still be this stored value.
    const EntityHandle handle = owner->GetHandle();
    performer_->owner = handle;
    owner.reset();
    const NamedMessage answered = Send(FamilyBPerformer::kOwnerMessage);
    EXPECT_EQ(answered.result.tag, ValueTag::Handle);
    EntityHandle read;
    // The payload is copied out bytewise; reading it through a cast pointer could break the
    // aliasing or alignment rules.
    std::memcpy(&read, answered.result.payload, sizeof(read));
    EXPECT_EQ(read, handle);
}

// A stop goes on to the presenter as a stop with the blend time; a sender that no longer
// exists is not passed on.
TEST_F(FamilyBPerformerTest, AStopStopsThePresenterWithTheBlendFromASenderThatStillExists) {
    // Starting from running makes the change to stopped visible.
    performer_->stateWord = SpawnedPresenter::kRunning;
    auto sender = std::make_unique<WorldEntity>();
    Send(FamilyBPerformer::kStopMessage, sender->GetHandle());
    EXPECT_EQ(performer_->stateWord, SpawnedPresenter::kStopped);
    EXPECT_EQ(performer_->stopBlendSeconds, FamilyBPerformer::kStopBlendSeconds);
    EXPECT_EQ(performer_->stopSender, sender->GetHandle());

    const EntityHandle gone = sender->GetHandle();
    sender.reset();
    // Preset to the dead handle, so that finding it empty afterwards proves the second stop
    // overwrote the field and did not just leave it alone. The performer is already stopped at
    // this point, so the sender is written on a repeated stop too.
    performer_->stopSender = gone;
    Send(FamilyBPerformer::kStopMessage, gone);
    EXPECT_EQ(performer_->stopSender, EntityHandle{});
}

TEST_F(FamilyBPerformerTest, OtherMessagesGoOnToThePresenter) {
    performer_->stateWord = SpawnedPresenter::kRunning;
    NamedMessage blend;
    blend.id = SpawnedPresenter::kStopBlendMessage;
    // 0.75 has an exact binary form, so the blend time can be compared for equality below.
    blend.AddArg(TypedValue::MakeFloat(0.75f));
    performer_->HandleMessage(&blend);
    EXPECT_EQ(performer_->stateWord, SpawnedPresenter::kStopped);
    EXPECT_EQ(performer_->stopBlendSeconds, 0.75f);
}

TEST_F(FamilyBPerformerTest, TheValueSourceIsTheSourceObjectElseTheValues) {
    LockedKeyVector values{};
    performer_->values = &values;
    EXPECT_EQ(Send(FamilyBPerformer::kValueSourceMessage).result.GetPointer(), &values);
    int source = 0;
    // The values stay set while the source is added, which shows that the source takes precedence
    // and does not merely fill a gap.
    performer_->source = &source;
    const NamedMessage answered = Send(FamilyBPerformer::kValueSourceMessage);
    EXPECT_EQ(answered.result.tag, ValueTag::Record);
    EXPECT_EQ(answered.result.GetPointer(), &source);
}

TEST_F(FamilyBPerformerTest, CreateBuildsInTheMemoryItIsGivenOrInAZeroFilledBlockOfItsOwn) {
    // Construction in place needs storage with the alignment of the type; a plain byte array does
    // not promise it.
    alignas(FamilyBPerformer) unsigned char block[sizeof(FamilyBPerformer)];
    std::memset(block, 0xff, sizeof block);  // built in place, nothing is zero-filled
    FamilyBPerformer* inPlace = FamilyBPerformer::Create(block);
    EXPECT_EQ(static_cast<void*>(inPlace), static_cast<void*>(block));
    EXPECT_EQ(FamilyBPerformer::Cast(inPlace), inPlace);
    EXPECT_EQ(inPlace->defaultRecords[3].range, 500.0f);
    EXPECT_EQ(inPlace->curveAfter[7], SpawnedPresenter::kDefaultCurve[7]);
    // A settings field that the constructor skipped would still hold the 0xff fill here, so these
    // zero checks prove that it was written.
    EXPECT_EQ(inPlace->settingsByte, 0);
    EXPECT_EQ(inPlace->settingsWord, 0u);
    // The combined value is zero only when all three counts are zero.
    EXPECT_EQ(inPlace->settingsCountA | inPlace->settingsCountB | inPlace->settingsCountC, 0u);
    EXPECT_EQ(inPlace->firstPair[0], 1.0f);
    EXPECT_EQ(inPlace->firstPair[1], 0.0f);
    EXPECT_EQ(inPlace->secondPair[0], 5.0f);
    EXPECT_EQ(inPlace->secondPair[1], 0.0f);
    for (const uint64_t word : inPlace->settingsWords) EXPECT_EQ(word, 0u);
    // The block is the test's own stack storage, so only the destructor is run and nothing is
    // freed.
    inPlace->~FamilyBPerformer();

    FamilyBPerformer* own = FamilyBPerformer::Create(nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(own) % 32, 0u);
    EXPECT_EQ(own->slotIndex, -1);
    EXPECT_EQ(own->modeFlags, 0);
    WorldEntity plain;
    EXPECT_EQ(FamilyBPerformer::Cast(&plain), nullptr);
    EXPECT_EQ(FamilyBPerformer::CastAny(nullptr), nullptr);
    // This performer has a block of its own, so it goes to Entity::Destroy, with engineOwned set
    // first, rather than to a bare destructor call.
    own->engineOwned = 1;
    Entity::Destroy(own);
}

// The participant's base key takes one suffix per condition, in a fixed order; the
// parameters are valid only for an active participant, a definition and a key the engine has.
TEST_F(FamilyBPerformerTest, TheParametersCombineTheBaseKeyWithTheSuffixesThatApply) {
    struct Participating : WorldEntity {
        EntityRequestHandler* GetFamilyBEntity() override { return &participant; }
        FamilyBEntity participant;
    } owner;
    // The participant's owner handle decides whether it is active: the cases below switch between
    // this handle and an empty one.
    owner.participant.owner = owner.GetHandle();
    owner.participant.definitionKey = 0xba5e;
    ResponseDefinition definition{};
    definition.flags = (uint64_t{1} << 40) | (uint64_t{1} << 42);
    DefinitionRef reference{};
    reference.definition = &definition;
    // Bits 40 and 42 bring the suffixes "_40" and "_42". Each is hashed into the result of the
    // step before, the lower bit first, and the participant's flag adds its suffix last.
    const uint64_t expected = HashCombine(HashCombine(0xba5e, "_40"), "_42");
    const uint64_t withFlag = HashCombine(expected, "_flagged");
    // Only the key without the flag suffix is declared. In the second case the key is therefore
    // combined correctly and still marked invalid.
    Resource::Declare(expected);
    struct Case {
        const char* what;
        bool participantFlag;
        bool withDefinition;
        bool active;
        uint64_t key;  // 0: not combined
        bool valid;
    };
    const Case cases[] = {
        {"definition flags 40 and 42", false, true, true, expected, true},
        {"and the participant's flag (no such resource)", true, true, true, withFlag, false},
        {"no definition", false, false, true, 0, false},
        {"participant not active", false, true, false, 0, false},
    };
    // The cases share one owner and one reference, so each turn rewrites all three inputs before
    // the parameters are constructed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner.participant.configFlags = c.participantFlag ? FamilyBEntity::kSuffixFlag : 0;
        owner.participant.owner = c.active ? owner.GetHandle() : EntityHandle{};
        reference.definition = c.withDefinition ? &definition : nullptr;
        FamilyBPerformerParams params;
        FamilyBPerformerParams::Construct(&params, reference, owner.GetHandle(), 2);
        EXPECT_EQ(params.combinedKey, c.key);
        EXPECT_EQ((params.spawnFlags & FamilyBPerformerParams::kInvalid) == 0, c.valid);
        // The presentation key and the duration keep their defaults in the invalid cases as well.
        EXPECT_EQ(params.presentationKey, FamilyBPerformerParams::kDefaultPresentationKey);
        EXPECT_EQ(params.params.duration, kDefaultSpawnDuration);
        FamilyBPerformerParams::Destruct(&params);
    }
    // TearDown does not reset the resources, so the declared key has to be removed here.
    Resource::ResetForTests();
}

TEST_F(FamilyBPerformerTest, AResetEmptiesThePerformer) {
    auto owner = std::make_unique<WorldEntity>();
    performer_->owner = owner->GetHandle();
    // The flag bytes start with several bits set to show what a reset does to each: mode goes from
    // 0x3f to 0, state from 0x07 to 0x08 (the low three bits cleared, bit 3 set), extra from 0x03
    // to 0x02 (bit 0 cleared).
    performer_->modeFlags = 0x3f;
    performer_->stateFlags = 0x07;
    performer_->extraFlags = 0x03;
    std::snprintf(performer_->name, sizeof(performer_->name), "%s", "left over");
    performer_->choice.chosenKey = 9;
    EventInstanceHandle next;
    EventInstance::Create(&next, 0xe1, 0);
    performer_->SetNextInstance(next);
    // Nonzero start values prove that Reset writes both words.
    uint64_t out[2] = {7, 7};
    performer_->Reset(out);
    EXPECT_EQ(performer_->owner, EntityHandle{});
    EXPECT_EQ(performer_->modeFlags, 0);
    EXPECT_EQ(performer_->stateFlags, 0x08) << "service 11 counts as mode 1";
    EXPECT_EQ(performer_->extraFlags, 0x02);
    EXPECT_EQ(performer_->name[0], '\0');
    EXPECT_EQ(performer_->choice.chosenKey, 0u);
    EXPECT_FALSE(performer_->nextInstance.IsLive());
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 0u);
    // The performer has let go of the instance, but the test still holds its own handle, which it
    // ends first and then releases.
    EventInstance::End(&next);
    EventInstanceHandle::Release(&next);
}

// Unless forced, only responses of type 22 and above whose definition lacks flag bit 22 make
// the participant restart.
TEST_F(FamilyBPerformerTest, ChoosingNowRestartsTheParticipantAsTheTypeAndFlagsAllow) {
    ResponseDefinition plain{};
    ResponseDefinition flagged{};
    flagged.flags = uint64_t{1} << 22;
    struct Case {
        uint8_t type;
        const ResponseDefinition* definition;
        bool forced;
        bool restarts;
    };
    // Type 21 is just below the limit and 22 just on it. Type 27 without a definition restarts, so
    // a missing definition counts as lacking the bit. The last case is forced and restarts
    // although both its type and its flag speak against it.
    const Case cases[] = {
        {21, &plain, false, false},   {22, &plain, false, true}, {27, nullptr, false, true},
        {22, &flagged, false, false}, {3, &flagged, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.type} << " " << c.forced);
        // A new owner in each turn starts the restart count at zero, so the expected count is 0 or
        // 1 and not a running sum.
        Owner owner;
        performer_->definitionRef.type = c.type;
        performer_->definitionRef.definition = c.definition;
        performer_->ChooseResponseNow(&owner, c.forced);
        EXPECT_EQ(owner.participant.restarts, c.restarts ? 1 : 0);
    }
    performer_->ChooseResponseNow(nullptr, true);  // no entity: nothing to tell
}

// The participant's own selection wins when it has the name; else the first findable
// presenter of exactly the presenter class in phase 2, 3 or 6 with the name.
TEST_F(FamilyBPerformerTest, APeerIsTheOwnersSelectionOrAFindablePresenterOfTheSameName) {
    EntityHandle ownerOut;
    // With no owner set there is no peer, and the owner output is empty.
    EXPECT_EQ(performer_->FindPeer(&ownerOut), nullptr);
    EXPECT_EQ(ownerOut, EntityHandle{});

    Owner owner;
    performer_->owner = owner.GetHandle();
    std::snprintf(performer_->name, sizeof(performer_->name), "%s", "shout");
    // The phases are 2, 4 and 6, of which 4 is not accepted. The index below gives presenters[3]
    // the last record too, so it is in phase 6.
    SpawnedPresenter::PhaseRecord phases[3] = {{2}, {4}, {6}};
    SpawnedPresenter presenters[4];
    const char* names[4] = {"shout", "shout", "other", "shout"};
    for (int32_t i = 0; i < 4; ++i) {
        std::snprintf(presenters[i].presenterName, sizeof(presenters[i].presenterName), "%s", names[i]);
        presenters[i].stateWord = SpawnedPresenter::kFound;
        presenters[i].phaseRecord = &phases[i < 3 ? i : 2];
        WorldGroups::Join(WorldGroup::Presenters, &presenters[i]);
    }
    presenters[0].stateWord = 0;  // not findable
    // A performer is a presenter of another class; a later match comes too late.
    FamilyBPerformer sameName;
    std::snprintf(sameName.presenterName, sizeof(sameName.presenterName), "%s", "shout");
    sameName.stateWord = SpawnedPresenter::kFound;
    sameName.phaseRecord = &phases[0];
    WorldGroups::Join(WorldGroup::Presenters, &sameName);
    SpawnedPresenter later;
    std::snprintf(later.presenterName, sizeof(later.presenterName), "%s", "shout");
    later.stateWord = SpawnedPresenter::kFound;
    later.phaseRecord = &phases[0];
    // presenters[1] is in phase 4, presenters[2] has another name: presenters[3] is the peer.
    WorldGroups::Leave(WorldGroup::Presenters, &presenters[3]);
    // Rejoining places presenters[3] behind sameName. The performer, with a matching name and
    // phase 2, is then met first and has to be passed over for its class alone.
    WorldGroups::Join(WorldGroup::Presenters, &presenters[3]);
    WorldGroups::Join(WorldGroup::Presenters, &later);
    EXPECT_EQ(performer_->FindPeer(&ownerOut), &presenters[3]);
    EXPECT_EQ(ownerOut, owner.GetHandle());

    SpawnedPresenter selected;
    std::snprintf(selected.presenterName, sizeof(selected.presenterName), "%s", "shout");
    owner.participant.selection = &selected;
    EXPECT_EQ(performer_->FindPeer(&ownerOut), &selected);
    // Renaming the selection shows that it wins by name only: once it no longer matches, the
    // search falls back to the group.
    std::snprintf(selected.presenterName, sizeof(selected.presenterName), "%s", "whisper");
    EXPECT_EQ(performer_->FindPeer(&ownerOut), &presenters[3]);
    // The group was given the addresses of local objects, so they leave before they go out of
    // scope. The selected presenter never joined and needs no such step.
    for (SpawnedPresenter& presenter : presenters) WorldGroups::Leave(WorldGroup::Presenters, &presenter);
    WorldGroups::Leave(WorldGroup::Presenters, &sameName);
    WorldGroups::Leave(WorldGroup::Presenters, &later);
}

// The marks and the calls go to the performers of the group, whatever stands before them.
TEST_F(FamilyBPerformerTest, EveryPerformerNotLeftToItsParticipantIsMarkedReleasing) {
    WorldEntity plain;
    FamilyBPerformer chooses;
    chooses.modeFlags = FamilyBPerformer::kParticipantChooses;
    SpawnedPresenter presenter;
    // The casts give the braced list a single element type; the pointers are otherwise of three
    // different classes.
    for (WorldEntity* entity :
         {static_cast<WorldEntity*>(&plain), static_cast<WorldEntity*>(&presenter),
          static_cast<WorldEntity*>(performer_.get()), static_cast<WorldEntity*>(&chooses)})
        WorldGroups::Join(WorldGroup::ServiceObjects, entity);
    FamilyBPerformer::MarkAllReleasing();
    EXPECT_EQ(performer_->modeFlags, FamilyBPerformer::kReleaseWithoutStop);
    EXPECT_EQ(chooses.modeFlags, FamilyBPerformer::kParticipantChooses);
    // The call reaches both performers, including the one that was not marked; the plain entity
    // and the presenter are not counted.
    EXPECT_EQ(FamilyBPerformer::CallAll(), 2);
    for (WorldEntity* entity :
         {static_cast<WorldEntity*>(&plain), static_cast<WorldEntity*>(&presenter),
          static_cast<WorldEntity*>(performer_.get()), static_cast<WorldEntity*>(&chooses)})
        WorldGroups::Leave(WorldGroup::ServiceObjects, entity);
}

TEST_F(FamilyBPerformerTest, TheRecordTestFailsWhileTheEndIsSuppressedOrWithoutARecord) {
    const SpawnedPresenter::PhaseRecord record{2};
    EXPECT_FALSE(performer_->PassesRecordTest(0));
    performer_->phaseRecord = &record;
    EXPECT_TRUE(performer_->PassesRecordTest(0));
    // The record is still set, so the failure comes from the state alone.
    performer_->stateWord = SpawnedPresenter::kEndSuppressed;
    EXPECT_FALSE(performer_->PassesRecordTest(0));
}

TEST_F(FamilyBPerformerTest, TheDebugLineShowsThePositionOfAPlacedPerformerOnly) {
    DefinitionDetail detail{};
    std::snprintf(performer_->name, sizeof(performer_->name), "%s", "call");
    performer_->transform.position = {1.0f, 2.5f, -3.0f, 1.0f};
    char line[64];
    performer_->DescribeForDebug(line, sizeof(line));
    EXPECT_STREQ(line, " (1.00, 2.50, -3.00)") << "no detail: no name";
    performer_->definitionRef.detail = &detail;
    performer_->DescribeForDebug(line, sizeof(line));
    EXPECT_STREQ(line, "call (1.00, 2.50, -3.00)");
    // Six bytes hold five characters and the terminator, so the text is cut after "call " and
    // still ends properly.
    char shortLine[6];
    performer_->DescribeForDebug(shortLine, sizeof(shortLine));
    EXPECT_STREQ(shortLine, "call ");
    // This is the lowest finite float; a position made of it is treated as not placed and left
    // out.
    const float unset = -3.4028235e38f;
    performer_->transform.position = {unset, unset, unset, 1.0f};
    performer_->DescribeForDebug(line, sizeof(line));
    EXPECT_STREQ(line, "call");
    // The position is usable again, so it is the flag set next that keeps it out of the line.
    performer_->transform.position = {1.0f, 2.0f, 3.0f, 1.0f};
    performer_->definitionRef.flags = 0x01;
    performer_->DescribeForDebug(line, sizeof(line));
    EXPECT_STREQ(line, "call");
}

TEST(ResponseDelay, AFixedDelayOrADrawFromANonNegativeRange) {
    SeedRandom(3);
    // With 0 in the second field the first is returned as it is, and the range up to 9 is ignored.
    EXPECT_EQ(ResponseDelay({2.5f, 0, 0.0f, 9.0f}), 2.5f);
    for (int32_t i = 0; i < 50; ++i) {
        // With 1 in the second field the delay is drawn from the range. Its lower end is -4, but
        // no result may fall below zero, so the draws lie from 0 up to but not including 2.
        const float drawn = ResponseDelay({0.0f, 1, -4.0f, 2.0f});
        EXPECT_GE(drawn, 0.0f);
        EXPECT_LT(drawn, 2.0f);
        const float narrow = ResponseDelay({0.0f, 1, 3.0f, 1.0f});  // bounds crossed: a small step above 3
        EXPECT_GE(narrow, 3.0f);
        EXPECT_LT(narrow, 3.01f);
    }
}

TEST(ResponseTimer, ADelayOfZeroContinuesAtOnceOtherwiseAtTheWakeStamp) {
    FamilyBPerformer performer;
    ResponseTimer* timer = ResponseTimer::Create(&performer);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->wakeStamp, 0);
    ResponseTimer::Start(timer, {0.0f, 0, 0.0f, 0.0f}, 100);
    // Start alone continues the timer for a zero delay; no Poll is needed.
    EXPECT_EQ(timer->continued, 1);
    ResponseTimer::Destroy(timer);

    timer = ResponseTimer::Create(&performer);
    // A stamp counts seconds in units of 2^32. A delay of 1.5 seconds is 1.5 * 2^32, which is 3 *
    // 2^31, hence the shift by 31 below.
    const int64_t now = int64_t{100} << 32;
    ResponseTimer::Start(timer, {1.5f, 0, 0.0f, 0.0f}, now);
    EXPECT_EQ(timer->wakeStamp, now + (int64_t{3} << 31));
    // One unit before the wake stamp nothing happens; at the stamp itself the timer continues, so
    // the limit is inclusive.
    ResponseTimer::Poll(timer, timer->wakeStamp - 1);
    EXPECT_EQ(timer->continued, 0);
    ResponseTimer::Poll(timer, timer->wakeStamp);
    EXPECT_EQ(timer->continued, 1);
    ResponseTimer::Destroy(timer);
}

TEST(PerformerSourceFile, AZeroKeyIsNeverThereAndOtherKeysAreAskedOfFileStorage) {
    // The process id keeps test runs going on at the same time out of each other's directory, and
    // the removal that follows clears what an earlier run with the same id may have left.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("performer_source_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "responses" / "primary");
    FileStorage* storage = FileStorage::CreateService(root.c_str());
    ASSERT_NE(storage, nullptr);
    char name[32];
    // The file name is the key as sixteen lower-case hex digits with leading zeros: 0xabc becomes
    // 0000000000000abc.
    std::snprintf(name, sizeof(name), "%016" PRIx64, uint64_t{0xabc});
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the lookup. It does not create directories, which is why they are made above.
    std::ofstream(root / "responses" / "primary" / name) << "x";
    EXPECT_TRUE(FamilyBPerformer::SourceFileExists(0xabc, nullptr));
    EXPECT_FALSE(FamilyBPerformer::SourceFileExists(0xabd, nullptr));
    EXPECT_FALSE(FamilyBPerformer::SourceFileExists(0, nullptr));
    ResponseDefinition listed{};
    listed.flags = uint64_t{1} << 62;  // its keys count as listed
    // The same key was found a moment ago without a definition, so it is the definition that turns
    // the answer to false.
    EXPECT_FALSE(FamilyBPerformer::SourceFileExists(0xabc, &listed));
    // The service is shut down before the directory it was given is deleted.
    FileStorage::DestroyService(storage);
    std::filesystem::remove_all(root);
}

}  // namespace
