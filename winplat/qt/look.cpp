#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include "qt_private.h"

namespace winplat {

namespace {

// Both looks drop a list below its box, as tall as the template asks, with a
// scroll bar; some styles would open a menu over the box with every entry.
class DialogStyle : public QProxyStyle {
public:
    explicit DialogStyle(const QString& base) : QProxyStyle(QStyleFactory::create(base)) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The 3-D look: raised buttons that sink when pressed, a dotted focus mark
// inside the focused control and a black frame around the default button.
// A pressed button's face stands well apart from a released one's in light
// and dark palettes alike, so that the chosen bet kind is plain to see.
class ThreeDStyle : public DialogStyle {
public:
    ThreeDStyle() : DialogStyle(QStringLiteral("Windows")) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelButtonCommand && (option->state & (State_On | State_Sunken))) {
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                QStyleOptionButton pressed = *button;
                pressed.state |= State_Sunken;
                pressed.palette.setColor(QPalette::Button, pressedFace(button->palette));
                QProxyStyle::drawPrimitive(element, &pressed, painter, widget);
                return;
            }
        }
        if (element == PE_FrameFocusRect && !(option->state & State_KeyboardFocusChange)) {
            // Shown whether the focus came by mouse or by keyboard.
            if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option)) {
                QStyleOptionFocusRect always = *focus;
                always.state |= State_KeyboardFocusChange;
                QProxyStyle::drawPrimitive(element, &always, painter, widget);
                return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_PushButtonBevel) {
            const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
            if (button && (button->features & QStyleOptionButton::DefaultButton)) {
                // The default button's frame in the text colour, which stands out on
                // light and dark faces alike; the button inside it.
                painter->save();
                painter->setPen(option->palette.color(QPalette::WindowText));
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
                painter->restore();
                QStyleOptionButton inner = *button;
                inner.features &= ~QStyleOptionButton::DefaultButton;
                inner.rect = option->rect.adjusted(1, 1, -1, -1);
                QProxyStyle::drawControl(element, &inner, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

QColor pressedFace(const QPalette& palette) {
    const QColor face = palette.color(QPalette::Active, QPalette::Button);
    // Darker on a light face, lighter on a dark one.
    const int shift = qGray(face.rgb()) >= 128 ? -64 : 64;
    const auto channel = [shift](int v) { return std::clamp(v + shift, 0, 255); };
    return QColor(channel(face.red()), channel(face.green()), channel(face.blue()));
}

QStyle* createPlainStyle() { return new DialogStyle(QStringLiteral("Fusion")); }

QStyle* createThreeDStyle() { return new ThreeDStyle; }

}  // namespace winplat
