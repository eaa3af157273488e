#pragma once

// The vocabulary of a measurement run: a fixed table of command words, each with the handler
// that executes it. A script is a text of commands, each a word, white space and its
// arguments, ended by a separator; the table is filled before main and only read afterwards.

#include <cstdint>

// Takes the command's first character inside the script; answers where the script goes on:
// the next command, an earlier position to jump back to, or null to end the script.
using CommandHandler = const char* (*)(const char* text);

struct CommandEntry {
    const char* name;
    CommandHandler handler;
};

struct CommandRegistry {
    static constexpr uint32_t kCapacity = 32;
    CommandEntry entries[kCapacity];
    uint32_t count;
};

// The characters that end a command. Every script line, written or generated, ends with one.
constexpr const char* kCommandSeparators = "\n\r";

CommandRegistry* GetCommandRegistry();

// Appends the command; a registration past the capacity is a failed check and changes nothing.
// Answers the registrar it was given.
void* RegisterCommand(void* registrar, const char* name, CommandHandler handler);

// The next command after the one at text: past the first separator (never the first
// character) and the white space after it; null when no separator follows.
const char* NextCommand(const char* text);

// Executes the command at text and answers where the script goes on. Empty text and comments
// ("#", ";") are passed over; an unknown word logs one line and is passed over.
const char* DispatchCommand(const char* text);

// Reads a command's arguments with a scan format from its own line only (up to its first
// separator), so a missing argument is never taken from the next command. Answers the
// fields read, as the C library's scan does.
int ScanCommandLine(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// One static object per command: registering is its construction.
struct CommandRegistrar {
    CommandRegistrar(const char* name, CommandHandler handler) { RegisterCommand(this, name, handler); }
};
