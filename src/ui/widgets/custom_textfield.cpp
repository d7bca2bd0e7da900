#include "ui/widgets/custom_textfield.h"

#include "controller/auth_controller.h"
#include "ui/theme.h"
#include "ui/widgets/text_binding.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor iconTint(255, 255, 255, 138); // white at 54 %

// Style sheets work out a field's palette each time they polish it (once
// at first, again whenever its style is worked out anew) and give the
// hint the text's colour at half strength. Each palette change sets the
// hint's own grey back.
class HintColour : public QObject
{
public:
    // The field is the filter's parent, so the filter lives exactly as long as the field it
    // watches and nobody needs to keep a pointer to it.
    explicit HintColour(QLineEdit *field) : QObject(field) { field->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::Polish)
            apply(static_cast<QLineEdit *>(watched));
        // The filter only observes; returning true would keep the event from the field itself.
        return false;
    }

    static void apply(QLineEdit *field)
    {
        // setPalette below raises another PaletteChange, which comes back here. Finding the colour
        // already set ends that loop.
        if (field->palette().color(QPalette::PlaceholderText) == theme::hint)
            return;
        // Starting from the field's current palette keeps the other colours the style sheet has
        // worked out.
        QPalette palette = field->palette();
        palette.setColor(QPalette::PlaceholderText, theme::hint);
        field->setPalette(palette);
    }
};
} // namespace

CustomTextfield::CustomTextfield(const QString &label, const QString &hint, const QString &iconName, QWidget *parent)
    : QWidget(parent), m_label(new QLabel(label, this)), m_input(new QLineEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(25, 0, 25, 0);
    layout->setSpacing(6);
    m_label->setStyleSheet(QStringLiteral("color: #D1D5DB;"));
    m_label->setFont(theme::poppins(9));
    m_label->setBuddy(m_input);
    m_input->setPlaceholderText(hint);
    new HintColour(m_input);
    m_input->setAccessibleName(label);
    m_input->setFixedHeight(52);
    m_input->setProperty("role", QStringLiteral("customTextfield"));
    m_input->addAction(theme::icon(iconName, iconTint), QLineEdit::LeadingPosition);
    layout->addWidget(m_label);
    layout->addWidget(m_input);
}

CustomTextfiled1::CustomTextfiled1(AuthController &auth, QWidget *parent)
    : CustomTextfield(tr("Password"), tr("Enter your password"), QStringLiteral("lock"), parent),
      m_eye(new QToolButton(m_input))
{
    bindText(m_input, &auth, &AuthController::passwordText, &AuthController::setPasswordText,
             &AuthController::passwordTextChanged);
    m_eye->setIconSize({18, 18});
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_eye->setFocusPolicy(Qt::TabFocus);
    auto *inner = new QHBoxLayout(m_input);
    inner->setContentsMargins(0, 0, 12, 0);
    inner->addStretch();
    inner->addWidget(m_eye);
    m_input->setTextMargins(0, 0, 28, 0);
    connect(m_eye, &QToolButton::clicked, this, [this] { setRevealed(!m_revealed); });
    applyRevealed();
}

void CustomTextfiled1::setRevealed(bool revealed)
{
    if (revealed == m_revealed)
        return;
    m_revealed = revealed;
    applyRevealed();
}

void CustomTextfiled1::showEvent(QShowEvent *event)
{
    // A screen coming (back) into view; a window restored from the taskbar
    // is the same screen still in use.
    if (!event->spontaneous())
        setRevealed(false);
    CustomTextfield::showEvent(event);
}

void CustomTextfiled1::applyRevealed()
{
    // Qt shows the password character set by the style sheet ("•").
    m_input->setEchoMode(m_revealed ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->setIcon(theme::icon(m_revealed ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), iconTint));
    m_eye->setAccessibleName(m_revealed ? tr("Hide password") : tr("Show password"));
}
