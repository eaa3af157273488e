#pragma once

// The engine's application-state class. The game derives its application state (service 0)
// from it, overrides the operations the engine asks through it and adds its own fields.
// The fields here are the engine's start-up switches, option bytes and words that game code
// reads; the game's constructor writes its defaults into some of them.

#include <cstdint>

// The root application interface: only its operations table.
class AppInterface {
public:
    virtual ~AppInterface() = default;
};

// An engine object embedded in the application state; only its address is handed out.
struct EngineEmbeddedObject {
    uint64_t words[4];
};

class AppStateBase : public AppInterface {
public:
    AppStateBase() = default;

    // Selects the language of the program's texts; `isDefault` marks the built-in default.
    void SelectLanguage(const char* language, bool isDefault);

    // The main loop's idle throttle asks these each iteration: the application may be throttled
    // when it answers false to the first and true to the second or the third. Until an
    // application state has a condition of its own, none answers true and the loop never idles.
    virtual bool IdleQueryFirst() const { return false; }
    virtual bool IdleQuerySecond() const { return false; }
    virtual bool IdleQueryThird() const { return false; }

    // Engine start-up switches: the application-create phase sets the first and clears the second.
    uint8_t startFlagFirst = 0;
    uint8_t startFlagSecond = 0;

    // Fields the game's constructor gives its defaults, in field order.
    int32_t levelSetting = 0;
    int32_t baseWordA = 0;
    int64_t baseCountA = 0;
    uint64_t defaultNameA = 0;
    char baseTextA[64] = {};
    uint64_t defaultNameB = 0;
    char baseTextB[64] = {};
    int32_t optionWords[41] = {};
    int32_t optionsEnabled = 0;
    int32_t optionsRestricted = 0;
    int32_t baseWordB = 0;
    int32_t baseWordC = 0;

    // Fields the engine sets and the game's operations read.
    uint8_t gameplaySwitch = 0;
    int32_t levelGateWord = 0;
    int32_t engineWordA = 0;
    int32_t engineWordB = 0;
    uint64_t modeHash[2] = {};
    char modeName[2][32] = {};
    int32_t offlineWord = 0;
    int32_t selectionBase = 0;
    int32_t selectionCurrent = 0;
    int32_t selectionReference = 0;
    int32_t engineWordC = 0;
    int32_t engineWordD = 0;
    int32_t featureWordD = 0;
    EngineEmbeddedObject embeddedObject = {};

    // Window and mouse settings read by the main window's input code.
    int32_t cursorMode = 0;           // nonzero: the cursor input context is active
    int32_t minimiseOnFocusLoss = 0;  // nonzero: the window minimises when it loses focus
    float smoothingDuration = 0.1f;   // seconds over which a frame's mouse motion is released

    // The identity text of this run, copied in while the game is built.
    char identityText[64] = {};

    // The language chosen by SelectLanguage.
    char selectedLanguage[16] = {};
    uint8_t languageIsDefault = 0;
    // The language the engine start sets: its version, and its kind once a text names one.
    int32_t languageVersion = 0;
    int32_t languageKind = 0;

    // The engine start's marks: two flags and a word set once the engine has its record, a
    // byte cleared once the engine is set up, and two bytes cleared once the game may build.
    uint8_t engineStartFlags[2] = {};
    int32_t engineStartWord = 0;
    uint8_t engineSetUpPending = 1;
    uint8_t buildBlocked[2] = {1, 1};
};
