#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_run.h"
#include "platform/faults.h"
#include "support/killed_child.h"
#include "support/temp_folder.h"
#include "trim/ahead_copies.h"

namespace {

using testing_support::ChildEnding;
using testing_support::Exists;
using testing_support::FolderEntries;
using testing_support::MarkAsHidden;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RunKilledAt;
using testing_support::WriteBytes;

// Names whose trims touch each other: a file beside its backup and the backup's backup, two
// names of one file, a link to another selected file, the log, a file of the user's under the
// hidden name of another and a leftover of a killed trim under the hidden name of a third, a
// file not longer than the skip, and one large enough to splice.
const std::vector<std::string> kNames = {"a", "a.bak",    "b", "c",       "d",         "e",
                                         "f", "g",        "h", "h.bak",   "h.bak.bak", "pelbo.log",
                                         "m", ".m.pelbo", "n", ".n.pelbo"};

// Whether a copy ahead lies under `hiddenName` in the folder of the run's own in `folder`, in
// the folder of any of its threads.
bool CopiedAhead(const std::string& folder, const std::string& hiddenName) {
    std::error_code error;
    for (const auto& thread :
         std::filesystem::directory_iterator(folder + "/.pelbo-ahead", error)) {
        if (Exists(thread.path().string() + "/" + hiddenName)) {
            return true;
        }
    }
    return false;
}

// Waits up to 10 seconds for `ready`; whether it came.
bool WaitFor(const std::function<bool()>& ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// PatternBytes, made once for each length and seed: the tests fill many folders alike.
const std::string& Pattern(std::size_t length, unsigned seed) {
    static std::map<std::pair<std::size_t, unsigned>, std::string> made;
    auto [at, isNew] = made.try_emplace({length, seed});
    if (isNew) {
        at->second = PatternBytes(length, seed);
    }
    return at->second;
}

// The files but f and g are `least` bytes or a little more.
void MakeFolder(const std::string& folder, std::size_t least) {
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    unsigned seed = 0;
    for (const char* name :
         {"a", "a.bak", "b", "d", "h", "h.bak", "h.bak.bak", "m", ".m.pelbo", "n"}) {
        ++seed;
        WriteBytes(folder + "/" + name, Pattern(least + 300 * seed, seed));
    }
    WriteBytes(folder + "/f", "short");
    WriteBytes(folder + "/g", Pattern((3u << 20) + 11, 99));
    WriteBytes(folder + "/pelbo.log", "earlier\t\t\tline\r\n");
    WriteBytes(folder + "/.n.pelbo", "left by a killed trim");
    MarkAsHidden(folder + "/.n.pelbo");
    ASSERT_EQ(::link((folder + "/b").c_str(), (folder + "/c").c_str()), 0);
    // What a trim killed right after its exchange of names leaves: the hidden name still on the
    // old file, which is the backup. Cleared by the next trim of a or h, unless a trim of the
    // backup, earlier in the list, has put another file under the backup name by then.
    for (const char* name : {"a", "h"}) {
        ASSERT_EQ(::link((folder + "/" + name + ".bak").c_str(),
                         (folder + "/." + name + ".pelbo").c_str()),
                  0);
    }
    ASSERT_EQ(::symlink("d", (folder + "/e").c_str()), 0);
}

// Everything a trim may change, but the times: each name's kind, bytes or link target, and
// which names are one file.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> seen;
    std::map<ino_t, std::string> firstName;
    std::map<std::string, struct stat> infos;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        EXPECT_EQ(::lstat(entry.path().c_str(), &info), 0);
        infos[name] = info;
    }
    for (const auto& [name, info] : infos) {
        const std::string path = folder + "/" + name;
        if (S_ISLNK(info.st_mode)) {
            seen[name] = "link to " + std::filesystem::read_symlink(path).string();
            continue;
        }
        const auto [first, isFirst] = firstName.emplace(info.st_ino, name);
        seen[name] =
            (isFirst ? std::string() : "one file with " + first->second + ": ") + ReadBytes(path);
    }
    return seen;
}

// The names whose entries differ between two snapshots: only the names, as a failure that
// printed contents of megabytes would take the test's memory with it.
std::string Differences(const std::map<std::string, std::string>& one,
                        const std::map<std::string, std::string>& other) {
    std::string names;
    for (const auto& [name, content] : one) {
        const auto found = other.find(name);
        if (found == other.end() || found->second != content) {
            names += " " + name;
        }
    }
    for (const auto& [name, content] : other) {
        if (!one.contains(name)) {
            names += " " + name + " (only several at once)";
        }
    }
    return names;
}

