/*
 * Runs the application's create phase on made-up command lines and checks the state it leaves
 * behind: services, choices, engine settings bytes, output text slots and build options. That
 * state is process-wide, so the fixture clears it before a test and releases the created services
 * afterwards. Tests that walk through a table of cases do the same between rows. Inputs that do
 * not come from the command line are therefore set after the clearing and before the create call.
 */
#include "app/app_create.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/memory/memory_regions.h"
#include "app/startup_config.h"
#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/engine_parameters.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/start_up_switches.h"
#include "engine/data/file_storage.h"
#include "engine/data/settings.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/platform/output_sinks.h"
#include "engine/platform/store.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

namespace {

class AppCreateTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogQuiet(true);
        ServiceLocator::Reset();
        ResetStartupConfig();
        ResetAppCreateChoices();
        EngineSettings::ResetForTests();
        OutputTextSlots::Reset();
        EngineParameters::ResetForTests();
        SetSingleEntrySetting(false);
        // Also undoes a region size that an earlier test changed and did not put back.
        ApplyDefaultMemoryRegionSizes();
        // The log file's name is built from this identifier, so the path test depends on it.
        GetStartupConfig().identifier = kProgramIdentifier;
    }

    void TearDown() override {
        ReleaseServices();
        EngineParameters::ResetForTests();
        SetLogQuiet(false);
    }

    // Releases what a create call registered. Both lookups may find nothing, as after a create
    // that failed part way or a test that never ran one. The locator is emptied last because the
    // frame state is reached through it.
    static void ReleaseServices() {
        const HeapTag tag = {5, 0};
        if (AppState* state = AppState::Get(); state != nullptr) AppState::Destroy(state, &tag);
        if (void* frameState = ServiceLocator::Get(kFrameStateServiceId); frameState != nullptr) {
            // The frame state has no Destroy of its own here, so its destructor is run by hand
            // before the memory goes back with its size and tag.
            static_cast<FrameState*>(frameState)->~FrameState();
            MemFreeTagged(frameState, sizeof(FrameState), &tag, 16384);
        }
        ServiceLocator::Reset();
    }

    // Runs the engine's own parse first, as the application main does.
    static void Create(std::vector<std::string> arguments) {
        std::vector<char*> argv = ArgumentVector(arguments);
        int32_t count = static_cast<int32_t>(arguments.size());
        EngineSettings::ParseCommandLine(count, argv.data());
        // Starts with a code other than 0 and a detail other than null, so the two checks below
        // pass only if AppCreate writes both fields.
        PhaseResult result = {5, &result};
        AppCreate(&result, count, argv.data());
        // A fatal failure leaves this helper but not the test that called it, so the caller's own
        // checks still run.
        ASSERT_EQ(result.code, 0);
        EXPECT_EQ(result.detail, nullptr);
    }

    // Gives the next case of a table a fresh start within one test. Whatever a case sets
    // beforehand must be set after this, since the choices, settings and slots are cleared.
    void Restart() {
        TearDown();
        SetUp();
    }

    // Turns a failed assertion into an exception for the length of the test, which the
    // EXPECT_THROW below relies on.
    ScopedAssertThrow assertThrow_;
};

// The first settings check of the plain defaults; "x" is no switch and changes none of them.
TEST_F(AppCreateTest, MakesBothServicesWithTheirDefaults) {
    ScopedLogCapture capture;
    Create({"game", "-settinga", "x"});
    AppState* state = AppState::Get();
    ASSERT_NE(state, nullptr);
    ASSERT_NE(ServiceLocator::Get(kFrameStateServiceId), nullptr);
    EXPECT_EQ(state->startFlagFirst, 1);
    EXPECT_EQ(state->startFlagSecond, 0);
    const AppCreateChoices& choices = GetAppCreateChoices();
    EXPECT_STREQ(choices.firstText, kStartupFirstText);
    EXPECT_EQ(choices.values[0], 9203);
    EXPECT_EQ(choices.values[1], 9200);
    EXPECT_EQ(choices.optionBytes[0], 1);
    EXPECT_EQ(choices.optionBytes[1], 1);
    EXPECT_EQ(choices.optionBytes[2], 0);
    EXPECT_EQ(choices.optionPair[0], 0);
    EXPECT_EQ(choices.optionPair[1], 1);
    EXPECT_EQ(GetAppCreateValues().first, 2560);
    EXPECT_EQ(GetAppCreateValues().second, 1216);
    // The command line is logged with a space after each argument, the last one included. The
    // capture sees it although SetUp has made the log quiet.
    EXPECT_TRUE(capture.Contains("game -settinga x "));
}

