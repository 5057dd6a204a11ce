/*
 * Turns a failed trim of one file into one phrase for the user. A given path is first cut into
 * folder and name. Later the stored exception is rethrown to learn its type, and a platform error
 * is matched by its subject and action against the names the trim works with. The system's reason
 * follows after a colon.
 */
#include "cli/failure_text.h"

#include <new>

#include "cli/shell_name.h"
#include "platform/errors.h"
#include "trim/hidden_name.h"
#include "trim/trim.h"

namespace Code {

namespace {

using platform::Action;

// The step that failed, from what the failed operation did and to which of the trim's names.
std::string Step(const GivenFile& file, const platform::Error& error) {
    const std::string& subject = error.Subject();
    // The names beside the file, with the folder part it was given with.
    const std::string prefix = file.path.substr(0, file.path.size() - file.name.size());
    // Needs `file.name` to be the tail of `file.path`, as SplitGiven leaves it: for logs/a.txt the
    // prefix is "logs/", so the backup shows as logs/a.txt.bak.
    const auto shown = [&](const std::string& name) { return ShellName(prefix + name); };
    const std::string backupName = file.name + ".bak";
    const Action action = error.Doing();
    // Tested before the names, since the subject is then the folder and must be shown without the
    // prefix.
    if (action == Action::OpenFolder) {
        return "cannot open the folder " + ShellName(subject);
    }
    if (subject == LogFileName) {
        return (action == Action::Open ? "cannot open the log " : "cannot write to the log ") +
               shown(LogFileName);
    }
    if (subject == file.name) {
        switch (action) {
            case Action::Open:
                return "cannot open " + shown(file.name);
            case Action::Read:
                return "cannot read " + shown(file.name);
            case Action::Link:
            case Action::Rename:
                return "cannot make the backup " + shown(backupName);
            default:
                // Other actions on the file match no later name and end in the general text.
                break;
        }
    }
    if (subject == backupName) {
        switch (action) {
            case Action::Delete:
                return "cannot delete the old backup " + shown(backupName);
            case Action::Link:
                return "cannot make the backup " + shown(backupName);
            default:
                return "cannot put the new content in place of " + shown(file.name);
        }
    }
    if (subject == HiddenName(file.name)) {
        switch (action) {
            case Action::Rename:
                return "cannot put the new content in place of " + shown(file.name);
            case Action::Attributes:
                return "cannot give the new content the owner, group and rights of " +
                       shown(file.name);
            default:
                return "cannot write the new content to " + shown(subject);
        }
    }
    return "cannot trim it";
}

}  // namespace

GivenFile SplitGiven(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {path, ".", path};
    }
    // A slash at position 0 is itself the folder, so /a.txt gives "/" and "a.txt"; logs/a.txt
    // gives "logs" and "a.txt". A path that ends in a slash gives an empty name.
    return {path, slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string FailureText(const GivenFile& file, const std::exception_ptr& failure) {
    // Rethrowing a null exception_ptr is undefined, so this has to come first.
    if (!failure) {
        return "cannot trim it";
    }
    try {
        std::rethrow_exception(failure);
    } catch (const platform::Error& error) {
        return Step(file, error) + ": " + error.Reason();
    } catch (const std::bad_alloc&) {
        return "cannot trim it: " + platform::ErrorDescription(platform::err::OutOfMemory);
    } catch (...) {
        return "cannot trim it: " + platform::ErrorDescription(platform::err::InternalError);
    }
}

}  // namespace Code
