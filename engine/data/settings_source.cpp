/*
 * Keeps keyed fields in a fixed array searched from the front; Set goes through the same lookup,
 * so a key never takes two slots.
 */
#include "engine/data/settings_source.h"

bool ConfigField::GetBool(const ConfigField* field, bool fallback) {
    if (field == nullptr || (field->kind != kBool && field->kind != kInt)) return fallback;
    return field->value != 0;
}

const ConfigField* SettingsSource::FindField(const SettingsSource* source, uint64_t key) {
    for (uint32_t i = 0; i < source->count; ++i) {
        if (source->fields[i].key == key) return &source->fields[i];
    }
    return nullptr;
}

bool SettingsSource::Set(SettingsSource* source, uint64_t key, uint8_t kind, int64_t value) {
    ConfigField* field = const_cast<ConfigField*>(FindField(source, key));
    if (field == nullptr) {
        if (source->count == kCapacity) return false;
        field = &source->fields[source->count++];
        field->key = key;
    }
    field->kind = kind;
    field->value = value;
    // Advances even when the same value is stored again. After 32767 the cast wraps to -32768, so
    // readers should test for a difference, not for a larger number.
    source->generation = static_cast<int16_t>(source->generation + 1);
    return true;
}
