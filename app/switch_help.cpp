/*
 * Describes the command line in one table and derives two things from it: the help text and the
 * list of arguments that match no entry. An argument is compared with the entries in table order
 * by the rule its form names, and a matching entry then decides whether the argument after it
 * belongs to it as well. The help prints the entries that have a help text, in the same order.
 * Nothing here acts on a switch, so the table has to be kept in step with the phases that do.
 */
#include "app/switch_help.h"

#include <cstdio>

#include "engine/core/command_line.h"
#include "engine/core/log.h"

namespace {

using Form = SwitchForm;

// The order is the help's: what a user needs first, then the developer and engine switches.
const std::vector<SwitchDescription> kSwitches = {
    {"-engineframes=", Form::kValue, "N",
     "end the run after N frames (without it the run goes on until quit)"},
    {"-datapath=", Form::kValue, "PATH",
     "read the program's data from PATH instead of the data directory it finds"},
    {"-startupdata=", Form::kValue, "NAME", "read the start-up data from NAME.json in the data directory"},
    {"-startentry=", Form::kValue, "NAME", "start the named start entry instead of the start-up data's"},
    {"-framestep=", Form::kValue, "S",
     "give every frame S seconds (above 0, at most 1) of game time, so a run repeats exactly"},
    {"-sessionmode=", Form::kValue, "N", "run the session in mode N (0 to 6) instead of the start-up data's"},
    {"-rpcport=", Form::kValue, "PORT", "open the JSON-RPC endpoint on 127.0.0.1:PORT (0: a free port)"},
    {"-initonly", Form::kExact, nullptr, "start up, build nothing and stop"},
    {"-strictstart", Form::kExact, nullptr, "stop with a message when the engine cannot start"},
    {"-workers", Form::kNumberAfter, "N", "run the job system with at most N workers"},
    {"-noloadingscreen", Form::kExact, nullptr, "start without the loading screen"},
    {"-help", Form::kExact, nullptr, "print this list and stop (also --help and -h)"},
    {"--help", Form::kExact, nullptr, nullptr},
    {"-h", Form::kExact, nullptr, nullptr},
    {"-startname=", Form::kValue, "NAME", "start the named entry as well (may be given again)"},
    {"-secondname=", Form::kValue, "NAME", "start the named entry in the second group (may be given again)"},
    {"-request=", Form::kValue, "NAME", "make the named start request (may be given again)"},
    {"-reducedmode", Form::kIgnoringCase, nullptr, "build the game in its reduced mode"},
    {"-nopreset", Form::kIgnoringCase, nullptr, "build the game without its preset"},
    {"-spawnatstart", Form::kIgnoringCase, nullptr, "spawn the start entry's objects at once"},
    {"-alwaysload", Form::kIgnoringCase, nullptr, "load the start entry even when it is loaded already"},
    {"-warmup", Form::kIgnoringCase, nullptr, "warm the game up before the first frame"},
    {"-secondpool", Form::kNumberAfterIgnoringCase, "N", "give the job system's second pool N workers"},
    {"-nolauncher", Form::kExact, nullptr, "start without the launcher (the default)"},
    {"-launcher", Form::kExact, nullptr, "start as the launcher would"},
    {"-platforma", Form::kExact, nullptr, "take the first platform path"},
    {"-platformb", Form::kExact, nullptr, "take the second platform path"},
    {"-platformc", Form::kExact, nullptr, "take the third platform path"},
    {"-runmodeoff", Form::kExact, nullptr, "clear the first run-mode flag"},
    {"-startupmemory", Form::kExact, nullptr, "report the start-up memory in detail"},
    {"-capture", Form::kPrefix, nullptr, "start in capture mode (any switch starting -capture)"},
    {"-devtools", Form::kExact, nullptr, "turn the developer tools on"},
    {"-nodevtools", Form::kExact, nullptr, "keep the developer tools off, even with -devtools"},
    {"-devname", Form::kExact, nullptr, "use the developer name"},
    {"-devoverlay", Form::kExact, nullptr, "show the developer overlay"},
    {"-devswitch", Form::kExact, nullptr, "set the developer switch"},
    {"-logsize", Form::kPrefix, "N", "set the log size to the number after it"},
    {"-logsync", Form::kPrefix, nullptr, "write the log synchronously"},
    {"-latelog", Form::kExact, nullptr, "hold the log output until start-up is done"},
    {"-logafterstart", Form::kExact, nullptr, "the same as -latelog"},
    {"-echo", Form::kExact, nullptr, "echo the log to the console"},
    {"-logfiles", Form::kExact, nullptr, "add the two log file outputs"},
    {"-logpipe", Form::kPrefix, nullptr, "add the log pipe output"},
    {"-lognet", Form::kExact, nullptr, "add the network log output"},
    {"-logremote", Form::kExact, nullptr, "the same as -lognet"},
    {"-logdisk", Form::kPrefix, nullptr, "add the disk log output"},
    {"-logheap", Form::kPrefix, nullptr, "move log memory into the heap region"},
    {"-option", Form::kWordAfter, "VALUE", "an option value for a later phase"},
    {"-settinga", Form::kIgnoringCase, nullptr, "engine setting A on (-nosettinga: off)"},
    {"-nosettinga", Form::kIgnoringCase, nullptr, nullptr},
    {"-settingb", Form::kIgnoringCase, nullptr, "engine setting B on"},
    {"-settingc", Form::kIgnoringCase, nullptr, "engine setting C on (-nosettingc: off)"},
    {"-nosettingc", Form::kIgnoringCase, nullptr, nullptr},
    {"-settingd", Form::kIgnoringCase, nullptr, "engine setting D on"},
    {"-settinge", Form::kIgnoringCase, nullptr, "engine settings E to J on, one switch each (-settingf ...)"},
    {"-settingf", Form::kIgnoringCase, nullptr, nullptr},
    {"-settingg", Form::kIgnoringCase, nullptr, nullptr},
    {"-settingh", Form::kIgnoringCase, nullptr, nullptr},
    {"-settingi", Form::kIgnoringCase, nullptr, nullptr},
    {"-settingj", Form::kIgnoringCase, nullptr, nullptr},
    {"-settingk", Form::kIgnoringCase, nullptr, "engine setting K on"},
    {"-settingl", Form::kIgnoringCase, nullptr, "engine setting L on"},
    {"-settingm", Form::kIgnoringCase, nullptr, "engine setting M on"},
    {"-preset", Form::kIgnoringCase, nullptr, "apply the engine settings preset"},
    {"-singleentry", Form::kIgnoringCase, nullptr, "start a single entry (-nosingleentry: not)"},
    {"-nosingleentry", Form::kIgnoringCase, nullptr, nullptr},
    {"-enginepair", Form::kIgnoringCase, nullptr, "turn the engine pair on"},
    {"-language", Form::kIgnoringCase, nullptr, "use the English language texts"},
    {"-display1", Form::kIgnoringCase, nullptr, "use the first display"},
    {"-display2", Form::kIgnoringCase, nullptr, "use the second display"},
    {"-gpuadapter=", Form::kValue, "NAME", "report the GPU adapter as NAME"},
    {"-gpuvendor=", Form::kValue, "ID", "report the GPU vendor as ID"},
    {"-gpufixed", Form::kExact, nullptr, "report a fixed GPU"},
    {"-gpunodevice", Form::kExact, nullptr, "report no GPU device"},
};

// The prefix entries, from "-capture" to "-logheap", are all eight characters long, so comparing
// eight covers the whole text and "-logsize64" still matches "-logsize". An entry of another
// length would need a length of its own.
constexpr size_t kPrefixLength = 8;

// Applies the comparison that the entry's form asks for. The forms that use a following argument
// are matched by their own text here; the argument after them is left to TakesNextArgument.
bool Matches(const SwitchDescription& description, const char* argument) {
    switch (description.form) {
        case Form::kExact:
        case Form::kNumberAfter:
        case Form::kWordAfter:
            return Switch::Is(argument, description.text);
        case Form::kIgnoringCase:
        case Form::kNumberAfterIgnoringCase:
            return Switch::IsIgnoringCase(argument, description.text);
        case Form::kValue:
            return Switch::ValueAfter(argument, description.text) != nullptr;
        case Form::kPrefix:
            return Switch::StartsWith(argument, description.text, kPrefixLength);
    }
    // The cases cover all the forms; this line answers for a value outside the enumeration.
    return false;
}

// Whether the switch uses the argument after it. A prefix switch with a value takes it only
// when it is a number, as the log size does.
bool TakesNextArgument(const SwitchDescription& description, const char* next) {
    // ParseInt32 needs somewhere to write; the number itself is not used, only whether one was
    // read.
    int32_t number = 0;
    switch (description.form) {
        case Form::kNumberAfter:
        case Form::kNumberAfterIgnoringCase:
        case Form::kWordAfter:
            // As the last argument such a switch has nothing after it to take, yet it still counts
            // as known.
            return next != nullptr;
        case Form::kPrefix:
            // In "-logsize 64" the 64 belongs to the switch, but in "-logsize -echo" the second
            // argument is no number and is checked on its own. Prefix entries without a value
            // text, such as "-capture", never take the next argument.
            return description.value != nullptr && Switch::ParseInt32(next, &number);
        // The remaining forms are complete in one argument; a kValue switch carries its value
        // after the '='.
        default:
            return false;
    }
}

// Gives the first entry that matches, or null when none does. The pointer leads into the constant
// table, so it stays good after the call.
const SwitchDescription* Find(const char* argument) {
    for (const SwitchDescription& description : kSwitches) {
        if (Matches(description, argument)) return &description;
    }
    return nullptr;
}

// Needs an entry with a help text, which SwitchHelpText makes sure of. The value is joined
// straight on after an '=' and with a space otherwise: "-datapath=PATH", but "-workers N".
std::string HelpLine(const SwitchDescription& description) {
    std::string name = description.text;
    if (description.value != nullptr) {
        if (description.form != Form::kValue) name += ' ';
        name += description.value;
    }
    char line[256];
    // The name is padded to 24 characters, so "-engineframes=N" with its 15 gets 9 spaces and the
    // help texts line up; a longer name is not cut but pushes its text to the right. A line beyond
    // 255 characters would be cut and lose its line break.
    std::snprintf(line, sizeof(line), "  %-24s %s\n", name.c_str(), description.help);
    return line;
}

}  // namespace

