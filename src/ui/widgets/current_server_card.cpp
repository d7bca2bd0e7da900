/*
 * Builds a fixed arrangement of labels and a picture holder once; the two setters then only change
 * what these show. Texts are replaced in place, while the picture is a widget of its own that is
 * thrown away and made anew for each location. The colours, sizes and object names that differ
 * between screens come in through Look.
 */
#include "ui/widgets/current_server_card.h"

#include "ui/theme.h"
#include "ui/widgets/discard.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/server_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The labels and the picture holder start without a parent; adding them to layouts that end in
// this frame's own layout makes the card their owner.
CurrentServerCard::CurrentServerCard(const Look &look, QWidget *parent)
    : QFrame(parent),
      m_imageSize(look.imageSize),
      m_badge(makeLabel(QString(), theme::poppins(8.5, QFont::DemiBold), QString(), look.badgeName)),
      m_imageHost(new QWidget),
      m_name(makeLabel(QString(), theme::poppins(11, QFont::DemiBold), QString(), look.nameName)),
      m_place(makeLabel(QString(), theme::poppins(look.placePointSize), theme::styled(QStringLiteral("color: @muted;")),
                        look.placeName))
{
    setObjectName(QStringLiteral("currentServerCard"));
    // The selector names the card itself, so the fill and the rounded corners do not spread to the
    // labels inside it.
    setStyleSheet(QStringLiteral("#currentServerCard { background: %1; border-radius: 16px; }").arg(look.fill));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);

    auto *top = new QHBoxLayout;
    top->addWidget(makeLabel(tr("Current Server"), theme::poppins(10, QFont::DemiBold)));
    top->addStretch();
    top->addWidget(m_badge);
    layout->addLayout(top);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // The holder keeps its size while it is empty, so the texts beside it do not shift when the
    // picture is exchanged.
    m_imageHost->setFixedSize(m_imageSize, m_imageSize);
    auto *imageLayout = new QVBoxLayout(m_imageHost);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_imageHost);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_name);
    texts->addWidget(m_place);
    row->addLayout(texts, 1);
    layout->addLayout(row);
}

void CurrentServerCard::setBadge(const QString &text, const QString &styleSheet)
{
    m_badge->setText(text);
    // This replaces the badge's whole style sheet, so the caller passes every rule it wants and
    // not just a change.
    m_badge->setStyleSheet(styleSheet);
}

void CurrentServerCard::setLocation(const QString &image, const QString &name, const QString &place)
{
    QLayout *imageLayout = m_imageHost->layout();
    // takeAt gives up the layout item but not the widget it points to, so the two are freed
    // separately: the widget through discardWidget, the item here.
    while (QLayoutItem *item = imageLayout->takeAt(0)) {
        if (item->widget())
            discardWidget(item->widget());
        delete item;
    }
    imageLayout->addWidget(ImageUtils::serverImageWidget(image, m_imageSize));
    m_name->setText(name);
    m_place->setText(place);
}
