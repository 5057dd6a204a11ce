#pragma once

#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folder.h"

// Files of the current folder opened and created for tests of what is done with open files,
// the way the trim opens and creates them.

namespace testing_support {

// Opens `name` to read it, locked as the trim holds the file it works on.
inline platform::ByteReader OpenToRead(const std::string& name) {
    return platform::Folder::Current().OpenLocked(name);
}

// Creates `name` for new content as the trim creates it: readable by this user alone, with the
// mark of the program's hidden files. 58 "File already exists" when the name is taken.
inline platform::ByteWriter CreateToWrite(const std::string& name) {
    auto writer = platform::Folder::Current().CreateHidden(name, name + ".bak", false);
    if (!writer) {
        platform::Raise(platform::err::FileExists);
    }
    return std::move(*writer);
}

}  // namespace testing_support
