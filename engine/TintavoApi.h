// Binding of the colour-conversion and matrix library (extlib/tintavoapi): its C functions
// are called as they are; see tintavoapi.h for their contracts.
#pragma once

#include "tintavoapi/tintavoapi.h"