TEST_F(AppCreateTest, SmallApplicationStateRegionRunsTheAssertionChain) {
    const size_t saved = GetMemoryRegionSize(152);
    // One byte below the minimum is the largest size that must still be refused.
    SetMemoryRegionSize(152, kMinimumAppStateRegionBytes - 1);
    EXPECT_THROW(Create({"game"}), AssertionFailure);
    SetMemoryRegionSize(152, saved);
}

// The engine settings bytes after a command line, as a flat list for comparison.
std::vector<int> SwitchBytesOf(const EngineSwitchBytes& b) {
    // The order has to agree with the column heads above the cases. Of the bytes from E to J the
    // first and the last stand for the group, at indexes 0 and 5.
    return {b.byteA,      b.neighboursOfA[0], b.neighboursOfA[1], b.byteB,
            b.byteC,      b.afterC,           b.furtherOn[0],     b.furtherOn[1],
            b.byteD,      b.bytesEToJ[0],     b.bytesEToJ[5],     b.byteK,
            b.byteL,      b.enginePair[0],    b.enginePair[1],    b.display[0],
            b.display[1], b.display[2],       b.display[3],       b.byteM};
}

// Compares the full list of bytes for each command line, so a switch that also sets a byte it
// should not is noticed.
TEST_F(AppCreateTest, SwitchesAndTheEngineSettingsTheyGive) {
    struct Case {
        std::vector<std::string> switches;
        std::vector<int> bytes;  // the order of SwitchBytesOf
        bool singleEntry;
        const char* language;
    };
    //                      A  nA nA  B  C aC f0 f1  D  E  J  K  L p0 p1 d0 d1 d2 d3  M
    const std::vector<int> none = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // In the row that starts with "-option", that switch takes "-settinga" as its value, so A
    // stays 0. "-SECONDPOOL" does not take "-settingb" in this parse, so B, the fourth number,
    // becomes 1.
    const Case cases[] = {
        {{}, none, false, ""},
        {{"-SettingA", "-settingb", "-settingd", "-settinge", "-SETTINGJ"},
         {1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         false,
         ""},
        // Opposite switches given twice: the later argument wins.
        {{"-settinga", "-nosettinga", "-nosettingc", "-settingc"},
         {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         false,
         ""},
        {{"-preset"}, {0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, ""},
        {{"-singleentry", "-nosingleentry", "-singleentry"}, none, true, ""},
        {{"-settingk", "-settingl", "-enginepair", "-settingm", "-language"},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1},
         false,
         kLanguageSwitchText},
        // The first display byte brings the second and the fourth with it.
        {{"-display1"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0}, false, ""},
        {{"-display2"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, false, ""},
        // An argument that contains another phase's switch is ignored, whatever else it is.
        {{"-settinga-workers", "x-capture", "-language-nolauncher"}, none, false, ""},
        // The value switch skips the next argument; the skip lists are never switches.
        {{"-option", "-settinga", "-echo", "-SECONDPOOL", "-settingb"},
         {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         false,
         ""},
        // The value switch as the last argument skips only itself.
        {{"-settingb", "-option"}, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, ""},
        // The later switches are exact whatever the letter case, and whole texts only.
        {{"-settingax", "-LANGUAGE"}, none, false, kLanguageSwitchText},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"-settinga"};  // the program path is never a switch
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        SCOPED_TRACE(testing::PrintToString(arguments));
        Create(arguments);
        // In the first row "-settinga" stands only in the program path's place, and A must still
        // be 0.
        EXPECT_EQ(SwitchBytesOf(EngineSettings::SwitchBytes()), c.bytes);
        EXPECT_EQ(IsSingleEntrySettingOn(), c.singleEntry);
        const AppCreateChoices& choices = GetAppCreateChoices();
        EXPECT_STREQ(choices.languageText, c.language);
        // The flag has to be 1 in just the rows that expect a language text.
        EXPECT_EQ(choices.languageSet, c.language[0] != '\0' ? 1 : 0);
        Restart();
    }
}

// Data counts as packaged when no data path is given or when explicitData is set beforehand, as
// the fifth row shows with both. Packaged data switches slot 1 on and slot 2 off in modes 1 and 2
// alike. With loose data the mode decides: 1 switches both on, 2 only slot 2, and 7 writes
// neither.
TEST_F(AppCreateTest, PackagedDataDecision) {
    struct Case {
        std::vector<std::string> switches;
        uint8_t explicitData;
        uint8_t packaged;
        uint8_t languagePath;
        bool singleEntryKept;
        int32_t mode;
        bool slot1On;
        bool slot2On;
    };
    const Case cases[] = {
        // No data path: packaged; the language path is cleared unless the language was named.
        {{}, 0, 1, 0, true, 2, true, false},
        {{"-language"}, 0, 1, 1, true, 1, true, false},
        // A data path: loose data; the single-entry setting survives only when named.
        {{"-datapath=/srv/data"}, 0, 0, 1, false, 1, true, true},
        {{"-datapath=/srv/data", "-singleentry"}, 0, 0, 1, true, 2, false, true},
        {{"-datapath=/srv/data"}, 1, 1, 0, true, 2, true, false},
        {{"-datapath=/srv/data"}, 0, 0, 1, false, 7, false, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"game"};
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        SCOPED_TRACE(testing::PrintToString(arguments));
        // Switched on beforehand, so that the check after the create call shows whether the
        // setting was kept or cleared.
        SetSingleEntrySetting(true);
        GetAppCreateChoices().explicitData = c.explicitData;
        GetAppCreateChoices().mode = c.mode;
        Create(arguments);
        const AppCreateChoices& choices = GetAppCreateChoices();
        EXPECT_EQ(choices.packagedData, c.packaged);
        EXPECT_EQ(choices.packagedDependent[0], c.packaged);
        // The second dependent value is the reverse of the first: packaged data gives 1 and 0,
        // loose data 0 and 1.
        EXPECT_EQ(choices.packagedDependent[1], c.packaged == 0 ? 1 : 0);
        EXPECT_EQ(choices.languagePath, c.languagePath);
        EXPECT_EQ(IsSingleEntrySettingOn(), c.singleEntryKept);
        EXPECT_EQ(choices.packagedOnly, c.packaged);
        const OutputTextSlot* slot1 = OutputTextSlots::Get(1);
        const OutputTextSlot* slot2 = OutputTextSlots::Get(2);
        for (int32_t entry : {10, 11}) {
            // With loose data and a mode above 2 the entries get no value at all, which differs
            // from a stored 0. The slot columns of such a row are not compared.
            if (c.mode > 2 && !c.packaged) {
                EXPECT_FALSE(slot1->entries[entry].has_value());
                continue;
            }
            // Comparing with a filled optional demands that the entry holds a value as well as
            // that it is the right one.
            EXPECT_EQ(slot1->entries[entry], std::optional<int64_t>(c.slot1On ? 1 : 0)) << entry;
            EXPECT_EQ(slot2->entries[entry], std::optional<int64_t>(c.slot2On ? 1 : 0)) << entry;
        }
        // Packaged data takes its root from the working directory, which the paths test checks.
        if (c.packaged == 0) {
            EXPECT_STREQ(choices.dataRoot, "/srv/data");
        }
        Restart();
    }
}

TEST_F(AppCreateTest, PathsComeFromTheDataPathOrTheWorkingDirectory) {
    // The backslashes go in on purpose: the paths made from this root must come out with forward
    // slashes.
    Create({"game", "-datapath=C:\\games\\data"});
    const AppCreateChoices& loose = GetAppCreateChoices();
    EXPECT_STREQ(loose.dataRoot, "C:/games/data");
    EXPECT_STREQ(loose.userPath, "C:/games/data/game/");
    // The identifier 0x00a1c0de is written as eight hexadecimal digits with its leading zeros
    // kept.
    EXPECT_STREQ(loose.logPath, "C:/games/data/game_00a1c0de.log");
    EXPECT_EQ(loose.installPath[0], '\0');
    EXPECT_STREQ(loose.secondInstallText, "C:/games/data/language/");
    // The name loose refers to the live choices, which the restart clears, so its checks have to
    // come before this.
    Restart();

    Create({"game"});
    const AppCreateChoices& packaged = GetAppCreateChoices();
    char working[1024] = {};
    // The expected root is asked of the engine at run time, so the test does not depend on the
    // directory it is started in.
    EngineSettings::GetCurrentDirectoryText(working, sizeof(working));
    EXPECT_STREQ(packaged.dataRoot, working);
    EXPECT_NE(packaged.installPath[0], '\0');  // the program's own directory
    EXPECT_EQ(std::strchr(packaged.installPath, '\\'), nullptr);
    EXPECT_EQ(packaged.secondInstallText[0], '\0');  // no language path
    EXPECT_EQ(AppState::Get()->startupBytes[0], 0);
}

// Shows that the override text and slot 1 can differ: for "testdata_other" the override becomes
// kFirstDataPrefix while slot 1 gets the full name. The match flag is set for the two names that
// begin with "gamedata_" and for none of the others.
TEST_F(AppCreateTest, NameOverrideAndOutputTextSlots) {
    struct Case {
        const char* leftOver;
        const char* slot1Before;
        const char* overrideText;
        uint8_t match;
        const char* slot1;
        const char* slot2;
    };
    const Case cases[] = {
        {"", "", kDefaultOverrideText, 0, kDefaultOverrideText, kDefaultSlot2Text},
        {"gamedata_x", "", "gamedata_x", 1, "gamedata_x", kDefaultSlot2Text},
        {"gamedata_main", "", "gamedata_main", 1, "gamedata_main", kDefaultSlot2Text},
        {"testdata_other", "", kFirstDataPrefix, 0, "testdata_other", kDefaultSlot2Text},
        {"testdata_main", "", kFirstDataName, 0, "testdata_main", kDefaultSlot2Text},
        // A slot 1 already set is kept, and slot 2 is then left alone.
        {"mine", "kept", "mine", 0, "kept", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftOver);
        std::strcpy(EngineSettings::NameOverride(), c.leftOver);
        OutputTextSlots::SetText(OutputTextSlots::Get(1), c.slot1Before);
        // A marker: whether entry 3 still holds a value afterwards tells if the create call
        // cleared the slot.
        OutputTextSlots::SetEntry(OutputTextSlots::Get(1), 3, 9);
        Create({"game"});
        const AppCreateChoices& choices = GetAppCreateChoices();
        EXPECT_STREQ(choices.overrideText, c.overrideText);
        EXPECT_EQ(choices.overrideMatch, c.match);
        EXPECT_STREQ(OutputTextSlots::Get(1)->text, c.slot1);
        EXPECT_STREQ(OutputTextSlots::Get(2)->text, c.slot2);
        // The marker survives only in the row whose slot 1 already had a text; filling the slot
        // anew drops its old entries.
        EXPECT_EQ(OutputTextSlots::Get(1)->entries[3].has_value(), c.slot1Before[0] != '\0');
        Restart();
        OutputTextSlots::Reset();
    }
}

TEST_F(AppCreateTest, IdentifierTableFillsOnlyTheEntriesWithoutAValue) {
    // The entry carries two values for the program's identifier: 41 is meant for entry 10 of slot
    // 2, and 42 is the candidate for entry 11.
    const EngineIdentifierEntry table[] = {{kProgramIdentifier, 41, 42}};
    EngineSettings::SetIdentifierTableForTests(table, 1);
    GetAppCreateChoices().mode = 2;
    Create({"game", "-datapath=/srv/data"});
    // Mode 2 switched slot 2's entries on, so both held a value: nothing is looked up.
    EXPECT_EQ(OutputTextSlots::Get(2)->entries[10], std::optional<int64_t>(1));
    Restart();

    // The restart has reset the engine settings, so the table is handed over again.
    EngineSettings::SetIdentifierTableForTests(table, 1);
    GetAppCreateChoices().mode = 9;  // leaves the slots as they are
    // Fills one of the two entries beforehand, so a single run shows both outcomes.
    OutputTextSlots::SetEntry(OutputTextSlots::Get(2), 11, 5);
    Create({"game", "-datapath=/srv/data"});
    // Entry 10 was empty and takes 41 from the table; entry 11 keeps its 5 instead of taking 42.
    EXPECT_EQ(OutputTextSlots::Get(2)->entries[10], std::optional<int64_t>(41));
    EXPECT_EQ(OutputTextSlots::Get(2)->entries[11], std::optional<int64_t>(5));
}

TEST_F(AppCreateTest, EngineParametersAreHandedOverInOrder) {
    // A made-up address that is only stored and compared; nothing in this test may read through
    // it.
    void* storage = reinterpret_cast<void*>(0x1000);
    ServiceLocator::Register(kFileStorageServiceId, storage, 8);
    SetUpEngineParameters();
    ASSERT_EQ(EngineParameters::KeyCount(), 5);
    // The position matters as well as the key, so a reordered hand-over fails here.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(EngineParameters::KeyAt(i), kEngineParameterKeys[i]) << i;
    EXPECT_EQ(EngineParameters::SharedStoreSize(), GetMemoryRegionSize(146));
    ASSERT_NE(EngineParameters::SharedStoreBlock(), nullptr);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(EngineParameters::FileObjectStorage(i), storage);
        // The four file objects share a single block, which is why it is freed once below and not
        // per object.
        EXPECT_EQ(EngineParameters::FileObjectStore(i), EngineParameters::SharedStoreBlock());
    }
    const int32_t heap5 = 5;
    // The block goes back with heap 5 as the current heap. The scope keeps to a strict pair, so
    // the pop follows straight after the free.
    HeapScope::Push(&heap5);
    MemFree(EngineParameters::SharedStoreBlock(), EngineParameters::SharedStoreSize());
    HeapScope::Pop();
    // Withdraws the made-up storage before the fixture's clean-up looks at the services.
    ServiceLocator::Reset();
}

// The game build's switches land in service 0's build options, where the build reads them; a
// value switch with nothing after its '=' sets nothing, and the list switches add in order.
TEST_F(AppCreateTest, BuildSwitchesFillServiceZerosBuildOptions) {
    // The later "-startentry=" has no value, so "town" from the earlier one must remain.
    // "-NoPreset" in mixed case shows that the build switches ignore letter case.
    Create({"game", "-startupdata=trial", "-startentry=town", "-startname=alpha", "-startname=beta",
            "-secondname=gamma", "-request=one", "-request=two", "-startentry=", "-reducedmode", "-NoPreset",
            "-spawnatstart", "-alwaysload", "-warmup"});
    const AppBuildOptions& build = AppState::Get()->build;
    EXPECT_EQ(build.startupDataName, "trial");
    EXPECT_EQ(build.startEntry, "town");
    EXPECT_EQ(build.startNames, (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(build.secondNames, (std::vector<std::string>{"gamma"}));
    EXPECT_EQ(build.commandLineRequests, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(build.reducedMode);
    EXPECT_TRUE(build.noPreset);
    EXPECT_TRUE(build.spawnAtStart);
    EXPECT_TRUE(build.alwaysLoad);
    EXPECT_TRUE(build.warmUp);

    // The restart destroys the application state that build refers to, so build must not be used
    // from here on. The second run shows that names and flags do not carry over.
    Restart();
    Create({"game"});
    const AppBuildOptions& plain = AppState::Get()->build;
    EXPECT_EQ(plain.startupDataName, "startup");
    EXPECT_TRUE(plain.startEntry.empty());
    EXPECT_TRUE(plain.startNames.empty());
    EXPECT_FALSE(plain.reducedMode);
    EXPECT_FALSE(plain.spawnAtStart);
}

}  // namespace
