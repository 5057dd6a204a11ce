#pragma once

#include <string>

// A text file written whole or not at all.

struct stat;

namespace platform {

// Whether a user other than this one and root may change what `folder` holds: it belongs to
// another user, anyone may write to it, or a group other than this user's own may. A folder
// that cannot be looked at counts as such.
bool OthersMayChange(const std::string& folder);
bool OthersMayChange(const struct stat& folder);

// Whether a TextReplacement of `name` would follow only links to be trusted: where `name` is a
// symbolic link, it and every link it leads through belong to this user or root and lie in
// folders no one else may change, as the kernel's own rule for sticky folders asks.
bool FollowsOnlyTrustedLinks(const std::string& name);

// New content for the text file `name`, which takes its place only once it is complete: the
// lines go into a temporary file in the same folder, and Commit() puts it over `name` in one
// rename. Until then, and whenever the replacement is dropped or the process dies, `name`
// keeps its old content whole. A symbolic link at `name` keeps pointing where it did, and the
// file it points to is the one replaced; other hard links to the old file keep the old content.
class TextReplacement {
public:
    // Creates the temporary file. A `name` the user may not write fails with 70 "Permission
    // denied", as opening it for writing would, and so does a link not to be trusted (see
    // FollowsOnlyTrustedLinks).
    static TextReplacement Begin(const std::string& name);

    TextReplacement(TextReplacement&& other) noexcept;
    TextReplacement& operator=(TextReplacement&& other) noexcept;
    TextReplacement(const TextReplacement&) = delete;
    TextReplacement& operator=(const TextReplacement&) = delete;
    // Without a Commit the temporary file goes and `name` stays as it was.
    ~TextReplacement();

    // Adds one line, ended by CR LF.
    void WriteLine(const std::string& line);

    // Writes the content out to the disk and puts it in place of `name`. A failed Commit may
    // be tried again; it goes on from the step that failed. Temporary files that earlier
    // replacements, killed at the wrong instant, left beside `name` go too.
    void Commit();

private:
    TextReplacement(int folder, int fd, std::string target, std::string temporaryName);
    void Discard() noexcept;

    int folder_;
    int fd_;
    std::string target_;         // the file's name inside `folder_`
    std::string temporaryName_;  // empty while the temporary file has no name
    bool synced_ = false;
};

}  // namespace platform
