#pragma once

// The program's switches as a user meets them: `game -help` lists each with one line, and an
// argument no start-up phase reads is named in one line before the run goes on. The phases
// still read their own switches; this table only says which ones they read and how.

#include <cstdint>
#include <string>
#include <vector>

// How a phase recognises its switch.
enum class SwitchForm : uint8_t {
    kExact,         // the argument is the text
    kIgnoringCase,  // the argument is the text in any letter case
    kValue,         // the text ends in '=' and the value follows it
    kPrefix,        // the argument starts with the text (its first 8 characters)
    kNumberAfter,   // the text, then the next argument: a number
    kNumberAfterIgnoringCase,
    kWordAfter,  // the text, then the next argument, whatever it is
};

struct SwitchDescription {
    const char* text;
    SwitchForm form;
    const char* value;  // what follows, as the help shows it ("N", "PATH"), or null
    const char* help;
};

// Every switch some phase reads, in the order the help lists them.
const std::vector<SwitchDescription>& SwitchDescriptions();

// True for -help, --help and -h anywhere on the command line.
bool AsksForHelp(int32_t argumentCount, char** arguments);
// The help text: a usage line, then one line per switch.
std::string SwitchHelpText();
// The arguments after the program path that no switch accounts for, in order.
std::vector<std::string> UnknownArguments(int32_t argumentCount, char** arguments);
// One log line for each unknown argument; the run goes on without it.
void ReportUnknownArguments(int32_t argumentCount, char** arguments);