// The table is filled during static initialisation, so another source file's static initialiser
// must not count on it being ready.
const std::vector<SwitchDescription>& SwitchDescriptions() {
    return kSwitches;
}

// The three spellings are written out here as well as in the table, so a new one has to be added
// in both places to be listed and to work.
bool AsksForHelp(int32_t argumentCount, char** arguments) {
    const CommandLine line(argumentCount, arguments);
    return line.HasSwitch("-help") || line.HasSwitch("--help") || line.HasSwitch("-h");
}

std::string SwitchHelpText() {
    std::string text =
        "usage: game [switch ...]\n"
        "Runs the game headlessly with the data beside the program; it ends when asked to quit\n"
        "(SIGINT, SIGTERM) or after -engineframes frames. Switches:\n";
    for (const SwitchDescription& description : kSwitches) {
        // Entries without a help text, such as "--help" or "-nosettinga", are known switches that
        // another entry's line already mentions.
        if (description.help != nullptr) text += HelpLine(description);
    }
    return text;
}

std::vector<std::string> UnknownArguments(int32_t argumentCount, char** arguments) {
    const CommandLine line(argumentCount, arguments);
    std::vector<std::string> unknown;
    // Index 0 is the program path, which is not a switch.
    for (int32_t i = 1; i < line.Count(); ++i) {
        const char* argument = line.At(i);
        if (argument == nullptr) continue;
        const SwitchDescription* description = Find(argument);
        if (description == nullptr) {
            // An unknown argument claims nothing after it, so "-foo 5" gives two entries, "-foo"
            // and "5".
            unknown.emplace_back(argument);
            continue;
        }
        // Steps over the argument the switch uses. With "game -workers 4 extra", index 1 matches
        // and takes the 4, the loop goes on at index 3, and only "extra" is reported.
        if (TakesNextArgument(*description, line.At(i + 1))) ++i;
    }
    return unknown;
}

void ReportUnknownArguments(int32_t argumentCount, char** arguments) {
    // The returned list lives until the loop ends, so the text handed to the log stays valid
    // during the call.
    for (const std::string& argument : UnknownArguments(argumentCount, arguments)) {
        LogWarning("unknown switch \"%s\" is ignored; game -help lists the switches", argument.c_str());
    }
}
