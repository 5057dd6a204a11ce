#pragma once

#include <functional>
#include <string>

namespace testing_support {

// Runs `body` in a child process with a private mount namespace, so it can mount a small
// tmpfs or a loop image without touching the host. Returns the body's result (0 = passed),
// -1 when the machine refuses a private namespace, 99 when the child died.
int InPrivateMountNamespace(const std::function<int()>& body);

// Where to make a disk image of `megabytes`: a fresh file in the memory file system /dev/shm
// where it and the machine's free memory have room for all of it, since an image is scratch
// and on the disk each write into it would be written twice; otherwise `name` in the current
// folder. Remove it once mounted: the mount holds it open.
std::string ImagePath(const std::string& name, int megabytes);

// Makes a new ext4 of `megabytes` in an image (see ImagePath) and mounts it at the folder
// `point`, made here; false where the machine cannot. For a private mount namespace.
bool MountExt4(const std::string& image, const std::string& point, int megabytes);

}  // namespace testing_support
