/*
 * Supplies two kinds of text: protected ones decoded from the program's data, and localized ones
 * looked up by a hashed key. Protected texts are decoded on first use and kept, with an optional
 * second copy on heap 7 that can be released. Localized lookups go from MakeTextKey to
 * FindLocalizedText and then have the framework's escapes undone. Each kind has its own mutex, one
 * for the decoded and cached texts and one for the set of registered keys. SelectTextVariant swaps
 * certain keys for a suffixed one in one frame-state mode.
 */
#include "app/platform/platform_texts.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "engine/core/name_hash_append.h"
#include "engine/data/localization.h"
#include "engine/memory/memory.h"
#include "engine/startup/startup_texts.h"
#include "options/frame_state.h"

namespace {

// ---- protected texts ----

constexpr char ProtectionByte(size_t i) {
    // Depends only on the position and keeps the low eight bits. XOR with the same byte undoes
    // itself, so the constructor and Decode share it: 's' (0x73) at position 0 is stored as 0x29
    // and comes back as 0x73.
    return static_cast<char>(0x5a + 13 * i);
}

// A text kept only in its protected form in the program's data.
template <size_t N>
struct ProtectedData {
    // N counts the literal's terminator, which is not stored; Decode gets one back from
    // std::string.
    constexpr ProtectedData(const char (&text)[N]) {
        for (size_t i = 0; i < N - 1; ++i) bytes[i] = static_cast<char>(text[i] ^ ProtectionByte(i));
    }
    std::string Decode() const {
        std::string text(N - 1, '\0');
        for (size_t i = 0; i < N - 1; ++i) text[i] = static_cast<char>(bytes[i] ^ ProtectionByte(i));
        return text;
    }
    char bytes[N - 1] = {};
};

constexpr ProtectedData kText0("startup.effects.first");
constexpr ProtectedData kText1("startup.effects.second");
constexpr ProtectedData kText2("startup.effects.third");
constexpr ProtectedData kText3("platform.profile");
constexpr ProtectedData kText4("platform.session");
constexpr ProtectedData kText5("telemetry.endpoint=local");
constexpr ProtectedData kText6("telemetry.channel=offline");

// A switch and not an array, because each text's length makes its ProtectedData a different type.
// A new text needs a case here and room in kProtectedTextCount.
std::string DecodeProtected(int32_t index) {
    switch (index) {
        case 0:
            return kText0.Decode();
        case 1:
            return kText1.Decode();
        case 2:
            return kText2.Decode();
        case 3:
            return kText3.Decode();
        case 4:
            return kText4.Decode();
        case 5:
            return kText5.Decode();
        case 6:
            return kText6.Decode();
        default:
            return {};
    }
}

const HeapTag kPlatformHeapTag = {7, 0};
constexpr size_t kCacheAlignment = 16;

// Guards the three arrays below.
std::mutex g_protectedMutex;
std::string g_decoded[kProtectedTextCount];
bool g_isDecoded[kProtectedTextCount] = {};
char* g_cached[kProtectedTextCount] = {};

bool IsProtectedIndex(int32_t index) {
    return index >= 0 && index < kProtectedTextCount;
}

// The caller must hold g_protectedMutex. A text is decoded once and its string is not changed
// again, so the pointer stays valid after the lock is released.
const char* DecodedLocked(int32_t index) {
    if (!g_isDecoded[index]) {
        g_decoded[index] = DecodeProtected(index);
        g_isDecoded[index] = true;
    }
    return g_decoded[index].c_str();
}

// ---- text keys ----

std::mutex g_keyMutex;
// Local to the function, so the set exists even when a key is made while other static objects are
// still being set up.
std::unordered_set<NameHash>& RegisteredKeys() {
    static std::unordered_set<NameHash> keys;
    return keys;
}

// ---- localized texts ----

struct Replacement {
    std::string_view from;
    std::string_view to;
};

// The framework's escapes, undone in this order.
constexpr Replacement kReplacements[3] = {{"\\n", "\n"}, {"&amp;", "&"}, {"%%", "%"}};

void ReplaceAll(std::string* text, const Replacement& replacement) {
    size_t at = 0;
    while ((at = text->find(replacement.from, at)) != std::string::npos) {
        text->replace(at, replacement.from.size(), replacement.to);
        // Steps over the inserted text so it is not matched again: "%%%%" becomes "%%", not "%".
        // An empty `from` would match forever.
        at += replacement.to.size();
    }
}

}  // namespace

// The layers below the application read the protected texts through the engine.
const bool kTextsHandedOver = StartupTexts::SetSource(&GetProtectedString);

const char* GetProtectedString(int32_t index) {
    if (!IsProtectedIndex(index)) return "";
    std::lock_guard lock(g_protectedMutex);
    return DecodedLocked(index);
}

