#pragma once

namespace Code {

// The program's start: builds the windows and brings back the state it was left in.
void Main();

}  // namespace Code
