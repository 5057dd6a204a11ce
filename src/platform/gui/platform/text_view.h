#pragma once

#include <string>

#include "platform/controls.h"

namespace platform {

// Text of several lines that the user may read, scroll and select but not change, in the
// system's fixed-width face, so columns of it stay aligned; lines are not wrapped.
class TextView : public Control {
public:
    TextView(Container& parent, std::string name);

    std::string Text() const;
    // Keeps the place the user scrolled to, as far as the new text reaches.
    void SetText(const std::string& text);
};

}  // namespace platform