int Trim(const std::string& folder, const std::vector<std::string>& names, std::int32_t skip,
         std::int32_t crop) {
    std::vector<std::string> args = {
        "pelbo", "--quiet", "--skip", std::to_string(skip), "--crop", std::to_string(crop), "--"};
    for (const auto& name : names) {
        args.push_back(folder + "/" + name);
    }
    std::vector<const char*> argv;
    for (const auto& arg : args) {
        argv.push_back(arg.c_str());
    }
    return Code::RunCommandLine(static_cast<int>(argv.size()), argv.data());
}

// The rounds copy hundreds of MiB in all: in memory, not written to a disk.
class FilesAtOnce : public ::testing::Test {
protected:
    ~FilesAtOnce() override {
        Code::SetFilesAtOnce(0);
        Code::SetCopiesAheadFirst(false);
    }
    testing_support::TempFolder folder_{testing_support::TempFolder::Place::InMemory};
};

// Random selections, names repeated too, in random order, trimmed one file after another and
// several at once, leave the same folders byte for byte, logs included, and end alike: with
// files of 1 MiB and more, and with small files, which one thread copies far ahead. Each turn
// of the run several at once waits for the copies ahead of it, so that one which should have
// waited for an earlier trim shows in every run.
TEST_F(FilesAtOnce, LeaveTheFolderAsOneAfterAnotherDoes) {
    std::mt19937 random(20261226);
    for (int round = 0; round < 50; ++round) {
        const std::size_t least = round < 25 ? std::size_t{1} << 20 : 3000;
        const std::string one = "one" + std::to_string(round);
        const std::string many = "many" + std::to_string(round);
        MakeFolder(one, least);
        MakeFolder(many, least);
        std::vector<std::string> selection(1 + random() % 14);
        for (auto& name : selection) {
            name = kNames[random() % kNames.size()];
        }
        const std::int32_t skips[] = {0, 10, 1500};
        const std::int32_t crops[] = {0, 64, 2000};
        const std::int32_t skip = skips[random() % 3];
        const std::int32_t crop = crops[random() % 3];
        std::string shown;
        for (const auto& name : selection) {
            shown += " " + name;
        }
        SCOPED_TRACE("files of " + std::to_string(least) + " bytes, skip " + std::to_string(skip) +
                     ", crop " + std::to_string(crop) + ":" + shown);

        Code::SetFilesAtOnce(1);
        const int statusOne = Trim(one, selection, skip, crop);
        Code::SetFilesAtOnce(4);
        Code::SetCopiesAheadFirst(true);
        const int statusMany = Trim(many, selection, skip, crop);
        Code::SetCopiesAheadFirst(false);
        EXPECT_EQ(statusOne, statusMany);
        EXPECT_EQ(Differences(Snapshot(one), Snapshot(many)), "");
        std::filesystem::remove_all(one);
        std::filesystem::remove_all(many);
    }
}

// Killed at any step while several copies are in flight, every file is its complete old or
// complete new content, the original is under its name or its backup's, nothing but hidden
// files of the copies stays, and the next run trims every file afresh, removing them.
TEST_F(FilesAtOnce, KilledWithCopiesInFlightLoseNothing) {
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    const platform::faults::Step steps[] = {platform::faults::Step::CreateWrite,
                                            platform::faults::Step::Link,
                                            platform::faults::Step::Rename};
    int kills = 0;
    for (const auto step : steps) {
        for (int callsToPass = 0;; ++callsToPass) {
            SCOPED_TRACE("killed at step " + std::to_string(static_cast<int>(step)) + " after " +
                         std::to_string(callsToPass) + " calls");
            const std::string folder = "kill" + std::to_string(kills);
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            std::map<std::string, std::string> original;
            for (std::size_t i = 0; i < names.size(); ++i) {
                original[names[i]] = Pattern((i % 2 == 0 ? 5000 : (1u << 20) + 7) + i, 3);
                WriteBytes(folder + "/" + names[i], original[names[i]]);
            }
            const ChildEnding ending = RunKilledAt(step, callsToPass, [&] {
                Code::SetFilesAtOnce(4);
                if (Trim(folder, names, 10, 0) != 0) {
                    throw std::runtime_error("the trim failed");
                }
            });
            if (ending != ChildEnding::Killed) {
                ASSERT_EQ(ending, ChildEnding::Finished);
                std::filesystem::remove_all(folder);
                break;  // the step comes no more often than this
            }
            ++kills;
            std::map<std::string, std::string> now;
            for (const auto& name : names) {
                now[name] = ReadBytes(folder + "/" + name);
                const std::string& old = original[name];
                ASSERT_TRUE(now[name] == old || now[name] == old.substr(10))
                    << name << " is partial";
                if (now[name] != old) {
                    ASSERT_EQ(ReadBytes(folder + "/" + name + ".bak"), old) << name << " is lost";
                }
            }
            for (const std::string& left : FolderEntries(folder)) {
                const bool known =
                    left == "pelbo.log" || left[0] == '.' || now.contains(left) ||
                    (left.ends_with(".bak") && now.contains(left.substr(0, left.size() - 4)));
                EXPECT_TRUE(known) << left << " was left behind";
            }

            Code::SetFilesAtOnce(4);
            EXPECT_EQ(Trim(folder, names, 10, 0), 0);
            for (const auto& name : names) {
                EXPECT_EQ(ReadBytes(folder + "/" + name + ".bak"), now[name]) << name;
                EXPECT_EQ(ReadBytes(folder + "/" + name), now[name].substr(10)) << name;
            }
            for (const std::string& left : FolderEntries(folder)) {
                EXPECT_NE(left[0], '.') << "a leftover stays";
            }
            std::filesystem::remove_all(folder);
        }
    }
    EXPECT_GT(kills, 12);  // the kills did reach the steps of the copies and of putting in place
}

