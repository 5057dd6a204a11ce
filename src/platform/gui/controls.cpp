#include "platform/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTreeWidget>
#include <QValidator>
#include <map>
#include <optional>

#include "platform/errors.h"
#include "platform/events.h"
#include "platform/qt_peer.h"

namespace platform {

namespace {

template <class W>
std::unique_ptr<Peer> NewPeer(QWidget* parent, const std::string& name) {
    auto* widget = new W(parent);
    widget->setObjectName(ToQt(name));
    widget->show();  // shown with its window
    return std::make_unique<Peer>(widget);
}

// A user's click goes from grey or clear to checked and from checked to clear; only the
// program sets grey.
class CheckBoxWidget : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {
        setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};

// What typing and pasting may put in a field: one line, so the line breaks of a pasted text
// are dropped, and no more characters than the limit (0: no limit). Texts the program sets
// stay whole.
class FieldInput : public QValidator {
public:
    explicit FieldInput(QObject* parent) : QValidator(parent) {}
    void SetLimit(int limit) { limit_ = limit; }

    State validate(QString& input, int& position) const override {
        for (qsizetype i = input.size(); i-- > 0;) {
            if (input[i] == QLatin1Char('\n') || input[i] == QLatin1Char('\r')) {
                input.remove(i, 1);
                if (i < position) {
                    --position;
                }
            }
        }
        return limit_ > 0 && input.size() > limit_ ? Invalid : Acceptable;
    }

private:
    int limit_ = 0;
};

// A colour code as the field paints it: a system colour is a role of the palette in use, so
// it follows a light or a dark desktop; any other code is a fixed colour.
struct Shade {
    std::optional<QPalette::ColorRole> role;
    QColor fixed;
};

Shade ShadeOf(ColourValue code) {
    const auto bits = static_cast<std::uint32_t>(code);
    if ((bits & 0x80000000u) == 0) {
        if (bits > 0xFFFFFFu) {
            Raise(err::InvalidPropertyValue);
        }
        return {std::nullopt,
                QColor(static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
                       static_cast<int>((bits >> 16) & 0xFFu))};
    }
    static const std::map<std::uint32_t, QPalette::ColorRole> systemColours = {
        {0x80000005u, QPalette::Base},
        {0x80000008u, QPalette::Text},
        {0x8000000Fu, QPalette::Button},
        {0x80000012u, QPalette::ButtonText},
        {0x8000000Du, QPalette::Highlight},
        {0x8000000Eu, QPalette::HighlightedText},
        {0x80000011u, QPalette::PlaceholderText},
    };
    const auto found = systemColours.find(bits);
    if (found == systemColours.end()) {
        Raise(err::InvalidPropertyValue);
    }
    return {found->second, QColor()};
}

// A text field painted from the palette in use, again whenever that changes: its background
// from its colour code, and, while it is locked, its text in the palette's colour for text
// that cannot be changed, so a locked field reads as locked on a light and a dark desktop.
class FieldWidget : public QLineEdit {
public:
    explicit FieldWidget(QWidget* parent) : QLineEdit(parent) {
        QApplication::instance()->installEventFilter(this);
    }

    void SetShade(Shade shade) {
        shade_ = std::move(shade);
        Paint();
    }
    void SetLocked(bool locked) {
        setReadOnly(locked);
        Paint();
    }

protected:
    // The application hears of a new desktop palette; the field, which has colours of its
    // own, is not told.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QApplication::instance() &&
            event->type() == QEvent::ApplicationPaletteChange) {
            Paint();
        }
        return false;
    }

private:
    // The colours behind and of the text are the field's own; the rest follow the palette
    // in use.
    void Paint() {
        const QPalette desktop = QApplication::palette(this);
        QPalette own;
        own.setColor(QPalette::Base,
                     shade_.role ? desktop.color(QPalette::Active, *shade_.role) : shade_.fixed);
        own.setColor(
            QPalette::Text,
            desktop.color(isReadOnly() ? QPalette::Disabled : QPalette::Active, QPalette::Text));
        setPalette(own);
    }

    Shade shade_{QPalette::Base, QColor()};
};

}  // namespace

Control::Control(std::unique_ptr<Peer> peer, std::string name)
    : peer_(std::move(peer)), name_(std::move(name)) {}

Control::~Control() = default;

float Control::Left() const {
    return peer_->left.Read(peer_->Widget()->x());
}

float Control::Top() const {
    return peer_->top.Read(peer_->Widget()->y());
}

float Control::Width() const {
    return peer_->width.Read(peer_->Widget()->width());
}

float Control::Height() const {
    return peer_->height.Read(peer_->Widget()->height());
}

void Control::SetLeft(float left) {
    Move(left, Top(), Width(), Height());
}

void Control::SetTop(float top) {
    Move(Left(), top, Width(), Height());
}

void Control::SetWidth(float width) {
    Move(Left(), Top(), width, Height());
}

void Control::SetHeight(float height) {
    Move(Left(), Top(), Width(), height);
}

void Control::Move(float left, float top, float width, float height) {
    const QRect place(CheckedPixels(left, true), CheckedPixels(top, true),
                      CheckedPixels(width, false), CheckedPixels(height, false));
    peer_->Widget()->setGeometry(place);
    peer_->left.Set(left, place.x());
    peer_->top.Set(top, place.y());
    peer_->width.Set(width, place.width());
    peer_->height.Set(height, place.height());
}

