/*
 * Composes the preview as plain text. The folder is opened and the two ends of the file are read
 * first, then the option texts become numbers, then PlanTrim decides the outcome, which sets one
 * half-open range of kept bytes. That range counts positions in the file, so the rows of the head
 * and those of the tail are marked against the same two numbers. A platform::Error on the way
 * gives a sentence in place of the preview.
 */
#include "ui/preview_text.h"

#include <cstdio>
#include <optional>

#include "commands/start_command.h"
#include "platform/errors.h"
#include "platform/folder.h"
#include "platform/names.h"
#include "trim/trim_steps.h"

namespace Code {

namespace {

constexpr std::int64_t kRowBytes = 16;

std::string Hex(unsigned long long value, int digits) {
    // Sixteen hex digits hold a 64-bit value, and the last place is for the closing NUL.
    char text[17];
    std::snprintf(text, sizeof text, "%0*llx", digits, value);
    return text;
}

// Rows of 16 bytes from `offset`: the offset, the bytes in hex, then as text (a byte that is
// no printable ASCII character as a dot). A run of bytes outside [keptFrom, keptTo) stands
// between [ and ], which take the place of the blanks beside it, so the columns stay aligned.
std::string DumpRows(const std::string& bytes, std::int64_t offset, std::int64_t keptFrom,
                     std::int64_t keptTo) {
    const auto dropped = [&](std::int64_t at) { return at < keptFrom || at >= keptTo; };
    std::string rows;
    const auto size = static_cast<std::int64_t>(bytes.size());
    for (std::int64_t start = 0; start < size; start += kRowBytes) {
        const std::int64_t end = std::min(size, start + kRowBytes);
        std::string hex;
        std::string text;
        for (std::int64_t i = start; i < end; ++i) {
            const std::int64_t at = offset + i;
            // A run that goes on from the row above opens again at the row's start. With [3, 10)
            // kept of 16 bytes, a [ stands before bytes 0 and 10, a ] before byte 3, and the end
            // of the row adds the last ].
            const bool opens = dropped(at) && (i == start || !dropped(at - 1));
            const bool closes = !dropped(at) && i > start && dropped(at - 1);
            hex += opens ? '[' : closes ? ']' : ' ';
            text += opens ? "[" : closes ? "]" : "";
            const auto byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
            hex += Hex(byte, 2);
            text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
        }
        const bool closesRow = dropped(offset + end - 1);
        hex += closesRow ? ']' : ' ';
        text += closesRow ? "]" : "";
        // Three columns stand in for each byte a short row lacks: a row of 4 bytes gets 36 blanks,
        // and its text starts where that of a full row does.
        hex.append(static_cast<std::size_t>(kRowBytes - (end - start)) * 3, ' ');
        rows +=
            Hex(static_cast<unsigned long long>(offset + start), 8) + " " + hex + " " + text + "\n";
    }
    return rows;
}

std::string Bytes(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// What Start would do to a file of `length` bytes, by the trim's own rule; the bytes it keeps
// in [keptFrom, keptTo), which stay as they are when it would leave the file alone.
std::string Outcome(std::int64_t length, std::int32_t skipCount, std::int32_t cropLength,
                    std::int64_t& keptFrom, std::int64_t& keptTo) {
    // Copied before the call, so the message below names the length asked for, whatever PlanTrim
    // makes of cropLength.
    const std::int32_t askedCrop = cropLength;
    std::int64_t count = 0;
    const TrimOutcome outcome = PlanTrim(length, skipCount, cropLength, count);
    // The range stays as the caller set it, the whole file, so no byte gets marked.
    if (outcome == TrimAborted) {
        return "Start would leave it as it is and log \"aborted\": it is not longer than the " +
               Bytes(skipCount) + " to skip.";
    }
    keptFrom = skipCount;
    keptTo = skipCount + count;
    const std::string after = "After the trim: " + Bytes(count) + ".";
    if (outcome == TrimNotCropped) {
        return "Start would log \"not truncated\": " + Bytes(count) +
               " remain after the skip, fewer than the " + std::to_string(askedCrop) +
               " to crop to, so only the skip applies. " + after;
    }
    return after;
}

}  // namespace

std::string PreviewText(const std::string& fileName, const platform::FileEnds& ends,
                        const std::string& skipText, const std::string& cropText) {
    std::string text = "\"";
    text += platform::DisplayName(fileName);
    text += "\": " + Bytes(ends.length) + "\n";
    const std::optional<std::int32_t> skipCount = FieldNumber(skipText);
    const std::optional<std::int32_t> cropLength = FieldNumber(cropText);
    std::int64_t keptFrom = 0;  // the whole file, unless the trim would drop some of it
    std::int64_t keptTo = ends.length;
    // A skip that cannot be used is reported first and hides a bad crop field. Either way the
    // range stays the whole file. A negative crop length is not refused here but goes on to
    // PlanTrim.
    if (!skipCount || *skipCount < 0) {
        text += "\"Skip bytes before number\" holds no whole number from 0 to 2147483647.\n";
    } else if (!cropLength) {
        text += "\"Crop file length to\" holds no whole number.\n";
    } else {
        text += Outcome(ends.length, *skipCount, *cropLength, keptFrom, keptTo) + "\n";
        if (keptFrom > 0 || keptTo < ends.length) {
            text += "The bytes between [ and ] would be dropped.\n";
        }
    }
    // Without a tail the head is taken for the whole file; an empty file gives "All 0 bytes:" and
    // no rows.
    if (ends.tail.empty()) {
        text += "\nAll " + Bytes(static_cast<std::int64_t>(ends.head.size())) + ":\n";
        return text + DumpRows(ends.head, 0, keptFrom, keptTo);
    }
    text += "\nFirst " + Bytes(static_cast<std::int64_t>(ends.head.size())) + ":\n";
    text += DumpRows(ends.head, 0, keptFrom, keptTo);
    text += "\nLast " + Bytes(static_cast<std::int64_t>(ends.tail.size())) + ":\n";
    return text + DumpRows(ends.tail, ends.tailOffset, keptFrom, keptTo);
}

std::string PreviewOfFile(const std::string& folder, const std::string& fileName,
                          const std::string& skipText, const std::string& cropText) {
    try {
        return PreviewText(fileName,
                           platform::Folder::Open(folder).ReadEnds(fileName, PreviewBytes),
                           skipText, cropText);
    } catch (const platform::Error& error) {
        // An access error that carries no system error number gets its wording here; other
        // failures give their own reason.
        const std::string why =
            error.SystemErrno() == 0 && error.Number() == platform::err::PathFileAccess
                ? "it is no plain file"
                : error.Reason();
        return "\"" + platform::DisplayName(fileName) + "\" cannot be read: " + why + ".\n";
    }
}

}  // namespace Code