// A folder's files copied ahead are those given one after another; one given in that folder
// again after a name of another folder is trimmed at its turn all the same.
TEST_F(FilesAtOnce, AFolderGivenAgainAfterAnotherIsTrimmedToo) {
    ASSERT_EQ(::mkdir("a", 0700), 0);
    const std::string x = PatternBytes((2u << 20) + 1, 1);
    const std::string y = PatternBytes((2u << 20) + 2, 2);
    WriteBytes("a/x", x);
    WriteBytes("a/y", y);
    Code::SetFilesAtOnce(4);
    EXPECT_EQ(Trim("a", {"x", "../..", "y"}, 1, 0), 1);  // "a/../.." is no file
    EXPECT_EQ(ReadBytes("a/x"), x.substr(1));
    EXPECT_EQ(ReadBytes("a/y"), y.substr(1));
    EXPECT_EQ(ReadBytes("a/y.bak"), y);
}

// A file written to after its copy ahead was made is copied again at its turn: the new file
// holds what the file held then, and its backup is that same content.
TEST_F(FilesAtOnce, AFileChangedAfterItsCopyAheadIsCopiedAgain) {
    ASSERT_EQ(::mkdir("a", 0700), 0);
    const std::string x = Pattern((2u << 20) + 1, 1);
    const std::string y = Pattern((2u << 20) + 2, 2);
    WriteBytes("a/x", x);
    WriteBytes("a/y", y);
    Code::SetFilesAtOnce(4);
    // As x is put in place, y is appended to once its copy ahead has begun.
    platform::faults::ActAt(platform::faults::Step::Rename, [] {
        WaitFor([] { return CopiedAhead("a", ".y.pelbo"); });
        std::ofstream("a/y", std::ios::binary | std::ios::app) << "more";
    });
    EXPECT_EQ(Trim("a", {"x", "y"}, 1, 0), 0);
    platform::faults::Clear();
    EXPECT_EQ(ReadBytes("a/x"), x.substr(1));
    EXPECT_EQ(ReadBytes("a/y"), (y + "more").substr(1));
    EXPECT_EQ(ReadBytes("a/y.bak"), y + "more");
}

// The hidden files of the copies ahead lie in a folder of the run's own, in the folder of the
// thread that copies them, and are gone when the run ends; where a file of the user's has that
// folder's name, they lie beside the files, and the user's file stays as it is.
TEST_F(FilesAtOnce, CopiesAheadMakeTheirHiddenFilesInAFolderOfTheRunsOwn) {
    for (const bool nameTaken : {false, true}) {
        SCOPED_TRACE(nameTaken ? "the name taken" : "the name free");
        const std::string folder = nameTaken ? "taken" : "free";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        const std::string x = Pattern((2u << 20) + 1, 1);
        const std::string y = Pattern((2u << 20) + 2, 2);
        WriteBytes(folder + "/x", x);
        WriteBytes(folder + "/y", y);
        if (nameTaken) {
            WriteBytes(folder + "/.pelbo-ahead", "the user's");
        }
        const auto made = [&] {
            return nameTaken ? Exists(folder + "/.y.pelbo") && !CopiedAhead(folder, ".y.pelbo")
                             : CopiedAhead(folder, ".y.pelbo") && !Exists(folder + "/.y.pelbo");
        };
        bool seen = false;
        Code::SetFilesAtOnce(4);
        // As x is put in place, y's copy ahead is made or under way.
        platform::faults::ActAt(platform::faults::Step::Rename, [&] { seen = WaitFor(made); });
        EXPECT_EQ(Trim(folder, {"x", "y"}, 1, 0), 0);
        platform::faults::Clear();
        EXPECT_TRUE(seen) << "y's hidden file was never made "
                          << (nameTaken ? "beside it" : "in the run's own folder");
        EXPECT_EQ(ReadBytes(folder + "/x"), x.substr(1));
        EXPECT_EQ(ReadBytes(folder + "/y"), y.substr(1));
        EXPECT_EQ(ReadBytes(folder + "/y.bak"), y);
        if (nameTaken) {
            EXPECT_EQ(ReadBytes(folder + "/.pelbo-ahead"), "the user's");
        }
        EXPECT_EQ(FolderEntries(folder),
                  (nameTaken ? std::set<std::string>{".pelbo-ahead", "pelbo.log", "x", "x.bak", "y",
                                                     "y.bak"}
                             : std::set<std::string>{"pelbo.log", "x", "x.bak", "y", "y.bak"}));
    }
}

