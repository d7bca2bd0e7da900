/*
 * Builds the shared pieces of the sign-in screens. makeAuthColumn lays out the scrolling column
 * with the logo already in it; the other three functions return styled widgets without a parent,
 * which the caller adds to that column and so hands over to the screen's widget tree.
 */
#include "ui/screens/auth_page.h"

#include "ui/theme.h"
#include "ui/widgets/scroll_page.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

QVBoxLayout *makeAuthColumn(QWidget *screen)
{
    screen->setAutoFillBackground(true);
    QVBoxLayout *column = makeScrollColumn(screen, QMargins(0, 40, 0, 24), 14);
    auto *logo = new QLabel;
    logo->setPixmap(theme::picture(QStringLiteral(":/assets/brontavia_logo.png"), QSize(115, 115)));
    logo->setAlignment(Qt::AlignCenter);
    logo->setAccessibleName(QObject::tr("Brontavia logo"));
    column->addWidget(logo);
    return column;
}

QLabel *authHeading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(theme::poppins(20, QFont::Bold));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *authLine(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(theme::poppins(10));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(theme::styled(QStringLiteral("color: @softText; padding: 0 25px;")));
    return label;
}

QPushButton *accentLink(const QString &text)
{
    auto *link = new QPushButton(text);
    link->setProperty("flat", true);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    // The visible text may carry padding blanks, as in Forget's "Back to Login ? "; the accessible
    // name goes without them.
    link->setAccessibleName(text.trimmed());
    link->setFont(theme::poppins(10, QFont::DemiBold));
    return link;
}
