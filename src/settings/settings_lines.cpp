#include "settings/settings_lines.h"

#include "platform/numbers.h"
#include "settings/settings.h"
#include "ui/frm_about.h"
#include "ui/frm_main.h"

namespace Code {

namespace {

SettingsLine Fixed(const char* text) {
    return {[text](const SettingsSource&) { return std::string(text); }, {}, text};
}

// How a value of each type is written and read back.
std::string Format(float value) {
    return platform::FormatSingle(value);
}
std::string Format(std::int32_t value) {
    return std::to_string(value);
}
std::string Format(std::int16_t value) {
    return std::to_string(value);
}
std::string Format(const std::string& value) {
    return value;
}

template <class T>
T Parse(const std::string& text);
template <>
float Parse(const std::string& text) {
    return platform::ParseSingle(text);
}
template <>
std::int32_t Parse(const std::string& text) {
    return platform::ParseLong(text);
}
template <>
std::int16_t Parse(const std::string& text) {
    return platform::ParseInteger(text);
}
template <>
std::string Parse(const std::string& text) {
    return text;
}

// A line holding a value of type T: read from its control for writing, converted from the
// text and set on the control when applied.
template <class T>
SettingsLine Line(std::function<T(frmMain&)> get, std::function<void(frmMain&, T)> set) {
    return {[get](const SettingsSource& source) { return Format(get(source.form)); },
            [set](frmMain& form, const std::string& text) { set(form, Parse<T>(text)); },
            {}};
}

// An option's check box. Setting it runs its toggle, which locks or unlocks the field and
// colours it, but also swaps the field's text and remembered value; the field then gets back
// both as read from the file, so it shows the number the user left in it, the one Start would
// have used.
SettingsLine Option(platform::CheckBox frmMain::*box, platform::TextField frmMain::*field) {
    return {[box](const SettingsSource& source) { return Format((source.form.*box).Value()); },
            [box, field](frmMain& form, const std::string& text) {
                platform::TextField& shown = form.*field;
                const std::string savedText = shown.Text();
                const std::string savedTag = shown.Tag();
                (form.*box).SetValue(Parse<std::int16_t>(text));
                shown.SetText(savedText);
                shown.SetTag(savedTag);
            },
            {}};
}

// The folder shown at the time of saving, entered again when applied.
SettingsLine Folder() {
    return {[](const SettingsSource& source) { return source.folder; },
            [](frmMain&, const std::string& text) { ChangeToFolder(text); },
            {}};
}

}  // namespace

const std::array<SettingsLine, kSettingsLineCount>& SettingsLines() {
    using Text = std::string;
    using Single = float;
    using Long = std::int32_t;
    using Integer = std::int16_t;
    static const std::array<SettingsLine, kSettingsLineCount> lines = [] {
        std::array<SettingsLine, kSettingsLineCount> line;
        line[ini::Header] = Fixed("pelbo 1.0 ini file");
        line[ini::Height] = Line<Single>([](frmMain& f) { return f.Form.Height(); },
                                         [](frmMain& f, Single v) { f.Form.SetHeight(v); });
        line[ini::Width] = Line<Single>([](frmMain& f) { return f.Form.Width(); },
                                        [](frmMain& f, Single v) { f.Form.SetWidth(v); });
        line[ini::Top] = Line<Single>([](frmMain& f) { return f.Form.Top(); },
                                      [](frmMain& f, Single v) { f.Form.SetTop(v); });
        line[ini::Left] = Line<Single>([](frmMain& f) { return f.Form.Left(); },
                                       [](frmMain& f, Single v) { f.Form.SetLeft(v); });
        line[ini::SkipText] = Line<Text>([](frmMain& f) { return f.txtStart.Text(); },
                                         [](frmMain& f, Text v) { f.txtStart.SetText(v); });
        line[ini::SkipTag] = Line<Text>([](frmMain& f) { return f.txtStart.Tag(); },
                                        [](frmMain& f, Text v) { f.txtStart.SetTag(v); });
        line[ini::SkipColour] = Line<Long>([](frmMain& f) { return f.txtStart.BackColor(); },
                                           [](frmMain& f, Long v) { f.txtStart.SetBackColor(v); });
        line[ini::CropText] = Line<Text>([](frmMain& f) { return f.txtLength.Text(); },
                                         [](frmMain& f, Text v) { f.txtLength.SetText(v); });
        line[ini::CropTag] = Line<Text>([](frmMain& f) { return f.txtLength.Tag(); },
                                        [](frmMain& f, Text v) { f.txtLength.SetTag(v); });
        line[ini::CropColour] = Line<Long>([](frmMain& f) { return f.txtLength.BackColor(); },
                                           [](frmMain& f, Long v) { f.txtLength.SetBackColor(v); });
        line[ini::SkipCheck] = Option(&frmMain::chkSkip, &frmMain::txtStart);
        line[ini::CropCheck] = Option(&frmMain::chkCrop, &frmMain::txtLength);
        line[ini::AboutTop] = Line<Integer>([](frmMain&) { return AboutTop; },
                                            [](frmMain&, Integer v) { AboutTop = v; });
        line[ini::AboutLeft] = Line<Integer>([](frmMain&) { return AboutLeft; },
                                             [](frmMain&, Integer v) { AboutLeft = v; });
        line[ini::WindowState] =
            Line<Integer>([](frmMain& f) { return f.Form.WindowState(); },
                          [](frmMain& f, Integer v) { f.Form.SetWindowState(v); });
        line[ini::Folder] = Folder();
        line[ini::Trailer] = Fixed("end of file");
        return line;
    }();
    return lines;
}

}  // namespace Code
