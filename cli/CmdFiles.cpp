// convert, pack and unpack.
#include "cli/Cli.h"

int CmdConvert(const TArgs&) { throw std::runtime_error("convert is not available yet"); }
int CmdPack(const TArgs&) { throw std::runtime_error("pack is not available yet"); }
int CmdUnpack(const TArgs&) { throw std::runtime_error("unpack is not available yet"); }
