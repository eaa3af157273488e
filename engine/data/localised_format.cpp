/*
 * Produces the digits lowest first in a scratch buffer, then copies them out in reverse with the
 * separator between groups, passing every byte through one bounded helper.
 */
#include "engine/data/localised_format.h"

#include <cstring>

#include "engine/data/localization.h"

namespace {

constexpr int32_t kGroupDigits = 3;
// Enough for the 19 digits of an int64 and a sign.
constexpr int32_t kDigitCapacity = 20;

}  // namespace

namespace LocalisedFormat {

int32_t FormatInt(char* out, int32_t capacity, uint64_t formatKey, int64_t value) {
    if (out == nullptr || capacity < 1) return 0;
    // The magnitude in unsigned arithmetic: negating the lowest int64 would overflow.
    uint64_t magnitude =
        value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char digits[kDigitCapacity];
    int32_t digitCount = 0;
    // The body runs once even for zero, which therefore gives "0".
    do {
        digits[digitCount++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    const char* separator = FindLocalizedText(formatKey);
    const size_t separatorLength = separator != nullptr ? std::strlen(separator) : 0;
    int32_t length = 0;
    auto put = [&](const char* bytes, size_t count) {
        // Stopping at capacity - 1 keeps the last byte for the terminator.
        for (size_t i = 0; i < count && length < capacity - 1; ++i) out[length++] = bytes[i];
    };
    if (value < 0) put("-", 1);
    for (int32_t i = digitCount - 1; i >= 0; --i) {
        put(&digits[i], 1);
        // For 1234567 a separator follows the digits at i = 6 and i = 3, giving 1, 234 and 567; i
        // > 0 prevents one after the last digit.
        if (i > 0 && i % kGroupDigits == 0) put(separator, separatorLength);
    }
    out[length] = '\0';
    return length;
}

}  // namespace LocalisedFormat
