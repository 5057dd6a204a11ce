#include "trim/hidden_name.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace Code {

namespace {

// FNV-1a: short, and the same in every build, so a later version still finds the name.
std::uint64_t NameHash(const std::string& name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

bool ContinuesCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

// Normally ".NAME.pelbo", and ".NAME.pelbo~1" and on for the other choices. A name too long
// for that keeps as much of its front as fits, then a hash of the whole name (and the choice);
// the ending ".pelbo~", or ".pelbo~" and digits, sets these apart from every normal hidden
// name, so a file whose name looks like such a front and hash never shares one.
std::string HiddenName(const std::string& fileName, int choice) {
    const std::string number = choice == 0 ? "" : std::to_string(choice);
    std::string plain = "." + fileName + (choice == 0 ? ".pelbo" : ".pelbo~" + number);
    if (plain.size() <= LongestName) {
        return plain;
    }
    char hash[18];
    std::snprintf(hash, sizeof hash, ".%016llx",
                  static_cast<unsigned long long>(
                      NameHash(choice == 0 ? fileName : fileName + "/" + number)));
    const std::string ending = std::string(hash) + ".pelbo~" + number;
    std::size_t front = LongestName - 1 - ending.size();
    // Not in the middle of a UTF-8 character, so the leftover's name still shows as text.
    while (front > 0 && ContinuesCharacter(fileName[front])) {
        --front;
    }
    std::string shortened(".");
    shortened.append(fileName, 0, front).append(ending);
    return shortened;
}

}  // namespace Code
