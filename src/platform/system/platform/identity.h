#pragma once

namespace platform {

// The program's version, as every text that names the version shows it.
extern const char* const ProgramVersion;

// The name desktops know the program by: its desktop entry, icons and metadata carry it.
extern const char* const DesktopId;

}  // namespace platform
