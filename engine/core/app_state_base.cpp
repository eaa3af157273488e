#include "engine/core/app_state_base.h"

#include <cstring>

#include "engine/data/localization.h"

void AppStateBase::SelectLanguage(const char* language, bool isDefault) {
    std::memset(selectedLanguage, 0, sizeof(selectedLanguage));
    if (language) std::strncpy(selectedLanguage, language, sizeof(selectedLanguage) - 1);
    languageIsDefault = isDefault ? 1 : 0;
    // The localized texts follow the selection; their change callbacks run on a switch.
    Localization::SetLanguage(selectedLanguage);
}
