#pragma once

#include <string>

// Folders of the user's own: home, and where programs keep their settings.

namespace platform {

// The user's home folder: $HOME when it is an absolute path, else the one the user database
// gives.
std::string HomeFolder();

// The folder the user's programs keep their settings in: $XDG_CONFIG_HOME when it is an
// absolute path, ~/.config otherwise.
std::string UserConfigFolder();

// Whether this process may create files in `folder`; false when it does not exist.
bool MayCreateFilesIn(const std::string& folder);

// Whether anything, even a dangling link, has the name `name`.
bool NameExists(const std::string& name);

// Creates `folder` and whatever of its parents is missing, each open to its owner only.
void MakeFolders(const std::string& folder);

}  // namespace platform
