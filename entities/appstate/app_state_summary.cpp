// The run's line on service 0: what the engine asked it and what it answered, the modifiers it
// gave spawned entities and the owners they registered.

#include "engine/core/run_summary.h"
#include "engine/world/app_questions.h"

namespace {

const RunSummary::Registration kServiceZeroSummary{"service 0", &AppQuestions::Describe};

}  // namespace
