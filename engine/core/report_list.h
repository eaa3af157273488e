#pragma once

// Diagnostic reports: handlers filed under a 64-bit name hash that append their lines to a
// report text. A developer asks for one report by name, or for every one in filing order.

#include <cstdint>

#include "engine/core/fixed_string.h"

// Appends the report's lines to `text`; `context` is what the asker passes along.
using ReportHandler = void (*)(void* context, FixedString* text);

namespace ReportList {

constexpr int32_t kCapacity = 32;

// Files the handler under the key; false when the key is taken or the list is full.
bool Register(uint64_t key, ReportHandler handler);
// Runs the report filed under the key into `text`; false when none is.
bool Run(uint64_t key, void* context, FixedString* text);
// Runs every report in filing order; returns how many ran.
int32_t RunAll(void* context, FixedString* text);
int32_t Count();

}  // namespace ReportList
