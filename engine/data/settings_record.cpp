/*
 * Clears, fills and closes a settings record in place; each function takes the record as a pointer
 * that must not be null.
 */
#include "engine/data/settings_record.h"

void SettingsRecord::Construct(SettingsRecord* record) {
    *record = SettingsRecord{};
}

TypedValue* SettingsRecord::SetUp(SettingsRecord* record, TypedValue* out, uint64_t modeKey,
                                  const TypedValue& setting) {
    record->modeKey = modeKey;
    record->setting = setting;
    *out = record->setting;
    return out;
}

void SettingsRecord::Finish(SettingsRecord* record, int32_t /*a*/, int32_t /*b*/) {
    record->finished = 1;
}
