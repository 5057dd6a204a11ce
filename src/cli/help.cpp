/*
 * Holds the usage text as one constant string, which repeats by hand the limits, option names and
 * exit statuses that the program's other code has to match.
 */
#include "cli/help.h"

namespace Code {

// The pointer is to a string literal, which lives as long as the program, so callers must not free
// it or write to it.
const char* HelpText() {
    // The pieces join into one literal, so each line needs its own \n. The bounds are those of a
    // signed 32-bit number: by them 2G, which is 2147483648, is one too large for N or M, while
    // -2G just fits M. In the examples 1K is 1024 bytes and 4M is 4194304. The statuses for a
    // stopped run are 128 plus the signal's number: SIGINT is 2, SIGTERM 15 and SIGHUP 1, hence
    // 130, 143 and 129.
    return "Usage: pelbo [OPTION]...\n"
           "  or:  pelbo --skip N [--crop M] [--dry-run] [--quiet] [--] FILE...\n"
           "  or:  pelbo --crop M [--dry-run] [--quiet] [--] FILE...\n"
           "Shorten files in place. Pelbo opens a window in which you pick a folder, select\n"
           "files and choose to skip bytes at their front, crop them to a length, or both. Given\n"
           "--skip or --crop and FILEs, it trims those from the command line instead, with no\n"
           "window and no display. Each file is kept beside itself as NAME.bak, and every file\n"
           "is noted in pelbo.log in its folder.\n"
           "\n"
           "  -h, --help       show this help and end\n"
           "  -v, --version    show the version and end\n"
           "\n"
           "Trimming from the command line:\n"
           "      --skip N     drop the first N bytes of each FILE\n"
           "      --crop M     keep at most M bytes (after the skip); 0 or less keeps them all\n"
           "      --dry-run    say what each FILE would become, and change nothing\n"
           "      --quiet      say nothing on standard output\n"
           "N and M are whole numbers of bytes, with K, M or G after them for KiB, MiB or GiB:\n"
           "N from 0 to 2147483647, M from -2147483648 to 2147483647.\n"
           "\n"
           "Each FILE gets one line on standard output; a FILE that fails is left as it was, is\n"
           "named on standard error with the reason, and the others go on. Exit status: 0 when\n"
           "every FILE was trimmed or left as pelbo.log says, 1 when one failed, 2 for a wrong\n"
           "command line, 130, 143 or 129 when SIGINT, SIGTERM or SIGHUP stopped the run (a\n"
           "file still being copied is put back as it was).\n"
           "\n"
           "Examples:\n"
           "  pelbo --skip 512 disk.img            drop a 512-byte header\n"
           "  pelbo --skip 1K --crop 4M *.raw      drop 1 KiB, keep the next 4 MiB of each file\n"
           "  pelbo --crop 100 --dry-run -- -x.log say what cropping -x.log to 100 bytes would do\n"
           "\n"
           "The window takes the options every Qt program takes as well, among them -style NAME,\n"
           "-platform NAME and -display DISPLAY.\n"
           "\n"
           "The window, the options and the folder are remembered in pelbo.ini.\n"
           "See pelbo(1) for where it is kept.\n";
}

}  // namespace Code
