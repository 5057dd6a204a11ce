#include "platform/identity.h"

namespace platform {

// Both come from the build, which has them once for the program and its installed files.
const char* const ProgramVersion = PELBO_VERSION;
const char* const DesktopId = PELBO_DESKTOP_ID;

}  // namespace platform
