/*
 * Calls one marking native and two hand-over natives by hash through the script harness and checks
 * what they leave on the characters. The fixture gives character_ a request holder, and both
 * hand-over tests read it afterwards: the payload tag tells which form arrived, and the entry
 * fields tell who was recorded as giver. The holder lives through a whole test, so the table loops
 * clear it before a row. TearDown removes the holder and the object before the base fixture takes
 * the characters away.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/item_hand_over.h"
#include "engine/core/name_hash.h"
#include "engine/interaction/giver_record.h"
#include "engine/platform/session.h"
#include "engine/script/script_harness.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "script/natives/tests/natives_world_fixture.h"

namespace {

constexpr uint64_t kMarkAll = 0xb9bb44421a06d27;
const uint64_t kHandOverObject = HashName64("HAND_OVER_OBJECT_FROM_SCRIPT");
const uint64_t kHandOver = HashName64("HAND_OVER_FROM_SCRIPT");

class HandOverNativesTest : public NativesWorldFixture {
protected:
    void SetUp() override {
        SetUpCharacters(0.0f);
        character_->requestSlot = CreateRequestHolder<ActionRequestHolder>(character_->GetHandle());
        ASSERT_NE(character_->requestSlot, nullptr);
        object_.kind = 6;
        // The first hand-over test passes object_.id as a script argument, so the object needs its
        // id before a test body runs. TearDown forgets it again because object_ dies with the
        // fixture.
        ObjectId::Make(&object_);
        GiverRecords::Reset();
    }
    void TearDown() override {
        DestroyRequestHolder(character_->requestSlot);
        character_->requestSlot = nullptr;
        ObjectId::Forget(&object_);
        NativesWorldFixture::TearDown();
    }
    // Reads through requestSlot, which SetUp asserts is not null. A cleared holder gives 0, which
    // is how a refused call shows.
    uint64_t Tag() const { return character_->requestSlot->Payload()->tag; }

    EngineObject object_{};
};

// Starting from 0x4 and ending at 0x6 proves that the bit is added to the flags already there;
// plain assignment would leave 0x2.
TEST_F(HandOverNativesTest, MarkingSetsStateBitOneOfEveryLiveCharacterAndNothingElse) {
    character_->stateFlags = 0x4;
    other_->stateFlags = 0;
    const ScriptCallRecord call = ScriptHarness::Call(kMarkAll);
    ASSERT_TRUE(call.found);
    EXPECT_TRUE(call.ReaderClosedProperly());
    EXPECT_EQ(character_->stateFlags, 0x6u);
    EXPECT_EQ(other_->stateFlags, 0x2u);
}

// The object goes to the character's holder with the second character as giver; a bad
// argument is reported by the reader and nothing is handed over.
TEST_F(HandOverNativesTest, AnObjectIsHandedOverOnlyWhenEveryArgumentResolves) {
    // An object of 0 stands for object_.id, which is known only at run time. The row that succeeds
    // comes last, so its payload is still in the holder for the checks after the loop.
    const struct {
        const char* name;
        uint64_t character, object, giver;
        bool handed;
    } cases[] = {
        {"no such character", 0x9999, 0, 0x4401, false},
        {"no such object", 0x4400, 0xffff, 0x4401, false},
        {"no such giver", 0x4400, 0, 0x9999, false},
        {"all resolve", 0x4400, 0, 0x4401, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        RequestHolder::Clear(character_->requestSlot);
        const uint64_t object = k.object == 0 ? object_.id : k.object;
        const ScriptCallRecord call =
            ScriptHarness::Call(kHandOverObject, {k.character, object, k.giver, ScriptHarness::Int(3),
                                                  ScriptHarness::Int(7), 0, ScriptHarness::Bool(false)});
        EXPECT_EQ(call.reports.empty(), k.handed);
        EXPECT_TRUE(call.ReaderClosedProperly());
        EXPECT_EQ(Tag(), k.handed ? TypedPayload3419::kTag : 0u);
    }
    const auto* payload = TypedPayload3419::Cast(character_->requestSlot);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->target, other_->GetHandle());
    EXPECT_EQ(payload->object, &object_);
    EXPECT_EQ(payload->value, 7);
    EXPECT_EQ(payload->definitionName, TypedPayload3419::kDefaultDefinitionName) << "kind 0 is the default";
}

// With the flag and a local player the open entry records the player as giver; a locked or
// busy entry, or a game without a player, records nobody.
TEST_F(HandOverNativesTest, TheLocalPlayerIsRecordedAsGiverOnlyInAnOpenEntry) {
    // The record is a local registered by address, so the test unregisters it, and the player,
    // before it returns.
    LocalPlayerRecord record{};
    record.value = 0x55;
    SetLocalPlayerRecord(&record);
    const struct {
        const char* name;
        bool player;
        uint32_t busy, flags;
        bool recorded;
    } cases[] = {{"open", true, 0, 0, true},
                 {"locked", true, 0, ItemHandOver::kEntryLocked, false},
                 {"busy", true, 1, 0, false},
                 {"no player", false, 0, 0, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SetPlayerCharacter(k.player ? other_ : nullptr);
        RequestHolder* entry = character_->requestSlot;
        RequestHolder::Clear(entry);
        // Reset by hand so that a matching handle after the call can come only from this row.
        entry->giverCharacter = EntityHandle{};
        entry->entryBusy = k.busy;
        entry->entryFlags = k.flags;
        ScriptCaller caller;
        caller.threadId = 0x31;
        const ScriptCallRecord call =
            ScriptHarness::CallFrom(caller, kHandOver,
                                    {Id(), 0x10, 0, 0, ScriptHarness::Float(1.5f), ScriptHarness::Int(2),
                                     ScriptHarness::Int(1), 0x20, ScriptHarness::Bool(true)});
        EXPECT_TRUE(call.reports.empty());
        EXPECT_EQ(Tag(), TypedPayload6a94::kTag) << "handed over either way";
        // giverCharacter is compared with the holder's own character, while the player, here
        // other_, is expected in giverPlayer.
        EXPECT_EQ(entry->giverCharacter == character_->GetHandle(), k.recorded);
        if (k.recorded) {
            EXPECT_EQ(entry->giverPlayer, other_->GetHandle());
            EXPECT_EQ(entry->giverValue, 0x55);
        }
    }
    SetPlayerCharacter(nullptr);
    SetLocalPlayerRecord(nullptr);
}

}  // namespace
