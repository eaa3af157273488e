/*
 * Checks how action requests are written into a character's control record and how they tie a
 * waiting script to it. A RequestAction setter first resets the record, which releases the link of
 * a request still held, stamps the reason and time, and then fills in the setter's own fields. The
 * aim override and external override have setters of their own that leave the reason alone or act
 * on module 0 and the knowledge flags. Because fields a setter does not write survive from earlier
 * requests, many tests depend on the order of their calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/slot_components.h"
#include "engine/core/assert.h"
#include "engine/navigation/nav_path.h"
#include "engine/render/debug_draw.h"
#include "engine/script/script_context.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"

namespace {

// One unit of GameTime is 1 in the upper 32 bits, leaving the lower 32 for the fraction. Durations
// given in float seconds convert at this scale, so 1.5 becomes 3 * kUnit / 2.
constexpr GameTime kUnit = GameTime{1} << 32;

class ControlRequests : public ::testing::Test {
protected:
    void SetUp() override {
        clock_.now = 500 * kUnit;
        c_.clock = &clock_;
        // Script waits are held in static state, not in the character, so they are emptied before
        // and after each test; otherwise a key registered by one test would still read as
        // registered in the next.
        ScriptWaits::Reset();
    }
    void TearDown() override { ScriptWaits::Reset(); }

    static Transform At(float x, float z) {
        Transform t;
        Transform::InitIdentity(&t);
        t.position = Vec4{x, 0.0f, z, 1.0f};
        return t;
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    Character c_;
    ActionRequestOptions settings_ = ActionRequestOptions::Zeroed();
};

TEST(ControlRecord, CopyOntoItselfChangesNothingAndACopyKeepsEveryField) {
    CharacterControlRecord record;
    // The values are spread over the record, from the reason and nested override to nameId, so a
    // copy that stops early or skips a block shows up in one of them.
    record.reason = 22;
    record.placement.position = Vec4{1, 2, 3, 1};
    record.aimOverride.pointKey = 0x55;
    record.requestBytes[16] = 1;
    record.transformB.position = Vec4{7, 0, 0, 1};
    record.nameId = 0x99;
    const CharacterControlRecord before = record;
    // A self copy has the same source and destination, so it must neither clear the record before
    // reading it nor return anything but the destination.
    EXPECT_EQ(CharacterControlRecord::CopyFrom(&record, &record), &record);
    EXPECT_EQ(std::memcmp(&record.placement, &before.placement, sizeof(Transform)), 0);
    EXPECT_EQ(record.reason, 22);

    CharacterControlRecord copy;
    CharacterControlRecord::CopyFrom(&copy, &record);
    EXPECT_EQ(copy.reason, 22);
    EXPECT_EQ(copy.placement.position.y, 2.0f);
    EXPECT_EQ(copy.aimOverride.pointKey, 0x55u);
    EXPECT_EQ(copy.requestBytes[16], 1);
    EXPECT_EQ(copy.transformB.position.x, 7.0f);
    EXPECT_EQ(copy.nameId, 0x99u) << "the modules' own fields travel too";
    EXPECT_EQ(CharacterControlRecord::Self(&copy), &copy);
}

TEST(ControlRecord, AResetOverrideCopiesAsInactiveWithTheDefaultTransform) {
    WorldEntity target;
    AimOverride source;
    source.overrideActive = 1;
    source.overrideTargeted = 1;
    source.hitMode = 3;
    source.overrideTransform.position = Vec4{5, 5, 5, 1};
    source.overrideHandle = target.GetHandle();
    source.pointKey = 0x77;
    AimOverride::Reset(&source);
    AimOverride copy;
    // Set beforehand so that the copy has to write the inactive state; a copy that skipped
    // inactive overrides would leave this 1 in place.
    copy.overrideActive = 1;
    AimOverride::CopyFrom(&copy, &source);
    Transform identity;
    Transform::InitIdentity(&identity);
    EXPECT_EQ(copy.overrideActive, 0);
    EXPECT_EQ(copy.overrideTargeted, 0);
    EXPECT_EQ(copy.hitMode, 0);
    EXPECT_EQ(std::memcmp(&copy.overrideTransform, &identity, sizeof(Transform)), 0);
    EXPECT_EQ(copy.overrideHandle.slot, nullptr);
    // The stored key stays 0 after a reset, and the getter substitutes the default key on reading.
    // Code that reads pointKey directly therefore sees 0, where GetPointKey gives the default.
    EXPECT_EQ(AimOverride::GetPointKey(copy), 0x48372f989dc9d75au) << "key 0 names the default point";
    copy.pointKey = 0x12;
    EXPECT_EQ(AimOverride::GetPointKey(copy), 0x12u);
}

// Bits 0x01 and 0x02 of controlFlags each count as a held request, and either one makes the reset
// release the link. Bit 0x04 belongs to the external override and does not. Afterwards the low two
// bits read 0x01 whatever they were before: a request is set and not yet carried out.
TEST_F(ControlRequests, TheResetReleasesTheLinkOnlyWhileARequestIsHeldAndStampsTheRequest) {
    const struct {
        uint8_t flags;
        bool released;
    } cases[] = {{0, false}, {0x01, true}, {0x02, true}, {0x04, false}};
    for (const auto& k : cases) {
        ScriptWaitLink::Register(&c_.requestWait, c_.GetHandle(), 41, 2);
        // Set by hand along with the wait, so the test can see that the reset drops both the
        // script's registration and the handle, or neither.
        c_.controlHandle = c_.GetHandle();
        c_.controlFlags = k.flags;
        Character::ResetControlRecord(&c_, 13, 0, 0, false);
        EXPECT_EQ(!ScriptWaits::IsRegistered(41), k.released) << int(k.flags);
        EXPECT_EQ(!c_.controlHandle.IsLive(), k.released) << int(k.flags);
        EXPECT_EQ(c_.controlFlags & 0x03, 0x01) << "set, and no longer carried out";
        // The rows with flags 0 and 0x04 keep their link, so it is released here to let the next
        // row start without one.
        ScriptWaitLink::Release(&c_.requestWait);
    }

    // Every field is given a value the reset would not produce, so the checks below separate what
    // it clears from what it keeps. The override loses its active and targeted flags but keeps
    // hitMode, unlike AimOverride::Reset, which also zeroes the mode. floatA and floatB go to -1,
    // not 0.
    c_.controlSaved.reason = 9;
    c_.control.aimOverride.overrideActive = 1;
    c_.control.aimOverride.overrideTargeted = 1;
    c_.control.aimOverride.hitMode = 2;
    c_.control.duration = 77;
    c_.control.requestBytes[4] = 1;
    c_.control.floatA = c_.control.floatB = 9.0f;
    Character::ResetControlRecord(&c_, 24, 0, 0, false);
    EXPECT_EQ(c_.controlSaved.reason, 0);
    EXPECT_EQ(c_.control.aimOverride.overrideActive | c_.control.aimOverride.overrideTargeted, 0);
    EXPECT_EQ(c_.control.aimOverride.hitMode, 2) << "the override's modes stay";
    EXPECT_EQ(c_.control.reason, 24);
    EXPECT_EQ(c_.control.requestTime, 500 * kUnit);
    EXPECT_EQ(c_.control.duration, 0);
    EXPECT_EQ(c_.control.requestBytes[4], 0);
    EXPECT_EQ(c_.control.floatA, -1.0f);
    EXPECT_EQ(c_.control.floatB, -1.0f);
}

TEST_F(ControlRequests, ALinkedRequestLinksTheScriptToTheCharacter) {
    // A link needs both a nonzero script key and the link flag. The first call has the flag but
    // key 0, the second has key 88 but no flag, and the third has both.
    Character::RequestAction13(&c_, 1, 0, 5, true);
    EXPECT_FALSE(c_.controlHandle.IsLive()) << "key 0 links nothing";
    Character::RequestAction13(&c_, 1, 88, 5, false);
    EXPECT_FALSE(ScriptWaits::IsRegistered(88)) << "the flag clear links nothing";
    Character::RequestAction13(&c_, 1, 88, 5, true);
    EXPECT_EQ(c_.controlHandle.Resolve(), &c_);
    EXPECT_TRUE(ScriptWaits::IsRegistered(88));
    // This request has no link of its own. It frees key 88 because the request before it left bit
    // 0x01 set in controlFlags, which makes the reset release the old link.
    Character::RequestAction14(&c_, 0, 0, false);
    EXPECT_FALSE(ScriptWaits::IsRegistered(88)) << "the next request lets it go";
    // This setter takes no link flag, so a caller that passes a key cannot decline the link.
    Character::RequestAction17(&c_, 90, 1);
    EXPECT_TRUE(ScriptWaits::IsRegistered(90)) << "reason 17 forces the link";
}

// Each setter writes its own fields after the reset and keeps those it does not write.
TEST_F(ControlRequests, SettersWriteTheirFieldsAndKeepTheRest) {
    const Transform place = At(3, 4);
    const Vec4 v{0, 0, 2, 0};
    settings_.speedClass = 6;
    settings_.keyA = 0xa1;

    // The arguments are distinct numbers so that a swapped pair would land in the wrong field and
    // be noticed. From the settings, speedClass arrives as moveMode and keyA as groupStateHash.
    Character::RequestAction3(&c_, place, settings_, 11, 12, 0xd5, At(9, 9), 0, 0, false);
    EXPECT_EQ(c_.control.reason, 3);
    EXPECT_EQ(c_.control.intArgs[2], 11);
    EXPECT_EQ(c_.control.requestBytes[3], 12);
    EXPECT_EQ(c_.control.objectData5, 0xd5u);
    EXPECT_EQ(c_.control.transformB.position.x, 9.0f);
    EXPECT_EQ(c_.control.moveSettings.moveMode, 6);
    EXPECT_EQ(c_.control.moveSettings.groupStateHash, 0xa1u);

    // Shares requestBytes[3] with reason 3 but has no second transform, so transformB and
    // objectData5 still hold reason 3's values. A reader must go by the reason to know which
    // fields are current.
    Character::RequestAction5(&c_, 0x55, settings_, 1, 2, 3, 4, 0, 0, false);
    EXPECT_EQ(c_.control.reason, 5);
    EXPECT_EQ(c_.control.objectData, 0x55u);
    EXPECT_EQ(c_.control.requestBytes[3], 2);
    EXPECT_EQ(c_.control.requestBytes[7], 3);
    EXPECT_EQ(c_.control.requestBytes[9], 4);
    EXPECT_EQ(c_.control.transformB.position.x, 9.0f) << "reason 3's transform is kept";
    EXPECT_EQ(c_.control.objectData5, 0xd5u);

    Character::RequestAction2(&c_, At(5, 6), v, settings_, 7, 8, 9, 10, 0, 0, false);
    EXPECT_EQ(c_.control.placement.position.z, 6.0f);
    EXPECT_EQ(c_.control.direction.z, 2.0f);
    EXPECT_EQ(c_.control.intArgs[2], 7);
    EXPECT_EQ(c_.control.requestBytes[9], 10);

    const Vec4 handleBits{1, 2, 3, 4};
    // The optional transform and the number after it exclude each other. With a null pointer, byte
    // 5 is 0 and byte 6 takes the number 5; with a transform, byte 5 is 1, byte 6 is 0 and the
    // transform goes to transformA.
    Character::RequestAction7(&c_, place, v, nullptr, 5, 0x77, handleBits, settings_, 1, 2, 0, 0, false);
    EXPECT_EQ(c_.control.requestBytes[5], 0);
    EXPECT_EQ(c_.control.requestBytes[6], 5) << "without a transform, a";
    EXPECT_EQ(c_.control.objectData4, 0x77u);
    EXPECT_EQ(c_.control.vectorArg2.w, 4.0f);
    const Transform object = At(-1, -1);
    Character::RequestAction7(&c_, At(7, 8), v, &object, 5, 0x77, handleBits, settings_, 1, 2, 0, 0, false);
    EXPECT_EQ(c_.control.placement.position.x, 7.0f);
    EXPECT_EQ(c_.control.requestBytes[5], 1);
    EXPECT_EQ(c_.control.requestBytes[6], 0);
    EXPECT_EQ(c_.control.transformA.position.x, -1.0f);

    // The first argument is wider than the field that holds it: 0x10005 keeps only 0x0005, so
    // values above 16 bits lose their upper part without any error.
    Character::RequestAction9(&c_, 0x10005, settings_, v, 1, 2, 3, 0, 0, false);
    EXPECT_EQ(c_.control.shortArg, 5) << "the low 16 bits";
    EXPECT_EQ(c_.control.requestBytes[8], 2);

    // Changed from 6 so that a moveMode of 2 can only come from this call's settings, not from an
    // earlier request.
    settings_.speedClass = 2;
    Character::RequestAction12(&c_, v, settings_, 1, 0, 0);
    EXPECT_EQ(c_.control.requestBytes[10], 1);
    EXPECT_EQ(c_.control.moveSettings.moveMode, 2) << "its own settings";
    EXPECT_EQ(c_.control.vectorArg4.z, 2.0f);

    Character::RequestAction15(&c_, Vec4{2, 0, 3, 1}, 31, 4, 0, 0, false);
    EXPECT_EQ(c_.control.intArgs[2], 31);
    EXPECT_EQ(c_.control.placement.position.z, 3.0f);
    Character::RequestAction20(&c_, 0x20, Vec4{6, 0, 1, 1}, 0, 0, false);
    EXPECT_EQ(c_.control.placement.position.x, 6.0f);
    EXPECT_EQ(c_.control.objectData3, 0x20u);

    // Raised by hand to show that reporting completion clears both, the whole of flagBits included
    // and not just one bit.
    c_.control.flagBits = 5;
    c_.control.pending = 1;
    Character::ReportActionRequestDone(&c_);
    EXPECT_EQ(c_.control.flagBits, 0);
    EXPECT_EQ(c_.control.pending, 0);

    Character::RequestAction4(&c_, 1.5f, 0, 0, false);
    EXPECT_EQ(c_.control.duration, 3 * kUnit / 2);
    // The duration of 1.5 units left by reason 4 is gone although this setter never mentions one,
    // because the reset runs first.
    Character::RequestAction21(&c_, 0x21, 0, 0, false);
    EXPECT_EQ(c_.control.duration, 0) << "every request clears the duration";
    EXPECT_EQ(c_.control.objectData2, 0x21u);
}

// This setter takes no settings argument, so the move settings are filled with fixed defaults and
// only moveMode comes from the caller. The defaults are not all zero: groupValue and floatSettingD
// are -1 and floatSettingC is 3.
TEST_F(ControlRequests, ReasonTenTakesTheMoveDefaults) {
    Character::RequestAction10(&c_, At(1, 1), Vec4{1, 0, 0, 1}, Vec4{2, 0, 0, 1}, 4, 5, 6, 0, 0, false);
    const MoveSettings& s = c_.control.moveSettings;
    EXPECT_EQ(s.floatSetting, 0.0f);
    EXPECT_EQ(s.moveMode, 4);
    EXPECT_EQ(s.intSettingA, 1);
    EXPECT_EQ(s.intSettingB, 0);
    EXPECT_EQ(s.groupValue, -1);
    EXPECT_EQ(s.floatSettingB, 0.0f);
    EXPECT_EQ(s.floatSettingC, 3.0f);
    EXPECT_EQ(s.floatSettingD, -1.0f);
    EXPECT_EQ(c_.control.requestBytes[12], 5);
    EXPECT_EQ(c_.control.intArg10, 6);
    EXPECT_EQ(c_.control.requestBytes[13], 0);
    EXPECT_EQ(c_.control.vectorPairB.x, 2.0f);
    // Both forms stamp reason 10, so without this the check below would pass on the value left by
    // the first call.
    c_.control.reason = 0;
    Character::RequestAction10B(&c_, 3, Vec4{}, Vec4{}, 8, 9, 1, 0, 0, false);
    EXPECT_EQ(c_.control.reason, 10);
    EXPECT_EQ(c_.control.shortArg, 3);
    EXPECT_EQ(c_.control.moveSettings.moveMode, 8);
    EXPECT_EQ(c_.control.requestBytes[13], 1);
}

// Any value below zero turns into kNeverTime, while zero stays a real duration of 0. The result
// goes to duration2, which is a separate field from the duration that reason 4 writes.
TEST_F(ControlRequests, ReasonTwentyTwoStoresNeverForANegativeDuration) {
    const struct {
        float seconds;
        GameTime stored;
    } cases[] = {{-1.0f, kNeverTime}, {0.0f, 0}, {2.0f, 2 * kUnit}};
    for (const auto& k : cases) {
        Character::RequestAction22(&c_, At(0, 0), settings_, k.seconds, 0, 0, false);
        EXPECT_EQ(c_.control.duration2, k.stored) << k.seconds;
    }
}

// The path runs along x from 0 to 4, so its tangent is (1, 0, 0) and the character is placed at
// distance 3. Only the sign of the fifth argument steers: -2 gives a direction of -1, 0.5 gives 1,
// and 0 gives no direction at all. The unscaled number is still kept in floatC.
TEST_F(ControlRequests, ReasonElevenFollowsThePathsTangentBySign) {
    NavPath path;
    path.count = 2;
    path.points[0] = Vec4{0, 0, 0, 1};
    path.points[1] = Vec4{4, 0, 0, 1};
    const struct {
        float sign;
        float x;
    } cases[] = {{0.0f, 0.0f}, {-2.0f, -1.0f}, {0.5f, 1.0f}};
    for (const auto& k : cases) {
        // Cleared so that the 9 has to be written again on each pass.
        c_.control.requestBytes[7] = 0;
        Character::RequestAction11(&c_, &path, 1.0f, 3.0f, k.sign, settings_, 9, 0, 0, false);
        EXPECT_EQ(c_.control.requestBytes[7], 9);
        EXPECT_FLOAT_EQ(c_.control.direction.x, k.x) << k.sign;
        EXPECT_FLOAT_EQ(std::fabs(c_.control.direction.z), 0.0f);
        EXPECT_FLOAT_EQ(c_.control.placement.position.x, 3.0f) << "placed at q";
        EXPECT_EQ(c_.control.floatA, 1.0f);
        EXPECT_EQ(c_.control.floatC, k.sign);
        EXPECT_EQ(c_.control.requestBytes[3], 1);
        EXPECT_EQ(c_.control.pathHandle.object, &path);
    }
    // Reason 14 takes no path, so the empty handle here comes from the reset alone. A path request
    // therefore lasts only until the next request of any kind.
    Character::RequestAction14(&c_, 0, 0, false);
    EXPECT_TRUE(EngineHandle::IsEmpty(c_.control.pathHandle)) << "every reset empties the path handle";
}

// Lets a test switch the override state on and off on one character through a plain flag.
class OverrideCharacter : public Character {
public:
    bool IsInOverrideState() const override { return inOverride; }
    bool inOverride = false;
};

TEST_F(ControlRequests, ReasonThirtyInTheOverrideStateDrawsAMarkerAndLeavesTheRecord) {
    DebugDraw::Reset();
    OverrideCharacter c;
    // This character is separate from the fixture's c_, so it needs its own pointer to the test
    // clock.
    c.clock = &clock_;
    c.inOverride = true;
    // The override state is tested before the reset: the record keeps reason 0, and the one
    // visible effect is a sphere in the debug drawing. Once the state is off, the same call writes
    // the record and draws nothing more, so the count stays at 1.
    Character::RequestAction30(&c, 0, 0, Vec4{1, 0, 0, 0}, false);
    EXPECT_EQ(c.control.reason, 0);
    EXPECT_EQ(DebugDraw::SphereCount(), 1u);
    EXPECT_EQ(DebugDraw::SphereAt(0).colour, 0xff0000ffu);
    c.inOverride = false;
    Character::RequestAction30(&c, 0, 0, Vec4{1, 0, 0, 0}, false);
    EXPECT_EQ(c.control.reason, 30);
    EXPECT_EQ(c.control.direction.x, 1.0f);
    EXPECT_EQ(DebugDraw::SphereCount(), 1u);
    DebugDraw::Reset();
}

TEST_F(ControlRequests, RequestSixWithoutItsComponentStoresTheTargetAndAnswersFalse) {
    WorldEntity target;
    ActionRequestRecord record;
    ActionRequestRecord::Init(&record);
    record.handle = target.GetHandle();
    record.kind = 3;
    // A false answer does not mean that nothing happened. The reason, the target handle and the
    // record's kind, stored as targetData, are already in the control record when the setter finds
    // no component to pass them to.
    EXPECT_FALSE(Character::RequestAction6(&c_, 0, 0, record));
    EXPECT_EQ(c_.control.reason, 6);
    EXPECT_EQ(c_.control.targetHandle.Resolve(), &target);
    EXPECT_EQ(c_.control.targetData, 3u);
}

TEST_F(ControlRequests, TheAimOverrideSettersAndTheTarget) {
    WorldEntity target;
    Character::SetAimOverridePlace(&c_, At(2, 2), 1, 3, 0x10);
    EXPECT_EQ(c_.control.aimOverride.overrideActive, 1);
    EXPECT_EQ(c_.control.aimOverride.hasTransform, 1);
    EXPECT_EQ(c_.control.aimOverride.overrideTransform.position.z, 2.0f);
    EXPECT_EQ(c_.control.aimOverride.aimFlags, 0x10);
    // Replaces the placed override without clearing it first. hasTransform drops to 0, which marks
    // the entity handle as the source of the aim in place of the stored transform.
    Character::SetAimOverrideEntity(&c_, target.GetHandle(), 0, 2, 1, 0x66);
    EXPECT_EQ(c_.control.aimOverride.hasTransform, 0);
    EXPECT_EQ(c_.control.aimOverride.overrideHandle.Resolve(), &target);
    EXPECT_EQ(c_.control.aimOverride.pointKey, 0x66u);

    // An arbitrary reason that must survive, since targeting adds to the current request and does
    // not start a new one.
    c_.control.reason = 8;
    Character::SetActionRequestTarget(&c_, 0, 0, 0, nullptr, &target, 0x44);
    EXPECT_EQ(c_.control.reason, 8) << "targeting does not reset the request";
    EXPECT_EQ(c_.control.aimOverride.overrideTargeted, 1);
    EXPECT_EQ(c_.control.targetHandle.Resolve(), &target);
    EXPECT_EQ(c_.control.targetData, 0x44u);
    // The targeted and active flags are independent. This clears only the first, so the override
    // aimed at the entity goes on; ClearAimOverride then ends it and drops the entity handle.
    Character::ClearOverrideTarget(&c_);
    EXPECT_EQ(c_.control.aimOverride.overrideTargeted, 0);
    EXPECT_EQ(c_.control.aimOverride.overrideActive, 1);
    Character::ClearAimOverride(&c_);
    EXPECT_EQ(c_.control.aimOverride.overrideActive, 0);
    EXPECT_EQ(c_.control.aimOverride.overrideHandle.slot, nullptr);
}

// c_ has no module table here, so neither bit 0x04 nor 0x08 of controlFlags may be set. The
// knowledge bit does not depend on the module: SetExternalOverride raises it and
// SetExternalOverrideMode takes it away again.
TEST_F(ControlRequests, TheExternalOverrideWithoutModuleZeroWritesOnlyTheKnowledgeBit) {
    auto* knowledge = new CharacterKnowledge;
    c_.knowledge = knowledge;
    Character::SetExternalOverride(&c_, true, true, 0);
    EXPECT_EQ(knowledge->Flags & ActorKnowledge::kExternalOverride, ActorKnowledge::kExternalOverride);
    EXPECT_EQ(c_.controlFlags & 0x04, 0);
    EXPECT_FALSE(Character::IsExternalOverrideActive(&c_));
    Character::SetExternalOverrideMode(&c_, true, true, 0);
    EXPECT_EQ(knowledge->Flags & ActorKnowledge::kExternalOverride, 0);
    EXPECT_EQ(c_.controlFlags & 0x0c, 0);
}

// Every setter stamps its own reason; the link flag is the caller's except where the setter
// forces it.
TEST_F(ControlRequests, EverySetterStampsItsReasonAndForcesTheLinkWhereItSays) {
    const Transform place = At(1, 2);
    const Vec4 v{0, 0, 1, 0};
    ActionRequestRecord target;
    ActionRequestRecord::Init(&target);
    const struct {
        int32_t reason;
        bool linked;
        // A plain function pointer, so the lambdas in the table cannot capture anything. The
        // character and the settings come in as arguments, and each row builds its own places and
        // vectors.
        void (*set)(Character*, const ActionRequestOptions&);
    } cases[] = {
        {8, true,
         [](Character* c, const ActionRequestOptions& s) {
             Character::RequestAction8(c, At(1, 2), 3, s, 0, 1, 55, 0, true);
         }},
        {9, true,
         [](Character* c, const ActionRequestOptions& s) {
             Character::RequestAction9(c, 1, s, Vec4{}, 1, 2, 3, 55, 0, true);
         }},
        {6, false,
         [](Character* c, const ActionRequestOptions&) {
             ActionRequestRecord r;
             ActionRequestRecord::Init(&r);
             Character::RequestAction6(c, 55, 0, r);
         }},
        {12, false,
         [](Character* c, const ActionRequestOptions& s) {
             Character::RequestAction12(c, Vec4{}, s, 0, 55, 0);
         }},
        {16, true,
         [](Character* c, const ActionRequestOptions&) { Character::RequestAction16(c, Vec4{}, 55, 0); }},
        {18, true, [](Character* c, const ActionRequestOptions&) { Character::RequestAction18B(c, 55, 0); }},
        {19, true,
         [](Character* c, const ActionRequestOptions&) {
             Character::RequestAction19(c, 55, 0, At(4, 4), true, 7);
         }},
        {20, true,
         [](Character* c, const ActionRequestOptions&) {
             Character::RequestAction20(c, 0x20, Vec4{4, 0, 4, 1}, 55, 0, true);
         }},
        {23, true,
         [](Character* c, const ActionRequestOptions& s) {
             Character::RequestAction23(c, 0x23, s, 55, 0, true);
         }},
        {24, true,
         [](Character* c, const ActionRequestOptions&) { Character::RequestAction24(c, 55, 0, true); }},
        {25, true,
         [](Character* c, const ActionRequestOptions&) { Character::RequestAction25(c, 55, 0, true); }},
        {26, true,
         [](Character* c, const ActionRequestOptions&) { Character::RequestAction26(c, 55, 0, true); }},
        {27, true,
         [](Character* c, const ActionRequestOptions&) { Character::RequestAction27(c, 55, 0, true); }},
        {29, true,
         [](Character* c, const ActionRequestOptions&) {
             Character::RequestAction29(c, 55, 0, Character::RequestTarget{EntityHandle{}, 0x29});
         }},
        {31, true,
         [](Character* c, const ActionRequestOptions&) {
             Character::RequestAction31(c, 55, 0, Vec4{3, 0, 0, 0}, 9, true);
         }},
    };
    // Rows 16, 18 and 29 pass no link flag and still register key 55, which shows the forced link.
    // Rows 6 and 12 pass the same key, have no flag either, and must not link.
    for (const auto& k : cases) {
        c_.control.reason = 0;
        k.set(&c_, settings_);
        EXPECT_EQ(c_.control.reason, k.reason);
        EXPECT_EQ(ScriptWaits::IsRegistered(55), k.linked) << k.reason;
        // All rows share key 55. If reason 9's link were left in place, the row for reason 6 after
        // it would seem to have linked the script.
        Character::RequestAction14(&c_, 0, 0, false);  // lets any linked script go
    }
    (void)place, (void)v, (void)target;

    // The placements and the fields the table does not look at.
    Character::RequestAction8(&c_, place, 3, settings_, 0, 1, 0, 0, false);
    EXPECT_EQ(c_.control.placement.position.z, 2.0f);
    EXPECT_EQ(c_.control.requestBytes[7], 1);
    EXPECT_EQ(c_.control.intArgs[3], 3);
    Character::RequestAction22(&c_, place, settings_, 1.0f, 0, 0, false);
    EXPECT_EQ(c_.control.placement.position.x, 1.0f);
    Character::RequestAction19(&c_, 0, 0, At(4, 4), false, 7);
    EXPECT_EQ(c_.control.requestBytes[1], 7);
    EXPECT_EQ(c_.control.placement.position.x, 4.0f) << "placed where the transform stands";
    Character::RequestAction23(&c_, 0x23, settings_, 0, 0, false);
    EXPECT_EQ(c_.control.objectData3, 0x23u);
    Character::RequestAction31(&c_, 0, 0, v, 9, false);
    EXPECT_EQ(c_.control.auxVector.z, 1.0f);
    EXPECT_EQ(c_.control.auxByte, 9);
    Character::RequestAction29(&c_, 0, 0, Character::RequestTarget{EntityHandle{}, 0x29});
    EXPECT_EQ(c_.control.wordArg3, 0x29u);
}

// With module 0 the override hands the character to it; switching it on again under a key
// first lets the script registered under that key go on.
TEST_F(ControlRequests, TheExternalOverrideHandsTheCharacterToModuleZeroAndCancelsTheOldLink) {
    c_.knowledge = new CharacterKnowledge;
    c_.behaviourModules = new BehaviourModuleTable;
    auto* module = new BehaviourModule;
    // The module is placed in slot 0 because the external override looks there. Its flags are read
    // through this pointer for the rest of the test.
    BehaviourModuleTable::SetModule(c_.behaviourModules, &c_, 0, module);
    constexpr uint64_t kThread = 0x5151;
    ScriptWaits::Reset();
    ScriptWaits::Register(kThread, 1);

    // The key is already registered, but it is cancelled only when the override was on before the
    // call. This first call switches it on, so the script keeps waiting.
    Character::SetExternalOverride(&c_, true, false, kThread);
    EXPECT_TRUE(ScriptWaits::IsRegistered(kThread)) << "the override was not on yet";
    EXPECT_EQ(c_.controlFlags & 0x04, 0x04);
    EXPECT_EQ(module->flags & 0x04, 0x04);
    // Two conditions must hold for the override to count as active: bit 0x04 in the character's
    // controlFlags and a request flag on module 0. The test adds the module's flag, then removes
    // the character's bit, to show that neither is enough alone.
    EXPECT_FALSE(Character::IsExternalOverrideActive(&c_)) << "an unlisted module 0 takes no request";
    module->flags |= BehaviourModule::kRequestA;
    EXPECT_TRUE(Character::IsExternalOverrideActive(&c_));
    c_.controlFlags &= static_cast<uint8_t>(~0x04);
    EXPECT_FALSE(Character::IsExternalOverrideActive(&c_)) << "module 0 requested, the override bit clear";
    // Put back so that the next call finds the override already on, which is the case that cancels
    // the waiting script.
    c_.controlFlags |= 0x04;

    Character::SetExternalOverride(&c_, true, false, kThread);
    EXPECT_FALSE(ScriptWaits::IsRegistered(kThread)) << "on again: the old link is cancelled";
    // Registered again because the call above removed it; without this the next check would pass
    // even if the mode switch cancelled nothing.
    ScriptWaits::Register(kThread, 1);
    // Moves the override from the module to the character: module 0 loses bit 0x04, while
    // controlFlags holds both 0x04 and 0x08 afterwards.
    Character::SetExternalOverrideMode(&c_, true, true, kThread);
    EXPECT_FALSE(ScriptWaits::IsRegistered(kThread)) << "the mode switch cancels it too";
    EXPECT_EQ(module->flags & 0x04, 0) << "the mode switch takes module 0's override bit";
    EXPECT_EQ(c_.controlFlags & 0x0c, 0x0c);
    ScriptWaits::Reset();
}

// The global flag is the global setting with spawn flag 1, written as 1 at index 16.
TEST_F(ControlRequests, TheGlobalFlagNeedsTheSettingAndSpawnFlag1) {
    ActionRequestOptions settings{};
    const uint8_t saved = g_animationAlignment;
    const struct {
        uint8_t setting;
        uint8_t spawn;
        uint8_t flag;
    } cases[] = {{0, 0x02, 0}, {1, 0x00, 0}, {1, 0x02, 1}};
    // Spawn flag 1 is the bit 0x02 of the first spawn byte. The setting alone and the bit alone
    // both give 0, and only the last row, with both, gives 1.
    for (const auto& k : cases) {
        g_animationAlignment = k.setting;
        c_.spawnBytes[0] = k.spawn;
        // Filled with 0xee so that a result of 0 has to be written and cannot be left over. Byte
        // 15 keeping 0xee shows that the write does not spill into its neighbour.
        std::memset(c_.control.requestBytes, 0xee, sizeof(c_.control.requestBytes));
        Character::RequestAction9(&c_, 0, settings, Vec4{}, 0, 0, 0, 0, 0, false);
        EXPECT_EQ(c_.control.requestBytes[16], k.flag) << int{k.setting} << " " << int{k.spawn};
        EXPECT_EQ(c_.control.requestBytes[15], 0xee) << "no other byte";
    }
    // The setting is a global shared with other tests, so the value found at the start is put
    // back.
    g_animationAlignment = saved;
    c_.spawnBytes[0] = 0;
}

}  // namespace
