#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support/dialogs.h"
#include "support/errors.h"
#include "support/temp_folder.h"
#include "trim/trim.h"

namespace {

using testing_support::ErrorOf;
using testing_support::Exists;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

void Trim(const std::string& name) {
    std::string fileName = name;
    std::int32_t skip = 3;
    std::int32_t crop = 0;
    Code::ProcessFile(fileName, skip, crop);
}

// A folder "shared" that the user nobody may write to, as a folder shared by a group is;
// the test itself runs as root, the user whose run the other one tries to abuse.
class SharedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root, to act as the user nobody as well";
        }
        ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir("shared", 0775), 0);
        ASSERT_EQ(::chown("shared", 0, kNoGroup), 0);
        ASSERT_EQ(::chmod("shared", 0775), 0);  // past the umask
        shared_ = folder_.Path() + "/shared";
    }

    // Runs a shell command as the user nobody; false when that cannot be done here.
    bool AsNobody(const std::string& command) const {
        const std::string line = "runuser -u nobody -- sh -c '" + command + "' >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }

    testing_support::TempFolder folder_;
    testing_support::ScriptedDialogs dialogs_;  // none expected
    std::string shared_;
};

// Another user plants the log as a link to a private file of this user, or to where a file
// would be created, in a folder the group shares or a sticky one as /tmp: the run refuses it
// with 75 before it changes anything, and writes nowhere.
TEST_F(SharedFolder, APlantedLogLinkIsRefusedBeforeAnythingChanges) {
    WriteBytes("private", "my own lines\r\n");
    ASSERT_EQ(::chmod("private", 0600), 0);
    for (const mode_t folderMode : {mode_t{0775}, mode_t{01777}}) {
        for (const std::string& target :
             {folder_.Path() + "/private", folder_.Path() + "/created"}) {
            SCOPED_TRACE(target + " in a folder of mode " + std::to_string(folderMode));
            ASSERT_EQ(::chmod("shared", folderMode), 0);
            std::filesystem::remove("shared/pelbo.log");
            if (!AsNobody("ln -s " + target + " " + shared_ + "/pelbo.log")) {
                GTEST_SKIP() << "cannot act as the user nobody here";
            }
            WriteBytes("shared/data", "0123456789");
            ASSERT_EQ(::chdir("shared"), 0);
            EXPECT_EQ(ErrorOf([] { Trim("data"); }), 75);
            ASSERT_EQ(::chdir(".."), 0);
            EXPECT_EQ(ReadBytes("shared/data"), "0123456789");
            EXPECT_FALSE(Exists("shared/data.bak"));
            EXPECT_FALSE(Exists("shared/.data.pelbo"));
        }
    }
    EXPECT_EQ(ReadBytes("private"), "my own lines\r\n");
    EXPECT_FALSE(Exists("created"));
}

// What another user who may write the folder can make of the log, where the kernel lets a
// user link to any file (fs.protected_hardlinks 0; root may do so here regardless): a second
// name of a private file of root's, or, in a sticky folder as /tmp, a log of their own. Refused
// like a link, before anything changes; a log of the folder's owner, or one whose second name
// is its own backup, is used, and in a folder without the sticky bit, which lets its users
// replace one another's files anyway, so is another user's.
struct LogCase {
    const char* name;
    std::function<void()> make;  // puts a log in "shared"
    bool used;
};

void PrintTo(const LogCase& c, std::ostream* out) {
    *out << c.name;
}

// A log of the user nobody's, which anyone may write.
void OthersLog() {
    WriteBytes("shared/pelbo.log", "");
    ASSERT_EQ(::chown("shared/pelbo.log", kNobody, kNoGroup), 0);
    ASSERT_EQ(::chmod("shared/pelbo.log", 0666), 0);
}

class SharedLog : public SharedFolder, public ::testing::WithParamInterface<LogCase> {};