// A leftover of a killed trim beside a file copied ahead is cleared, as a trim at the file's
// turn clears it: in a folder listed once when the run starts, and in one too large for that.
TEST_F(FilesAtOnce, ALeftoverBesideAFileCopiedAheadIsCleared) {
    for (const int others : {0, 200}) {
        SCOPED_TRACE(std::to_string(others) + " other files");
        const std::string folder = "with" + std::to_string(others);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        for (int i = 0; i < others; ++i) {
            WriteBytes(folder + "/other" + std::to_string(i), "other");
        }
        const std::string x = Pattern(5000, 1);
        const std::string y = Pattern(6000, 2);
        WriteBytes(folder + "/x", x);
        WriteBytes(folder + "/y", y);
        WriteBytes(folder + "/.y.pelbo", "left by a killed trim");
        MarkAsHidden(folder + "/.y.pelbo");
        Code::SetFilesAtOnce(4);
        Code::SetCopiesAheadFirst(true);  // y is copied ahead, not at its turn
        EXPECT_EQ(Trim(folder, {"x", "y"}, 1, 0), 0);
        Code::SetCopiesAheadFirst(false);
        EXPECT_FALSE(Exists(folder + "/.y.pelbo"));
        EXPECT_EQ(ReadBytes(folder + "/y"), y.substr(1));
        EXPECT_EQ(ReadBytes(folder + "/y.bak"), y);
    }
}

// Many small files, more than are copied ahead at a time: each is trimmed, and once the run
// ends its old file is its backup alone; nothing else of the run stays.
TEST_F(FilesAtOnce, ManySmallFilesLeaveTheirBackupsAndNothingElse) {
    ASSERT_EQ(::mkdir("a", 0700), 0);
    std::vector<std::string> names;
    std::set<std::string> expected = {"pelbo.log"};
    for (int i = 0; i < 1500; ++i) {
        names.emplace_back("f").append(std::to_string(i));
        WriteBytes("a/" + names.back(), "0123456789" + std::to_string(i));
        expected.insert({names.back(), names.back() + ".bak"});
    }
    Code::SetFilesAtOnce(4);
    EXPECT_EQ(Trim("a", names, 4, 0), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(ReadBytes("a/" + names[i]), "456789" + std::to_string(i)) << names[i];
        struct stat backup {};
        ASSERT_EQ(::stat(("a/" + names[i] + ".bak").c_str(), &backup), 0) << names[i];
        ASSERT_EQ(backup.st_nlink, 1u) << names[i] << "'s old file has another name still";
    }
    EXPECT_EQ(FolderEntries("a"), expected);
}

// Small files ready ahead hold a descriptor each until their turn, and some trimmed ones a
// little longer: under low limits of open files they leave the run room for its own, and every
// file is trimmed. On a disk: in memory the copies ahead did not reach the limit.
TEST_F(FilesAtOnce, ManySmallFilesUnderALowLimitOfOpenFilesAreAllTrimmed) {
    const testing_support::TempFolder onDisk;
    for (const rlim_t limit : {64u, 160u, 400u}) {
        SCOPED_TRACE("at most " + std::to_string(limit) + " open files");
        const std::string folder = "a" + std::to_string(limit);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        std::vector<std::string> names;
        for (int i = 0; i < 2000; ++i) {
            names.emplace_back("f").append(std::to_string(i));
            WriteBytes(folder + "/" + names.back(), "0123456789");
        }
        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
        rlimit low = before;
        low.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        Code::SetFilesAtOnce(4);
        const int status = Trim(folder, names, 4, 0);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
        EXPECT_EQ(status, 0);
        for (const auto& name : names) {
            ASSERT_EQ(ReadBytes(folder + "/" + name), "456789") << name;
        }
    }
}

}  // namespace
