#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "support/mount_namespace.h"
#include "support/temp_folder.h"

// The drives are "/" and the volumes a person browses, read from the kernel's mount table.
// This test mounts a small ext4 in a private mount namespace, under names that are not
// text, and watches the list follow each mount and unmount.

namespace {

using Names = std::vector<std::string>;

constexpr int kNoMount = 100;

// The drives inside the given folders, in the list's order. Other processes mount and unmount
// devices meanwhile (the benchmark does, beside these tests), and a volume of theirs whose mount
// point they remove is taken out of this namespace too: only a test's own places are compared.
Names Inside(const Names& folders) {
    Names inside;
    for (const auto& drive : platform::Drives()) {
        if (std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
                return drive.rfind(folder + "/", 0) == 0;
            })) {
            inside.push_back(drive);
        }
    }
    return inside;
}

TEST(MountedVolumes, FollowEachMountAndUnmountByTheirBytes) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to mount a file system";
    }
    ASSERT_EQ(std::system("command -v mkfs.ext4 >/dev/null"), 0)
        << "mkfs.ext4 is missing: ./scripts/test installs it (Debian package e2fsprogs)";
    testing_support::TempFolder folder;
    const std::string volume = folder.Path() + "/vol";
    // Blanks, which the table writes as escapes, one of them last; digits, which are no escape
    // unless a backslash leads them; and a byte that is no UTF-8.
    const std::string odd = folder.Path() + "/caf\xe9 1234 ";
    const std::string part = folder.Path() + "/part";
    platform::Drives();  // a reading of this process's table, which the child must not reuse
    const int result = testing_support::InPrivateMountNamespace([&]() -> int {
        if (platform::Drives().front() != "/" || !Inside({folder.Path()}).empty()) {
            return 5;
        }
        if (!testing_support::MountExt4("vol.img", "vol", 16)) {
            return kNoMount;
        }
        std::filesystem::create_directory(odd);
        std::filesystem::create_directory(part);
        std::filesystem::create_directory("vol/inside");
        // The volume's root under a second name is a volume; a folder inside it is not.
        if (::mount(volume.c_str(), odd.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount("vol/inside", part.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return kNoMount;
        }
        if (Inside({folder.Path()}) != Names{odd, volume}) {  // "c" sorts before "v"
            return 1;
        }
        if (platform::DriveOf(part + "/x") != "/" || platform::DriveOf(odd + "/x") != odd) {
            return 2;
        }
        if (::umount(part.c_str()) != 0 || ::umount(odd.c_str()) != 0) {
            return kNoMount;
        }
        if (Inside({folder.Path()}) != Names{volume}) {
            return 3;
        }
        return ::umount(volume.c_str()) == 0 && Inside({folder.Path()}).empty() ? 0 : 4;
    });
    if (result == -1 || result == kNoMount) {
        GTEST_SKIP() << "this machine refuses a loop-mounted ext4 in a private mount namespace";
    }
    EXPECT_EQ(result, 0) << "1 mounts not listed as they came, 2 a path given the wrong drive, "
                            "3 unmounted names still listed, 4 the list not back as before, "
                            "5 a list without the root first, or with the test's folder in it";
}

// What a person browses: file systems of a device and network shares, outside the system's own
// places, but none of the images the system mounts for itself. tmpfs takes any source name, so it
// stands in for each kind; /run is a private tmpfs here, so the host's stays as it is.
TEST(MountedVolumes, AreTheDevicesAPersonBrowsesOutsideTheSystemsPlaces) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    testing_support::TempFolder folder;
    struct Mount {
        std::string point;
        const char* source;
        const char* type;
        bool listed;
    };
    const std::string here = folder.Path();
    const std::vector<Mount> mounts = {
        {here + "/disk", "/dev/pelbo-disk", "tmpfs", true},
        {here + "/memory", "tmpfs", "tmpfs", false},  // no device behind it
        {"/run/media/stick", "/dev/pelbo-stick", "tmpfs", true},
        {"/run/other", "/dev/pelbo-run", "tmpfs", false},
    };
    const int result = testing_support::InPrivateMountNamespace([&]() -> int {
        if (::mount("tmpfs", "/run", "tmpfs", 0, nullptr) != 0) {
            return kNoMount;
        }
        Names listed;
        for (const auto& m : mounts) {
            std::filesystem::create_directories(m.point);
            if (::mount(m.source, m.point.c_str(), m.type, 0, nullptr) != 0) {
                return kNoMount;
            }
            if (m.listed) {
                listed.push_back(m.point);
            }
        }
        std::sort(listed.begin(), listed.end());
        return Inside({here, "/run"}) == listed ? 0 : 1;
    });
    if (result == -1 || result == kNoMount) {
        GTEST_SKIP() << "this machine refuses mounts in a private mount namespace";
    }
    EXPECT_EQ(result, 0) << "the list holds other volumes than a person browses";
}

}  // namespace
