#pragma once

// The engine's application-state class. The game derives its application state (service 0)
// from it, overrides the operations the engine asks through it and adds its own fields.
// The fields here are the engine's start-up switches, option bytes and words that game code
// reads; the game's constructor writes its defaults into some of them.

#include <atomic>
#include <cstdint>

#include "engine/core/app_second_interface.h"

class WorldEntity;
class ModifierBase;
class AttachmentObject;
struct EntityHandle;

// The root application interface: the questions the engine asks the application. Each base
// body is the engine's own answer, given when the application leaves the question to it; the
// engine counts those answers, so a test can tell an answer of the application from its own.
class AppInterface {
public:
    virtual ~AppInterface() = default;

    // ---- modes and features ----
    // Whether `mask` shares a bit with the mode flags of mode index 0 or 1.
    virtual bool TestModeFlags(uint32_t /*mask*/, uint8_t /*index*/) const { return Unanswered(false); }
    virtual bool TestFeatureByHash(uint64_t /*hash*/, uint8_t /*index*/) const { return Unanswered(false); }
    virtual bool IsModePrefixAB() { return Unanswered(false); }
    virtual bool IsModeHashC() { return Unanswered(false); }
    virtual bool IsModeOther() { return Unanswered(false); }
    // The three mode tests the application's queries combine are the three mode-flag tests.
    bool TestA() { return IsModePrefixAB(); }
    bool TestB() { return IsModeHashC(); }
    bool TestC() { return IsModeOther(); }
    virtual bool TestSettingByHash(uint64_t /*hash*/) { return Unanswered(false); }
    virtual bool IsHashInSetA(uint64_t /*hash*/) { return Unanswered(false); }
    // `record` is {64-bit word, 64-bit kind}.
    virtual bool IsPlayerKindRecord(const uint64_t* /*record*/) { return Unanswered(false); }
    virtual bool IsAnyKeySetA() { return Unanswered(false); }
    virtual bool IsAnyKeySetB() { return Unanswered(false); }
    virtual bool IsAnyKeySetC() { return Unanswered(false); }
    virtual bool IsGameplayActive() { return Unanswered(false); }
    virtual bool IsDebugOverrideOn() { return Unanswered(false); }
    virtual bool IsOptionOff() { return Unanswered(false); }
    virtual bool IsTuningDisabled() { return Unanswered(false); }
    virtual bool IsFeatureAOn() { return Unanswered(false); }
    virtual bool IsFeatureBOn(uint64_t /*a*/, uint64_t /*b*/, uint64_t /*c*/) { return Unanswered(false); }
    virtual bool IsAssistModeOn() { return Unanswered(false); }
    virtual bool HasScoreFlag() { return Unanswered(false); }
    virtual bool HasOnlineRequest() { return Unanswered(false); }
    virtual bool HasPlatformWord() { return Unanswered(false); }
    virtual bool IsEngineWordASet() { return Unanswered(false); }
    virtual bool IsEngineWordBSet() { return Unanswered(false); }
    virtual bool IsLevelGateSet() { return Unanswered(false); }
    virtual bool IsLevelGateActive(bool /*quick*/) { return Unanswered(false); }
    virtual bool AreSelectionsEqual() { return Unanswered(false); }
    virtual bool AreSelectionsAligned() { return Unanswered(false); }
    virtual bool IsOnlineAvailable() { return Unanswered(false); }
    virtual bool IsInsideNamedArea(uint64_t /*a*/, uint64_t /*b*/) { return Unanswered(false); }
    virtual bool TestPointCategoryByHash(uint64_t /*hash*/, uint64_t /*b*/) { return Unanswered(false); }

