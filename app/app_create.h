#pragma once

// The third start-up phase: makes the application state (service 0) and the clock and
// frame state (service 1), turns the remaining command-line switches into engine settings
// and application options, decides the packaged-data flag and builds the paths; and the
// engine parameters handed over a little later.

#include <cstddef>
#include <cstdint>

#include "engine/core/phase_result.h"

PhaseResult* AppCreate(PhaseResult* out, int32_t argumentCount, char** arguments);
void SetUpEngineParameters();

// The value switch: it and the argument after it are skipped.
inline constexpr const char* kValueSwitch = "-option";
// Texts of other phases' switches: an argument that contains one anywhere is skipped.
inline constexpr const char* kContainedSkipTexts[10] = {
    "-nolauncher", "-launcher", "-platform",   "-workers",   "-capture",
    "-devtools",   "-devname",  "-devoverlay", "-devswitch", "-engineframes",
};
// Skipped, compared with letter case ignored.
inline constexpr const char* kSkipTextsIgnoringCase[3] = {"-secondpool", "-initonly", "-strictstart"};
// Skipped, compared exactly.
inline constexpr const char* kExactSkipTexts[6] = {"-echo",     "-latelog", "-logafterstart",
                                                   "-logfiles", "-lognet",  "-logremote"};
// Engine settings switches (letter case ignored).
inline constexpr const char* kSettingASwitch = "-settinga";
inline constexpr const char* kNoSettingASwitch = "-nosettinga";
inline constexpr const char* kSettingBSwitch = "-settingb";
inline constexpr const char* kSettingCSwitch = "-settingc";
inline constexpr const char* kNoSettingCSwitch = "-nosettingc";
inline constexpr const char* kPresetSwitch = "-preset";
inline constexpr const char* kSingleEntrySwitch = "-singleentry";
inline constexpr const char* kNoSingleEntrySwitch = "-nosingleentry";
inline constexpr const char* kSettingDSwitch = "-settingd";
inline constexpr const char* kSettingEToJSwitches[6] = {"-settinge", "-settingf", "-settingg",
                                                        "-settingh", "-settingi", "-settingj"};
inline constexpr const char* kSettingKSwitch = "-settingk";
inline constexpr const char* kSettingLSwitch = "-settingl";
inline constexpr const char* kEnginePairSwitch = "-enginepair";
inline constexpr const char* kLanguageSwitch = "-language";
inline constexpr const char* kDisplay1Switch = "-display1";
inline constexpr const char* kDisplay2Switch = "-display2";
inline constexpr const char* kSettingMSwitch = "-settingm";
// The game build's switches: each puts its value into service 0's build options. The value
// switches take the text after their '='; the start and request switches may be given again.
inline constexpr const char* kStartupDataSwitch = "-startupdata=";
inline constexpr const char* kStartEntrySwitch = "-startentry=";
inline constexpr const char* kStartNameSwitch = "-startname=";
inline constexpr const char* kSecondNameSwitch = "-secondname=";
inline constexpr const char* kRequestSwitch = "-request=";
inline constexpr const char* kReducedModeSwitch = "-reducedmode";
inline constexpr const char* kNoPresetSwitch = "-nopreset";
inline constexpr const char* kSpawnAtStartSwitch = "-spawnatstart";
inline constexpr const char* kAlwaysLoadSwitch = "-alwaysload";
inline constexpr const char* kWarmUpSwitch = "-warmup";

// The language the language switch names.
inline constexpr const char* kLanguageSwitchText = "english";
// The separator after each argument of the printed command line.
inline constexpr const char* kArgumentSeparator = " ";
// The override text when the pre-parse left none, and output slot 2's default text.
inline constexpr const char* kDefaultOverrideText = "game";
inline constexpr const char* kDefaultSlot2Text = "game-default";
// Data names: an override that names the second set is read as the first.
inline constexpr const char* kFirstDataPrefix = "gamedata";
inline constexpr const char* kFirstDataName = "gamedata_main";
inline constexpr const char* kSecondDataPrefix = "testdata";
inline constexpr const char* kSecondDataName = "testdata_main";
// The 32-character text whose hash names the data.
inline constexpr const char* kDataNameText = "game-layer-data-name-0123456789a";

// The smallest size of the application-state region.
constexpr size_t kMinimumAppStateRegionBytes = 189008;

constexpr uint64_t kEngineParameterKeys[5] = {0x71977c64b2c7d04bull, 0xcc38771bc98698c8ull,
                                              0x31800c0b59f6b22dull, 0x1346f549de314c1aull,
                                              0x5d6b23c1a089ca2full};

// The application-state options that the application-create phase decides, read by the
// main routine's language step and by the game build.
struct AppCreateChoices {
    static constexpr size_t kPathCapacity = 1024;

    uint8_t packagedData;  // set: the language comes from the command line or the region
    char languageText[10];
    uint16_t languageSet;
    const char* firstText;
    int32_t values[2];
    int32_t startNameCount;
    int32_t secondListCount;
    uint8_t optionBytes[3];
    uint8_t moreOptionBytes[2];
    uint8_t optionPair[2];
    uint8_t hostFlagCopy;
    uint8_t explicitData;
    uint8_t titleOption;
    uint8_t languagePath;
    uint8_t overrideMatch;
    uint8_t packagedOnly;
    uint8_t developerOption;
    uint8_t followUp;
    uint8_t forced;
    uint8_t packagedDependent[2];  // the flag and its negation
    uint8_t followUpFlags[2];
    uint8_t rootFlag;
    uint8_t singleEntryGiven;  // the single-entry setting was named on the command line
    int32_t mode;              // 0, 1 or 2 select the output slot settings
    uint64_t dataNameHash;
    char overrideText[32];
    char dataPath[kPathCapacity];
    char storedRoot[kPathCapacity];
    char dataRoot[kPathCapacity];
    char userPath[kPathCapacity];
    char logPath[kPathCapacity];
    char installPath[kPathCapacity];
    char secondInstallText[kPathCapacity];
};

// The two process-wide values the phase stores.
struct AppCreateValues {
    int32_t first;
    int32_t second;
};

AppCreateChoices& GetAppCreateChoices();
AppCreateValues& GetAppCreateValues();
// As at program start: cleared, with the language path on.
void ResetAppCreateChoices();
