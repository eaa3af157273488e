// The language file: the region code read from a data root, and the language chosen by it
// for packaged and loose data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app_create.h"
#include "app/app_main.h"
#include "app/program_main.h"
#include "engine/core/services.h"
#include "engine/data/file_storage.h"
#include "entities/appstate/app_state.h"
#include "fuzz/fuzz_input.h"

namespace {

struct Setting {
    std::string root;
    FileStorage storage;
    alignas(16) unsigned char appState[sizeof(AppState)];

    Setting() : root(FuzzInput::ScratchDirectory()) {
        if (storage.SetUp(root.c_str()) != kFileOk) std::abort();
        ServiceLocator::Reset();
        AppState::Register(AppState::Construct(appState));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setting setting;
    FuzzInput::WriteFile(setting.root + "/" + kLanguageFileName, data, size);
    char regionCode[4] = {'!', '!', '!', '!'};
    ReadRegionCode(&setting.storage, regionCode);
    if (std::memchr(regionCode, '\0', sizeof(regionCode)) == nullptr)
        std::abort();  // a code is 3 bytes at most
    for (uint8_t packaged : {0, 1}) {
        GetAppCreateChoices().packagedData = packaged;
        SelectStartupLanguage(regionCode);
        const char* language = AppState::Get()->selectedLanguage;
        if (std::memchr(language, '\0', sizeof(AppState::selectedLanguage)) == nullptr) std::abort();
    }
    return 0;
}
