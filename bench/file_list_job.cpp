#include "file_list_job.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "fixtures.h"

namespace bench {

namespace {

// `count` files in FOLDER/files, beside an empty FOLDER/start where the list is made before
// it is set to them. Their lengths run from bytes to GiB, so each unit of size is drawn, but
// they hold no data: made with ftruncate, they take no disk space. Every third name is longer
// than the list is wide, so the rows painted show shortened names as well.
struct ListedFolder {
    ListedFolder(const std::string& parent, int count) : folder(parent, "list") {
        std::filesystem::create_directory(folder / "start");
        std::filesystem::create_directory(folder / "files");
        for (int i = 0; i < count; ++i) {
            char name[96];
            std::snprintf(
                name, sizeof name, "file-%06d%s", i,
                i % 3 == 0 ? "-with-a-name-too-long-for-the-list-to-show-whole.dat" : ".dat");
            const std::string path = folder / "files/" + name;
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            const auto length =
                static_cast<off_t>((static_cast<std::int64_t>(i) * 7919 * 7919) % (4 * GiB));
            if (fd < 0 || ::ftruncate(fd, length) != 0 || ::close(fd) != 0) {
                throw std::runtime_error("cannot make " + path);
            }
        }
    }

    ScratchFolder folder;
};

Tool ListTool(const std::string& name, bool reference, const std::shared_ptr<ListedFolder>& files,
              int count, const std::string& mode) {
    Tool tool;
    tool.name = name;
    tool.reference = reference;
    tool.run = [=] {
        return MeasureCommand(std::string(PELBO_BENCH_LIST) + " " + files->folder.Path() +
                                  "/files " + std::to_string(count) + mode,
                              files->folder / "start");
    };
    tool.check = [] {};  // the runner fails unless the list was painted with every file in it
    return tool;
}

}  // namespace

Job FileListJob(const std::string& parent, int count) {
    auto files = std::make_shared<ListedFolder>(parent, count);
    Job job;
    job.key = "list";
    job.name = std::to_string(count) + " files, shown in the file list";
    job.tools.push_back(ListTool("Pelbo file list: set the folder, paint, sizes beside names",
                                 false, files, count, ""));
    job.tools.push_back(ListTool("the same list painting names alone (as before the sizes)", true,
                                 files, count, " names-only"));
    // The two differ by the drawing of the rows in view, under a millisecond of a process of
    // half a second; the medians of more runs keep the machine's noise from the ratio.
    for (auto& tool : job.tools) {
        tool.runs = 15;
    }
    return job;
}

}  // namespace bench
