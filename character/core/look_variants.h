#pragma once

// The look variants a character wears: the tables its company picks and the look format they
// fill, and the class whose entities bring a table of their own.

#include <cstdint>

#include "engine/world/entity.h"

namespace LookVariants {

// "{name}" is the look name's hash, "{table}" the table picked.
constexpr const char* kFormat = "{name}.{table}";
constexpr const char* kFirstTable = "plain";
constexpr const char* kSecondTable = "watched";  // while the distinguished character is in a state
constexpr const char* kOwnTable = "self";        // company of the self-described class
constexpr const char* kTableA = "special";       // a character the engine marks special
constexpr const char* kTableB = "code16";        // a character of type code 16
constexpr const char* kTableC = "variant";       // a character of the variant class
constexpr const char* kTableD = "other";         // any other character

// The self-described class: entities of its types (registered with this hash as parent)
// bring their own table.
constexpr uint64_t kSelfDescribedTypeHash = HashTypeName("LookSelfDescribed");
ClassDescriptor* SelfDescribedDescriptor();
bool IsSelfDescribed(const WorldEntity* entity);

}  // namespace LookVariants
