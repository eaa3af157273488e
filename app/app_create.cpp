/*
 * Runs one start-up phase that turns the command line and earlier settings into shared choices,
 * engine switch bytes and build options. AppCreate makes the two services first, because the build
 * switches write into the application state. Defaults, switches, name override, packaged-data
 * decision, paths and output slots then follow in that order, each step reading what earlier ones
 * left in g_choices. SetUpEngineParameters is a separate entry point that prepares the shared
 * store and binds the file objects to it. The choices are plain globals with no locking.
 */
#include "app/app_create.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "app/app_main.h"
#include "app/startup_config.h"
#include "engine/core/assert.h"
#include "engine/core/command_line.h"
#include "engine/core/engine_parameters.h"
#include "engine/core/fixed_string.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/services.h"
#include "engine/core/start_up_switches.h"
#include "engine/data/file_storage.h"
#include "engine/data/settings.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/platform/os.h"
#include "engine/platform/output_sinks.h"
#include "engine/platform/store.h"
#include "engine/startup/engine_main.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

namespace {

// All fields start at zero except languagePath, which DecidePackagedData may later clear for a
// packaged run.
AppCreateChoices MakeInitialChoices() {
    AppCreateChoices choices = {};
    choices.languagePath = 1;
    return choices;
}

AppCreateChoices g_choices = MakeInitialChoices();
AppCreateValues g_values = {};
const HeapTag kStartUpTag = {5, 0};
const int32_t kStartUpHeap = 5;
constexpr int32_t kSharedStoreRegion = 146;
constexpr int32_t kAppStateRegion = 152;
constexpr size_t kInstallPathLimit = 260;

// Text too long for the buffer is cut and still terminated. Passing it through "%s" keeps percent
// signs in it from being read as format directives.
void CopyText(char* out, size_t capacity, const char* text) {
    std::snprintf(out, capacity, "%s", text);
}

bool CreateAppState() {
    AppState* state = AppState::Create(&kStartUpTag);
    if (state != nullptr) {
        state->startFlagFirst = 1;
        state->startFlagSecond = 0;
    }
    // Registration also happens with null, so the service slot reflects a failed creation. The
    // start flags are set beforehand, so nobody finds the state registered without them.
    AppState::Register(state);
    return state != nullptr;
}

bool CreateFrameState() {
    FrameState* frameState = FrameState::Create(&kStartUpTag);
    // A failed creation is registered as null with size 0, and Init runs only on a frame state
    // that exists and is already registered.
    ServiceLocator::Register(kFrameStateServiceId, frameState,
                             frameState != nullptr ? sizeof(FrameState) : 0);
    if (frameState == nullptr) return false;
    PhaseResult init;
    return PhaseSucceeded(*FrameState::Init(frameState, &init));
}

void PrintCommandLine(int32_t argumentCount, char** arguments) {
    FixedString512 line;
    for (int32_t i = 0; i < argumentCount; ++i) {
        // Null arguments are skipped, and the separator follows each printed argument, the last
        // one included.
        if (arguments[i] != nullptr) line.AppendFormat("%s%s", arguments[i], kArgumentSeparator);
    }
    ConsolePrintf("%s", line.Text());
}

void SetDefaults() {
    StartupConfig& config = GetStartupConfig();
    config.firstText = kStartupFirstText;
    config.secondText = kStartupSecondText;
    g_choices.firstText = config.firstText;
    g_choices.values[0] = 9203;
    g_choices.values[1] = 9200;
    g_choices.startNameCount = 0;
    g_choices.secondListCount = 0;
    const uint8_t optionBytes[3] = {1, 1, 0};
    std::copy(optionBytes, optionBytes + 3, g_choices.optionBytes);
    g_choices.moreOptionBytes[0] = 0;
    g_choices.moreOptionBytes[1] = 0;
    g_choices.optionPair[0] = 0;
    g_choices.optionPair[1] = 1;
    // The name is hashed from a fixed text, so no switch or override changes it.
    g_choices.dataNameHash = HashName64(kDataNameText);
}

bool ContainsSkipText(const char* argument) {
    for (const char* text : kContainedSkipTexts) {
        if (std::strstr(argument, text) != nullptr) return true;
    }
    return false;
}

// The flag picks the comparison for the whole list: with it set "-INITONLY" matches "-initonly",
// without it letter case must agree.
bool MatchesAny(const char* argument, const char* const* texts, size_t count, bool ignoreCase) {
    for (size_t i = 0; i < count; ++i) {
        if (ignoreCase ? Switch::IsIgnoringCase(argument, texts[i]) : Switch::Is(argument, texts[i]))
            return true;
    }
    return false;
}

// Writes zeros as well as ones, so it also undoes earlier settings. It shares byteC with two other
// switches, and whichever is applied later wins: "-nosettingc" after "-preset" leaves byteC at 0
// but afterC at 1.
void ApplyPreset(EngineSwitchBytes* bytes) {
    bytes->byteC = 1;
    bytes->afterC = 1;
    bytes->neighboursOfA[0] = 0;
    bytes->neighboursOfA[1] = 1;
    bytes->furtherOn[0] = 0;
    bytes->furtherOn[1] = 0;
    bytes->presetValue = 0;
}

// The constant true lets a caller store the byte and report the switch as handled in one return
// statement.
bool SetByte(uint8_t* byte, uint8_t value) {
    *byte = value;
    return true;
}

// The fifteen engine settings switches; false when the argument is none of them.
bool ApplySettingsSwitch(const char* argument) {
    EngineSwitchBytes& bytes = EngineSettings::SwitchBytes();
    auto is = [argument](const char* text) { return Switch::IsIgnoringCase(argument, text); };
    if (is(kSettingASwitch)) return SetByte(&bytes.byteA, 1);
    if (is(kNoSettingASwitch)) return SetByte(&bytes.byteA, 0);
    if (is(kSettingBSwitch)) return SetByte(&bytes.byteB, 1);
    if (is(kSettingCSwitch)) return SetByte(&bytes.byteC, 1);
    if (is(kNoSettingCSwitch)) return SetByte(&bytes.byteC, 0);
    if (is(kSettingDSwitch)) return SetByte(&bytes.byteD, 1);
    for (int32_t i = 0; i < 6; ++i) {
        if (is(kSettingEToJSwitches[i])) return SetByte(&bytes.bytesEToJ[i], 1);
    }
    if (is(kPresetSwitch)) {
        ApplyPreset(&bytes);
        return true;
    }
    // Anything else is turned away first, so past this line the argument is one of the two, and a
    // single comparison gives the value to set.
    if (!is(kSingleEntrySwitch) && !is(kNoSingleEntrySwitch)) return false;
    SetSingleEntrySetting(is(kSingleEntrySwitch));
    // Recorded for both forms, so that DecidePackagedData does not replace an explicit choice with
    // its own default.
    g_choices.singleEntryGiven = 1;
    return true;
}

// The seven later switches; false when the argument is none of them.
bool ApplyOptionSwitch(const char* argument) {
    EngineSwitchBytes& bytes = EngineSettings::SwitchBytes();
    auto is = [argument](const char* text) { return Switch::IsIgnoringCase(argument, text); };
    if (is(kSettingKSwitch)) return SetByte(&bytes.byteK, 1);
    if (is(kSettingLSwitch)) return SetByte(&bytes.byteL, 1);
    if (is(kDisplay1Switch)) return SetByte(&bytes.display[0], 1);
    if (is(kDisplay2Switch)) return SetByte(&bytes.display[1], 1);
    if (is(kSettingMSwitch)) return SetByte(&bytes.byteM, 1);
    // One switch turns on both bytes of the pair, so neither is left set without the other.
    if (is(kEnginePairSwitch)) {
        bytes.enginePair[0] = 1;
        return SetByte(&bytes.enginePair[1], 1);
    }
    if (!is(kLanguageSwitch)) return false;
    CopyText(g_choices.languageText, sizeof(g_choices.languageText), kLanguageSwitchText);
    // Besides marking the text as present, this keeps languagePath on in a packaged run.
    g_choices.languageSet = 1;
    return true;
}

// The game build's switches; false when the argument is none of them. A value switch with
// nothing after its '=' sets nothing.
bool ApplyBuildSwitch(const char* argument) {
    AppState* state = AppState::Get();
    // The options live inside the application state, so there is nowhere to store them without it.
    if (state == nullptr) return false;
    AppBuildOptions& build = state->build;
    auto value = [argument](const char* prefix) {
        const char* text = Switch::ValueAfter(argument, prefix);
        // An empty value counts as no match: "-startname=" gives null here, so no empty name
        // enters the list.
        return text != nullptr && text[0] != '\0' ? text : nullptr;
    };
    // A repeated switch replaces the field: "-startentry=a" and then "-startentry=b" leaves "b".
    auto take = [&value](const char* prefix, std::string* field) {
        const char* text = value(prefix);
        if (text != nullptr) *field = text;
        return text != nullptr;
    };
    // A repeated switch adds to the list instead: "-startname=a" and then "-startname=b" keeps
    // both, in the order applied.
    auto append = [&value](const char* prefix, std::vector<std::string>* list) {
        const char* text = value(prefix);
        if (text != nullptr) list->emplace_back(text);
        return text != nullptr;
    };
    // The chain stops at the first switch that matches, so one argument changes at most one
    // option.
    if (take(kStartupDataSwitch, &build.startupDataName) || take(kStartEntrySwitch, &build.startEntry) ||
        append(kStartNameSwitch, &build.startNames) || append(kSecondNameSwitch, &build.secondNames) ||
        append(kRequestSwitch, &build.commandLineRequests))
        return true;
    // Flags can only be turned on here; leaving a switch out keeps the field's existing value.
    auto flag = [argument](const char* text, bool* field) {
        if (!Switch::IsIgnoringCase(argument, text)) return false;
        *field = true;
        return true;
    };
    return flag(kReducedModeSwitch, &build.reducedMode) || flag(kNoPresetSwitch, &build.noPreset) ||
           flag(kSpawnAtStartSwitch, &build.spawnAtStart) || flag(kAlwaysLoadSwitch, &build.alwaysLoad) ||
           flag(kWarmUpSwitch, &build.warmUp);
}

// Returns the index of the last argument the switch used.
int32_t ApplySwitch(const CommandLine& line, int32_t index) {
    const char* argument = line.At(index);
    // The following argument is consumed too, so a value that looks like a switch is not applied.
    // With four arguments, index 1 gives 2, while index 3 stays 3 because the result is held to
    // the last valid index.
    if (Switch::Is(argument, kValueSwitch)) return std::min(index + 1, line.Count() - 1);
    // This test looks anywhere in the argument and comes before the build switches, so
    // "-startname=a-workers" is skipped because of "-workers" and adds no start name.
    if (ContainsSkipText(argument)) return index;
    if (MatchesAny(argument, kSkipTextsIgnoringCase, std::size(kSkipTextsIgnoringCase), true)) return index;
    if (ApplySettingsSwitch(argument)) return index;
    if (MatchesAny(argument, kExactSkipTexts, std::size(kExactSkipTexts), false)) return index;
    if (ApplyOptionSwitch(argument)) return index;
    // The result is not needed: an argument that no group knows is passed over without an error.
    ApplyBuildSwitch(argument);
    return index;
}

void ApplyNameOverride() {
    const char* engineOverride = EngineSettings::NameOverride();
    // The engine's own override wins when it has text. The copy is cut to 31 characters plus the
    // terminator, and later steps build the paths from it.
    CopyText(g_choices.overrideText, sizeof(g_choices.overrideText),
             engineOverride[0] != '\0' ? engineOverride : kDefaultOverrideText);
    OutputTextSlot* first = OutputTextSlots::Get(1);
    // Text already in slot 1 ends the step, leaving both slots as they are.
    if (first->text[0] != '\0') return;
    if (g_choices.overrideText[0] != '\0') OutputTextSlots::SetText(first, g_choices.overrideText);
    for (int32_t entry = 0; entry < OutputTextSlot::kEntryCount; ++entry) {
        // Emptied rather than set to 0, because LookUpIdentifier treats an empty entry and a
        // stored 0 differently.
        OutputTextSlots::SetEntry(first, entry, std::nullopt);
    }
    OutputTextSlot* second = OutputTextSlots::Get(2);
    if (second->text[0] == '\0') OutputTextSlots::SetText(second, kDefaultSlot2Text);
}

// Byte 0 takes precedence: 1,0,1,0 becomes 1,1,0,1. With byte 0 off, byte 2 still ends at 0, while
// bytes 1 and 3 keep their values.
void ApplyDisplayBytes() {
    uint8_t* display = EngineSettings::SwitchBytes().display;
    if (display[0] != 0) {
        display[1] = 1;
        display[3] = 1;
        display[2] = 0;
    } else if (display[1] != 0 || display[2] != 0) {
        display[2] = 0;
    }
}

void MatchOverride() {
    char* text = g_choices.overrideText;
    constexpr size_t kCopied = 31;
    // The match is judged before the rewrite below, so "testdata_main" does not set the flag even
    // though it becomes "gamedata_main".
    if (std::strncmp(text, kFirstDataPrefix, 8) == 0 || std::strcmp(text, kFirstDataName) == 0)
        g_choices.overrideMatch = 1;
    // The full name has to be tested before its prefix, since "testdata_main" also starts with
    // "testdata" and would lose its ending. Any other text with that prefix, such as "testdata_x",
    // becomes plain "gamedata".
    if (std::strcmp(text, kSecondDataName) == 0) {
        // Copying 31 characters leaves the last byte of the 32-byte buffer as the terminator;
        // strncpy fills the rest of a shorter text with zeros.
        std::strncpy(text, kFirstDataName, kCopied);
    } else if (std::strncmp(text, kSecondDataPrefix, 8) == 0) {
        std::strncpy(text, kFirstDataPrefix, kCopied);
    }
}

void DecidePackagedData() {
    CopyText(g_choices.dataPath, sizeof(g_choices.dataPath), EngineSettings::DataPath());
    // An empty data path means packaged data, and explicit data forces it even when a path is
    // given. The flag is only ever raised here, so a value set earlier survives.
    if (g_choices.explicitData != 0 || g_choices.dataPath[0] == '\0') {
        g_choices.packagedData = 1;
        StartupConfig& config = GetStartupConfig();
        if (g_choices.titleOption != 0 && config.titleFlag == 0) {
            std::snprintf(config.titleText, sizeof(config.titleText), kStartupTitleFormat, kStartupTitleText);
        }
    }
    if (g_choices.packagedData != 0) {
        // The language path is dropped only if neither the title option nor the language switch
        // asks for it, which is why the switches must be applied first.
        if (g_choices.titleOption == 0 && g_choices.languageSet == 0) g_choices.languagePath = 0;
    } else if (g_choices.singleEntryGiven == 0) {
        // A run without packaged data turns the single-entry setting off unless the command line
        // named it.
        SetSingleEntrySetting(false);
    }
}

void ToSlashes(char* text) {
    std::replace(text, text + std::strlen(text), '\\', '/');
}

// The program file's directory, with slashes, at most 260 characters.
void ProgramDirectory(char* out, size_t capacity) {
    wchar_t wide[kInstallPathLimit] = {};
    uint32_t length = OsGetModuleFileName(wide, kInstallPathLimit);
    // The length is held to capacity - 1 to leave room for the terminator.
    size_t count = std::min<size_t>(length, capacity - 1);
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>(wide[i]);
    out[count] = '\0';
    // Slashes are unified before the search below, which looks for '/' alone: "C:\Games\app.exe"
    // becomes "C:/Games/app.exe" and then "C:/Games".
    ToSlashes(out);
    if (char* slash = std::strrchr(out, '/')) *slash = '\0';
}

void BuildPaths() {
    // The root is taken from the first source that applies: the configured data path, the stored
    // root when its flag is set, then the current directory.
    if (g_choices.dataPath[0] != '\0') {
        CopyText(g_choices.dataRoot, sizeof(g_choices.dataRoot), g_choices.dataPath);
    } else if (g_choices.rootFlag != 0) {
        CopyText(g_choices.dataRoot, sizeof(g_choices.dataRoot), g_choices.storedRoot);
    } else {
        EngineSettings::GetCurrentDirectoryText(g_choices.dataRoot, sizeof(g_choices.dataRoot));
    }
    ToSlashes(g_choices.dataRoot);
    FixedString1024 path;
    // The override text must have its final form by now, so MatchOverride runs earlier. Root
    // "D:/data" and override "game" give "D:/data/game/".
    path.Format("%s/%s/", g_choices.dataRoot, g_choices.overrideText);
    CopyText(g_choices.userPath, sizeof(g_choices.userPath), path.Text());
    // The identifier is padded to eight hexadecimal digits: 0x1a2b gives "game_00001a2b.log" under
    // the root.
    path.Format("%s/%s_%08x.log", g_choices.dataRoot, g_choices.overrideText, GetStartupConfig().identifier);
    CopyText(g_choices.logPath, sizeof(g_choices.logPath), path.Text());
    // The program's directory is needed only when no data path was given; otherwise installPath
    // keeps its value and FinishOptions falls back to the data root if that is empty.
    if (g_choices.packagedData != 0 && g_choices.dataPath[0] == '\0') {
        ProgramDirectory(g_choices.installPath, kInstallPathLimit);
    }
}

void FinishOptions() {
    AppState* state = AppState::Get();
    if (g_choices.packagedData != 0 && g_choices.languagePath == 0) {
        g_choices.secondInstallText[0] = '\0';
        // The state is used without a null check because AppCreate returns early when it could not
        // be made.
        state->startupBytes[0] = 0;
    } else {
        FixedString1024 text;
        text.Format("%s/language/",
                    g_choices.installPath[0] != '\0' ? g_choices.installPath : g_choices.dataRoot);
        CopyText(g_choices.secondInstallText, sizeof(g_choices.secondInstallText), text.Text());
    }
    g_choices.packagedOnly = g_choices.packagedData != 0 && g_choices.titleOption == 0;
    // The mode can only withdraw the option: it stays on if it was already set and engine mode 0
    // is on.
    g_choices.developerOption = g_choices.developerOption != 0 && IsEngineModeOn(0);
    g_values.first = 2560;
    g_values.second = 1216;
    g_choices.followUp = 0;
}

void SetOutputSlots() {
    // Packaged or explicit data overrides the requested mode, leaving slot 1 on and slot 2 off.
    if (g_choices.packagedData != 0 || g_choices.explicitData != 0) g_choices.mode = 0;
    OutputTextSlot* first = OutputTextSlots::Get(1);
    OutputTextSlot* second = OutputTextSlots::Get(2);
    bool firstOn = false;
    bool secondOn = false;
    switch (g_choices.mode) {
        case 0:
            firstOn = true;
            break;
        case 1:
            firstOn = secondOn = true;
            break;
        case 2:
            secondOn = true;
            break;
        default:
            // A mode outside 0 to 2 leaves the entries of both slots untouched.
            return;
    }
    for (int32_t entry : {10, 11}) {
        // The off side is written as an explicit 0, not left empty, so LookUpIdentifier will not
        // fill it in.
        OutputTextSlots::SetEntry(first, entry, firstOn ? 1 : 0);
        OutputTextSlots::SetEntry(second, entry, secondOn ? 1 : 0);
    }
}

// An empty entry counts as off, the same as a stored 0.
bool EntryOn(const OutputTextSlot* slot, int32_t entry) {
    return slot->entries[entry].has_value() && *slot->entries[entry] != 0;
}

void LookUpIdentifier() {
    uint32_t identifier = GetStartupConfig().identifier;
    OutputTextSlot* second = OutputTextSlots::Get(2);
    // The signed view rejects 0 and every identifier from 0x80000000 up. At least one of slot 2's
    // two entries must also be on.
    if (static_cast<int32_t>(identifier) <= 0 || !(EntryOn(second, 10) || EntryOn(second, 11))) return;
    if (second->entries[10].has_value() && second->entries[11].has_value()) return;
    int32_t first = -1;
    int32_t secondResult = -1;
    if (!EngineSettings::FindIdentifier(identifier, &first, &secondResult)) return;
    // Only an empty entry takes the looked-up result; a stored value is kept, even if it is 0.
    if (!second->entries[10].has_value()) OutputTextSlots::SetEntry(second, 10, first);
    if (!second->entries[11].has_value()) OutputTextSlots::SetEntry(second, 11, secondResult);
}

}  // namespace

