/*
 * Lays out a back button and a title in a row, and sends each click on the button to the
 * navigation service.
 */
#include "ui/widgets/title_bar.h"

#include "ui/focus_frame.h"
#include "core/navigation.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TitleBar::TitleBar(const QString &title, QWidget *parent) : QWidget(parent), m_back(new QPushButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);
    layout->setSpacing(14);
    m_back->setIcon(theme::icon(QStringLiteral("arrow_back"), Qt::white));
    m_back->setIconSize({20, 20});
    m_back->setFixedSize(40, 40);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setAccessibleName(tr("Back"));
    m_back->setFocusPolicy(Qt::TabFocus);
    // Half of the 40 px button, like the style sheet's border radius, so the focus frame is a
    // circle too.
    FocusFrame::setRadius(*m_back, 20);
    m_back->setStyleSheet(theme::styled(QStringLiteral("QPushButton { background: @surface; border: none; border-radius: 20px; }")));
    // The service is looked up at the click, not when the bar is built.
    connect(m_back, &QPushButton::clicked, this, [] { navigator().back(); });
    auto *label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("screenTitle"));
    label->setFont(theme::poppins(15, QFont::Bold));
    layout->addWidget(m_back);
    // The stretch gives the title the remaining width and keeps the button at the left.
    layout->addWidget(label, 1);
}
