/*
 * Drives the choice, start, update and end of a character's behaviour modules, using modules whose
 * answers are scripted. A module takes part when the type lists its index, its bit in the enable
 * mask is set and the module table holds an object for it. SelectModule with true walks the list,
 * stores the choice as pending, then activates it or asks the active module to switch, and updates
 * the active one; with false it stops the active module. The fixture prepares the table and state
 * record, and a test lists, adds and enables modules before it selects. The session flag, the name
 * registry and the display switch are global, so they are put back after use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/module_debug_display.h"
#include "components/table_parts.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/navigation/point_list.h"
#include "engine/platform/session.h"
#include "engine/render/debug_draw.h"
#include "engine/world/messages.h"
#include "tasks/data_record_registry.h"

namespace {

// A module whose answers the test scripts and whose calls it counts.
class ScriptedModule : public BehaviourModule {
public:
    ScriptedModule(const char* text, uint64_t id = 0) : BehaviourModule(text) { nameId = id; }
    bool CanActivate(Character*, uint64_t* outValue) override {
        ++canActivateAsks;
        *outValue = canActivateValue;
        return canActivate;
    }
    bool Update(Character* character) override {
        ++updates;
        if (onUpdate) onUpdate(character);
        return stayActive;
    }
    void Activate(Character* character, uint64_t value, uint64_t) override {
        ++activations;
        activatedWith = value;
        if (onActivate) onActivate(character);
    }
    void End(Character*) override { ++ends; }
    // The names are copied into strings, so a test can compare them after the call has returned.
    uint64_t OnSwitchRequest(Character*, const char* to, const char* from) override {
        ++switchRequests;
        switchTo = to;
        switchFrom = from;
        return 0;
    }
    // The scripted reply goes into the message itself, which is where SendToActiveModule finds its
    // answer.
    void OnMessage(Character*, NamedMessage* message) override {
        ++messages;
        message->result = reply;
    }
    // Saves the update count at this moment, so a test can prove that the notice came before the
    // update.
    void OnRequestsReached(Character*) override {
        ++requestsReached;
        updatesWhenReached = updates;
    }

    bool canActivate = false;
    uint64_t canActivateValue = 0;
    bool stayActive = true;
    TypedValue reply;
    // Plain function pointers take only lambdas without captures, so a hook reaches its state
    // through the character it is given.
    void (*onActivate)(Character*) = nullptr;
    void (*onUpdate)(Character*) = nullptr;
    int32_t canActivateAsks = 0, updates = 0, activations = 0, ends = 0, switchRequests = 0, messages = 0;
    // -1 means never told; being told before the first update stores 0.
    int32_t requestsReached = 0, updatesWhenReached = -1;
    // Starts with all bits set, so an activation with the value 0 differs from no activation.
    uint64_t activatedWith = ~uint64_t{0};
    std::string switchTo, switchFrom;
};

// Supplies the name that the warnings must contain and a switch that makes selection leave the
// current choice alone.
class BlockableCharacter : public Character {
public:
    const char* GetNameText() const override { return "tester"; }
    bool IsActionBlocked() const override { return blocked; }
    bool blocked = false;
};

// Hands out whichever components a test plugs in. It owns neither, and both pointers start as
// null.
class EquippedTable : public CharacterComponentTable {
public:
    EquipmentComponent* GetEquipmentComponent() const override { return equipment; }
    ItemActionComponent* GetItemActionComponent() const override { return itemAction; }
    EquipmentComponent* equipment = nullptr;
    ItemActionComponent* itemAction = nullptr;
};

constexpr uint64_t kTypeKey = 0x51e1ec7;

class ModuleSelection : public ::testing::Test {
protected:
    void SetUp() override {
        // Both objects must exist before a test runs, since Add writes to the table and the tests
        // read and set the mask directly.
        c_.behaviourModules = new BehaviourModuleTable;
        c_.behaviourState = BehaviourStateRecord::Create();
        Session::ResetModuleIndexReports();
    }
    // Runs after each test, also after those that never registered the type. The registry is a
    // member of the fixture, so its name must be gone before the fixture is destroyed.
    void TearDown() override {
        NetworkSessionFlag = 0;
        NameRegistry::UnregisterNamed(kNamedRecordNamespace, kDataRecordRegistryName);
    }

    // The character's type lists `entries` in this order; the table gets a module per entry.
    void ListModules(std::vector<TypeModuleEntry> entries) {
        // The list keeps a raw pointer into the vector, so the entries must first be stored in the
        // fixture. Adding to entries_ later could move them and leave the list pointing at freed
        // memory.
        entries_ = std::move(entries);
        list_ = TypeModuleList{entries_.data(), static_cast<uint32_t>(entries_.size())};
        type_.modules = &list_;
        // Gives the reference both the key and the record, so tests work without a registry unless
        // they clear the record.
        CharacterTypeRef::FromKey(&c_.typeRef, kTypeKey, &type_);
    }
    // Only puts the module in the table. Listing and enabling are separate steps, which lets a
    // test leave out one of them.
    ScriptedModule* Add(int32_t index, const char* text, uint64_t id = 0) {
        auto* module = new ScriptedModule(text, id);
        // Calls such as SetActivationRequestA receive only the module, so the owner is what ties
        // it to a character and its list.
        module->owner = &c_;
        BehaviourModuleTable::SetModule(c_.behaviourModules, &c_, index, module);
        return module;
    }
    // Sets all 64 bits directly and so skips the check that EnableModule makes against the list.
    // Unlisted indices are still not chosen, because the walk follows the list.
    void EnableAll() { c_.behaviourState->enableMask = ~uint64_t{0}; }
    // Files the type where a reset looks it up again.
    void RegisterType() {
        typeRecords_[0] = &type_;
        // The table holds one record and points at the key and at typeRecords_, so the record
        // pointer has to be filled in and the array has to stay alive with the fixture.
        typeTable_ = DataRecordTable{1, &kTypeKey, typeRecords_};
        registry_ = DataRecordRegistry{nullptr, &typeTable_};
        NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry_);
    }

    // Declared before the character, so it is in force while the members below are built and
    // destroyed.
    ScopedAssertThrow assertThrow_;
    BlockableCharacter c_;
    std::vector<TypeModuleEntry> entries_;
    TypeModuleList list_{};
    CharacterTypeRecord type_;
    void* typeRecords_[1] = {};
    DataRecordTable typeTable_{};
    DataRecordRegistry registry_{nullptr};
};

TypeModuleEntry Entry(int32_t index, int32_t optIn = 0) {
    return TypeModuleEntry{index, {}, optIn, 0};
}

TEST_F(ModuleSelection, ResetEnablesTheListedModulesButNeverModule61) {
    // Index 5 is listed twice, first plain and then as opt-in, and 61 is listed so that only the
    // reset's own exception can keep it off.
    ListModules({Entry(0), Entry(5), Entry(61, 1), Entry(5, 1)});
    RegisterType();
    c_.typeRef.typeRecord = nullptr;  // the reset finds the record again by its key
    // Bit 9 is not listed. It must be gone afterwards, which shows that the reset rebuilds the
    // mask instead of adding to it: bits 0 and 5 give 0x21.
    c_.behaviourState->enableMask = uint64_t{1} << 9;
    ScopedLogCapture log;

    Character::ResetModuleMask(&c_);
    EXPECT_EQ(c_.typeRef.typeRecord, &type_);
    EXPECT_EQ(c_.behaviourState->enableMask, (uint64_t{1} << 0) | (uint64_t{1} << 5));
    EXPECT_TRUE(log.Lines().empty()) << "every listed index enables without a warning";

    // A later enable of 61 is allowed: only the reset leaves it off.
    Character::EnableModule(&c_, 61);
    EXPECT_TRUE(Character::IsModuleEnabled(&c_, 61));
    // The listing is 0 for an unlisted index, 1 for a plain one and 3 for an opt-in one. Index 5
    // gives 3 although its plain entry comes first.
    EXPECT_EQ(Character::GetModuleListing(&c_, 5), 3) << "a listing as opt-in wins";
    EXPECT_EQ(Character::GetModuleListing(&c_, 0), 1);
    EXPECT_EQ(Character::GetModuleListing(&c_, 7), 0);
}

TEST_F(ModuleSelection, EditingAnUnlistedIndexWarnsAndChangesNothing) {
    ListModules({Entry(0)});
    c_.behaviourState->enableMask = 0x1;
    ScopedLogCapture log;

    Character::EnableModule(&c_, 12);
    Character::DisableModule(&c_, 12);
    EXPECT_EQ(c_.behaviourState->enableMask, 0x1u);
    const std::vector<LogLine> lines = log.Lines();
    // One warning per refused call, in the order of the calls. The size is asserted first because
    // the lines are indexed below.
    ASSERT_EQ(lines.size(), 2u);
    for (const LogLine& line : lines) {
        EXPECT_EQ(line.level, kWarningLevel);
        EXPECT_NE(line.text.find("tester"), std::string::npos) << line.text;
        EXPECT_NE(line.text.find("module 12 (12)"), std::string::npos) << line.text;
    }
    EXPECT_NE(lines[0].text.find("enable"), std::string::npos);
    EXPECT_NE(lines[1].text.find("disable"), std::string::npos);

    // Index 0 is listed, so this edit takes effect and clears the last bit of the mask.
    Character::DisableModule(&c_, 0);
    EXPECT_TRUE(Character::HasNoEnabledModules(&c_));
}

TEST_F(ModuleSelection, RequestNeedsAnEnabledModuleInTheTable) {
    ListModules({Entry(1), Entry(2)});
    ScriptedModule* present = Add(1, "present");
    c_.behaviourState->enableMask = 0x6;  // 1 and 2; 2 has no module

    EXPECT_TRUE(Character::RequestModule(&c_, 1));
    EXPECT_NE(present->flags & BehaviourModule::kSelectionRequested, 0);
    EXPECT_FALSE(Character::RequestModule(&c_, 2)) << "listed but never built";
    Character::DisableModule(&c_, 1);
    // Clears the mark left by the first request, so the final check shows that a refused request
    // sets no flag.
    present->flags = 0;
    EXPECT_FALSE(Character::RequestModule(&c_, 1)) << "present but disabled";
    EXPECT_EQ(present->flags, 0);
}

// Which module the walk chooses for a list, the modules' flags and CanActivate answers.
TEST_F(ModuleSelection, TheWalkChoosesByListOrderRequestsAndCanActivate) {
    struct Candidate {
        int32_t optIn;
        uint8_t flags;
        bool canActivate;
    };
    // The first usable entry in list order wins. A plain entry is usable when CanActivate says
    // yes, but is passed over while it carries request A; an opt-in entry needs request A or B as
    // well. A requested selection stands in for a yes: in the last case module 2 is chosen
    // although both modules answer false.
    const struct {
        const char* what;
        std::vector<Candidate> list;  // module i + 1 for entry i
        int32_t chosen;               // -1: none
    } cases[] = {
        {"an empty list", {}, -1},
        {"nothing can activate", {{0, 0, false}, {0, 0, false}}, -1},
        {"the earlier of two wins", {{0, 0, true}, {0, 0, true}}, 1},
        {"an opt-in entry without a request", {{1, 0, true}, {0, 0, true}}, 2},
        {"an opt-in entry with request A", {{1, BehaviourModule::kRequestA, true}, {0, 0, true}}, 1},
        {"an opt-in entry with request B", {{1, BehaviourModule::kRequestB, true}}, 1},
        {"a plain entry with a request", {{0, BehaviourModule::kRequestA, true}, {0, 0, true}}, 2},
        {"selection requested, CanActivate false",
         {{0, 0, false}, {0, BehaviourModule::kSelectionRequested, false}},
         2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Without this the module activated by the previous case would still be active, and the
        // selection would ask it to switch instead of activating the new choice.
        c_.activeModule = nullptr;
        c_.activeModuleIndex = c_.pendingModuleIndex = -1;
        delete c_.behaviourModules;
        c_.behaviourModules = new BehaviourModuleTable;
        std::vector<TypeModuleEntry> entries;
        std::vector<ScriptedModule*> modules;
        for (size_t i = 0; i < k.list.size(); ++i) {
            // Indices start at 1, so entry i is module i + 1 and a chosen index maps back to
            // modules[chosen - 1].
            const int32_t index = static_cast<int32_t>(i) + 1;
            entries.push_back(Entry(static_cast<uint32_t>(index), k.list[i].optIn));
            ScriptedModule* module = Add(index, "candidate");
            module->flags = k.list[i].flags;
            module->canActivate = k.list[i].canActivate;
            modules.push_back(module);
        }
        ListModules(entries);
        EnableAll();

        Character::SelectModule(&c_, true);
        EXPECT_EQ(c_.pendingModuleIndex, k.chosen);
        EXPECT_EQ(c_.activeModuleIndex, k.chosen);
        // A case that expects no module has -1 here, which must not be used as an index.
        if (k.chosen > 0) {
            EXPECT_EQ(modules[k.chosen - 1]->activations, 1);
            EXPECT_EQ(modules[k.chosen - 1]->flags & BehaviourModule::kSelectionRequested, 0)
                << "the selection request is used up by the activation";
        }
    }
}

TEST_F(ModuleSelection, WithoutAMaskOrWhileBlockedThePendingChoiceStays) {
    ListModules({Entry(3)});
    Add(3, "ready")->canActivate = true;
    // Index 7 is neither listed nor in the table, so no walk could produce it. If it is still
    // there, the selection stopped before writing a choice.
    c_.pendingModuleIndex = 7;

    Character::SelectModule(&c_, true);  // nothing enabled
    EXPECT_EQ(c_.pendingModuleIndex, 7);
    EnableAll();
    c_.blocked = true;
    Character::SelectModule(&c_, true);
    EXPECT_EQ(c_.pendingModuleIndex, 7);
    EXPECT_EQ(c_.activeModule, nullptr);

    // With the mask set and the block lifted the same call succeeds, so those two conditions alone
    // held it back.
    c_.blocked = false;
    Character::SelectModule(&c_, true);
    EXPECT_EQ(c_.activeModuleIndex, 3);
}

TEST_F(ModuleSelection, AnActivatedModuleGetsItsValueAndItsFirstUpdateAtOnce) {
    ListModules({Entry(4)});
    ScriptedModule* module = Add(4, "quick");
    module->canActivate = true;
    module->canActivateValue = 0xabc;
    EnableAll();
    // These waits are left over from before the activation. The update count of 1 below shows that
    // they do not hold back a module that has just been activated.
    c_.statusFlags[1] = Character::kWaitingForEquipMode | Character::kWaitingForItem;
    c_.moduleHoldFlag = 1;
    c_.moduleFrameFlags = Character::kModuleFrameMark | 0x01;

    Character::SelectModule(&c_, true);
    EXPECT_EQ(c_.moduleFrameFlags, 0x01) << "last frame's module mark is cleared, nothing else";
    EXPECT_EQ(module->activatedWith, 0xabcu);
    EXPECT_EQ(module->updates, 1);
    EXPECT_EQ(c_.moduleHoldFlag, 0);
    EXPECT_EQ(c_.activeModule, module);

    // A module whose first update finishes it ends in the same selection.
    module->stayActive = false;
    // This stop is the first end. The next selection activates the module again, its update
    // returns false, and that gives the second end.
    Character::StopActiveModule(&c_);
    Character::SelectModule(&c_, true);
    EXPECT_EQ(module->activations, 2);
    EXPECT_EQ(module->ends, 2);
    EXPECT_EQ(c_.activeModuleIndex, -1);
    EXPECT_EQ(c_.lastEndedModuleIndex, 4);
}

TEST_F(ModuleSelection, AnEarlierModuleAsksTheActiveOneToSwitchAndWaitsForItToFinish) {
    ListModules({Entry(1), Entry(2)});
    ScriptedModule* early = Add(1, "early");
    ScriptedModule* late = Add(2, "late");
    late->canActivate = true;
    EnableAll();
    // The earlier module answers no at this point, so the walk passes it and reaches the later
    // one.
    Character::SelectModule(&c_, true);
    ASSERT_EQ(c_.activeModule, late);

    // The active module listed before every other one that could activate stays.
    Character::SelectModule(&c_, true);
    EXPECT_EQ(late->switchRequests, 0);

    early->canActivate = true;
    Character::SelectModule(&c_, true);
    EXPECT_EQ(late->switchRequests, 1);
    EXPECT_EQ(late->switchTo, "early");
    EXPECT_EQ(late->switchFrom, "late");
    EXPECT_EQ(c_.activeModule, late) << "it runs on until its update says it is done";
    EXPECT_EQ(c_.pendingModuleIndex, 1);
    // One update from each of the three selections so far, including the one that asked it to
    // switch.
    EXPECT_EQ(late->updates, 3);

    // The update now returns false, so the module ends within this selection. The slot stays empty
    // until the next call, which activates the pending choice.
    late->stayActive = false;
    Character::SelectModule(&c_, true);
    EXPECT_EQ(late->ends, 1);
    EXPECT_EQ(c_.activeModule, nullptr);
    EXPECT_EQ(early->activations, 0) << "the choice starts at the next selection";

    Character::SelectModule(&c_, true);
    EXPECT_EQ(c_.activeModule, early);

    // Nothing eligible any more: the active module hears of "none".
    late->canActivate = false;
    // The later module answers no and the earlier one is now disabled, so the walk finds nothing
    // although a module is still active.
    Character::DisableModule(&c_, 1);
    Character::SelectModule(&c_, true);
    EXPECT_EQ(early->switchTo, "none");
}

// A kept request means that control is copied to controlSaved. In the other cases controlSaved is
// cleared, even when no module was active.
TEST_F(ModuleSelection, StoppingTheDefaultModuleKeepsItsControlRequestOnlyWhileItHoldsOne) {
    ListModules({Entry(0), Entry(6)});
    ScriptedModule* fallback = Add(0, "default", Character::kDefaultModuleId);
    ScriptedModule* other = Add(6, "other", 0x6);
    EnableAll();
    const struct {
        ScriptedModule* active;
        uint8_t controlFlags;
        bool kept;
    } cases[] = {
        {fallback, Character::kDefaultModuleHoldsControl, true},
        {fallback, 0, false},
        {other, Character::kDefaultModuleHoldsControl, false},
        {nullptr, Character::kDefaultModuleHoldsControl, false},
    };
    for (const auto& k : cases) {
        c_.control.reason = 12;
        c_.control.extraInt = 99;
        // The saved reason starts at 5, which is neither the live 12 nor the cleared 0, so both
        // outcomes have to overwrite it.
        c_.controlSaved.reason = 5;
        c_.controlSaved.extraInt = 0;
        c_.controlFlags = k.controlFlags;
        if (k.active != nullptr) {
            // Neither module can activate by its scripted answer, so the request is what makes the
            // walk choose this one. The activation uses it up, so it does not carry over into the
            // next case.
            k.active->flags = BehaviourModule::kSelectionRequested;
            Character::SelectModule(&c_, true);
            ASSERT_EQ(c_.activeModule, k.active);
        }
        // A leftover choice, to show that stopping also resets the pending index to -1.
        c_.pendingModuleIndex = 3;

        Character::SelectModule(&c_, false);
        EXPECT_EQ(c_.activeModule, nullptr);
        EXPECT_EQ(c_.pendingModuleIndex, -1);
        EXPECT_EQ(c_.controlSaved.reason, k.kept ? 12 : 0);
        EXPECT_EQ(c_.controlSaved.extraInt, k.kept ? 99 : 0);
    }
    EXPECT_EQ(fallback->switchRequests + other->switchRequests, 0) << "stopped, never asked";
}

TEST_F(ModuleSelection, AWaitingModuleIsNotUpdatedUntilItsEquipModeAndItemArrive) {
    ListModules({Entry(2)});
    ScriptedModule* module = Add(2, "armed");
    module->canActivate = true;
    // The requests are made during activation, so the module is already waiting when the same
    // selection reaches its first update.
    module->onActivate = [](Character* character) {
        Character::RequestEquipModeForModule(character, 2);
        Character::RequestItemForModule(character, 3);
    };
    EnableAll();
    EquippedTable table;
    EquipmentComponent equipment;
    ItemActionComponent itemAction;
    table.equipment = &equipment;
    table.itemAction = &itemAction;
    c_.componentTable = &table;
    DebugDraw::Clear();

    Character::SelectModule(&c_, true);
    EXPECT_EQ(module->updates, 0);
    EXPECT_EQ(c_.headingEquipMode, 2) << "the equip mode was asked for";
    EXPECT_EQ(c_.requestedItem, 3);
    // Each request shows its waiting text over the character, and so does each frame's wait
    // for the item.
    EXPECT_EQ(DebugDraw::TextCount(), 3u);

    itemAction.active = 1;
    c_.equipMode = 2;  // the engine reached the mode; the item is still missing
    // Clearing the request by hand proves that the wait asks again, rather than the old value
    // simply remaining.
    c_.requestedItem = 0;
    Character::SelectModule(&c_, true);
    EXPECT_EQ(module->updates, 0);
    EXPECT_EQ(c_.requestedItem, 3) << "each frame's wait asks for the item again";
    EXPECT_EQ(equipment.moduleWaits, 1u);
    EXPECT_EQ(c_.statusFlags[1] & Character::kWaitingForEquipMode, 0);
    // The equip mode has arrived, so only the wait for the item adds a text: 3 + 1 = 4.
    EXPECT_EQ(DebugDraw::TextCount(), 4u);

    // The equipped item now matches the requested 3, which ends the last wait. The module is told
    // once and then updated in the same selection.
    equipment.equippedItem = 3;
    Character::SelectModule(&c_, true);
    EXPECT_EQ(DebugDraw::TextCount(), 4u) << "nothing is waited for any more";
    EXPECT_EQ(module->requestsReached, 1);
    EXPECT_EQ(module->updatesWhenReached, 0) << "told before its update";
    EXPECT_EQ(module->updates, 1);

    Character::SelectModule(&c_, true);
    EXPECT_EQ(module->requestsReached, 1);
    EXPECT_EQ(module->updates, 2);
    // The table and its components are locals and the character outlives them, so the pointer must
    // not stay behind.
    c_.componentTable = nullptr;
}

// A request to switch reaches the active module; the developer display also draws it.
TEST_F(ModuleSelection, ASwitchRequestIsDrawnOverTheCharacterOnlyWithTheDisplaySwitch) {
    ListModules({Entry(4)});
    ScriptedModule* module = Add(4, "asked");
    module->canActivate = true;
    EnableAll();
    Character::SelectModule(&c_, true);
    ASSERT_EQ(c_.activeModule, module);
    DebugDraw::Clear();
    Character::AskActiveModuleToSwitch(&c_, "a reason");
    EXPECT_EQ(module->switchRequests, 1);
    EXPECT_EQ(module->switchTo, "asked") << "its own name";
    EXPECT_EQ(module->switchFrom, "a reason");
    EXPECT_EQ(DebugDraw::TextCount(), 0u);

    BehaviourModuleDisplaySwitch = 1;
    c_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    Character::AskActiveModuleToSwitch(&c_, "a reason");
    // Switched off before the assertions: ASSERT_EQ returns from the test when it fails and would
    // leave the global on for later tests.
    BehaviourModuleDisplaySwitch = 0;
    ASSERT_EQ(DebugDraw::TextCount(), 1u);
    EXPECT_STREQ(DebugDraw::TextAt(0).text, "a reason");
    EXPECT_GT(DebugDraw::TextAt(0).position.y, 0.0f) << "above the character";
}

// The counter is static, so the test can read it without a pointer to the state and after the
// state has been exited.
struct ExitCountingState : RunnerState {
    void Exit() override { ++exits; }
    static int32_t exits;
};
int32_t ExitCountingState::exits = 0;
constexpr StateDescriptor kExitCountingState = MakeStateDescriptor<ExitCountingState>("exit counting");

TEST_F(ModuleSelection, EndingAModuleStopsItsStatesAndClearsWhatItLeftBehind) {
    ListModules({Entry(8, 1)});
    ScriptedModule* module = Add(8, "ending");
    // Request A is off but its default is on, while request B is on without a default. Ending the
    // module must therefore flip both. The selection request gets the module chosen, as its
    // CanActivate answers no.
    module->flags =
        BehaviourModule::kRequestB | BehaviourModule::kRequestADefault | BehaviourModule::kSelectionRequested;
    EnableAll();
    ASSERT_TRUE(StateRunner::SwitchTo(&module->runner, &kExitCountingState));
    PointList points;
    // Three neighbouring points are armed, but the end clears only 9 and 10. Point 11 shows that
    // the rest are left alone.
    points.points[9].flags = points.points[10].flags = points.points[11].flags = ProbePoint::kArmed;
    c_.lookAheadPoints = &points;
    c_.behaviourState->flags = BehaviourStateRecord::kModuleRan | BehaviourStateRecord::kKnowsAll;

    Character::SelectModule(&c_, true);
    ASSERT_EQ(c_.activeModule, module);
    ASSERT_NE(module->runner.GetCurrent(), nullptr) << "activation syncs the runner";
    EXPECT_TRUE(Character::IsActiveModuleInFixedSet(&c_));
    // Reset just before the end, so the count of 1 belongs to EndActiveModule alone.
    ExitCountingState::exits = 0;

    Character::EndActiveModule(&c_);
    EXPECT_EQ(ExitCountingState::exits, 1);
    EXPECT_EQ(module->runner.GetCurrent(), nullptr);
    EXPECT_EQ(module->ends, 1);
    EXPECT_EQ(module->flags & (BehaviourModule::kRequestA | BehaviourModule::kRequestB),
              BehaviourModule::kRequestA)
        << "request A back to its default, request B off";
    EXPECT_EQ(c_.activeModuleIndex, -1);
    EXPECT_EQ(c_.lastEndedModuleIndex, 8);
    EXPECT_FALSE(Character::IsActiveModuleInFixedSet(&c_));
    // Only the mark that a module ran is removed; the other flag in the same field has to survive.
    EXPECT_EQ(c_.behaviourState->flags, BehaviourStateRecord::kKnowsAll);
    EXPECT_EQ(points.points[9].flags, 0);
    EXPECT_EQ(points.points[10].flags, 0);
    EXPECT_EQ(points.points[11].flags, ProbePoint::kArmed);
    // The points are a local of this test, so the character must let go of them before it returns.
    c_.lookAheadPoints = nullptr;
}

TEST_F(ModuleSelection, OnlyAnOptInListingTakesActivationRequests) {
    ListModules({Entry(3, 1), Entry(4)});
    ScriptedModule* optIn = Add(3, "opt-in");
    ScriptedModule* plain = Add(4, "plain");
    // Each request goes through the module's listing: the opt-in module takes the flag, while the
    // plain one ignores the call and keeps its flags at 0.
    BehaviourModule::SetActivationRequestA(optIn, true);
    BehaviourModule::SetActivationRequestB(plain, true);
    EXPECT_EQ(optIn->flags, BehaviourModule::kRequestA);
    EXPECT_EQ(plain->flags, 0);
    BehaviourModule::SetActivationRequestA(optIn, false);
    EXPECT_EQ(optIn->flags, 0);
}

TEST_F(ModuleSelection, MessagesReachTheActiveModuleOnly) {
    // With no active module there is nobody to answer, so the result is false.
    EXPECT_FALSE(Character::SendToActiveModule(&c_, 0x1234));

    ListModules({Entry(1)});
    ScriptedModule* module = Add(1, "listener");
    module->flags = BehaviourModule::kSelectionRequested;
    EnableAll();
    Character::SelectModule(&c_, true);
    // An empty reply counts as unanswered, just like false, while a key counts as an answer
    // although it is not a bool.
    const struct {
        TypedValue reply;
        bool answered;
    } cases[] = {
        {TypedValue::MakeBool(true), true},
        {TypedValue::MakeBool(false), false},
        {TypedValue(), false},
        {TypedValue::MakeKey(7), true},
    };
    for (const auto& k : cases) {
        module->reply = k.reply;
        EXPECT_EQ(Character::SendToActiveModule(&c_, 0x1234), k.answered);
    }
    // All four messages were delivered, including the two that came back as unanswered.
    EXPECT_EQ(module->messages, 4);
}

TEST_F(ModuleSelection, ANetworkedSessionHearsOfEachChangeOfTheActiveModule) {
    ListModules({Entry(5)});
    ScriptedModule* module = Add(5, "reported");
    module->canActivate = true;
    EnableAll();

    Character::SelectModule(&c_, true);
    EXPECT_EQ(Session::GetLastModuleIndexReport().count, 0u) << "no session runs";
    // Empties the slot while the flag is still off, so the next activation is a change and the
    // first one to be reported.
    Character::StopActiveModule(&c_);

    NetworkSessionFlag = 1;
    Character::SelectModule(&c_, true);
    Character::SelectModule(&c_, true);  // no change
    Session::ModuleIndexReport report = Session::GetLastModuleIndexReport();
    EXPECT_EQ(report.count, 1u);
    EXPECT_EQ(report.index, 5);
    EXPECT_EQ(report.character, c_.GetHandle());

    // Stopping is a change too, and is reported with index -1. The report is fetched again because
    // the earlier one is a copy.
    Character::SelectModule(&c_, false);
    report = Session::GetLastModuleIndexReport();
    EXPECT_EQ(report.count, 2u);
    EXPECT_EQ(report.index, -1);
}

// A missing type record reads as an empty list, so the queries answer 0 and false instead of
// following the null pointer.
TEST(ModuleListing, ACharacterWithoutATypeListsNoModule) {
    ScopedAssertThrow assertThrow;
    Character c;
    ASSERT_EQ(c.typeRef.typeRecord, nullptr);
    EXPECT_EQ(Character::GetModuleListing(&c, 0), 0);
    EXPECT_FALSE(Character::TypeListsModule(&c, 5));
}

}  // namespace
