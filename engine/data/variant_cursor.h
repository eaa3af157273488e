#pragma once

// A cursor naming one element of one property-tree node, the way game code reads saved and
// configuration values: the element is read once and cached; typed getters answer a member of
// an object element or the default written at the call. Nothing here allocates.

#include <cstdint>

#include "engine/data/data_loader.h"

// The element's kind as the cursor reports it.
enum VariantTag : uint8_t {
    kVariantInt = 1,
    kVariantFloat = 2,
    kVariantBool = 3,
    kVariantText = 4,
    kVariantArray = 5,
    kVariantObject = 6,
    kVariantNone = 7,  // also what an invalid position gives
};

struct VariantElement {
    uint64_t value;                // the integer, the float's bits, the byte, or the text's address
    uint8_t tag;                   // a VariantTag
    const PropertyTree* children;  // the members or items of an object or array, else null
};

struct VariantCursor {
    const PropertyTree* node;
    int32_t index;
    uint8_t cached;
    VariantElement element;

    static VariantCursor At(const PropertyTree* node, int32_t index) {
        return VariantCursor{node, index, 0, VariantElement{0, kVariantNone, nullptr}};
    }
    // Valid while the node exists and the index lies inside it.
    static bool IsValid(const VariantCursor& cursor);
    // The element at the cursor, read on the first call and kept; tag 7 when invalid.
    static const VariantElement& Current(VariantCursor* cursor);
    // The member under the key of the object element at the cursor; an invalid cursor when the
    // element is no object or has no such member.
    static VariantCursor FindChild(const VariantCursor& cursor, uint64_t key);
    // The integer member under the key of the object element at the cursor; the default for
    // any other kind (a float is not converted), a missing member or an invalid cursor.
    static int64_t GetInt64Or(const VariantCursor& cursor, uint64_t key, int64_t fallback);
    // The boolean or float member under the key, else the default (no kind is converted).
    static bool GetBoolOr(const VariantCursor& cursor, uint64_t key, bool fallback);
    static float GetFloatOr(const VariantCursor& cursor, uint64_t key, float fallback);
    // The number of elements of the array or object element at the cursor; 0 for any other.
    static int32_t Count(const VariantCursor& cursor);
    // Element `index` of the array or object element at the cursor; invalid outside it.
    static VariantCursor ElementAt(const VariantCursor& cursor, int32_t index);
};

// out := VariantCursor::GetInt64Or(cursor, key, fallback); returns out.
int64_t* GetInt64Into(int64_t* out, const VariantCursor& cursor, uint64_t key, int64_t fallback);
