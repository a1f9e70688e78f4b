// A colorization request as tintavo-cli runs it.
#pragma once

#include "engine/ColorizeRequest.h"
#include "platform/gr32/GR32.h"

// Runs the request on a thread of its own while this one draws the slow method's progress bar
// (on a terminal only), then prints "Rendered in N ms". Ctrl+C cancels the slow method
// (returns false), a second Ctrl+C ends the tool at once; the fast method is not cancelled,
// the first Ctrl+C ends the tool. Errors of the run are thrown here.
bool ColorizeCli(const TColorizeRequest& request, TBitmap32& result);
