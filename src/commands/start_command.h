#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/controls.h"
#include "platform/views.h"

namespace Code {

// The number in an option field: optional blanks around an optional sign and decimal
// digits, within the signed 32-bit range; nothing when the text is not such a number.
std::optional<std::int32_t> FieldNumber(const std::string& text);

// Trims every selected file of `File1`, in list order, with the skip count of `txtStart` and
// the crop length of `txtLength`, in the current folder, then says it is done; with no file
// selected it says so and changes nothing. Fields that do not hold fitting numbers are
// reported before anything is touched. A file that is no longer what the list showed (trimmed
// since, or changed) is trimmed only when the user says yes to doing it again; on No it is
// left alone. A file that fails is offered for retry; Cancel goes on with the next one. Cancel in
// the progress window stops the run at once: the file at work is put back as it was, with no log
// line, and the run ends with "Done" as usual.
void ProcessSelection(platform::FileList& File1, platform::TextField& txtStart,
                      platform::TextField& txtLength);

}  // namespace Code
