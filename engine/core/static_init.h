#pragma once

// One-time construction of a function-local static shared between threads:
//   static uint8_t guard; static Storage storage;
//   if (StaticInitGuardBegin(&guard)) { construct in storage; StaticInitGuardEnd(&guard); }
// Begin returns true to exactly one caller, which must construct and then call End;
// the others wait until End and then get false.

#include <cstdint>

bool StaticInitGuardBegin(uint8_t* guard);
void StaticInitGuardEnd(uint8_t* guard);
