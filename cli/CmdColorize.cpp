// colorize: both methods.
#include "cli/Cli.h"

int CmdColorize(const TArgs&) { throw std::runtime_error("colorize is not available yet"); }
