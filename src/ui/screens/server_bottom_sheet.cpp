/*
 * Lays out a sheet with a list of locations and reports the user's choice or wish to close through
 * signals. It neither closes itself nor stores the choice; whoever opens it connects both signals
 * and removes it.
 */
#include "ui/screens/server_bottom_sheet.h"

#include "ui/focus_frame.h"
#include "ui/models/server_list_model.h"
#include "ui/theme.h"
#include "ui/widgets/server_item_delegate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

ServerBottomSheet::ServerBottomSheet(const MainServerList &locations, QWidget *parent)
    : QWidget(parent), m_list(new QListView), m_model(new ServerListModel(this))
{
    setObjectName(QStringLiteral("serverSheet"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute, so
    // the dark fill and rounded corners depend on it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#serverSheet { background: #181A20; border-top-left-radius: 22px; border-top-right-radius: 22px; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 10, 18, 10);
    layout->setSpacing(10);
    auto *handle = new QFrame;
    handle->setFixedSize(44, 5);
    handle->setStyleSheet(QStringLiteral("background: rgba(255,255,255,70); border-radius: 2px;"));
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    auto *top = new QHBoxLayout;
    auto *title = new QLabel(tr("Select Server"));
    title->setFont(theme::poppins(14, QFont::Bold));
    top->addWidget(title, 1);
    auto *close = new QPushButton;
    close->setObjectName(QStringLiteral("closeSheetButton"));
    close->setIcon(theme::icon(QStringLiteral("close"), Qt::white));
    close->setFixedSize(36, 36);
    close->setAccessibleName(tr("Close"));
    close->setFocusPolicy(Qt::TabFocus);
    FocusFrame::setRadius(*close, 18);
    close->setStyleSheet(theme::styled(QStringLiteral("QPushButton { background: @surface; border: none; border-radius: 18px; }"))
                         + theme::disabledButtonRule(true));
    connect(close, &QPushButton::clicked, this, &ServerBottomSheet::closeRequested);
    top->addWidget(close);
    layout->addLayout(top);

    // The list is handed over once. Nothing here follows later catalogue changes, so an open sheet
    // goes on showing the locations it was opened with.
    m_model->setLocations(locations);
    m_list->setObjectName(QStringLiteral("sheetList"));
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    m_list->setAccessibleName(tr("Server locations"));
    // The view does not take ownership of its delegate, so the list is passed as parent to have it
    // deleted along with the list.
    m_list->setItemDelegate(new ServerItemDelegate(36, false, m_list));
    // Shared by mouse clicks and keyboard activation. An index without a location emits nothing,
    // so receivers of picked can use the pointer without a null check.
    auto pick = [this](const QModelIndex &index) {
        if (const MainServerPtr location = m_model->location(index.row()))
            emit picked(location);
    };
    connect(m_list, &QListView::clicked, this, pick);
    connect(m_list, &QListView::activated, this, pick);
    layout->addWidget(m_list, 1);
}