    // ---- levels, counters and clocks ----
    virtual int32_t GetLevelSetting() { return Unanswered(0); }
    virtual int32_t GetResolvedLevelSetting() { return Unanswered(0); }
    virtual int32_t GetLevelTier() { return Unanswered(0); }
    virtual int32_t GetInfoWord() { return Unanswered(0); }
    virtual int32_t GetDebugChoice() { return Unanswered(0); }
    virtual int32_t GetEventCounter() { return Unanswered(0); }
    virtual uint8_t GetOptionByteLast() { return Unanswered(uint8_t{0}); }
    virtual void AddEventCounter(int32_t /*delta*/) { Unanswered(0); }
    virtual void AddElapsedA(float /*seconds*/) { Unanswered(0); }
    virtual void AddScaledElapsedB(float /*seconds*/) { Unanswered(0); }
    virtual void ResetElapsedA() { Unanswered(0); }
    virtual void ResetElapsedB() { Unanswered(0); }
    virtual int64_t GetScaledClockValue() { return Unanswered(int64_t{0}); }
    virtual int64_t GetScaledClockValueB() { return Unanswered(int64_t{0}); }
    // The number of local players for `kind` 0; the engine's per-player loops run to it.
    virtual int32_t GetPlayerCount(int32_t /*kind*/) { return Unanswered(0); }

    // ---- names, definitions and objects ----
    virtual uint64_t ResolveHashPair(uint64_t* primary, uint64_t* secondary, bool /*clearSentinel*/);
    virtual void* GetNamedService(uint64_t /*a*/, uint64_t /*hash*/, uint64_t /*c*/, uint64_t /*d*/) {
        return Unanswered(nullptr);
    }
    // `check` is a 16-byte record {value word, key} or null.
    virtual uint64_t* FindDefinition(uint64_t* out, uint64_t key, uint64_t* check);
    virtual uint64_t* FindRegisteredByKey(uint64_t* out, uint64_t key, void** outData);
    virtual ModifierBase* CreateEntityModifier(WorldEntity* /*entity*/) { return Unanswered(nullptr); }
    virtual void* CreateAuxObject() { return Unanswered(nullptr); }
    virtual void* CreateSlotRecordSet() { return Unanswered(nullptr); }
    virtual AttachmentObject* CreateAttachment(WorldEntity* /*entity*/, uint64_t /*b*/) {
        return Unanswered(nullptr);
    }
    virtual void* FindOrCreateEngineObject(uint64_t /*a*/) { return Unanswered(nullptr); }
    virtual uint64_t* GetActiveRegionHash(uint64_t* out);
    virtual bool IsAnyRegionActive() { return Unanswered(false); }
    virtual int32_t GetDefaultRegion(uint64_t* out);
    virtual bool IsCurrentAreaOther() { return Unanswered(false); }
    // The name of the player's area, which the area test resolves in the state registry.
    virtual uint64_t GetPlayerAreaName() { return Unanswered(uint64_t{0}); }

    // ---- players and entities ----
    virtual uint64_t QueryPlayerState(uint8_t /*arg*/) { return Unanswered(uint64_t{0}); }
    virtual void SendPlayerEvent() { Unanswered(0); }
    virtual uint64_t GetHeldItemValue() { return Unanswered(uint64_t{0}); }
    virtual bool IsPlayerControlledObject(const WorldEntity* /*entity*/) { return Unanswered(false); }
    virtual bool IsNetworkPlayerHandle(uint64_t /*a*/, const EntityHandle& /*handle*/) {
        return Unanswered(false);
    }
    virtual EntityHandle* GetPlayerEntityHandle(EntityHandle* out, int32_t index, uint8_t b);
    virtual int32_t GetPlayerIndexOfEntity(const WorldEntity* /*entity*/, uint8_t /*b*/) {
        return Unanswered(-1);
    }
    virtual int32_t GetPlayerIndexFor(int32_t /*index*/, uint8_t /*b*/) { return Unanswered(-1); }
    virtual int32_t GetPlayerEngineValue(int32_t /*index*/, uint8_t /*b*/) { return Unanswered(0); }
    virtual uint8_t* GetPlayerTeamOf(uint8_t* out, int32_t index);
    virtual uint8_t* GetLocalPlayerTeamOut(uint8_t* out);
    virtual int32_t GetControllerWordA(const EntityHandle& /*handle*/) { return Unanswered(-1); }
    virtual int32_t GetControllerWordB(const EntityHandle& /*handle*/) { return Unanswered(-1); }
    virtual bool IsHandleLive(const EntityHandle& /*handle*/) { return Unanswered(false); }
    virtual bool IsHandleLiveB(const EntityHandle& /*handle*/) { return Unanswered(false); }
    // `record` is two words; both must be set.
    virtual bool IsRecordValid(const uint64_t* /*record*/) { return Unanswered(false); }
    virtual bool IsEntityWithin(uint64_t /*containerKey*/, const WorldEntity* /*entity*/) {
        return Unanswered(false);
    }
    virtual bool GetEntityKindFlag(uint64_t /*a*/, const WorldEntity* /*entity*/) {
        return Unanswered(false);
    }