bool Control::Enabled() const {
    return peer_->Widget()->isEnabled();
}

void Control::SetEnabled(bool enabled) {
    peer_->Widget()->setEnabled(enabled);
}

bool Control::Visible() const {
    return !peer_->Widget()->isHidden();
}

bool Control::HasFocus() const {
    const QWidget* widget = peer_->Widget();
    return widget->window()->focusWidget() == widget;
}

void Control::SetFocus() {
    peer_->Widget()->setFocus(Qt::OtherFocusReason);
}

void Control::SetFont(const std::string& family, float points, bool bold) {
    peer_->Widget()->setFont(FontFor(family, points, bold));
}

std::string Control::ToolTipText() const {
    return FromQt(peer_->Widget()->toolTip());
}

void Control::SetToolTipText(const std::string& text) {
    peer_->Widget()->setToolTip(ToQt(text));
}

void Control::SetAccessibleName(const std::string& name) {
    QWidget* widget = peer_->Widget();
    widget->setAccessibleName(ToQt(name));
    // A screen reader hears a tree's column by its heading, hidden or not, which would
    // otherwise be its number.
    if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        tree->setHeaderLabel(ToQt(name));
    }
}

Frame::Frame(Container& parent, std::string name)
    : Control(NewPeer<QGroupBox>(ClientPeerOf(parent).Widget(), name), name) {
    ThePeer().Widget()->setFocusPolicy(Qt::NoFocus);
}

void Frame::SetCaption(const std::string& caption) {
    ThePeer().As<QGroupBox>()->setTitle(ToQt(caption));
}

Label::Label(Container& parent, std::string name)
    : Control(NewPeer<QLabel>(ClientPeerOf(parent).Widget(), name), name) {
    ThePeer().Widget()->setFocusPolicy(Qt::NoFocus);
}

std::string Label::Caption() const {
    return FromQt(ThePeer().As<QLabel>()->text());
}

void Label::SetCaption(const std::string& caption) {
    ThePeer().As<QLabel>()->setText(ToQt(caption));
}

void Label::SetWordWrap(bool wrap) {
    auto* label = ThePeer().As<QLabel>();
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

Button::Button(Container& parent, std::string name)
    : Control(NewPeer<QPushButton>(ClientPeerOf(parent).Widget(), name), name) {
    auto* button = ThePeer().As<QPushButton>();
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, [this] { RunHandler(OnClick); });
}

std::string Button::Caption() const {
    return FromQt(ThePeer().As<QPushButton>()->text());
}

void Button::SetCaption(const std::string& caption) {
    ThePeer().As<QPushButton>()->setText(ToQt(caption));
}

CheckBox::CheckBox(Container& parent, std::string name)
    : Control(NewPeer<CheckBoxWidget>(ClientPeerOf(parent).Widget(), name), name) {
    auto* box = ThePeer().As<QCheckBox>();
    box->setTristate(true);
    QObject::connect(box, &QCheckBox::clicked, [this] { RunHandler(OnClick); });
}

std::string CheckBox::Caption() const {
    return FromQt(ThePeer().As<QCheckBox>()->text());
}

void CheckBox::SetCaption(const std::string& caption) {
    ThePeer().As<QCheckBox>()->setText(ToQt(caption));
}

std::int16_t CheckBox::Value() const {
    switch (ThePeer().As<QCheckBox>()->checkState()) {
        case Qt::Checked:
            return 1;
        case Qt::PartiallyChecked:
            return 2;
        default:
            return 0;
    }
}

void CheckBox::SetValue(std::int16_t value) {
    static constexpr Qt::CheckState states[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
    if (value < 0 || value > 2) {
        Raise(err::InvalidPropertyValue);
    }
    if (value == Value()) {
        return;
    }
    ThePeer().As<QCheckBox>()->setCheckState(states[value]);
    if (OnClick) {
        OnClick();
    }
}

TextField::TextField(Container& parent, std::string name)
    : Control(NewPeer<FieldWidget>(ClientPeerOf(parent).Widget(), name), name),
      backColor_(colour::WindowBackground) {
    auto* field = ThePeer().As<QLineEdit>();
    field->setValidator(new FieldInput(field));
    QObject::connect(field, &QLineEdit::textChanged, [this] { RunHandler(OnChange); });
}

std::string TextField::Text() const {
    return FromQt(ThePeer().As<QLineEdit>()->text());
}

void TextField::SetText(const std::string& text) {
    ThePeer().As<QLineEdit>()->setText(ToQt(text));
}

bool TextField::Locked() const {
    return ThePeer().As<QLineEdit>()->isReadOnly();
}

void TextField::SetLocked(bool locked) {
    ThePeer().As<FieldWidget>()->SetLocked(locked);
}

void TextField::SetBackColor(ColourValue colour) {
    ThePeer().As<FieldWidget>()->SetShade(ShadeOf(colour));
    backColor_ = colour;
}

void TextField::SetMaxLength(int maxLength) {
    if (maxLength < 0) {
        Raise(err::InvalidPropertyValue);
    }
    auto* input = static_cast<const FieldInput*>(ThePeer().As<QLineEdit>()->validator());
    const_cast<FieldInput*>(input)->SetLimit(maxLength);
    maxLength_ = maxLength;
}

}  // namespace platform
