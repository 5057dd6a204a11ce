#pragma once

#include <cstdint>
#include <exception>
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

// A failing platform operation throws this, carrying its number and description.
class Error : public std::exception {
public:
    explicit Error(ErrorNumber number);

    ErrorNumber Number() const noexcept { return number_; }
    const std::string& Description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    ErrorNumber number_;
    std::string description_;
};

[[noreturn]] void Raise(ErrorNumber number);

// The number for an OS failure (an errno value) of an operation on `path`.
// ENOENT says "file not found" only when the folder part of the path exists.
ErrorNumber ErrorFromErrno(int errnoValue, const std::string& path = {});

[[noreturn]] void RaiseErrno(int errnoValue, const std::string& path = {});

}  // namespace platform
