#pragma once

namespace platform {

// What screen readers hear of the controls where Qt's own description falls short: a drop-down
// list is named by its accessible name, not by the entry it shows, and a locked text field is
// read-only, not editable. Called once, after the
// application is made.
void DescribeControlsByName();

}  // namespace platform
