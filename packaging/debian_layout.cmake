# Run by CPack on the files it is about to package: gives them the layout of a Debian package.
set(staging "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${staging}/share/doc/${CPACK_PACKAGE_NAME}")

# gzip_file(FILE): FILE.gz in its place, with no name or time in the header, so the package
# is the same from one build to the next.
function(gzip_file file)
    execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# As Debian's own packages are stripped: no debugging symbols, no compiler notes.
execute_process(COMMAND "${CPACK_PELBO_STRIP}" --remove-section=.comment --remove-section=.note
    "${staging}/bin/pelbo" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CPACK_PELBO_STRIP}" --remove-section=.comment --remove-section=.note
    --strip-unneeded "${staging}/${CPACK_PELBO_MODULE}" COMMAND_ERROR_IS_FATAL ANY)

gzip_file("${staging}/share/man/man1/pelbo.1")

file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_PELBO_CHANGELOG}" "${doc}/changelog")
gzip_file("${doc}/changelog")

# The licence in Debian's machine-readable copyright format: its text from "Permission" on,
# each line indented and an empty line written as " .".
file(READ "${CPACK_PELBO_LICENSE}" licence)
string(FIND "${licence}" "Permission" start)
string(SUBSTRING "${licence}" ${start} -1 text)
string(STRIP "${text}" text)
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
file(WRITE "${doc}/copyright"
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: Pelbo\n"
    "\n"
    "Files: *\n"
    "Copyright: 2026 The Pelbo developers\n"
    "License: Expat\n"
    " ${text}\n")

# Two texts the program shows are spelt as its design has them.
file(MAKE_DIRECTORY "${staging}/share/lintian/overrides")
file(COPY_FILE "${CPACK_PELBO_OVERRIDES}" "${staging}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")

file(CHMOD_RECURSE "${staging}/share/doc" "${staging}/share/lintian" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