PhaseResult* AppCreate(PhaseResult* out, int32_t argumentCount, char** arguments) {
    PrintCommandLine(argumentCount, arguments);
    Check(GetMemoryRegionSize(kAppStateRegion) >= kMinimumAppStateRegionBytes,
          "GetMemoryRegionSize(152) >= 189008", "the application-state region is too small");
    // Every later phase reads both services: without either, start-up cannot go on.
    bool made = CreateAppState();
    // The call stands before the && so that the frame state is attempted even after the
    // application state has failed; swapping the operands would skip it.
    made = CreateFrameState() && made;
    if (!made) {
        *out = PhaseResult{1, nullptr};
        return out;
    }
    SetDefaults();
    const CommandLine line(argumentCount, arguments);
    // ApplySwitch returns the last index it used, which is how the value switch reports that it
    // also took the next argument.
    line.ForEachSwitch([&line](int32_t index) { return ApplySwitch(line, index); });
    ApplyNameOverride();
    ApplyDisplayBytes();
    MatchOverride();
    DecidePackagedData();
    const StorePlatform* store = ServiceLocator::GetAs<StorePlatform>(kStoreServiceId);
    // Stores the negation: 1 means the host flag is not set.
    g_choices.hostFlagCopy = !StorePlatform::IsHostFlagSet(store) ? 1 : 0;
    BuildPaths();
    FinishOptions();
    SetOutputSlots();
    LookUpIdentifier();
    // Copied only after DecidePackagedData has settled the flag, so the two bytes are always
    // opposites in the sense of zero and non-zero.
    g_choices.packagedDependent[0] = g_choices.packagedData;
    g_choices.packagedDependent[1] = g_choices.packagedData == 0 ? 1 : 0;
    if (g_choices.forced != 0) g_choices.followUpFlags[0] = g_choices.followUpFlags[1] = 1;
    *out = PhaseResult{};
    return out;
}

void SetUpEngineParameters() {
    EngineParameters::SetKeys(kEngineParameterKeys, EngineParameters::kParameterKeyCount);
    // The push and pop bracket only the shared store's initialisation, so the start-up heap is not
    // left current for later work.
    HeapScope::Push(&kStartUpHeap);
    EngineParameters::InitSharedStore(GetMemoryRegionSize(kSharedStoreRegion));
    HeapScope::Pop();
    void* fileStorage = ServiceLocator::Get(kFileStorageServiceId);
    for (int32_t i = 0; i < EngineParameters::kFileObjectCount; ++i) {
        // Each file object gets the same storage and the same block, so the shared store has to be
        // initialised before this loop.
        EngineParameters::BindFileObject(i, fileStorage, EngineParameters::SharedStoreBlock());
    }
}

AppCreateChoices& GetAppCreateChoices() {
    return g_choices;
}

AppCreateValues& GetAppCreateValues() {
    return g_values;
}

void ResetAppCreateChoices() {
    // Assigned in place, so references handed out by the getters remain valid and see the reset
    // values.
    g_choices = MakeInitialChoices();
    g_values = {};
}