// Makes at most one copy per index until the cache is released. If the allocation fails, the slot
// stays null and a later call can try again.
void CacheProtectedText(int32_t index) {
    if (!IsProtectedIndex(index)) return;
    std::lock_guard lock(g_protectedMutex);
    if (g_cached[index] != nullptr) return;
    const char* text = DecodedLocked(index);
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemAllocTaggedAligned(size, &kPlatformHeapTag, kCacheAlignment));
    if (copy == nullptr) return;
    std::memcpy(copy, text, size);
    g_cached[index] = copy;
}

// Null until CacheProtectedText has succeeded for the index; the pointer dies with
// ReleaseProtectedTextCache.
const char* GetCachedProtectedText(int32_t index) {
    if (!IsProtectedIndex(index)) return nullptr;
    std::lock_guard lock(g_protectedMutex);
    return g_cached[index];
}

void ReleaseProtectedTextCache() {
    std::lock_guard lock(g_protectedMutex);
    for (char*& copy : g_cached) {
        if (copy == nullptr) continue;
        // The size is worked out again from the text and must equal the allocated one, so nobody
        // may shorten or lengthen a cached copy.
        MemFreeTagged(copy, std::strlen(copy) + 1, &kPlatformHeapTag, kCacheAlignment);
        copy = nullptr;
    }
}

// Only the name is lowered, so "Overlay.Title" and "overlay.title" give one key. Text beyond the
// capacity is cut before hashing, so long names that differ only past that point share a key. A
// null name gives the bare prefix.
TextKey MakeTextKey(const char* name) {
    TextKey key = {};
    std::strncpy(key.text, kTextKeyPrefix, TextKey::kCapacity - 1);
    size_t length = std::strlen(key.text);
    for (const char* c = name ? name : ""; *c != '\0' && length + 1 < TextKey::kCapacity; ++c) {
        key.text[length++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    key.text[length] = '\0';
    key.hash = HashName64(key.text, length);
    RegisterTextKey(key);
    return key;
}

// False means the hash was already there, as when the same name is made into a key twice.
bool RegisterTextKey(const TextKey& key) {
    std::lock_guard lock(g_keyMutex);
    return RegisteredKeys().insert(key.hash).second;
}

bool IsTextKeyRegistered(NameHash hash) {
    std::lock_guard lock(g_keyMutex);
    return RegisteredKeys().count(hash) != 0;
}

NameHash AppendNameHash(NameHash key, const char* suffix) {
    return suffix != nullptr ? ContinueNameHash(key, suffix) : key;
}

// Only membership counts, so the order of the entries does not matter.
const NameHash kTextVariantKeys[kTextVariantCount] = {
    0x94687d422296f013, 0x4fafdddd1423d605, 0x2f88f2ae50899de8, 0x0e5d5b0696185bc6, 0x0f5a8eafed3b0df1,
    0x278cbd9f6c030314, 0x34155fab7d07c9dc, 0x39d4eecc5b09d244, 0x3d2fb7db5b8920be, 0x7a2ac7b41daa5d6f,
    0x525ffb21628d659a, 0x55d4e8f86cb9764f, 0x720c7c7e4332e5b1, 0x7ca386251d7d8443, 0x8d9753066e04a0f7,
    0xbfb6e393f83d6c63, 0xac586b2beeff3488, 0x94f5710f12305517, 0xa06cf53531b03eee, 0xa5dbc770de121aa2,
    0xb073782e1364751c, 0xbd71a19a01664080, 0xdabe4926f7794180, 0xc232e1fadab4a344, 0xc5578415ed5503c5,
    0xc929e7ef6b1e7345, 0xe1c59b688ca8bab8, 0xf943488a4d0bd8fc,
};

NameHash SelectTextVariant(NameHash* out, NameHash key, TextTable table) {
    *out = key;
    if (table != TextTable::kLocalized && table != TextTable::kLocalizedSecondPart) return *out;
    const FrameState* clock = GetFrameState();
    // Without a frame state, or in any mode but 1, the key goes back unchanged.
    if (clock == nullptr || clock->textVariantMode != 1) return *out;
    for (NameHash listed : kTextVariantKeys) {
        if (listed == key) return *out = AppendNameHash(key, kTextVariantSuffix);
    }
    return *out;
}

PlatformText* GetLocalizedPlatformText(PlatformText* out, const char* name) {
    // This also registers the key, even if no text is found for it.
    const TextKey key = MakeTextKey(name);
    const char* text = FindLocalizedText(key.hash);
    // Cleared before the lookup result is tested, so a reused output cannot keep an old text;
    // found tells a missing text from an empty one.
    out->text.clear();
    out->found = text != nullptr;
    if (text == nullptr) return out;
    out->text = text;
    // Works on the copy and leaves the looked-up text alone: "50%% &amp; up" becomes "50% & up".
    for (const Replacement& replacement : kReplacements) ReplaceAll(&out->text, replacement);
    return out;
}