    // ---- engine state ----
    virtual bool IsNetworkModeTwo() { return Unanswered(false); }
    virtual bool IsProfileKindZero() { return Unanswered(false); }
    virtual bool IsProfileKindZeroB() { return Unanswered(false); }
    virtual bool IsProfileKindZeroOrForced() { return Unanswered(false); }
    virtual bool IsModeObjectOrFlag() { return Unanswered(false); }
    virtual bool IsGlobalEntityActive() { return Unanswered(false); }
    virtual bool IsGlobalHandleLive() { return Unanswered(false); }
    virtual uint8_t GetGlobalFlagByte() { return Unanswered(uint8_t{0}); }
    virtual bool IsGlobalFlagOrEngineKey() { return Unanswered(false); }
    virtual uint8_t GetGlobalStateByte() { return Unanswered(uint8_t{0}); }
    virtual int32_t GetGlobalWordB() { return Unanswered(0); }
    virtual void* GetNetworkGameObject() { return Unanswered(nullptr); }
    virtual void* GetStaticRecordBase() { return Unanswered(nullptr); }
    virtual void* GetEmbeddedObject() { return Unanswered(nullptr); }
    virtual uint64_t* ForwardNetworkEvent(uint64_t* out, uint64_t a, uint64_t b);
    virtual void ForwardToEventQueueA(uint64_t /*key*/) { Unanswered(0); }
    virtual void ForwardToEventQueueB(uint64_t /*key*/) { Unanswered(0); }
    virtual void OnWorldStep() { Unanswered(0); }
    virtual uint64_t ForwardToEngineA(uint64_t /*value*/) { return Unanswered(uint64_t{0}); }
    virtual bool ForwardToEngineB(uint64_t /*a*/, uint64_t /*b*/) { return Unanswered(false); }
    virtual void ForwardToEngineC(const void* /*record*/) { Unanswered(0); }
    virtual int32_t ForwardToEngineD(int32_t /*value*/) { return Unanswered(0); }
    virtual uint64_t* ForwardToEngineE(uint64_t* out);
    virtual uint64_t* TestSelfConstant(uint64_t* out);
    virtual uint64_t* TestSelfConstantB(uint64_t* out);

