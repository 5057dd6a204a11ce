#pragma once

#include <string>
#include <vector>

// Linux has no drive letters: a drive is a volume a person browses, named by the folder it is
// mounted on. The root folder "/" is always one; the others are the mounted disks, removable
// media and network shares, not the file systems the system keeps for itself.

namespace platform {

// The root folders of the volumes, "/" first and the rest sorted.
std::vector<std::string> Drives();

// The drive that holds `path`: the listed volume whose root is the longest leading part of it.
std::string DriveOf(const std::string& path);

// Makes `drive` the current drive: enters its root folder unless the current folder already
// lies on it. A volume that is no longer there fails with 71 "Disk not ready".
void ChangeDrive(const std::string& drive);

// Tests name the volumes themselves (roots that are plain folders); an empty list undoes it.
// Only in the test programs (platform/seams.h).
void OverrideDrives(std::vector<std::string> roots);

}  // namespace platform
