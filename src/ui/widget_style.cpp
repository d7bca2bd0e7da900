/*
 * Provides a Fusion-based widget style that paints widgets without marks of keyboard focus. The
 * focus rectangle is skipped outright; other drawing goes through draw(), which hands the base
 * style a copy of the option with the focus bits cleared. Only the painting changes: the widgets
 * keep their focus, and the caller's option is left as it was.
 */
#include "ui/widget_style.h"

#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

constexpr QStyle::State kFocusStates = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;

class WithoutFocusMarks : public QProxyStyle
{
public:
    // The proxy takes ownership of the Fusion style it is given.
    WithoutFocusMarks() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameFocusRect)
            return;
        draw(option, [&](const QStyleOption *plain) { QProxyStyle::drawPrimitive(element, plain, painter, widget); });
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        draw(option, [&](const QStyleOption *plain) { QProxyStyle::drawControl(element, plain, painter, widget); });
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        draw(option, [&](const QStyleOption *plain) {
            // The cast holds because draw() passes on either the original option or a copy of the
            // same type.
            QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex *>(plain), painter, widget);
        });
    }

private:
    // Draws with a copy of the option that says nothing of the focus. The
    // copy keeps the option's own kind, which the style reads its fields by.
    template <typename Draw>
    static void draw(const QStyleOption *option, Draw &&paint)
    {
        if (!option || !(option->state & kFocusStates)) {
            paint(option);
            return;
        }
        // The first kind that matches paints and ends the chain, so the option is drawn once.
        // Plain QStyleOption matches only its own type, not every option.
        if (!(withoutFocus<QStyleOptionButton>(option, paint) || withoutFocus<QStyleOptionToolButton>(option, paint)
              || withoutFocus<QStyleOptionComboBox>(option, paint) || withoutFocus<QStyleOptionSpinBox>(option, paint)
              || withoutFocus<QStyleOptionSlider>(option, paint) || withoutFocus<QStyleOptionFrame>(option, paint)
              || withoutFocus<QStyleOptionViewItem>(option, paint) || withoutFocus<QStyleOptionTab>(option, paint)
              || withoutFocus<QStyleOptionMenuItem>(option, paint) || withoutFocus<QStyleOption>(option, paint)))
            paint(option); // a kind this client does not draw: as it is
    }

    template <typename Option, typename Draw>
    static bool withoutFocus(const QStyleOption *option, Draw &paint)
    {
        // An older version may lack fields of Option, and copying it would read past its end. A
        // newer one is accepted and cut down to the fields known here.
        if (option->type != Option::Type || option->version < Option::Version)
            return false;
        // Lives only during paint(), so the pointer must not be kept.
        Option copy(*static_cast<const Option *>(option));
        copy.state &= ~kFocusStates;
        paint(&copy);
        return true;
    }
};

} // namespace

QStyle *makeWidgetStyle()
{
    // Made without a parent, so it belongs to the caller until something such as
    // QApplication::setStyle() takes it.
    return new WithoutFocusMarks;
}
