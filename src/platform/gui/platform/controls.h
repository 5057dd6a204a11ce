#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Controls on a window, in the program's own terms: geometry in twips (1/1440 inch) relative
// to the client area of the window or frame that holds them. A refused property value throws
// platform::Error 380 "Invalid property value".

namespace platform {

class Peer;
class Window;

// A 32-bit colour code: with the top bit set the low bits name a system colour, otherwise it
// is 0x00BBGGRR.
using ColourValue = std::int32_t;
namespace colour {
inline constexpr ColourValue WindowBackground = static_cast<ColourValue>(0x80000005u);
inline constexpr ColourValue ButtonFace = static_cast<ColourValue>(0x8000000Fu);
}  // namespace colour

// What controls sit on: a window's client area or a frame.
class Container {
public:
    virtual ~Container() = default;

private:
    friend class Control;
    virtual Peer& ClientPeer() = 0;
};

class Control {
public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    void SetLeft(float left);
    void SetTop(float top);
    void SetWidth(float width);
    void SetHeight(float height);
    void Move(float left, float top, float width, float height);

    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const;
    bool HasFocus() const;
    void SetFocus();

    // The font by family and size in points; an unknown family falls back to the system's
    // sans-serif font.
    void SetFont(const std::string& family, float points, bool bold);

    // The text that comes up while the mouse rests on the control.
    std::string ToolTipText() const;
    void SetToolTipText(const std::string& text);
    // What a screen reader calls the control.
    void SetAccessibleName(const std::string& name);

    const std::string& Name() const { return name_; }

protected:
    Control(std::unique_ptr<Peer> peer, std::string name);
    Peer& ThePeer() const { return *peer_; }
    static Peer& ClientPeerOf(Container& container) { return container.ClientPeer(); }

private:
    friend class Window;
    std::unique_ptr<Peer> peer_;
    std::string name_;
};

class Frame : public Control, public Container {
public:
    Frame(Container& parent, std::string name);
    void SetCaption(const std::string& caption);

private:
    Peer& ClientPeer() override { return ThePeer(); }
};

class Label : public Control {
public:
    Label(Container& parent, std::string name);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // A wrapping label breaks its caption into lines at word boundaries to fit its width.
    void SetWordWrap(bool wrap);
};

// A command button; an ampersand in the caption marks its access key.
class Button : public Control {
public:
    Button(Container& parent, std::string name);
    std::string Caption() const;
    void SetCaption(const std::string& caption);

    std::function<void()> OnClick;
};

// Values: 0 clear, 1 checked, 2 grey. A user's click switches between clear and checked.
class CheckBox : public Control {
public:
    CheckBox(Container& parent, std::string name);
    std::string Caption() const;
    void SetCaption(const std::string& caption);

    std::int16_t Value() const;
    // A value other than the current one runs OnClick, as a click does.
    void SetValue(std::int16_t value);

    std::function<void()> OnClick;
};

class TextField : public Control {
public:
    TextField(Container& parent, std::string name);

    std::string Text() const;
    void SetText(const std::string& text);

    // A free string kept with the field.
    const std::string& Tag() const { return tag_; }
    void SetTag(const std::string& tag) { tag_ = tag; }

    // A locked field takes no typing.
    bool Locked() const;
    void SetLocked(bool locked);

    ColourValue BackColor() const { return backColor_; }
    void SetBackColor(ColourValue colour);

    // The most characters typing may put in the field; 0 means no limit. Texts the program
    // sets are kept whole.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int maxLength);

    // Runs whenever the text changes, by typing or by SetText.
    std::function<void()> OnChange;

private:
    std::string tag_;
    ColourValue backColor_;
    int maxLength_ = 0;
};

// A menu on the window's menu bar, or an item in a menu.
class MenuItem {
public:
    MenuItem(Window& window, std::string name);
    MenuItem(MenuItem& parent, std::string name);
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;
    ~MenuItem();

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    // A key that runs the item from anywhere in its window, as Qt names it ("F5"); shown
    // beside the caption.
    void SetShortcut(const std::string& key);
    const std::string& Name() const { return name_; }

    std::function<void()> OnClick;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string name_;
};

}  // namespace platform
