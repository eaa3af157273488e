#pragma once

// Starting a start entry named by text: "name" or "name@key".

#include <cstddef>
#include <cstdint>
#include <string_view>

// The separator between the entry's name and the key it is started with.
constexpr char kStartNameSeparator = '@';

// Cuts the caller's text at its first '@' (the rest is the second part), looks the first
// part's hash up in the engine's entry table (first, then second search), resets the table
// when asked, and starts the entry with the second part's hash or plainly. False when no
// entry has that name (the caller's text is then still cut), or for a null text.
bool StartByName(char* text, bool reset);

// What starting from a temporary copy came to.
enum class StartCopyResult { NotStarted, Started, NoMemory };

// Runs StartByName(copy, false) on a copy of the text's bytes in a temporary block of its
// length plus one, so the caller's text is neither changed nor read past its length. A null
// text is NotStarted; NoMemory when the temporary block cannot be had (nothing is started).
StartCopyResult TryStartByNameCopy(std::string_view text);
// The same, where a failed temporary allocation is a failed check.
bool StartByNameCopy(std::string_view text);
bool StartByNameCopy(const char* text);

// A remote request as the method registry hands it over: its arguments as texts, the
// method's name first.
struct StartByNameRequest {
    static constexpr int32_t kMaxArguments = 4;
    std::string_view arguments[kMaxArguments];
};

// With more than one argument, starts the entry named by the second (the text argument).
bool StartByNameMethodInvoke(int32_t argumentCount, const StartByNameRequest* request);