    // ---- questions the application answers with a fixed value ----
    // Their purpose is the engine's; the application's answers do not vary.
    virtual bool FlagQuery01() { return Unanswered(false); }
    virtual bool FlagQuery02() { return Unanswered(false); }
    virtual bool FlagQuery03() { return Unanswered(false); }
    virtual bool FlagQuery04() { return Unanswered(false); }
    virtual bool FlagQuery05() { return Unanswered(false); }
    virtual bool FlagQuery06() { return Unanswered(false); }
    virtual bool FlagQuery07() { return Unanswered(false); }
    virtual bool FlagQuery08() { return Unanswered(false); }
    virtual bool FlagQuery09() { return Unanswered(false); }
    virtual bool FlagQuery10() { return Unanswered(false); }
    virtual bool FlagQuery11() { return Unanswered(false); }
    virtual bool FlagQuery12() { return Unanswered(false); }
    virtual bool FlagQuery13() { return Unanswered(false); }
    virtual bool FlagQuery14() { return Unanswered(false); }
    virtual bool FlagQuery15() { return Unanswered(false); }
    virtual bool FlagQuery16() { return Unanswered(false); }
    virtual bool FlagQuery17() { return Unanswered(false); }
    virtual bool FlagQuery18() { return Unanswered(false); }
    virtual bool FlagQuery19() { return Unanswered(false); }
    virtual bool FlagQuery20() { return Unanswered(false); }
    virtual bool FlagQuery21() { return Unanswered(false); }
    virtual bool FlagQuery22() { return Unanswered(false); }
    virtual bool FlagQuery23() { return Unanswered(false); }
    virtual bool FlagQuery24() { return Unanswered(false); }
    virtual bool FlagQuery25() { return Unanswered(false); }
    virtual bool FlagQuery26() { return Unanswered(false); }
    virtual bool FlagQuery27() { return Unanswered(false); }
    virtual bool FlagQuery28() { return Unanswered(false); }
    virtual bool FlagQuery29() { return Unanswered(false); }
    virtual bool FlagQuery30() { return Unanswered(false); }
    virtual bool FlagQuery31() { return Unanswered(false); }
    virtual bool FlagQuery32() { return Unanswered(false); }
    virtual bool FlagQuery33() { return Unanswered(false); }
    virtual bool FlagQuery34() { return Unanswered(false); }
    virtual bool FlagQuery35() { return Unanswered(false); }
    virtual bool FlagQuery36() { return Unanswered(false); }
    virtual bool FlagQuery37() { return Unanswered(false); }
    virtual bool FlagQuery38() { return Unanswered(false); }
    virtual bool FlagQuery39() { return Unanswered(false); }
    virtual bool FlagQuery40() { return Unanswered(false); }
    virtual bool FlagQuery41() { return Unanswered(false); }
    virtual bool FlagQuery42() { return Unanswered(false); }
    virtual bool FlagQuery43() { return Unanswered(false); }
    virtual void* ObjectQuery01() { return Unanswered(nullptr); }
    virtual void* ObjectQuery02() { return Unanswered(nullptr); }
    virtual void* ObjectQuery03() { return Unanswered(nullptr); }
    virtual void* ObjectQuery04() { return Unanswered(nullptr); }
    virtual void* ObjectQuery05() { return Unanswered(nullptr); }
    virtual void* ObjectQuery06() { return Unanswered(nullptr); }
    virtual void* ObjectQuery07() { return Unanswered(nullptr); }
    virtual void* ObjectQuery08() { return Unanswered(nullptr); }
    virtual void* ObjectQuery09() { return Unanswered(nullptr); }
    virtual void* ObjectQuery10() { return Unanswered(nullptr); }
    virtual void* ObjectQuery11() { return Unanswered(nullptr); }
    virtual void* ObjectQuery12() { return Unanswered(nullptr); }
    virtual void* ObjectQuery13() { return Unanswered(nullptr); }
    virtual void* ObjectQuery14() { return Unanswered(nullptr); }
    virtual void* ObjectQuery15() { return Unanswered(nullptr); }
    virtual void* ObjectQuery16() { return Unanswered(nullptr); }
    virtual void* ObjectQuery17() { return Unanswered(nullptr); }
    virtual void* ObjectQuery18() { return Unanswered(nullptr); }
    virtual void* ObjectQuery19() { return Unanswered(nullptr); }
    virtual void* ObjectQuery20() { return Unanswered(nullptr); }
    virtual void* ObjectQuery21() { return Unanswered(nullptr); }
    virtual void Notice01() { Unanswered(0); }
    virtual void Notice02() { Unanswered(0); }
    virtual void Notice03() { Unanswered(0); }
    virtual void Notice04() { Unanswered(0); }
    virtual void Notice05() { Unanswered(0); }
    virtual void Notice06() { Unanswered(0); }
    virtual uint64_t* KeyQuery01(uint64_t* out) { return WriteUnanswered(out, uint64_t{0}); }
    virtual uint64_t* KeyQuery02(uint64_t* out) { return WriteUnanswered(out, uint64_t{0}); }
    virtual uint64_t* KeyQuery03(uint64_t* out) { return WriteUnanswered(out, uint64_t{0}); }
    virtual uint64_t* KeyQuery04(uint64_t* out) { return WriteUnanswered(out, uint64_t{0}); }
    virtual uint64_t* KeyQuery05(uint64_t* out) { return WriteUnanswered(out, uint64_t{0}); }
    virtual bool OptionQuery01() { return Unanswered(false); }
    virtual bool OptionQuery02() { return Unanswered(false); }
    virtual bool OptionQuery03() { return Unanswered(false); }
    virtual int32_t CountQuery01() { return Unanswered(0); }
    virtual EntityHandle* HandleQuery01(EntityHandle* out);
    virtual EntityHandle* HandleQuery02(EntityHandle* out);
    virtual uint8_t* ByteQuery01(uint8_t* out) { return WriteUnanswered(out, uint8_t{0}); }
    virtual uint8_t* ByteQuery02(uint8_t* out) { return WriteUnanswered(out, uint8_t{0}); }
    virtual int32_t IndexQuery01() { return Unanswered(-1); }

