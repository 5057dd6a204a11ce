#pragma once

#include <cstdint>

#include "catalogue.h"
#include "jobs.h"

namespace bench {

// The large crop job through the whole program: the main window started on the fixture's
// folder, the options set and the file selected with the mouse and keys, Start clicked,
// until the "Done" dialog. Beside it the bare ProcessFile on the same job, the reference.
Job WindowJob(const Fixture& big, std::int32_t skip, std::int32_t crop);

}  // namespace bench
