/*
 * Turns error numbers and errno values into thrown Error objects. An errno goes through
 * ErrorFromErrno, which picks the number, and the Error keeps the errno as well so that Reason can
 * give the system's wording. Code that does not know which file it works on may throw without a
 * subject; OnSubject, wrapped around it, adds the name and the action on the way up.
 */
#include "platform/errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace platform {

std::string ErrorDescription(ErrorNumber number) {
    static const std::map<ErrorNumber, const char*> descriptions = {
        {3, "Return without GoSub"},
        {5, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {9, "Subscript out of range"},
        {11, "Division by zero"},
        {13, "Type mismatch"},
        {18, "User interrupt occurred"},
        {51, "Internal error"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {54, "Bad file mode"},
        {55, "File already open"},
        {57, "Device I/O error"},
        {58, "File already exists"},
        {59, "Bad record length"},
        {61, "Disk full"},
        {62, "Input past end of file"},
        {63, "Bad record number"},
        {67, "Too many files"},
        {68, "Device unavailable"},
        {70, "Permission denied"},
        {71, "Disk not ready"},
        {74, "Can't rename with different drive"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {380, "Invalid property value"},
    };
    const auto found = descriptions.find(number);
    // A number missing from the table, such as 10, gets the general text instead of failing.
    return found != descriptions.end() ? found->second
                                       : "Application-defined or object-defined error";
}

Error::Error(ErrorNumber number) : number_(number), description_(ErrorDescription(number)) {}

Error::Error(ErrorNumber number, int systemErrno, std::string subject, Action action)
    : number_(number),
      description_(ErrorDescription(number)),
      systemErrno_(systemErrno),
      subject_(std::move(subject)),
      action_(action) {}

std::string Error::Reason() const {
    // Zero means that no errno was recorded; strerror(0) would describe a success, so the number's
    // own text is used.
    return systemErrno_ != 0 ? std::strerror(systemErrno_) : description_;
}

void Raise(ErrorNumber number) {
    throw Error(number);
}

void Raise(ErrorNumber number, const std::string& subject, Action action) {
    throw Error(number, 0, subject, action);
}

namespace {

// Tells a missing file from a missing folder after ENOENT: for "/a/b.txt" it looks at "/a", for
// "/b.txt" at "/". An empty path has no slash, so ENOENT without a path ends as FileNotFound.
bool FolderPartExists(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return true;  // relative to the current folder, which exists
    }
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

ErrorNumber ErrorFromErrno(int errnoValue, const std::string& path) {
    switch (errnoValue) {
        case ENOENT:
            return FolderPartExists(path) ? err::FileNotFound : err::PathNotFound;
        case ENOTDIR:
            return err::PathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return err::PermissionDenied;
        case EEXIST:
        case ENOTEMPTY:
            return err::FileExists;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return err::DiskFull;
        case EIO:
            return err::DeviceIO;
        case EMFILE:
        case ENFILE:
            return err::TooManyFiles;
        case EXDEV:
            return err::RenameAcrossDrives;
        case ENOMEDIUM:
        case ENODEV:
        case ENXIO:
            return err::DiskNotReady;
        case ESTALE:
        case ENOTCONN:
        case EHOSTDOWN:
            return err::DeviceUnavailable;
        case ENAMETOOLONG:
        case EBADF:
            return err::BadFileName;
        case ENOMEM:
            return err::OutOfMemory;
        case EINVAL:
            return err::InvalidArgument;
        case EOVERFLOW:
        case ERANGE:
            return err::Overflow;
        default:  // EISDIR, EBUSY, ETXTBSY, ELOOP and the rest of the refused accesses
            return err::PathFileAccess;
    }
}

// The path only helps to choose the number and is not kept: the subject stays empty, which lets an
// enclosing OnSubject fill it in.
void RaiseErrno(int errnoValue, const std::string& path) {
    throw Error(ErrorFromErrno(errnoValue, path), errnoValue, {}, Action::Unknown);
}

// A non-zero reasonErrno changes only the errno kept for Reason. With EACCES and a reason of
// ENOSPC, the number is still PermissionDenied while the text speaks of a full disk.
void RaiseErrno(int errnoValue, const std::string& path, Action action, int reasonErrno) {
    throw Error(ErrorFromErrno(errnoValue, path), reasonErrno != 0 ? reasonErrno : errnoValue, path,
                action);
}

// An error that already has a subject was named closer to the failure and passes on unchanged. One
// without is replaced by a new Error with the same number and errno; exceptions of other types are
// not caught.
void OnSubject(const std::string& subject, Action action, const std::function<void()>& operation) {
    try {
        operation();
    } catch (const Error& error) {
        if (!error.Subject().empty()) {
            throw;
        }
        throw Error(error.Number(), error.SystemErrno(), subject, action);
    }
}

}  // namespace platform
