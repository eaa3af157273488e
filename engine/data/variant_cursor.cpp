/*
 * Translates property-tree values into tagged 64-bit words and reads members through them.
 * ReadElement does the translation; Current stores its result in the cursor, while functions
 * taking a const cursor use the stored element or read afresh. The typed getters share one path:
 * FindChild gives a member cursor, Current gives its element, and the tag decides between value
 * and fallback. Failure travels as an invalid cursor that reads as kVariantNone, so the getters
 * need no separate checks.
 */
#include "engine/data/variant_cursor.h"

#include <cstring>

namespace {

// Ignores the cached flag and checks the position before touching the node, so a null node or an
// outside index is fine here.
VariantElement ReadElement(const VariantCursor& cursor) {
    if (!VariantCursor::IsValid(cursor)) return VariantElement{0, kVariantNone, nullptr};
    const PropertyValue* value = cursor.node->At(static_cast<size_t>(cursor.index));
    switch (value->kind) {
        case PropertyKind::kInt:
            // A negative integer goes through the unsigned word and comes back unchanged when
            // GetInt64Or casts it back.
            return VariantElement{static_cast<uint64_t>(value->intValue), kVariantInt, nullptr};
        case PropertyKind::kFloat: {
            // Narrowed to 32 bits first, so the word carries a float's pattern: 1.5 becomes
            // 0x3FC00000 in the low half.
            const float single = static_cast<float>(value->floatValue);
            uint32_t bits = 0;
            std::memcpy(&bits, &single, sizeof bits);
            return VariantElement{bits, kVariantFloat, nullptr};
        }
        case PropertyKind::kBool:
            return VariantElement{value->boolValue ? 1u : 0u, kVariantBool, nullptr};
        case PropertyKind::kText:
            // The word is an address inside the tree's own string, so it is good only as long as
            // that value lives unchanged.
            return VariantElement{reinterpret_cast<uint64_t>(value->text.c_str()), kVariantText, nullptr};
        case PropertyKind::kList:
            return VariantElement{reinterpret_cast<uint64_t>(value->tree), kVariantArray, value->tree};
        case PropertyKind::kTree:
            return VariantElement{reinterpret_cast<uint64_t>(value->tree), kVariantObject, value->tree};
        case PropertyKind::kNone:
            break;
    }
    return VariantElement{0, kVariantNone, nullptr};
}

}  // namespace

bool VariantCursor::IsValid(const VariantCursor& cursor) {
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one.
    return cursor.node != nullptr && cursor.index >= 0 &&
           static_cast<size_t>(cursor.index) < cursor.node->Count();
}

const VariantElement& VariantCursor::Current(VariantCursor* cursor) {
    // Once set, the flag makes the stored element final: changing node or index afterwards does
    // not cause another read. Use At to get a fresh cursor.
    if (cursor->cached == 0) {
        cursor->cached = 1;
        cursor->element = ReadElement(*cursor);
    }
    return cursor->element;
}

VariantCursor VariantCursor::FindChild(const VariantCursor& cursor, uint64_t key) {
    // The cursor is const, so an uncached element is read here without being stored.
    const VariantElement element = cursor.cached != 0 ? cursor.element : ReadElement(cursor);
    // Arrays also have children, but their items are not members, so the tag is tested and not
    // just the pointer.
    if (element.tag != kVariantObject || element.children == nullptr) return At(nullptr, -1);
    return At(element.children, element.children->IndexOf(key));
}

int64_t VariantCursor::GetInt64Or(const VariantCursor& cursor, uint64_t key, int64_t fallback) {
    VariantCursor member = FindChild(cursor, key);
    const VariantElement& element = Current(&member);
    // A missing member, a wrong kind and an invalid cursor all arrive here as a tag other than
    // kVariantInt.
    return element.tag == kVariantInt ? static_cast<int64_t>(element.value) : fallback;
}

int64_t* GetInt64Into(int64_t* out, const VariantCursor& cursor, uint64_t key, int64_t fallback) {
    *out = VariantCursor::GetInt64Or(cursor, key, fallback);
    return out;
}

bool VariantCursor::GetBoolOr(const VariantCursor& cursor, uint64_t key, bool fallback) {
    VariantCursor member = FindChild(cursor, key);
    const VariantElement& element = Current(&member);
    return element.tag == kVariantBool ? element.value != 0 : fallback;
}

float VariantCursor::GetFloatOr(const VariantCursor& cursor, uint64_t key, float fallback) {
    VariantCursor member = FindChild(cursor, key);
    const VariantElement& element = Current(&member);
    // An integer member gives the fallback too: a stored 2 is not read as 2.0.
    if (element.tag != kVariantFloat) return fallback;
    const auto bits = static_cast<uint32_t>(element.value);
    float single = 0.0f;
    std::memcpy(&single, &bits, sizeof single);
    return single;
}

namespace {

// Unlike FindChild this accepts arrays as well as objects, so Count and ElementAt can walk both by
// position.
const PropertyTree* ContainerOf(const VariantCursor& cursor) {
    const VariantElement element = cursor.cached != 0 ? cursor.element : ReadElement(cursor);
    const bool container = element.tag == kVariantArray || element.tag == kVariantObject;
    return container ? element.children : nullptr;
}

}  // namespace

int32_t VariantCursor::Count(const VariantCursor& cursor) {
    const PropertyTree* children = ContainerOf(cursor);
    return children != nullptr ? static_cast<int32_t>(children->Count()) : 0;
}

VariantCursor VariantCursor::ElementAt(const VariantCursor& cursor, int32_t index) {
    const PropertyTree* children = ContainerOf(cursor);
    // An outside index gives a cursor with no node, so further steps from it also end in defaults.
    if (children == nullptr || index < 0 || static_cast<size_t>(index) >= children->Count())
        return At(nullptr, -1);
    return At(children, index);
}
