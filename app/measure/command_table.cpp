// The run's command words, registered in this order before main: the registry keeps them in
// the order of these registrars, which is the order a script's words are matched in.

#include "app/measure/command_registry.h"
#include "app/measure/route_script.h"
#include "app/measure/run_commands.h"
#include "app/measure/run_reports.h"

namespace {

const CommandRegistrar kNewRunName{"newrun", &NewRunNameCommand};
const CommandRegistrar kReport2{"report", &MemoryReport2Command};
const CommandRegistrar kReport3{"report3", &MemoryReport3Command};
const CommandRegistrar kSkip{"skip", &SkipCommand};
const CommandRegistrar kLoopEnd{"loopend", &LoopEndCommand};
const CommandRegistrar kLoopBegin{"loop", &LoopBeginCommand};
const CommandRegistrar kIterateEnd{"iterend", &IterateEndCommand};
const CommandRegistrar kIterateBegin{"iterate", &IterateBeginCommand};
const CommandRegistrar kTimedEnd{"timedend", &TimedEndCommand};
const CommandRegistrar kTimedBegin{"timed", &TimedBeginCommand};
const CommandRegistrar kRoute{"route", &RouteScriptCommand};
const CommandRegistrar kVisitListEntry{"visit", &VisitListEntryCommand};
const CommandRegistrar kEnd{"end", &EndScriptCommand};
const CommandRegistrar kGoTo2{"goto", &GoToLocation2Command};
const CommandRegistrar kGoTo3{"goto3", &GoToLocation3Command};
WorkerCommandRegistrar g_worker{"worker"};
const CommandRegistrar kLocationReset{"reset", &LocationResetCommand};
const CommandRegistrar kReadText{"text", &ReadTextCommand};
const CommandRegistrar kStop{"stop", &EndScriptCommand};
const CommandRegistrar kFinish{"finish", &EndScriptCommand};
const CommandRegistrar kQuit{"quit", &EndScriptCommand};
const CommandRegistrar kFourthName{"name4", &SetFourthNameCommand};
const CommandRegistrar kExit{"exit", &EndScriptCommand};

}  // namespace

WorkerCommandRegistrar* GetWorkerRegistrar() {
    return &g_worker;
}
