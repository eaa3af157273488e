#pragma once

// The operating-system version check of start-up and its message.

#include <cstdint>

#include "engine/platform/os.h"

// Reads the version record through the system's version routine. False (outputs left
// unset) when the library or the routine is missing.
bool GetOsVersion(uint32_t* major, uint32_t* minor, uint32_t* build);

// The copy of the last version record read.
const OsVersionRecord& GetOsVersionRecordCopy();

// The registry key that names the installed system version.
inline constexpr const wchar_t* kOsVersionRegistryKey = L"SOFTWARE\\System\\CurrentVersion";

// Shows the "system too old" message; its text says more when the registry names a
// different version than the version routine.
void ShowOsVersionMessage();

constexpr uint64_t kOsVersionTitleKey = 0x516b0d17e7105260ull;
constexpr uint64_t kOsVersionTextKey = 0x2efbad39e8545496ull;
constexpr uint64_t kOsVersionMismatchTextKey = 0x55df568ac3a07144ull;
