#include "app/platform_start.h"

#include <cstdio>
#include <string>

#include "app/app_main.h"
#include "app/platform/gpu_classification.h"
#include "app/platform/platform_callbacks.h"
#include "app/platform/platform_texts.h"
#include "app/startup_config.h"
#include "engine/data/file_storage.h"
#include "engine/memory/memory.h"
#include "engine/platform/os.h"
#include "engine/platform/window.h"
#include "engine/render/gpu.h"

namespace {

const int32_t kPlatformHeap = 7;
constexpr size_t kSystemDescriptionLength = 1024;
constexpr int32_t kSystemDescriptionCount = 3;

// The fixed texts of the two formatted texts: a format and a folder each.
constexpr const char* kFolderFormat = "%s/%s";
constexpr const char* kSettingsFolder = "settings";
constexpr const char* kSavesFolder = "saves";

// The platform window's title: a fixed part and one of three variants.
constexpr const char* kTitleFixedText = "window.title";
constexpr const char* kTitleTexts[3] = {"standard", "first variant", "second variant"};

// The game's answers to the framework: nothing to report, and "1" means yes.
class GamePlatformHandler final : public PlatformHandler {
public:
    bool Query() override { return false; }
    bool Accepts(int32_t value) override { return value == 1; }
    void Notify() override {}
};

// The handler roles: three handler singletons, and the sixth singleton (role 5).
constexpr int32_t kHandlerRoles[] = {0, 1, 2};
constexpr int32_t kSixthSingletonRole = 5;

std::wstring Widen(const std::string& text) {
    std::wstring wide;
    for (char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

std::string Narrow(const wchar_t* text) {
    std::string narrow;
    for (; *text != L'\0'; ++text) narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
    return narrow;
}

std::string FormatFolder(const char* folder, const std::string& name) {
    char text[256];
    std::snprintf(text, sizeof(text), kFolderFormat, folder, name.c_str());
    return text;
}

std::string CallbackText() {
    PlatformTextCallback callback = GetStartupConfig().platformTextCallback;
    const char* text = callback ? callback() : nullptr;
    return text ? text : "";
}

void BuildStartRecord(PlatformStartRecord* record) {
    PlatformStartRecord::Init(record);
    record->moduleHandle = OsGetModuleHandle(nullptr);
    record->applicationName = kPlatformApplicationName;
    record->commandLine = OsGetCommandLine();
    const std::string name = Narrow(kPlatformApplicationName);
    record->firstText = FormatFolder(kSettingsFolder, name);
    record->secondText = Widen(FormatFolder(kSavesFolder, name));
    record->storeApplicationId = kStoreApplicationId;
    record->callbackText = CallbackText();
    record->engineCallback = &EngineMain::PlatformEventCallback;
}

void AddSystemDescriptions(PlatformStartRecord* record) {
    for (int32_t kind = 0; kind < kSystemDescriptionCount; ++kind) {
        char description[kSystemDescriptionLength];
        OsGetSystemDescription(kind, description, sizeof(description));
        record->systemDescriptions.push_back(description);
    }
}

void RegisterInputContexts() {
    InputContextManager* contexts = GetInputContextManager();
    for (const InputContextSpec& spec : kInputContexts) {
        contexts->Register(spec.name, spec.id, spec.enabled, spec.secondText);
    }
}

// Step 3 of the second start, once the copy of the start record is initialised.
int32_t StartWindowAndContexts() {
    RegisterInputContexts();
    if (!PlatformFramework::IsWindowReady()) return 1;
    PlatformFramework::EnableWindow();
    PlatformFramework::SetDisplayModeCallback(&OnDisplayModeChanged);
    if (!PlatformFramework::StartDisplay(0, 2)) return 2;
    PlatformFramework::SetContextNames(kFirstContextName, kSecondContextName);
    InputContextManager* contexts = GetInputContextManager();
    contexts->Activate(kFirstContextName);
    if (g_secondContextSetting != 0) contexts->Activate(contexts->NameOf(kOverlayContextId));
    return 0;
}

struct EngineStartSettingsInit {
    EngineStartSettingsInit() { InitEngineStartSettings(&GetEngineStartSettings()); }
} g_engineStartSettingsInit;

}  // namespace

const char* const kFirstContextName = "game";
const char* const kSecondContextName = "menu";
const InputContextSpec kInputContexts[kInputContextCount] = {
    {kFirstContextName, 0, false, nullptr},
    {kSecondContextName, 1, false, nullptr},
    {"debug", 2, true, nullptr},
    {"overlay", kOverlayContextId, true, "overlay.bindings"},
    {"cursor", 950, true, nullptr},
};
uint8_t g_secondContextSetting = 0;

int32_t SetUpPlatformFramework() {
    HeapScope::Push(&kPlatformHeap);
    if (!PlatformFramework::Initialise(0)) {
        PlatformFramework::Shutdown();
        HeapScope::Pop();
        return 0;
    }
    for (int32_t role : kHandlerRoles) PlatformFramework::RegisterHandler(role, new GamePlatformHandler());
    GpuAdapter::SetClassifier(&ClassifyGpu);

    PlatformStartRecord record;
    BuildStartRecord(&record);
    PlatformFramework::SetStartRecord(record);
    PlatformFramework::SetModuleHandle(record.moduleHandle);
    AddSystemDescriptions(&record);
    PlatformFramework::SetStartRecord(record);

    PlatformFramework::Notify();
    PlatformFramework::SetCommandLine(record.commandLine);
    PlatformFramework::SetRecord(record);
    PlatformFramework::RegisterHandler(kSixthSingletonRole, new GamePlatformHandler());
    SetPlatformTextMode(0);

    for (int32_t index : kCachedProtectedTexts) CacheProtectedText(index);
    PlatformStartRecord::Destroy(&record);
    HeapScope::Pop();
    return 1;
}

int32_t SetUpSecondPlatform() {
    HeapScope::Push(&kPlatformHeap);
    PlatformStartRecord copy;
    PlatformFramework::CopyStartRecord(&copy);
    int32_t result = 2;
    if (!PlatformFramework::InitialiseSecond(copy)) {
        PlatformFramework::Shutdown();
    } else {
        if (FileStorage* storage = FileStorage::Get()) PlatformFramework::SetStorageRoot(storage->Root());
        result = StartWindowAndContexts();
    }
    PlatformStartRecord::Destroy(&copy);
    HeapScope::Pop();
    return result;
}

void SetPlatformTextMode(int32_t kind) {
    HeapScope::Push(&kPlatformHeap);
    const char* text = kind == 1 ? kTitleTexts[1] : (kind == 2 ? kTitleTexts[2] : kTitleTexts[0]);
    PlatformFramework::SetWindowText(kTitleFixedText, text);
    HeapScope::Pop();
}

EngineStartSettings& GetEngineStartSettings() {
    static EngineStartSettings settings = {};
    return settings;
}

void InitEngineStartSettings(EngineStartSettings* settings) {
    settings->mode = 1;
    settings->byte0 = 0;
    settings->byte1 = 1;
    settings->byte2 = 0;
    settings->range = 20.0f;
    settings->count = 1;
    settings->byte3 = 0;
    const float curve[6] = {0.7009f, 0.4924f, 0.2504f, 0.2504f, 0.3338f, -0.1822f};
    for (int32_t i = 0; i < 6; ++i) settings->curve[i] = curve[i];
    settings->value64 = 0;
    settings->value32 = 0;
}
