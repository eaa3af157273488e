#pragma once

// Item requests start from their defaults before their callers fill them in.

struct ObjectRequest;

// Two cleared default values, every field cleared and slot index -1; the caller then fills the
// preset, type, count, slot and owner.
void InitDefaultsRecord(ObjectRequest* record);
