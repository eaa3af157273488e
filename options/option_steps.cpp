#include "options/option_steps.h"

void OptionFrameStep(void* /*globalRecord*/) {}
