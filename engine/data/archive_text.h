#pragma once

// The text form of a keyed archive, for a file: JSON whose object members are named by their
// 64-bit keys in hexadecimal ("0x00000000000000a1"), integers as whole numbers, floats with a
// point or an exponent, booleans, texts and arrays.

#include <cstddef>
#include <string>

#include "engine/data/variant_writer.h"

// Writes the first value written into the writer's document; "" when the writer holds none.
std::string WriteArchiveText(const VariantWriter* writer);

// Reads the text as one document into the (empty) writer, so a cursor at (root, 0) stands on
// it. False, with a line saying why in `why`, when the text does not parse or names a member by
// anything but a 64-bit key in hexadecimal.
bool ReadArchiveText(const char* text, size_t length, VariantWriter* into, std::string* why);