    // How many questions the engine answered itself since this object was made.
    mutable std::atomic<uint64_t> engineAnswers{0};

protected:
    template <typename T>
    T Unanswered(T answer) const {
        engineAnswers.fetch_add(1, std::memory_order_relaxed);
        return answer;
    }
    template <typename T>
    T* WriteUnanswered(T* out, T value) const {
        engineAnswers.fetch_add(1, std::memory_order_relaxed);
        *out = value;
        return out;
    }
};

// An engine object embedded in the application state; only its address is handed out.
struct EngineEmbeddedObject {
    uint64_t words[4];
};

// The engine's profile of the machine it runs on; kind 0 to 5.
struct RuntimeProfile {
    int32_t kind = 0;
};

class AppStateBase : public AppInterface, public AppSecondInterface {
public:
    AppStateBase() = default;

    // Bit 0 of interfaceFlags: the second interface part is present.
    static constexpr uint8_t kSecondInterfacePresent = 0x01;
    // The second interface part while it is present, else null.
    AppSecondInterface* GetSecondInterface() {
        return (interfaceFlags & kSecondInterfacePresent) != 0 ? static_cast<AppSecondInterface*>(this)
                                                               : nullptr;
    }
    // FlagQuery01 is asked through both tables; the application's one answer serves both.
    bool FlagQuery01() override { return AppInterface::FlagQuery01(); }

    // The fields the second interface part's questions read.
    float scaleValue = 1.0f;
    uint8_t flagsA = 0;
    uint8_t flagByteB = 0;
    uint8_t flagsC = 0;
    uint8_t interfaceFlags = 0;
    int32_t valueWordB = 0;
    int32_t valueWordA = 0;

    // Selects the language of the program's texts; `isDefault` marks the built-in default.
    void SelectLanguage(const char* language, bool isDefault);

    const RuntimeProfile* GetRuntimeProfile() const { return &runtimeProfile; }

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
    // While 0, riders take their alternative ride tuning.
    int32_t alternativeTuningWord = 1;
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

    // Fields the engine sets and the game's operations read. The game plays unless the
    // measurement mode or a developer turns the gameplay switch off.
    uint8_t gameplaySwitch = 1;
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
    RuntimeProfile runtimeProfile;
    // The mode lock: written by the options' setter, it keeps the mode switch off.
    uint8_t modeLock = 0;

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

    // Set when every player slot keeps its own records (64 slots) rather than one shared one.
    uint8_t playerSlots = 0;
};
