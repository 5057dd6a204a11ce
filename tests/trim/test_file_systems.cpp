#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/copy_plan.h"
#include "platform/errors.h"
#include "platform/faults.h"
#include "support/dialogs.h"
#include "support/errors.h"
#include "support/log_lines.h"
#include "support/mount_namespace.h"
#include "support/temp_folder.h"
#include "trim/ahead_copies.h"
#include "trim/restore_backup.h"
#include "trim/run_folder.h"
#include "trim/trim.h"

// The trim on every kind of disk a person may plug in or a machine may hold: the kernel's own
// file systems, those Debian reaches only through FUSE drivers (exFAT, NTFS, FAT), an overlay
// whose files lie in its lower layer, and a read-only mount. Each is made afresh in a private
// mount namespace. Where one cannot be made, the test fails and says why.

namespace {

using platform::faults::Step;
using testing_support::ErrorOf;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

constexpr int kCannotMount = 101;  // 100: InPrivateMountNamespace found no namespace
constexpr int kProblems = 1;
constexpr int kChildDied = 99;  // InPrivateMountNamespace: the child did not end by itself

// How one kind of file system is made, with the folder of the test current: `before` makes it
// and mounts it at "fs" (or prepares what `after` mounts there), the test's files are then
// written into "fs", and `after` finishes the mount.
struct FileSystem {
    const char* name;
    std::vector<std::pair<const char*, const char*>> tools;  // command, Debian package
    bool fuse;
    const char* before;
    const char* after;
    bool readOnly = false;
    bool renamesKeepTimes = true;  // fusefat gives a file it renames the time of the rename
    // fusefat refuses (EPERM) a write at the end of a file it has closed, so a log of an
    // earlier trim there cannot take another line.
    bool growsClosedFiles = true;
    // Whether its files keep the mark of the program's hidden files (an access time to the
    // nanosecond, in 1970), by which a leftover is told from a file of the user's: where they
    // do not, a killed trim's hidden file stays, and the next trim writes under another name.
    bool keepsMark = true;
    bool exchanges = true;  // swaps two names in one step (renameat2 with RENAME_EXCHANGE)
};

void PrintTo(const FileSystem& fs, std::ostream* out) {
    *out << fs.name;
}

constexpr int kLargestImage = 320;  // MiB, that of XFS, which wants 300 at least

constexpr const char* kExt4 =
    "truncate -s 128M \"$IMG\" && mkfs.ext4 -q -F \"$IMG\" && mount -o loop \"$IMG\" fs";

const FileSystem kFileSystems[] = {
    {"ext4", {{"mkfs.ext4", "e2fsprogs"}}, false, kExt4, ""},
    {"xfs",
     {{"mkfs.xfs", "xfsprogs"}},
     false,
     "truncate -s 320M \"$IMG\" && mkfs.xfs -q -f \"$IMG\" && mount -o loop \"$IMG\" fs",
     ""},
    {"btrfs",
     {{"mkfs.btrfs", "btrfs-progs"}},
     false,
     // 256M: a small btrfs keeps much of its room for its own metadata.
     "truncate -s 256M \"$IMG\" && mkfs.btrfs -q -f \"$IMG\" && mount -o loop \"$IMG\" fs",
     ""},
    {"tmpfs", {}, false, "mount -t tmpfs -o size=128m tmpfs fs", ""},
    // exfat-fuse run by root wants a block device: a loop device, let go once mounted.
    {"exfat",
     {{"mkfs.exfat", "exfatprogs"}, {"mount.exfat-fuse", "exfat-fuse"}},
     true,
     "truncate -s 128M \"$IMG\" && mkfs.exfat \"$IMG\" && d=$(losetup -f --show \"$IMG\") && "
     "{ mount.exfat-fuse \"$d\" fs; r=$?; losetup -d \"$d\"; exit $r; }",
     "",
     false,
     true,
     true,
     false,
     false},
    {"ntfs",
     {{"mkntfs", "ntfs-3g"}, {"ntfs-3g", "ntfs-3g"}},
     true,
     "truncate -s 128M \"$IMG\" && mkntfs -q -F -f \"$IMG\" && ntfs-3g \"$IMG\" fs",
     "",
     false,
     true,
     true,
     false,
     false},
    {"fat",
     {{"mkfs.fat", "dosfstools"}, {"fusefat", "fusefat"}},
     true,
     "truncate -s 128M \"$IMG\" && mkfs.fat \"$IMG\" && fusefat -o rw+ \"$IMG\" fs",
     "",
     false,
     false,
     false,
     false,
     false},
    // The files are written into "fs" before the overlay is mounted over it as its lower layer.
    {"overlay_lower_layer",
     {},
     false,
     "mkdir up && mount -t tmpfs tmpfs up && mkdir up/upper up/work",
     "mount -t overlay overlay -o lowerdir=\"$PWD/fs\",upperdir=\"$PWD/up/upper\","
     "workdir=\"$PWD/up/work\" \"$PWD/fs\"",
     false,
     true,
     true,
     false},
    {"read_only", {{"mkfs.ext4", "e2fsprogs"}}, false, kExt4, "mount -o remount,ro fs", true},
};

// Runs `command` in a shell; on failure, `reason` gets what it said.
bool Shell(const std::string& command, std::string& reason) {
    if (command.empty()) {
        return true;
    }
    const std::string full = "{ " + command + "; } >fs.out 2>&1";
    if (std::system(full.c_str()) == 0) {
        return true;
    }
    std::ifstream out("fs.out");
    reason = "`" + command + "` failed: " +
             std::string(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    return false;
}

void Note(const std::string& name, const std::string& text) {
    std::ofstream(name) << text;
}

// The text a child left in `name`, for the failure message.
std::string Noted(const std::string& name) {
    std::ifstream in(name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Problems {
    std::ostringstream text;
    bool any = false;
    std::ostream& Add() {
        any = true;
        return text;
    }
};

// The files the body works on, written into the file system before it is complete.
using Files = std::map<std::string, std::string>;

// An old time, an even number of seconds for FAT, that the backup must keep.
constexpr std::time_t kOldTime = 1262304000;

// Makes `fs` in a private mount namespace with `files` in it (their time of last change
// kOldTime), runs `body` inside it with "fs" current, and unmounts it again, so no FUSE
// driver outlives the test. The result is the body's, or kCannotMount with the reason noted in
// "reason".
int OnFileSystem(const FileSystem& fs, const Files& files, const std::function<int()>& body) {
    const std::string top = std::filesystem::current_path();
    return testing_support::InPrivateMountNamespace([&]() -> int {
        std::string reason;
        std::filesystem::create_directory("fs");
        // The image, if the case makes one, is named by $IMG; once mounted, it is held open.
        const std::string image = testing_support::ImagePath("fs.img", kLargestImage);
        ::setenv("IMG", image.c_str(), 1);
        const bool mounted = Shell(fs.before, reason);
        ::unlink(image.c_str());
        if (!mounted) {
            Note("reason", reason);
            return kCannotMount;
        }
        for (const auto& [name, bytes] : files) {
            WriteBytes("fs/" + name, bytes);
            const struct timespec times[2] = {{kOldTime, 0}, {kOldTime, 0}};
            ::utimensat(AT_FDCWD, ("fs/" + name).c_str(), times, 0);
        }
        int result = kCannotMount;
        if (!Shell(fs.after, reason)) {
            Note("reason", reason);
        } else if (::chdir("fs") != 0) {
            Note("reason", "cannot enter the mounted file system");
        } else {
            result = body();
        }
        if (::chdir(top.c_str()) != 0 ||
            !Shell("umount fs && { ! mountpoint -q up || umount up; }", reason)) {
            Note("unmount", reason);
        }
        return result;
    });
}

class FileSystems : public ::testing::TestWithParam<FileSystem> {
protected:
    // Runs `body` on the file system of the case and turns its result into the test's.
    void Run(const Files& files, const std::function<int()>& body) {
        const FileSystem& fs = GetParam();
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root, to mount file systems";
        }
        for (const auto& [command, package] : fs.tools) {
            ASSERT_EQ(std::system(("command -v " + std::string(command) + " >/dev/null").c_str()),
                      0)
                << command << " is missing: ./scripts/test installs it (Debian package " << package
                << ")";
        }
        if (fs.fuse) {
            ASSERT_EQ(::access("/dev/fuse", R_OK | W_OK), 0)
                << "no /dev/fuse here: the FUSE driver of " << fs.name << " cannot mount";
        }
        const int result = OnFileSystem(fs, files, body);
        ASSERT_NE(result, -1) << "this machine refuses a private mount namespace";
        ASSERT_NE(result, kCannotMount) << Noted("reason");
        EXPECT_EQ(result, 0) << (result == kChildDied ? "the test's child died"
                                                      : Noted("problems"));
        EXPECT_EQ(Noted("unmount"), "") << "the file system would not unmount";
    }

    testing_support::TempFolder folder_;
    testing_support::ScriptedDialogs dialogs_;  // none expected
};

// One trim of the main job.
struct Job {
    std::string name;
    std::size_t length;
    std::int32_t skip;
    std::int32_t crop;
};

// Files of 0, 1 and 4096 bytes and one of some MiB, with skip and crop around their edges.
std::vector<Job> MainJobs() {
    std::vector<Job> jobs;
    std::set<std::string> names;
    for (const std::size_t length : {0u, 1u, 4096u, (2u << 20) + 3}) {
        const auto n = static_cast<std::int32_t>(length);
        const std::pair<std::int32_t, std::int32_t> pairs[] = {
            {0, 0}, {1, 0},     {n - 1, 0}, {n, 0},     {n + 1, 0},
            {0, n}, {1, n - 1}, {1, n},     {n / 2, 1}, {n / 3, -7}};
        for (const auto& [skip, crop] : pairs) {
            if (skip < 0) {
                continue;
            }
            const std::string name = "c" + std::to_string(length) + "_" + std::to_string(skip) +
                                     "_" + std::to_string(crop);
            if (names.insert(name).second) {
                jobs.push_back({name, length, skip, crop});
            }
        }
    }
    return jobs;
}

// What a person would get by hand: `tail -c +$((skip+1)) | head -c crop`.
std::string ByHand(const std::string& original, const Job& job) {
    std::string command = "tail -c +" + std::to_string(job.skip + 1) + " '" + original + "'";
    if (job.crop > 0) {
        command += " | head -c " + std::to_string(job.crop);
    }
    std::string bytes;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[65536];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
            bytes.append(chunk, got);
        }
        ::pclose(pipe);
    }
    return bytes;
}

// What the folder holds, without what the file system keeps there of its own.
std::set<std::string> Entries() {
    std::set<std::string> entries = testing_support::FolderEntries(".");
    entries.erase("lost+found");
    return entries;
}

// The bytes of the file `name`, if it can be opened.
std::optional<std::string> ContentOf(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds each entry here but `expected` to `problems` as left behind, notes them all for the
// test, and gives the body's result.
int Finished(Problems& problems, const std::set<std::string>& expected) {
    for (const auto& name : Entries()) {
        if (!expected.contains(name)) {
            problems.Add() << name << ": left behind\n";
        }
    }
    Note("../problems", problems.text.str());
    return problems.any ? kProblems : 0;
}

// Every file of the main job, trimmed in one run as the Start command runs it: each becomes
// what tail and head make of it, its backup is the old file with its old time of change and
// the same permission bits as the new file, the log holds one line per file in order, and
// nothing else is left. On the read-only mount every trim is refused with 70 and nothing
// changes.
TEST_P(FileSystems, MainJobByteForByte) {
    const FileSystem& fs = GetParam();
    const std::vector<Job> jobs = MainJobs();
    Files files;
    for (const Job& job : jobs) {
        files[job.name] = PatternBytes(job.length, static_cast<unsigned>(files.size()));
    }
    Run(files, [&] {
        Problems problems;
        std::string log;
        std::set<std::string> expected{};
        {
            // On the read-only mount the run itself is refused as it starts (its log cannot be
            // made), and so is each file trimmed without one.
            std::optional<Code::RunFolderScope> run;
            const auto refused = ErrorOf([&] { run.emplace(); });
            if (fs.readOnly && refused == 0) {
                problems.Add() << "a run began on a read-only mount\n";
            }
            if (refused != 0 && (!fs.readOnly || refused != 70)) {
                problems.Add() << "the run: Error# " << refused << "\n";
            }
            for (const Job& job : jobs) {
                std::string name = job.name;
                std::int32_t skip = job.skip;
                std::int32_t crop = job.crop;
                const auto failure = ErrorOf([&] { Code::ProcessFile(name, skip, crop); });
                if (fs.readOnly && failure == 0) {
                    problems.Add() << name << ": trimmed on a read-only mount\n";
                }
                if (failure != 0 && (!fs.readOnly || failure != 70)) {
                    problems.Add() << name << ": Error# " << failure << "\n";
                }
            }
        }
        for (const Job& job : jobs) {
            const std::string& old = files.at(job.name);
            const auto n = static_cast<std::int64_t>(job.length);
            const bool aborted = job.skip >= n;
            expected.insert(job.name);
            if (fs.readOnly || aborted) {
                if (ReadBytes(job.name) != old) {
                    problems.Add() << job.name << ": changed\n";
                }
                if (!fs.readOnly) {
                    log += testing_support::LogLine(job.name, testing_support::kAborted);
                }
                continue;
            }
            expected.insert(job.name + ".bak");
            const bool notCropped = job.crop > n - job.skip;
            log += testing_support::LogLine(
                job.name, notCropped ? testing_support::kNotCropped : testing_support::kProcessed);
            // Made from the backup, which must be the original byte for byte (next).
            if (ReadBytes(job.name) != ByHand(job.name + ".bak", job)) {
                problems.Add() << job.name << ": not what tail and head make of it\n";
            }
            if (ReadBytes(job.name + ".bak") != old) {
                problems.Add() << job.name << ".bak: not the original\n";
            }
            struct stat now {};
            struct stat backup {};
            if (::stat(job.name.c_str(), &now) != 0 ||
                ::stat((job.name + ".bak").c_str(), &backup) != 0) {
                problems.Add() << job.name << ": cannot be looked at\n";
                continue;
            }
            if (fs.renamesKeepTimes && backup.st_mtim.tv_sec != kOldTime) {
                problems.Add() << job.name << ".bak: time of change " << backup.st_mtim.tv_sec
                               << ", not the old file's\n";
            }
            if ((now.st_mode & 07777) != (backup.st_mode & 07777)) {
                problems.Add() << job.name << ": bits " << std::oct << (now.st_mode & 07777)
                               << ", the backup's " << (backup.st_mode & 07777) << std::dec << "\n";
            }
        }
        if (!fs.readOnly) {
            expected.insert("pelbo.log");
            if (ReadBytes("pelbo.log") != log) {
                problems.Add() << "the log is not one line per file in order\n";
            }
        }
        return Finished(problems, expected);
    });
}

// How a child that trims a file ended.
enum class Ending { Killed, Finished, Failed };

Ending TrimKilledAt(const std::string& name, Step step, int callsToPass,
                    platform::ErrorNumber& number) {
    int toParent[2];
    if (::pipe(toParent) != 0) {
        return Ending::Failed;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toParent[0]);
        platform::faults::KillAt(step, callsToPass);
        std::int16_t failure = 0;
        std::string fileName = name;
        std::int32_t skip = 10;
        std::int32_t crop = 0;
        failure = ErrorOf([&] { Code::ProcessFile(fileName, skip, crop); });
        const bool told = ::write(toParent[1], &failure, sizeof failure) == sizeof failure;
        ::_exit(failure == 0 && told ? 0 : 1);
    }
    ::close(toParent[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::int16_t failure = 0;
    if (::read(toParent[0], &failure, sizeof failure) != sizeof failure) {
        failure = 0;
    }
    ::close(toParent[0]);
    number = failure;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        return Ending::Killed;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Ending::Finished : Ending::Failed;
}

// The names in the folder that belong to `name`: itself, its backup and its hidden files.
std::set<std::string> NamesOf(const std::string& name, std::set<std::string>& hidden) {
    std::set<std::string> mine;
    for (const auto& entry : Entries()) {
        if (entry == name || entry == name + ".bak") {
            mine.insert(entry);
        } else if (entry.rfind("." + name + ".", 0) == 0) {
            hidden.insert(entry);
        }
    }
    return mine;
}

// A kill at each call of each step that names, renames, deletes or completes a file, one
// fresh file (with an older backup) for each: the file is there, whole, as the old or the new
// content, with the original under its backup name once it is the new; nothing but hidden
// files is left, and the next trim takes whatever the file then holds and, where the file
// system keeps their mark, removes them. On the read-only mount no such step is ever reached.
// A range long enough to be split over threads where the file system's copy does that, off the
// page grid and to the last byte: the new file is byte for byte the range, the backup the old
// file. The FUSE images are left out: they have no room for the file three times over, which
// their copied backup needs.
TEST_P(FileSystems, ALongRangeIsCopiedByteForByteTheWayItsFileSystemTakes) {
    const FileSystem& fs = GetParam();
    if (fs.fuse || fs.readOnly) {
        GTEST_SKIP() << "this case is for the kernel's own writable file systems";
    }
    const std::string old = PatternBytes(platform::kLeastSplitRange + 5000, 11);
    Run({{"long", old}}, [&] {
        std::string name = "long";
        std::int32_t skip = 1000;
        std::int32_t crop = 0;
        std::string problems;
        if (const auto failure = ErrorOf([&] { Code::ProcessFile(name, skip, crop); });
            failure != 0) {
            Note("../problems", "long: Error# " + std::to_string(failure) + "\n");
            return kProblems;
        }
        if (ReadBytes("long") != old.substr(1000)) {
            problems += "long: not the range\n";
        }
        if (ReadBytes("long.bak") != old) {
            problems += "long.bak: not the original\n";
        }
        Note("../problems", problems);
        const int result = problems.empty() ? 0 : kProblems;
        return result;
    });
}

// Many small files and a few large ones copied ahead, several at once, and put in place in
// list order, as many as the program copies at once there: each is trimmed, its backup is the
// old file and has no other name, the log has a line for each in order, and nothing else of
// the run stays. On every writable file system, with the copies' hidden files in folders of
// the threads' own or (on FUSE, where one file goes at a time) none ahead.
TEST_P(FileSystems, FilesCopiedAheadAreTrimmedAndLeaveNothingElse) {
    const FileSystem& fs = GetParam();
    if (fs.readOnly) {
        GTEST_SKIP() << "nothing is trimmed there";
    }
    // Enough small files for each thread to leave many names behind; on FUSE, where none go
    // ahead, few enough for the fixed room of a FAT root folder.
    const unsigned small = fs.fuse ? 20 : 200;
    Files files;
    std::vector<std::string> names;
    for (unsigned i = 0; i < small + 3; ++i) {
        names.push_back((i < small ? "s" : "l") + std::to_string(i));
        files[names.back()] = PatternBytes(i < small ? 3000 + i : (1u << 20) + i, i);
    }
    Run(files, [&] {
        Problems problems;
        {
            const Code::RunFolderScope run;
            Code::AheadCopies ahead(names, 10, 0, Code::FilesAtOnce(Code::RunFolder()));
            for (std::size_t index = 0; index < names.size(); ++index) {
                std::string name = names[index];
                std::int32_t skip = 10;
                std::int32_t crop = 0;
                std::optional<Code::NewContent> made;
                ahead.Take(index, made, [] {});
                if (const auto failure = ErrorOf([&] {
                        if (made) {
                            Code::ProcessFile(name, *made, crop, Code::TrimCheck{});
                        } else {
                            Code::ProcessFile(name, skip, crop);
                        }
                    });
                    failure != 0) {
                    problems.Add() << name << ": Error# " << failure << "\n";
                }
            }
        }
        std::set<std::string> expected = {"pelbo.log"};
        std::string log;
        for (const auto& name : names) {
            expected.insert({name, name + ".bak"});
            log += testing_support::LogLine(name, testing_support::kProcessed);
            struct stat backup {};
            if (::stat((name + ".bak").c_str(), &backup) != 0) {
                problems.Add() << name << ".bak: missing\n";
                continue;
            }
            if (backup.st_nlink != 1) {
                problems.Add() << name << ".bak: the old file has other names too\n";
            }
            if (ReadBytes(name) != files.at(name).substr(10)) {
                problems.Add() << name << ": not the bytes from 10 on\n";
            }
            if (ReadBytes(name + ".bak") != files.at(name)) {
                problems.Add() << name << ".bak: not the original\n";
            }
        }
        if (ReadBytes("pelbo.log") != log) {
            problems.Add() << "the log is not one line per file in order\n";
        }
        return Finished(problems, expected);
    });
}

// Trims 100 small files of long names (three entries each on FAT) one after another in the root
// folder, whose room FAT fixes: once it is full, a trim fails, and fusefat may drop the file a
// rename over it refuses. No file is lost: each is trimmed beside its backup, or stays as it
// was with none, or, where its name went, has its old content under the backup's name; nothing
// hidden is left.
TEST_P(FileSystems, AFolderThatFillsUpLosesNoFile) {
    const FileSystem& fs = GetParam();
    if (!fs.fuse) {
        GTEST_SKIP() << "the folders here do not fill up";
    }
    Files files;
    std::vector<std::string> names;
    for (unsigned i = 0; i < 100; ++i) {
        names.push_back("a file with a long name " + std::to_string(i));
        files[names.back()] = PatternBytes(2000 + i, i);
    }
    Run(files, [&] {
        Problems problems;
        std::set<std::string> expected = {"pelbo.log"};
        const Code::RunFolderScope run;  // one run: its log stays open, as fusefat wants
        for (std::string name : names) {
            std::int32_t skip = 10;
            std::int32_t crop = 0;
            const bool failed = ErrorOf([&] { Code::ProcessFile(name, skip, crop); }) != 0;
            const std::string& old = files.at(name);
            // Opened, not looked at: the kernel may still show a name that fusefat dropped.
            const auto file = ContentOf(name);
            const auto backup = ContentOf(name + ".bak");
            if (file) {
                expected.insert(name);
            }
            if (backup) {
                expected.insert(name + ".bak");
            }
            if (!failed && !(file == old.substr(10) && backup == old)) {
                problems.Add() << name << ": not trimmed beside its backup\n";
            } else if (failed && file && !(file == old && !backup)) {
                problems.Add() << name << ": failed, and not left as it was\n";
            } else if (failed && !file && backup != old) {
                problems.Add() << name << ": lost\n";
            }
        }
        return Finished(problems, expected);
    });
}

TEST_P(FileSystems, AKillAtEveryNamingStepLosesNothing) {
    const FileSystem& fs = GetParam();
    constexpr int kFiles = 60;
    Files files;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = std::string("k").append(std::to_string(i));
        files[name] = PatternBytes(5000, static_cast<unsigned>(i));
        files[name + ".bak"] = "an older backup";
    }
    Run(files, [&] {
        Problems problems;
        int next = 0;
        const std::pair<Step, const char*> steps[] = {{Step::Delete, "delete"},
                                                      {Step::CreateWrite, "create"},
                                                      {Step::Close, "close"},
                                                      {Step::Link, "link"},
                                                      {Step::Rename, "rename"}};
        for (const auto& [step, stepName] : steps) {
            int kills = 0;
            for (int callsToPass = 0; next < kFiles; ++callsToPass) {
                const std::string name = "k" + std::to_string(next++);
                const std::string& original = files.at(name);
                const std::string where = name + ", killed at " + stepName + " after " +
                                          std::to_string(callsToPass) + " calls: ";
                if (!fs.growsClosedFiles) {
                    ::unlink("pelbo.log");
                }
                platform::ErrorNumber number = 0;
                const Ending ending = TrimKilledAt(name, step, callsToPass, number);
                if (fs.readOnly) {
                    if (ending != Ending::Failed || number != 70) {
                        problems.Add() << where << "not refused with 70 (" << number << ")\n";
                    }
                    break;
                }
                if (ending == Ending::Failed) {
                    problems.Add() << where << "Error# " << number << "\n";
                    break;
                }
                if (ending == Ending::Finished) {
                    break;
                }
                ++kills;
                std::set<std::string> hidden;
                const std::set<std::string> mine = NamesOf(name, hidden);
                if (mine.count(name) == 0) {
                    problems.Add() << where << "the file is missing\n";
                    continue;
                }
                const std::string now = ReadBytes(name);
                if (now != original && now != original.substr(10)) {
                    problems.Add() << where << "the file is partial\n";
                    continue;
                }
                if (now != original &&
                    (mine.count(name + ".bak") == 0 || ReadBytes(name + ".bak") != original)) {
                    problems.Add() << where << "the original is lost\n";
                    continue;
                }
                if (!fs.growsClosedFiles) {
                    ::unlink("pelbo.log");
                }
                std::string fileName = name;
                std::int32_t skip = 10;
                std::int32_t crop = 0;
                if (const auto failure = ErrorOf([&] { Code::ProcessFile(fileName, skip, crop); });
                    failure != 0) {
                    problems.Add() << where << "the next trim fails with " << failure << "\n";
                    continue;
                }
                hidden.clear();
                NamesOf(name, hidden);
                if (ReadBytes(name + ".bak") != now || ReadBytes(name) != now.substr(10)) {
                    problems.Add() << where << "the next trim went wrong\n";
                }
                if (!hidden.empty() && fs.keepsMark) {
                    problems.Add() << where << *hidden.begin() << " stays after the next trim\n";
                }
            }
            if (!fs.readOnly && kills == 0) {
                problems.Add() << "no kill at " << stepName << "\n";
            }
        }
        if (next >= kFiles) {
            problems.Add() << "more kills than files\n";
        }
        Note("../problems", problems.text.str());
        return problems.any ? kProblems : 0;
    });
}

// Restore from backup swaps the two files back and forth where the file system swaps two names
// in one step; elsewhere it leaves both as they are and says so, and on the read-only mount it
// is refused with 70.
TEST_P(FileSystems, RestoreSwapsTheBackupBackOrSaysItCannot) {
    const FileSystem& fs = GetParam();
    Run({{"file", "trimmed"}, {"file.bak", "original"}}, [&] {
        Problems problems;
        const auto holds = [](const char* file, const char* backup) {
            return ReadBytes("file") == file && ReadBytes("file.bak") == backup;
        };
        const auto failure = ErrorOf([&] {
            const Code::RestoreOutcome first = Code::RestoreFile("file");
            if (fs.readOnly) {
                problems.Add() << "not refused\n";
            } else if (!fs.exchanges) {
                if (first != Code::RestoreOutcome::NoExchange || !holds("trimmed", "original")) {
                    problems.Add() << "not left as it was where names cannot be swapped\n";
                }
            } else if (first != Code::RestoreOutcome::Restored || !holds("original", "trimmed")) {
                problems.Add() << "the first restore did not swap the files\n";
            } else if (Code::RestoreFile("file") != Code::RestoreOutcome::Restored ||
                       !holds("trimmed", "original")) {
                problems.Add() << "the second restore did not swap them back\n";
            }
        });
        if (failure != 0 && (!fs.readOnly || failure != 70)) {
            problems.Add() << "Error# " << failure << "\n";
        }
        if (!holds("trimmed", "original")) {
            problems.Add() << "the files are not as they were at the end\n";
        }
        Note("../problems", problems.text.str());
        return problems.any ? kProblems : 0;
    });
}

INSTANTIATE_TEST_SUITE_P(Table, FileSystems, ::testing::ValuesIn(kFileSystems),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
