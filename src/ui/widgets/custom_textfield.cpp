#include "ui/widgets/custom_textfield.h"

#include "controller/auth_controller.h"
#include "ui/theme.h"
#include "ui/widgets/text_binding.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor iconTint(255, 255, 255, 138); // white at 54 %
}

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
    QPalette hints = m_input->palette();
    hints.setColor(QPalette::PlaceholderText, theme::hint);
    m_input->setPalette(hints);
    m_input->setAccessibleName(label);
    m_input->setFixedHeight(52);
    m_input->setProperty("role", QStringLiteral("customTextfield"));
    m_input->addAction(theme::icon(iconName, iconTint), QLineEdit::LeadingPosition);
    layout->addWidget(m_label);
    layout->addWidget(m_input);
}

CustomTextfiled1::CustomTextfiled1(AuthController &auth, QWidget *parent)
    : CustomTextfield(tr("Password"), tr("Enter your password"), QStringLiteral("lock"), parent),
      m_auth(auth), m_eye(new QToolButton(m_input))
{
    bindText(m_input, &auth, &AuthController::passwordText, &AuthController::setPasswordText,
             &AuthController::passwordTextChanged);
    // The same eye-off icon in both states.
    m_eye->setIcon(theme::icon(QStringLiteral("visibility_off"), iconTint));
    m_eye->setIconSize({18, 18});
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setAccessibleName(tr("Show or hide the password"));
    m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_eye->setFocusPolicy(Qt::TabFocus);
    auto *inner = new QHBoxLayout(m_input);
    inner->setContentsMargins(0, 0, 12, 0);
    inner->addStretch();
    inner->addWidget(m_eye);
    m_input->setTextMargins(0, 0, 28, 0);
    connect(m_eye, &QToolButton::clicked, &auth, &AuthController::toggleObscure);
    connect(&auth, &AuthController::obscurePasswordChanged, this, &CustomTextfiled1::applyObscure);
    applyObscure();
}

void CustomTextfiled1::applyObscure()
{
    // Qt shows the password character set by the style sheet ("•").
    m_input->setEchoMode(m_auth.obscurePassword() ? QLineEdit::Password : QLineEdit::Normal);
}
