#pragma once

// Readers the game build hands the engine for records made from definitions.

// A definition reader the game build installs in the engine; the build never calls it.
void* FillRecordFromDefinition(void* record, const void* definition);
// The field reader of the same kind, handed to the engine in its start-up record.
void* DefinitionFieldReader(void* record, const void* definition);
