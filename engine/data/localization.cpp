/*
 * Stores texts under a pair of language and name hash, and converts UTF-8 into wide or UTF-16
 * buffers. One mutex-guarded state holds the texts, the current language and the change callbacks.
 * Lookups use the current language as half of the key, so SetLanguage changes their results
 * without touching the texts, then runs the callbacks. The conversions use no shared state: they
 * decode one character at a time and write it as one or two units.
 */
#include "engine/data/localization.h"

#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

struct State {
    std::mutex mutex;
    std::map<std::pair<std::string, uint64_t>, std::string> texts;
    char language[Localization::kLanguageCapacity] = {};
    std::vector<LanguageChangeCallback> callbacks;
};

// Built on first use so static initialisers elsewhere may register callbacks.
State& S() {
    // Never deleted, so it stays usable while other static objects are being destroyed.
    static State* state = new State();
    return *state;
}

constexpr uint32_t kReplacement = 0xfffd;

// One decoded character and the bytes it took.
struct Decoded {
    uint32_t codePoint;
    int32_t length;
};

bool IsContinuation(uint8_t byte) {
    return (byte & 0xc0) == 0x80;
}

// Decodes the character at `text`. A malformed sequence gives U+FFFD and consumes its
// longest valid beginning (at least one byte), so decoding never runs past a terminator.
Decoded DecodeOne(const uint8_t* text) {
    uint8_t lead = text[0];
    if (lead < 0x80) return {lead, 1};
    int32_t extra = 0;
    uint32_t codePoint = 0;
    uint8_t low = 0x80;  // the range of the second byte that excludes overlong forms and surrogates
    uint8_t high = 0xbf;
    // Lead bytes 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII
    // characters; they end in the replacement branch.
    if (lead >= 0xc2 && lead <= 0xdf) {
        extra = 1;
        codePoint = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        extra = 2;
        codePoint = lead & 0x0f;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        extra = 3;
        codePoint = lead & 0x07;
        if (lead == 0xf0) low = 0x90;
        // Caps the result at U+10FFFF, the highest code point.
        if (lead == 0xf4) high = 0x8f;
    } else {
        return {kReplacement, 1};
    }
    for (int32_t i = 1; i <= extra; ++i) {
        uint8_t byte = text[i];
        bool inRange = i == 1 ? (byte >= low && byte <= high) : IsContinuation(byte);
        // Returns the count of bytes accepted so far, so the offending byte is decoded afresh. For
        // e2 82 41 the check fails at i = 2: two bytes become one U+FFFD and 41 is then read as
        // "A".
        if (!inRange) return {kReplacement, i};
        // Each further byte adds six bits: e2 82 ac goes from 0x2 to 0x82 to 0x20ac.
        codePoint = (codePoint << 6) | (byte & 0x3f);
    }
    return {codePoint, extra + 1};
}

}  // namespace

const char* FindLocalizedText(uint64_t nameHash) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.mutex);
    auto found = s.texts.find({s.language, nameHash});
    return found == s.texts.end() ? nullptr : found->second.c_str();
}

namespace Localization {

void AddText(const char* language, uint64_t nameHash, const char* utf8Text) {
    if (language == nullptr || utf8Text == nullptr) return;
    State& s = S();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.texts[{language, nameHash}] = utf8Text;
}

bool SetLanguage(const char* language) {
    if (language == nullptr || language[0] == '\0') return false;
    // A name as long as the capacity is refused too, since the terminator needs a byte; this is
    // what makes the strcpy below fit.
    if (std::strlen(language) >= static_cast<size_t>(kLanguageCapacity)) return false;
    State& s = S();
    std::vector<LanguageChangeCallback> callbacks;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        // Choosing the current language again succeeds without running the callbacks.
        if (std::strcmp(s.language, language) == 0) return true;
        std::strcpy(s.language, language);
        // Works on a copy, so a callback that registers another one does not change the list being
        // walked. The mutex has to be free by then, as FindLocalizedText locks it too.
        callbacks = s.callbacks;
    }
    // Outside the lock: a callback reads the new language's texts.
    for (LanguageChangeCallback callback : callbacks) callback();
    return true;
}

const char* GetLanguage() {
    return S().language;
}

bool RegisterLanguageChangeCallback(LanguageChangeCallback callback) {
    if (callback == nullptr) return false;
    State& s = S();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (static_cast<int32_t>(s.callbacks.size()) >= kCallbackCapacity) return false;
    for (LanguageChangeCallback known : s.callbacks) {
        // A callback already known is refused, so each runs once per change.
        if (known == callback) return false;
    }
    s.callbacks.push_back(callback);
    return true;
}

int32_t CallbackCount() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.mutex);
    return static_cast<int32_t>(s.callbacks.size());
}

void Reset() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.texts.clear();
    std::memset(s.language, 0, sizeof(s.language));
    // Callbacks go as well, so whoever wants later changes has to register again.
    s.callbacks.clear();
}

}  // namespace Localization

namespace {

template <typename Unit>
int32_t ConvertUtf8(const char* text, Unit* out, int32_t capacity) {
    if (out == nullptr || capacity < 1) return 0;
    int32_t written = 0;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(text != nullptr ? text : "");
    while (*in != 0) {
        Decoded next = DecodeOne(in);
        int32_t units = next.codePoint >= 0x10000 ? 2 : 1;
        // One unit is kept for the terminator, and a pair is written whole or not at all. With
        // capacity 3 and one unit written, a pair would need 3 units where 2 are allowed, so the
        // text ends there.
        if (written + units > capacity - 1) break;
        if (units == 2) {
            // Splits the 20-bit offset into two halves of ten bits. U+1F600 has offset 0xf600,
            // which gives d83d and de00.
            uint32_t offset = next.codePoint - 0x10000;
            out[written++] = static_cast<Unit>(0xd800 + (offset >> 10));
            out[written++] = static_cast<Unit>(0xdc00 + (offset & 0x3ff));
        } else {
            out[written++] = static_cast<Unit>(next.codePoint);
        }
        in += next.length;
    }
    out[written] = 0;
    return written;
}

// The order fixes the ids, as LanguageIdFromName returns the index plus one: "english" is 1 and
// "tchinese" 12. Inserting a name before the end would renumber those after it.
constexpr const char* kLanguageNames[] = {"english",    "french",   "german",   "italian",
                                          "spanish",    "japanese", "korean",   "polish",
                                          "portuguese", "russian",  "schinese", "tchinese"};

}  // namespace

int32_t ConvertUtf8ToWide(const char* text, wchar_t* out, int32_t capacity) {
    return ConvertUtf8(text, out, capacity);
}

int32_t ConvertUtf8ToUtf16(const char* text, char16_t* out, int32_t capacity) {
    return ConvertUtf8(text, out, capacity);
}

int32_t LanguageIdFromName(const char* name, int32_t fallback) {
    if (name == nullptr) return fallback;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kLanguageNames)); ++i) {
        // The comparison is exact, so a name in other letter case gives the fallback.
        if (std::strcmp(name, kLanguageNames[i]) == 0) return i + 1;
    }
    return fallback;
}