TEST_P(SharedLog, IsUsedOnlyWhereItIsTheFoldersOwn) {
    const auto& c = GetParam();
    WriteBytes("private", "root only\r\n");
    ASSERT_EQ(::chmod("private", 0600), 0);
    c.make();
    WriteBytes("shared/data", "0123456789");
    ASSERT_EQ(::chdir("shared"), 0);
    const platform::ErrorNumber result = ErrorOf([] { Trim("data"); });
    ASSERT_EQ(::chdir(".."), 0);
    EXPECT_EQ(ReadBytes("private"), "root only\r\n");
    if (c.used) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(ReadBytes("shared/data"), "3456789");
    } else {
        EXPECT_EQ(result, 75);
        EXPECT_EQ(ReadBytes("shared/data"), "0123456789");
        EXPECT_FALSE(Exists("shared/data.bak"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SharedLog,
    ::testing::Values(LogCase{"HardLinkToAPrivateFile",
                              [] { ASSERT_EQ(::link("private", "shared/pelbo.log"), 0); }, false},
                      LogCase{"AnotherUsersLogInAStickyFolder",
                              [] {
                                  ASSERT_EQ(::chmod("shared", 01777), 0);
                                  OthersLog();
                              },
                              false},
                      LogCase{"AnotherUsersLogInAFolderTheGroupShares", OthersLog, true},
                      LogCase{"TheStickyFolderOwnersLog",
                              [] {
                                  ASSERT_EQ(::chmod("shared", 01777), 0);
                                  ASSERT_EQ(::chown("shared", kNobody, kNoGroup), 0);
                                  OthersLog();
                              },
                              true},
                      LogCase{"OwnLogWithItsBackupAsSecondName",
                              [] {
                                  WriteBytes("shared/pelbo.log", "");
                                  ASSERT_EQ(::link("shared/pelbo.log", "shared/pelbo.log.bak"), 0);
                              },
                              true},
                      LogCase{"OwnLogWithAnotherSecondName",
                              [] {
                                  WriteBytes("shared/pelbo.log", "");
                                  ASSERT_EQ(::link("shared/pelbo.log", "shared/other"), 0);
                              },
                              false}),
    [](const auto& test) { return std::string(test.param.name); });

std::string Attribute(const std::string& name, const char* attribute) {
    char value[256];
    const ssize_t size = ::getxattr(name.c_str(), attribute, value, sizeof value);
    return size < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(size));
}

// Root trims another user's private file: the new file still belongs to that user, with the
// same group, rights, extended attributes and ACL, so its owner can read it as before.
TEST_F(SharedFolder, AnotherUsersFileKeepsItsOwnerGroupRightsAndAttributes) {
    WriteBytes("shared/theirs", "0123456789");
    ASSERT_EQ(::chown("shared/theirs", kNobody, kNoGroup), 0);
    ASSERT_EQ(::chmod("shared/theirs", 0640), 0);
    if (::setxattr("shared/theirs", "user.note", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "this file system has no user attributes";
    }
    ASSERT_EQ(std::system("setfacl -m u:daemon:r shared/theirs"), 0);
    const std::string acl = Attribute("shared/theirs", "system.posix_acl_access");
    ASSERT_NE(acl, "<none>");

    ASSERT_EQ(::chdir("shared"), 0);
    Trim("theirs");
    ASSERT_EQ(::chdir(".."), 0);
    EXPECT_EQ(ReadBytes("shared/theirs"), "3456789");
    EXPECT_EQ(ReadBytes("shared/theirs.bak"), "0123456789");
    for (const std::string name : {"shared/theirs", "shared/theirs.bak"}) {
        SCOPED_TRACE(name);
        struct stat info {};
        ASSERT_EQ(::stat(name.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kNobody);
        EXPECT_EQ(info.st_gid, kNoGroup);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(Attribute(name, "user.note"), "kept");
        EXPECT_EQ(Attribute(name, "system.posix_acl_access"), acl);
    }
    EXPECT_TRUE(AsNobody("cat " + shared_ + "/theirs"));
}

// A user other than root keeps a file's group where it belongs to that group, even on a file
// of another user, whose owner it cannot keep, and gets its own group where it does not; the
// old file under the backup name keeps its owner and group either way.
TEST_F(SharedFolder, AUserKeepsTheGroupsItBelongsTo) {
    constexpr gid_t kDaemon = 1;  // a group nobody is given below; root's group it is not in
    for (const gid_t group : {kDaemon, gid_t{0}}) {
        const std::string name = "shared/g" + std::to_string(group);
        WriteBytes(name, "0123456789");
        // Root's file in the group nobody is given, and nobody's own file in root's group.
        ASSERT_EQ(::chown(name.c_str(), group == kDaemon ? 0 : kNobody, group), 0);
        ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {kNoGroup, kDaemon};
        if (::setgroups(2, groups) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0 ||
            ::chdir("shared") != 0) {
            ::_exit(2);
        }
        try {
            Trim("g1");
            Trim("g0");
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto groupOf = [](const std::string& name) {
        struct stat info {};
        return ::stat(name.c_str(), &info) == 0 ? info.st_gid : gid_t{12345};
    };
    EXPECT_EQ(ReadBytes("shared/g1"), "3456789");
    EXPECT_EQ(groupOf("shared/g1"), kDaemon);
    EXPECT_EQ(groupOf("shared/g0"), kNoGroup);
    EXPECT_EQ(groupOf("shared/g1.bak"), kDaemon);
    EXPECT_EQ(groupOf("shared/g0.bak"), 0u);
    struct stat info {};
    ASSERT_EQ(::stat("shared/g1.bak", &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
}

// Root's own file whose group is not the one a new file would get: only the group needs
// setting, and it is set. In a folder that hands its group to new files (set-group-ID), a
// file of root's own group keeps that group too.
TEST_F(SharedFolder, AFileWhoseGroupAloneDiffersKeepsItsGroup) {
    ASSERT_EQ(::chmod("shared", 02775), 0);  // new files here get the group nogroup
    struct Case {
        std::string name;
        gid_t group;
    };
    for (const Case& c : {Case{"own", kNoGroup}, Case{"shared/rootgroup", 0}}) {
        SCOPED_TRACE(c.name);
        WriteBytes(c.name, "0123456789");
        ASSERT_EQ(::chown(c.name.c_str(), 0, c.group), 0);
        const auto slash = c.name.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : c.name.substr(0, slash);
        ASSERT_EQ(::chdir(folder.c_str()), 0);
        Trim(c.name.substr(slash + 1));
        ASSERT_EQ(::chdir(folder_.Path().c_str()), 0);
        EXPECT_EQ(ReadBytes(c.name), "3456789");
        struct stat info {};
        ASSERT_EQ(::stat(c.name.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u);
        EXPECT_EQ(info.st_gid, c.group);
    }
}

// A folder with a default ACL that lets daemon read and write what is created there: the new
// file's ACL is the old file's, or none where it had none, and while the new content is being
// written the file has none at all, so daemon reads no more than it could before. The same
// for root and for a user who trims a file of its own.
struct InheritedAccess {
    const char* name;
    bool asNobody;
    const char* ownAcl;  // setfacl's entries for the old file; empty: none
};

void PrintTo(const InheritedAccess& c, std::ostream* out) {
    *out << c.name;
}

class DefaultAcl : public SharedFolder, public ::testing::WithParamInterface<InheritedAccess> {};

TEST_P(DefaultAcl, IsNotTakenByTheNewFile) {
    const auto& c = GetParam();
    ASSERT_EQ(::chmod("shared", 0777), 0);
    WriteBytes("shared/file", "0123456789");
    ASSERT_EQ(::chmod("shared/file", 0640), 0);
    if (c.asNobody) {
        ASSERT_EQ(::chown("shared/file", kNobody, kNoGroup), 0);
    }
    if (*c.ownAcl != '\0') {
        ASSERT_EQ(std::system(("setfacl -m " + std::string(c.ownAcl) + " shared/file").c_str()), 0);
    }
    if (std::system("setfacl -d -m u:daemon:rwx shared 2>/dev/null") != 0) {
        GTEST_SKIP() << "no setfacl (the acl package), or no ACLs on this file system";
    }
    const std::string acl = Attribute("shared/file", "system.posix_acl_access");
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir("shared") != 0 ||
            (c.asNobody &&
             (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0))) {
            ::_exit(2);
        }
        bool inherited = false;
        Code::SetTrimProgress([&](std::int64_t, std::int64_t) {
            inherited =
                inherited || Attribute(".file.pelbo", "system.posix_acl_access") != "<none>";
        });
        try {
            Trim("file");
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(inherited ? 3 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "the new content was written under an inherited ACL";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes("shared/file"), "3456789");
    EXPECT_EQ(Attribute("shared/file", "system.posix_acl_access"), acl);
    struct stat info {};
    ASSERT_EQ(::stat("shared/file", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    const bool daemonReads =
        std::system(("runuser -u daemon -- cat " + shared_ + "/file >/dev/null 2>&1").c_str()) == 0;
    const bool daemonReadBefore =
        std::system(
            ("runuser -u daemon -- cat " + shared_ + "/file.bak >/dev/null 2>&1").c_str()) == 0;
    EXPECT_EQ(daemonReads, daemonReadBefore);
    EXPECT_EQ(daemonReads, std::string(c.ownAcl).find("daemon") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultAcl,
                         ::testing::Values(InheritedAccess{"RootNoAcl", false, ""},
                                           InheritedAccess{"RootOwnAcl", false,
                                                           "u:daemon:r,u:bin:r"},
                                           InheritedAccess{"UserNoAcl", true, ""},
                                           InheritedAccess{"UserOwnAcl", true, "u:bin:r"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
