#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace platform {

// A top-level window, created hidden. Geometry is that of the outer frame, in twips; a place
// off every screen is brought onto the nearest one.
//
// Events, run synchronously by the settings that cause them:
// - OnLoad when the window is first shown (again after an unload), then OnResize;
// - OnResize whenever the height, width or state changes, before the setting returns;
// - OnActivate each time the window is shown;
// - OnUnload on Unload() and on closing by the frame; setting its flag keeps the window;
// - OnDrop when local files or folders are dropped onto the window, with their paths' bytes;
//   while it is unset the window takes no drop.
class Window : public Container {
public:
    explicit Window(std::string name);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    void SetLeft(float left);
    void SetTop(float top);
    void SetWidth(float width);
    void SetHeight(float height);

    // The smallest outer size a user may drag the window to; the window manager hears of it.
    void SetMinimumSize(float width, float height);

    // The client area: the window less its frame, title and menu bar.
    float ScaleWidth() const;
    float ScaleHeight() const;
    void SetClientSize(float width, float height);

    // 0 normal, 1 minimized, 2 maximized; anything else is refused with 380.
    static constexpr std::int16_t Normal = 0;
    static constexpr std::int16_t Minimized = 1;
    static constexpr std::int16_t Maximized = 2;
    std::int16_t WindowState() const;
    void SetWindowState(std::int16_t state);

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // The icon of the window's frame and task bar entry, from the program's own resources
    // (a name such as ":/art/x.png").
    void SetIcon(const std::string& resource);

    // A fixed dialog frame has no minimize, maximize or close buttons and cannot be resized.
    enum class Border { Sizable, FixedDialog };
    void SetBorder(Border border);
    void SetShowInTaskbar(bool shown);

    void Show();
    // Shows the window modally over `owner` and returns when it is hidden or unloaded.
    void ShowModal(Window& owner);
    void Hide();
    // Runs OnUnload and, unless it cancels, hides the window; the next Show loads it again.
    // An unload asked for while one is running does nothing.
    void Unload();
    bool Visible() const;
    bool Loaded() const;

    // Enter presses the default button (or the button that has the focus), Escape the cancel
    // button, wherever the focus is in the window; a disabled button is not pressed.
    void SetDefaultButton(Button& button);
    void SetCancelButton(Button& button);

    // The keyboard order; controls that take no focus are passed over.
    void SetTabOrder(const std::vector<Control*>& order);

    const std::string& Name() const { return name_; }

    std::function<void()> OnLoad;
    std::function<void()> OnResize;
    std::function<void()> OnActivate;
    std::function<void(std::int16_t& cancel)> OnUnload;
    using DropHandler = std::function<void(const std::vector<std::string>& paths)>;
    DropHandler OnDrop;

private:
    struct Impl;
    friend struct WindowAccess;
    Peer& ClientPeer() override;

    std::unique_ptr<Impl> impl_;
    std::string name_;
};

}  // namespace platform
