/*
 * Calls the natives through which scripts give a character its orders, and checks the stored form
 * of each: moves, follows, aims, entity actions, target requests and tasks. An order travels from
 * argument words through a native into the control block, target request or task controller, which
 * the tests then read. Some calls also involve script waits, which are filed by thread id outside
 * the character, so the fixture has to clear them. Many tests lend local objects to the character
 * and must take them back before returning.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module0.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component19.h"
#include "components/entity_action_component.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_native.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "knowledge/entries/actor_knowledge.h"
#include "script/natives/behaviour_natives.h"
#include "script/natives/bound_function.h"
#include "script/natives/native_frame.h"
#include "script/natives/tests/natives_world_fixture.h"
#include "targeting/scoring_record.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/taskecc2.h"

namespace {

constexpr uint64_t kIssueMove = 0xf0754915b7fc389b;
constexpr uint64_t kIssueMoveByIndex = 0x78c3f26fc7408084;
constexpr uint64_t kReadMoveArguments = 0x4c22b97318255e71;
constexpr uint64_t kIssueFollow = 0xa4fbc646b8595a85;
constexpr uint64_t kAimAtTransform = 0xd8c9a9395079afb4;
constexpr uint64_t kAimAtEntity = 0x3323a0bc67922d55;
constexpr uint64_t kClearAim = 0xc5c781445cb2debc;
constexpr uint64_t kResetAim = 0x8c383d32fc80ba1a;
constexpr uint64_t kEntityAction = 0x35e4c3edd73c964e;
constexpr uint64_t kResetHolder = 0x8e18610cd9bfde5e;
constexpr uint64_t kPushTask = 0xae1c925d426af0af;
constexpr uint64_t kTargetPlayer = 0xaaebd86f58de3a6f;
constexpr uint64_t kTargetPlayerDefault = 0x3009f9733b74c6b9;
constexpr uint64_t kTargetPoint = 0x8a9958f1e0656750;
constexpr uint64_t kScoringPoint = 0x0db6abae73ddc870;
constexpr uint64_t kOverrideState = 0x755ef9e2a0d3b40d;
constexpr uint64_t kModuleStateValue = 0x8cab58058464b141;
constexpr int32_t kMoveKind = 10;
constexpr int32_t kFollowKind = 8;
constexpr uint64_t kMissing = 0x9999;

// A move that waits, as the waiting move natives of the table give it.
constexpr uint64_t kWaitingMoveForTest = 0x7e57000000000001;
// Opens a reader over the passed words, lets the shared move routine take its arguments from that
// reader, and answers through the same reader whether a move was ordered. Scripts thus see 1 for
// an accepted move and 0 for a refused one.
uint64_t* WaitingMove(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    const bool ordered = IssueMoveFromArgs(out, &reader, 0, true, false);
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(ordered));
}
// Constructing this object during static initialisation files the native under its hash, so the
// harness can call it like the game's own natives.
const ScriptNativeRegistration kWaitingMove(kWaitingMoveForTest, &WaitingMove);

class BehaviourOrdersTest : public NativesWorldFixture {
protected:
    void SetUp() override { SetUpCharacters(1.0f); }
    void TearDown() override {
        // The character's link to its wait is released while the wait is still on file. Only then
        // is the shared registry emptied, so that thread ids such as 7 and 8 start unused in the
        // next test, and last the base class takes down the character.
        ScriptWaitLink::Release(&character_->requestWait);
        ScriptWaits::Reset();
        NativesWorldFixture::TearDown();
    }
};

// The move order: the target is projected onto the surface and tested; an unusable target or
// destination is reported with the character's name and the point, and orders nothing.
TEST_F(BehaviourOrdersTest, MoveOrdersProjectTheirPointsAndRefuseUnusableOnes) {
    // Heights decide the cases: 0.2 and 0.3 above the surface are accepted, 5 and 9 are refused.
    // One bad point is enough to refuse the order, as the good target with the bad destination
    // shows.
    struct Case {
        const char* name;
        uint64_t native;
        bool target;    // a target (or route index) argument is passed
        float targetY;  // far above the surface: not usable
        bool destination;
        float destinationY;
        uint64_t result;
        size_t reports;
    } cases[] = {
        {"usable target", kIssueMove, true, 0.2f, false, 0, 1, 0},
        {"with a destination", kIssueMove, true, 0.0f, true, 0.3f, 1, 0},
        {"target off the surface", kIssueMove, true, 5.0f, false, 0, 0, 1},
        {"destination off the surface", kIssueMove, true, 0.0f, true, 9.0f, 0, 1},
        {"no target", kIssueMove, false, 0, false, 0, 0, 1},
        {"by index", kIssueMoveByIndex, true, 0, false, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a 0 after a refused order means nothing was written and a
        // move kind after an accepted one comes from this call.
        character_->control.reason = 0;
        // The route index carries a bit above its low 16 on purpose: 0x10007 has to arrive as 7. A
        // missing target or destination is passed as 0.
        const uint64_t first = c.native == kIssueMoveByIndex ? 0x10007 : (c.target ? At(3, c.targetY, 4) : 0);
        const uint64_t destination = c.destination ? At(-2, c.destinationY, 1) : 0;
        const ScriptCallRecord call = ScriptHarness::Call(
            c.native, {Id(), first, destination, ScriptHarness::Int(1), ScriptHarness::Int(9)});
        EXPECT_EQ(call.result, c.result) << c.name;
        ASSERT_EQ(call.reports.size(), c.reports) << c.name;
        EXPECT_TRUE(call.ReaderClosedProperly()) << c.name;
        // The case without a target is reported as well, but it has no refused point whose
        // coordinates could be listed, so its values are not examined.
        if (c.reports == 1 && c.target) {
            // The character's name, then x, y, z of the refused point.
            ASSERT_EQ(call.reports[0].values.size(), 4u) << c.name;
            EXPECT_EQ(call.reports[0].values[0].text, character_->GetDebugName()) << c.name;
        }
        // A refused order must leave the control block without a reason. The settings checked
        // further down belong to accepted orders, so the loop goes on to the next case here.
        if (c.result == 0) {
            EXPECT_EQ(character_->control.reason, 0) << c.name;
            continue;
        }
        EXPECT_EQ(character_->control.reason, kMoveKind) << c.name;
        EXPECT_EQ(Control().moveSettings.moveMode, 1) << c.name;
        EXPECT_EQ(Control().intArg10, 6) << c.name;  // 9 is no slot member
        EXPECT_EQ(Control().moveSettings.intSettingA, 1) << c.name;
        EXPECT_EQ(Control().moveSettings.floatSettingC, 3.0f) << c.name;
    }
    // The target's surface point is kept beside the point as asked.
    ScriptHarness::Call(kIssueMove, {Id(), At(3, 0.2f, 4), 0, 0, 0});
    EXPECT_EQ(character_->control.placement.position.y, 0.2f);
    // The two members differ in height only through the projection: placement keeps the asked y of
    // 0.2, while direction holds the surface point with y 0.
    EXPECT_EQ(character_->control.direction.y, 0.0f);
    // Byte 13 tells the two forms of the order apart: 0 for a target given as a point, 1 for a
    // route index. The index call that follows has to change it, as both write to the same control
    // block.
    EXPECT_EQ(Control().requestBytes[13], 0);
    ScriptHarness::Call(kIssueMoveByIndex, {Id(), 0x10007, 0, 0, 0});
    EXPECT_EQ(Control().requestBytes[13], 1);
    EXPECT_EQ(Control().shortArg, 7);  // the low 16 bits
    EXPECT_EQ(ScriptHarness::Call(kIssueMove, {kMissing, At(1, 0, 1)}).result, 0u);
}

TEST_F(BehaviourOrdersTest, AWaitingMoveSuspendsItsScriptUntilTheNextOrderOrTheReportBack) {
    // The first value is the thread id under which the wait is filed, and the later checks ask for
    // it by that number.
    const ScriptCaller caller{7, true, true, 3};
    ScriptCallRecord call =
        ScriptHarness::CallFrom(caller, kWaitingMoveForTest, {Id(), At(2, 0, 2), 0, 0, 0});
    EXPECT_EQ(call.result, 1u);
    EXPECT_TRUE(call.suspended);
    EXPECT_TRUE(ScriptWaits::IsSuspended(7));
    // This order comes from another call, not from the waiting script. The wait hangs on the
    // character's current order, so replacing the order must wake thread 7, or it would wait for a
    // move that no longer exists.
    ScriptHarness::Call(kIssueMove, {Id(), At(3, 0, 3), 0, 0, 0});  // the next order releases it
    EXPECT_FALSE(ScriptWaits::IsSuspended(7));

    // Suspends the same thread a second time, so that the other way out, the character reporting
    // its request done, is tested by itself.
    call = ScriptHarness::CallFrom(caller, kWaitingMoveForTest, {Id(), At(2, 0, 2), 0, 0, 0});
    EXPECT_TRUE(ScriptWaits::IsSuspended(7));
    Character::ReportActionRequestDone(character_);
    EXPECT_FALSE(ScriptWaits::IsSuspended(7));

    // Without a program the call is reported and the order is given without waiting.
    call = ScriptHarness::CallFrom({8, true, false, 0}, kWaitingMoveForTest, {Id(), At(2, 0, 2), 0, 0, 0});
    EXPECT_EQ(call.result, 1u);
    EXPECT_EQ(call.reports.size(), 1u);
    // Asks whether a wait is registered at all, not only whether the thread is suspended: this
    // caller must leave no entry that a later order would have to release.
    EXPECT_FALSE(ScriptWaits::IsRegistered(8));
    EXPECT_EQ(character_->control.reason, kMoveKind);
}

TEST_F(BehaviourOrdersTest, TheFollowOrderCarriesItsOptionsAndAnswersTrueAlways) {
    const uint64_t key = 0xf011;
    const ScriptCallRecord call =
        ScriptHarness::Call(kIssueFollow, {Id(), At(4, 0, 0), ScriptHarness::Int(2),
                                           ScriptHarness::Bool(true), key, ScriptHarness::Bool(true)});
    EXPECT_EQ(call.result, 1u);
    EXPECT_EQ(character_->control.reason, kFollowKind);
    EXPECT_EQ(Control().intArgs[3], 4);
    EXPECT_EQ(Control().requestBytes[7], 1);
    EXPECT_EQ(Control().moveSettings.groupStateHash, key);
    EXPECT_EQ(Control().moveSettings.moveMode, 2);
    // The group value and the tolerance are not among the script's arguments. The order writes -1
    // and the default itself, so values from an earlier order do not carry over.
    EXPECT_EQ(Control().moveSettings.groupValue, -1);
    EXPECT_EQ(Control().moveSettings.floatSettingD, DefaultTolerance);
    EXPECT_EQ(character_->control.placement.position.x, 4.0f);

    // Even an unknown character gives 1, so a script cannot learn from the result whether a follow
    // order was given. The native that reads move arguments answers in the same way.
    EXPECT_EQ(ScriptHarness::Call(kIssueFollow, {kMissing, 0}).result, 1u);
    EXPECT_EQ(ScriptHarness::Call(kReadMoveArguments, {kMissing, 0, 0}).result, 1u);
}

TEST_F(BehaviourOrdersTest, AimOrdersFillAndClearTheAimBlock) {
    ScriptHarness::Call(kAimAtTransform,
                        {Id(), At(1, 2, 3), ScriptHarness::Int(4), ScriptHarness::Int(5), 6});
    EXPECT_EQ(Control().aimOverride.overrideActive, 1);
    EXPECT_EQ(Control().aimOverride.hasTransform, 1);
    EXPECT_EQ(Control().aimOverride.overrideTransform.position.z, 3.0f);
    EXPECT_EQ(Control().aimOverride.aimFlags, 6);

    // Follows the transform aim with no clear in between. The entity aim must therefore switch
    // hasTransform off itself, or the block would describe two aims at once.
    ScriptHarness::Call(kAimAtEntity, {Id(), other_->scriptId, 1, 2, 3, 0xda7a});
    EXPECT_EQ(Control().aimOverride.hasTransform, 0);
    EXPECT_EQ(Control().aimOverride.overrideHandle.Resolve(), other_);
    EXPECT_EQ(Control().aimOverride.pointKey, 0xda7au);

    // The hold is set directly, so that the reset has something to end. The reset is tested before
    // the clear because the override must still be active to show that the reset leaves it alone.
    character_->control.aimOverride.overrideTargeted = 1;
    ScriptHarness::Call(kResetAim, {Id()});
    EXPECT_EQ(Control().aimOverride.overrideTargeted, 0);
    EXPECT_EQ(Control().aimOverride.overrideActive, 1);  // the reset ends the hold only
    ScriptHarness::Call(kClearAim, {Id()});
    EXPECT_EQ(Control().aimOverride.overrideActive, 0);
    // The clear drops the entity handle as well as the active flag, so no reference to the old aim
    // entity stays in the block.
    EXPECT_FALSE(Control().aimOverride.overrideHandle.IsValid());
}

// The entity action is carried out by the slot-19 component: without one the target is
// stored all the same and the answer is false.
TEST_F(BehaviourOrdersTest, TheEntityActionAnswersFalseWithoutItsComponent) {
    EXPECT_EQ(ScriptHarness::Call(kEntityAction, {Id(), other_->scriptId}).result, 0u);
    // The control block is filled before the missing component makes the call fail. A false answer
    // therefore does not mean that the character is unchanged.
    EXPECT_EQ(character_->control.reason, 6);
    EXPECT_EQ(character_->control.targetHandle.Resolve(), other_);
    EXPECT_EQ(character_->control.targetData, 3u);

    // A character may already have a table, and replacing it would lose its other components, so
    // one is made only when there is none.
    if (character_->componentTable == nullptr) character_->componentTable = CharacterComponentTable::Create();
    CharacterComponent19* component = CharacterComponent19::Create(character_);
    ASSERT_NE(component, nullptr);
    ComponentTable::Set(character_->componentTable, 19, component);
    EXPECT_EQ(ScriptHarness::Call(kEntityAction, {Id(), other_->scriptId}).result, 1u);
    // The component keeps its own record of the target. The kind, 3, is the number seen in
    // targetData above, and the key is supplied by the native, since the script passes only two
    // ids.
    EXPECT_EQ(component->targetRecord.handle.Resolve(), other_);
    EXPECT_EQ(component->targetRecord.kind, 3);
    EXPECT_EQ(component->targetRecord.key, 0x9a46ff9baa276602u);
    // With the component in place, an id that names no entity is now the only cause of the false
    // answer.
    EXPECT_EQ(ScriptHarness::Call(kEntityAction, {Id(), kMissing}).result, 0u);
}

TEST_F(BehaviourOrdersTest, TheHolderResetReleasesItsWaiterAndTakesTheCallerAsRequester) {
    ActionRequestHolder* holder = CreateRequestHolder<ActionRequestHolder>(character_->GetHandle());
    ASSERT_NE(holder, nullptr);
    character_->requestSlot = holder;
    // A tagged payload and a registered waiter go in first, so that the reset has something to
    // remove and IsEmpty does not pass on a holder that was never used.
    holder->Payload()->tag = TypedPayload6a94::kTag;
    ASSERT_TRUE(RequestHolder::RegisterWaiter(holder, 11, 0));

    // The caller is thread 12 and the waiter thread 11. The different ids let the checks tell the
    // released waiter from the new requester.
    const ScriptCallRecord call = ScriptHarness::CallFrom({12, true, true, 0}, kResetHolder, {Id()});
    EXPECT_EQ(call.result, 1u);
    EXPECT_TRUE(RequestHolder::IsEmpty(holder));
    EXPECT_FALSE(ScriptWaits::IsRegistered(11));
    EXPECT_EQ(holder->requester.threadId, 12u);
    EXPECT_EQ(ScriptHarness::Call(kResetHolder, {kMissing}).result, 0u);
    // The test made the holder and destroys it, so the character must let go of it first.
    character_->requestSlot = nullptr;
    DestroyRequestHolder(holder);
}

TEST_F(BehaviourOrdersTest, TheExternalOverrideStateReadsModuleZeroTheCharacterAndItsKnowledge) {
    // Table, module and knowledge are locals lent to the character, so that each input of the
    // answer can be set by hand.
    BehaviourModuleTable table;
    BehaviourModule module;
    table.modules[0] = &module;
    character_->behaviourModules = &table;
    BehaviourModule* module0 = &module;
    ActorKnowledge knowledge(ActorKnowledge::kSingleEntryProfile);
    character_->knowledge = &knowledge;
    // With no module request the answer is 0 although both other flags are set. Request A without
    // the character's flag is also 0; with that flag it gives 1. Request B, with the character's
    // and the knowledge flag set, gives 2.
    struct Case {
        uint8_t moduleFlags;
        uint8_t characterFlag;
        uint8_t knowledgeFlags;
        int32_t state;
    } cases[] = {{0, 1, 1, 0},
                 {BehaviourModule::kRequestA, 0, 1, 0},
                 {BehaviourModule::kRequestA, 1, 0, 1},
                 {BehaviourModule::kRequestB, 1, 1, 2}};
    for (const Case& c : cases) {
        module0->flags = c.moduleFlags;
        // The table's plain 0 or 1 is turned into the bit the native tests in the control flags.
        character_->controlFlags = c.characterFlag != 0 ? BehaviourModule0::kExternalOverride : 0;
        knowledge.Flags = c.knowledgeFlags;
        EXPECT_EQ(ScriptHarness::Call(kOverrideState, {Id()}).result, static_cast<uint64_t>(c.state));
    }
    const ScriptCallRecord missing = ScriptHarness::Call(kOverrideState, {kMissing});
    // The result 0 is also the ordinary answer for no override, so only the reports show that the
    // character was not found.
    EXPECT_EQ(missing.result, 0u);
    EXPECT_EQ(missing.reports.size(), 2u);  // the reader's not-found and the native's own
    // The character lives until tear-down, longer than these locals, so its pointers to them are
    // cleared before the test returns.
    character_->knowledge = nullptr;
    character_->behaviourModules = nullptr;
    table.modules[0] = nullptr;  // the table would free it
}

TEST_F(BehaviourOrdersTest, TheModuleStateValueIsTheCurrentStatesIdentifier) {
    // Three stages follow: no active module, a module without a current state, and a state whose
    // descriptor names it. The first two answer 0, and only the last reaches the identifier.
    EXPECT_EQ(ScriptHarness::Call(kModuleStateValue, {Id()}).result, 0u);
    BehaviourModule module;
    RunnerState state;
    // The state holds just a pointer to its descriptor, which is static and so outlasts it.
    static constexpr StateDescriptor kDescriptor{nullptr, "watch", 0x5eed5eed, sizeof(RunnerState)};
    state.descriptor = &kDescriptor;
    character_->activeModule = &module;
    EXPECT_EQ(ScriptHarness::Call(kModuleStateValue, {Id()}).result, 0u);  // no current state
    module.runner.current = &state;
    EXPECT_EQ(ScriptHarness::Call(kModuleStateValue, {Id()}).result, 0x5eed5eedu);
    // The state was declared after the module and is destroyed before it, so the module must stop
    // pointing to it first.
    module.runner.current = nullptr;
    character_->activeModule = nullptr;

    // The bound query answers the slot; a value naming no character is the binding's report.
    character_->activeModuleIndex = 12;
    uint64_t result = 0;
    const uint64_t id = Id();
    EXPECT_TRUE(BoundFunctions::ActiveModuleIndexBinding()->Invoke(&id, 1, &result));
    EXPECT_EQ(result, 12u);
    // Called directly with null, the function gives -1. Through the binding an unknown id never
    // gets that far: Invoke itself returns false and leaves a report.
    EXPECT_EQ(BoundFunctions::GetActiveModuleIndexOrNone(nullptr), -1);
    const uint64_t nobody = kMissing;
    EXPECT_FALSE(BoundFunctions::ActiveModuleIndexBinding()->Invoke(&nobody, 1, &result));
    EXPECT_EQ(ScriptBinding::TakeReports().size(), 1u);
}

TEST_F(BehaviourOrdersTest, TargetRequestsNeedTheDistinguishedCharacterOrAVariantDAndLastTheirDrawnTime) {
    // The request is made before any distinguished character exists, so an untouched expiry shows
    // that nothing was stored.
    ScriptHarness::Call(kTargetPlayerDefault, {Id(), 0, 0});
    EXPECT_EQ(character_->targetRequest.expiry, kNeverTime);  // no distinguished character

    SetPlayerCharacter(other_);
    const GameTime now = character_->clock->now;
    // The two floats bound a duration in seconds. The exact draw is not known, so the expiry is
    // checked against a range from 2 to 4 seconds after the time read just before the call.
    ScriptHarness::Call(kTargetPlayer, {Id(), ScriptHarness::Float(2.0f), ScriptHarness::Float(4.0f), 0,
                                        ScriptHarness::Bool(true)});
    EXPECT_EQ(character_->targetRequest.kind, TargetKind::DistinguishedCharacter);
    EXPECT_EQ(character_->targetRequest.entity, other_->GetHandle());
    EXPECT_EQ(character_->targetRequest.priority, 2);
    EXPECT_NE(character_->targetRequest.flags & TargetRequest::kSetterFlag, 0);
    EXPECT_GE(character_->targetRequest.expiry, now + SecondsToTime(2.0));
    EXPECT_LE(character_->targetRequest.expiry, now + SecondsToTime(4.0));

    Vec4 point{3, 0, 0, 1};
    ScriptHarness::Call(kTargetPoint, {Id(), values_.Vector(point), ScriptHarness::Float(1.0f),
                                       ScriptHarness::Float(1.0f), 0, 0});
    // The earlier request is still in place: had the point been accepted, the kind would have
    // changed to LocalPoint.
    EXPECT_EQ(character_->targetRequest.kind, TargetKind::DistinguishedCharacter);  // not a variant D
    CharacterVariantD* d = EnterAt<CharacterVariantD>(0.0f);
    // The second character needs a script id of its own, or the native could not be pointed at it
    // instead of the first one.
    d->scriptId = 0x4402;
    Settle();
    ScriptHarness::Call(kTargetPoint, {d->scriptId, values_.Vector(point), ScriptHarness::Float(1.0f),
                                       ScriptHarness::Float(1.0f), 0, 0});
    EXPECT_EQ(d->targetRequest.kind, TargetKind::LocalPoint);
    EXPECT_EQ(d->targetRequest.localPoint.x, 3.0f);
}

TEST_F(BehaviourOrdersTest, TheScoringPointIsCopiedOnlyIntoAnExistingRecordAndATaskNeedsItsController) {
    ScoringRecord record{};
    character_->scoringRecord = &record;
    // The focus is the handle of the entity the script names.
    ScriptHarness::Call(kScoringPoint, {Id(), other_->scriptId});
    EntityHandle focus;
    // The handle is copied out of the record byte by byte and then resolved, which avoids reading
    // the bytes through a pointer of another type.
    std::memcpy(&focus, record.focus, sizeof(focus));
    EXPECT_EQ(focus.Resolve(), other_);
    character_->scoringRecord = nullptr;
    // Without a record the call is skipped silently. Unlike an unusable move point, this is not
    // worth a report.
    EXPECT_TRUE(ScriptHarness::Call(kScoringPoint, {Id(), other_->scriptId}).reports.empty());

    const ScriptCallRecord call =
        ScriptHarness::Call(kPushTask, {Id(), Id(), 0x51faf47de841adef, At(1, 0, 1)});
    EXPECT_EQ(call.result, 0u);
    EXPECT_EQ(call.reports.size(), 1u);
}

TEST_F(BehaviourOrdersTest, APushedTaskGetsTheRecordItsTypeDeclares) {
    ASSERT_NE(character_->taskController, nullptr) << "a character makes its task controller as it is built";
    // A quarter turn about y has the half angle 45 degrees, whose sine and cosine are both
    // 0.70710678.
    character_->transform.rotation = Quat{0.0f, 0.70710678f, 0.0f, 0.70710678f};
    const ScriptCallRecord keepNear = ScriptHarness::Call(kPushTask, {Id(), TaskECC2::kTypeId, At(3, 0, 2)});
    EXPECT_EQ(keepNear.result, 1u);
    EXPECT_TRUE(keepNear.reports.empty());
    TaskNode* head = TaskControllerBase::GetCurrentState(character_->taskController);
    ASSERT_NE(head, nullptr);
    // The type id must match before the static_cast below, which checks nothing at run time; hence
    // an assertion that ends the test and not just an expectation.
    ASSERT_EQ(head->descriptor->TypeId(), TaskECC2::kTypeId);
    const TaskECC2Params& params = static_cast<TaskECC2*>(head)->params;
    // The goal point is held in the character's frame: the character stands at x = 1, turned
    // a quarter about +y, so it faces world +x and world +z is its -x.
    EXPECT_NEAR(params.goalPoint.x, -2.0f, 1e-4f);
    // From x = 1, z = 0 the goal at x = 3, z = 2 is offset by 2 along both world axes. The 2 along
    // world x lies ahead and becomes local z = 2; the 2 along world z becomes local x = -2.
    EXPECT_NEAR(params.goalPoint.z, 2.0f, 1e-4f);
    // The script passes only a type and a point, so radius and margin must come from the defaults
    // of the record type.
    EXPECT_EQ(params.radius, TaskECC2Params::kDefaultRadius);
    EXPECT_EQ(params.margin, TaskECC2Params::kDefaultMargin);

    // A type whose record this native cannot make is refused, and the running task stays.
    const ScriptCallRecord move =
        ScriptHarness::Call(kPushTask, {Id(), MoveToTaskParams::kTypeId, At(3, 0, 2)});
    EXPECT_EQ(move.result, 0u);
    EXPECT_EQ(move.reports.size(), 1u);
    // The same node as before is compared by address: the refusal must come before the running
    // task is replaced, not after.
    EXPECT_EQ(TaskControllerBase::GetCurrentState(character_->taskController), head);
}

}  // namespace
