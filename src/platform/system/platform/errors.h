#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace platform {

// A failure in the platform's numbering of errors.
using ErrorNumber = std::int16_t;

namespace err {
inline constexpr ErrorNumber InvalidArgument = 5;
inline constexpr ErrorNumber Overflow = 6;
inline constexpr ErrorNumber OutOfMemory = 7;
inline constexpr ErrorNumber TypeMismatch = 13;
inline constexpr ErrorNumber UserInterrupt = 18;  // the user stopped the work under way
inline constexpr ErrorNumber InternalError = 51;
inline constexpr ErrorNumber BadFileName = 52;
inline constexpr ErrorNumber FileNotFound = 53;
inline constexpr ErrorNumber FileAlreadyOpen = 55;
inline constexpr ErrorNumber DeviceIO = 57;
inline constexpr ErrorNumber FileExists = 58;
inline constexpr ErrorNumber DiskFull = 61;
inline constexpr ErrorNumber PastEndOfFile = 62;
inline constexpr ErrorNumber TooManyFiles = 67;
inline constexpr ErrorNumber DeviceUnavailable = 68;
inline constexpr ErrorNumber PermissionDenied = 70;
inline constexpr ErrorNumber DiskNotReady = 71;
inline constexpr ErrorNumber RenameAcrossDrives = 74;
inline constexpr ErrorNumber PathFileAccess = 75;
inline constexpr ErrorNumber PathNotFound = 76;
inline constexpr ErrorNumber InvalidPropertyValue = 380;
}  // namespace err

// The platform's short description of a number; every number has one.
std::string ErrorDescription(ErrorNumber number);

// What a failed operation was doing to its name, so a message can say which step failed.
enum class Action : std::uint8_t {
    Unknown,
    OpenFolder,
    Open,
    Create,
    Read,
    Write,
    Attributes,
    Delete,
    Link,
    Rename,
};

// A failing platform operation throws this, carrying its number and description; where the
// operation knew them, also the system's errno, the name it worked on and what it did.
class Error : public std::exception {
public:
    explicit Error(ErrorNumber number);
    Error(ErrorNumber number, int systemErrno, std::string subject, Action action);

    ErrorNumber Number() const noexcept { return number_; }
    const std::string& Description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }
    // 0 when the program's own check raised it.
    int SystemErrno() const noexcept { return systemErrno_; }
    // The name the operation worked on, relative to its folder; empty when it did not say.
    const std::string& Subject() const noexcept { return subject_; }
    Action Doing() const noexcept { return action_; }
    // The system's own words for the failure (strerror) when it came from the system, else
    // the description.
    std::string Reason() const;

private:
    ErrorNumber number_;
    std::string description_;
    int systemErrno_ = 0;
    std::string subject_;
    Action action_ = Action::Unknown;
};

[[noreturn]] void Raise(ErrorNumber number);
// The same, saying which name and step the program's own check refused.
[[noreturn]] void Raise(ErrorNumber number, const std::string& subject, Action action);

// The number for an OS failure (an errno value) of an operation on `path`.
// ENOENT says "file not found" only when the folder part of the path exists.
ErrorNumber ErrorFromErrno(int errnoValue, const std::string& path = {});

[[noreturn]] void RaiseErrno(int errnoValue, const std::string& path = {});
// The same, saying what the operation did to `path`. `reasonErrno`, when not 0, is the errno
// whose words explain the failure where the number was chosen from another.
[[noreturn]] void RaiseErrno(int errnoValue, const std::string& path, Action action,
                             int reasonErrno = 0);

}  // namespace platform

namespace platform {

// Runs `operation`; a failure in it that did not say its name is given `subject` and `action`.
void OnSubject(const std::string& subject, Action action, const std::function<void()>& operation);

}  // namespace platform
