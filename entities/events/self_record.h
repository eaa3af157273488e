#pragma once

// The record a method native's self object carries: the object held by its first argument.

struct NamedMessage;

// Null for a null object or one without arguments; else the object of argument 0.
void* GetSelfRecord(const NamedMessage* object);
