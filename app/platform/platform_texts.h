#pragma once

// The platform framework's texts: the protected start-up texts, the text keys the
// framework looks texts up by, the variant keys of the second text mode and the localized
// texts the framework shows.

#include <cstdint>
#include <string>

#include "engine/core/name_hash.h"

// ---- protected texts ----
constexpr int32_t kProtectedTextCount = 7;
// The indices the framework's start caches.
constexpr int32_t kCachedProtectedTexts[4] = {0, 1, 2, 3};

// The text of `index`, decoded on first use and kept; empty for an unknown index.
const char* GetProtectedString(int32_t index);
// Keeps a heap-7 copy of the text of `index`; an index already cached is left alone.
void CacheProtectedText(int32_t index);
// The cached copy, or null when `index` was not cached.
const char* GetCachedProtectedText(int32_t index);
// Gives the cached copies back to heap 7; call it before heap 7 is torn down.
void ReleaseProtectedTextCache();

// ---- text keys ----
struct TextKey {
    static constexpr int32_t kCapacity = 64;

    char text[kCapacity];
    NameHash hash;
};

inline constexpr const char* kTextKeyPrefix = "plat.";  // 5 characters

// The key of a framework name: the prefix and the name in lower case (cut to fit 63
// characters), and the hash of that text. Every key made is registered.
TextKey MakeTextKey(const char* name);
// Records the key once; false when it was already recorded.
bool RegisterTextKey(const TextKey& key);
bool IsTextKeyRegistered(NameHash hash);

// Continues a name hash over further text, as if the text had been hashed whole.
NameHash AppendNameHash(NameHash key, const char* suffix);

// ---- text variants ----
enum class TextTable : int32_t { kLocalized, kLocalizedSecondPart, kOther };

constexpr int32_t kTextVariantCount = 28;
extern const NameHash kTextVariantKeys[kTextVariantCount];
inline constexpr const char* kTextVariantSuffix = "_alt";

// The key to look up: a listed key of the localized table gets its variant while service 1's
// text-variant mode is 1; any other key is itself.
NameHash SelectTextVariant(NameHash* out, NameHash key, TextTable table);

// ---- localized platform texts ----
struct PlatformText {
    std::string text;
    bool found;
};

// The localized text of a framework name with the framework's escapes undone; empty with
// `found` false when the current language has none.
PlatformText* GetLocalizedPlatformText(PlatformText* out, const char* name);
