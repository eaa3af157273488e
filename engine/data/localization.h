#pragma once

// Localized texts: UTF-8 texts keyed by 64-bit name hash, one table per language, read in
// the current language. Code that shows a localized text registers a language-change
// callback so it can refresh when the language switches.

#include <cstdint>

using LanguageChangeCallback = void (*)();

// The current language's text for `nameHash`, or null when it has none. The text stays
// valid until its entry is replaced or the table is reset.
const char* FindLocalizedText(uint64_t nameHash);

namespace Localization {

constexpr int32_t kLanguageCapacity = 16;  // bytes of a language name, terminator included
constexpr int32_t kCallbackCapacity = 32;

// Adds or replaces the text of `nameHash` in `language`'s table.
void AddText(const char* language, uint64_t nameHash, const char* utf8Text);

// Makes `language` current. A switch to a different language runs every registered
// callback, in registration order, after the switch. False for a null, empty or too long
// name (the language then stays as it was).
bool SetLanguage(const char* language);
// The current language's name; empty before the first SetLanguage.
const char* GetLanguage();

// False when the callback is null, already registered or the list is full.
bool RegisterLanguageChangeCallback(LanguageChangeCallback callback);
int32_t CallbackCount();

// Back to the start: no texts, no language, no callbacks.
void Reset();

}  // namespace Localization

// The engine's language id of a store language name (case-sensitive, as the store writes
// them): english 1, french 2, german 3, italian 4, spanish 5, japanese 6, korean 7, polish 8,
// portuguese 9, russian 10, schinese 11, tchinese 12; `fallback` for a null or unknown name.
int32_t LanguageIdFromName(const char* name, int32_t fallback);

// Converts UTF-8 text into UTF-16 code units held in `out`, always terminated when
// `capacity` is at least 1. A character that does not fit whole is left out with all that
// follows, so the output never ends in half a surrogate pair; malformed bytes become
// U+FFFD. Returns the code units written, terminator not counted.
int32_t ConvertUtf8ToWide(const char* text, wchar_t* out, int32_t capacity);
// The same into 16-bit code units.
int32_t ConvertUtf8ToUtf16(const char* text, char16_t* out, int32_t capacity);
