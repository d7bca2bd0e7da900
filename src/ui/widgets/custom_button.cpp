/*
 * Keeps a button's face in step with the controller's loading flag. The change signal and the
 * constructor both lead to followLoading, which reads the flag afresh and sets text and spinner
 * together, so the two cannot disagree.
 */
#include "ui/widgets/custom_button.h"

#include "controller/auth_controller.h"
#include "ui/widgets/spinner.h"

#include <QHBoxLayout>

CustomButton::CustomButton(const QString &label, AuthController &auth, QWidget *parent)
    : QPushButton(label, parent), m_auth(auth), m_label(label), m_spinner(new Spinner(24, Qt::white, this))
{
    setProperty("raised", true);
    setFixedHeight(45);
    setCursor(Qt::PointingHandCursor);
    // The visible text is emptied while loading; the accessible name stays, so screen readers can
    // still name the button.
    setAccessibleName(label);
    setAutoDefault(false);
    connect(&auth, &AuthController::isLoadingChanged, this, &CustomButton::followLoading);
    // The signal reports only later changes, so a button made during loading needs this first
    // call.
    followLoading();
}

bool CustomButton::showsSpinner() const
{
    // isHidden looks at the spinner's own setting, so the answer holds even while the window
    // around it is not shown.
    return !m_spinner->isHidden();
}

void CustomButton::followLoading()
{
    const bool loading = m_auth.isLoading();
    setText(loading ? QString() : m_label);
    m_spinner->setVisible(loading);
}

void CustomButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // No layout holds the spinner, so it is centred by hand at each resize; one 24 px high in the
    // 45 px button sits at y = 10.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

CustomButton1::CustomButton1(AuthController &auth, QWidget *parent) : CustomButton(tr("Submit"), auth, parent) {}

QWidget *withSideMargins(QWidget *control, int margin)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(margin, 0, margin, 0);
    layout->addWidget(control);
    return row;
}
