#pragma once

#include <string>

#include "platform/controls.h"

// Controls that show a picture from the program's own resources (names such as ":/art/x.png").

namespace platform {

// A picture box; with AutoSize it takes the size of its picture.
class Picture : public Control {
public:
    Picture(Container& parent, std::string name);
    void SetPicture(const std::string& resource);
    void SetAutoSize(bool autoSize);

private:
    bool autoSize_ = false;
};

// An image with an optional single border; unstretched, the picture keeps its
// own size in the top-left corner.
class Image : public Control {
public:
    Image(Container& parent, std::string name);
    void SetPicture(const std::string& resource);
    void SetStretch(bool stretch);
    void SetSingleBorder(bool border);
};

}  // namespace platform
