// Logging to the host through the function it installs with SetLogCallback.
// Without one, messages are dropped. [any thread]
#pragma once

#include "ffgl/ffgl_abi.h"

namespace ffgl {

void setLogCallback(FFLogCallback callback);
void log(const char* message);

}  // namespace ffgl
