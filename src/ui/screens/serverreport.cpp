/*
 * Collects a server, an issue type and a note, and sends them through the controller's report
 * object. The location sheet writes the chosen ids into that object and the label into this
 * screen; submit later uses the label to tell whether a server was chosen and reads the ids back.
 * The report object's sending flag switches the submit area between button and spinner. After a
 * successful report the form is emptied and the screen is left.
 */
#include "ui/screens/serverreport.h"

#include "core/detached.h"
#include "controller/vpn_controller.h"
#include "core/navigation.h"
#include "core/notifications.h"
#include "ui/screens/server_bottom_sheet.h"
#include "ui/theme.h"
#include "ui/widgets/discard.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/scroll_page.h"

#include <QCoro/QCoroTimer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {
// The issue types as the service files them; the list shows each in the
// user's language.
const char *const kIssueTypes[] = {
    QT_TRANSLATE_NOOP("Serverreport", "Slow Connection"), QT_TRANSLATE_NOOP("Serverreport", "Server Down"),
    QT_TRANSLATE_NOOP("Serverreport", "Bad Quality"),     QT_TRANSLATE_NOOP("Serverreport", "Not Working"),
    QT_TRANSLATE_NOOP("Serverreport", "Other")};
} // namespace

const QStringList &Serverreport::issueTypes()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    // The entries are the untranslated texts.
    static const QStringList types = [] {
        QStringList list;
        for (const char *type : kIssueTypes)
            list.append(QString::fromLatin1(type));
        return list;
    }();
    return types;
}

Serverreport::Serverreport(Vpncontroller &vpn, QWidget *parent)
    : QWidget(parent), m_vpn(vpn), m_serverText(plainLabel(QString())),
      m_issue(new QComboBox), m_note(new QLineEdit), m_submitArea(new QStackedWidget)
{
    QVBoxLayout *column = makeScrollColumn(this, tr("Server Report"), QMargins(20, 12, 20, 20), 10);

    column->addWidget(makeCaption(tr("Select Server")));
    column->addWidget(buildServerField());
    // An empty label puts the field in its unchosen state, with the grey hint.
    setServerLabel(QString());

    column->addWidget(makeCaption(tr("Issue Type")));
    buildIssueField();
    column->addWidget(m_issue);

    column->addWidget(makeCaption(tr("Additional Notes")));
    buildNoteField();
    column->addWidget(m_note);
    column->addSpacing(12);

    buildSubmitArea();
    column->addWidget(m_submitArea);
    column->addStretch();
    // Index 0 is the button and 1 the spinner, in the order buildSubmitArea adds them. The direct
    // call further down covers a report that is already being sent when this screen opens, for
    // which no change signal would arrive.
    auto followSending = [this] { m_submitArea->setCurrentIndex(m_vpn.report().isSendingReport() ? 1 : 0); };
    connect(&m_vpn.report(), &ServerReport::isSendingReportChanged, this, followSending);
    followSending();
}

// The server field: opens the location sheet.
QWidget *Serverreport::buildServerField()
{
    auto *field = new QPushButton;
    field->setObjectName(QStringLiteral("serverField"));
    field->setAccessibleName(tr("Select Server"));
    field->setCursor(Qt::PointingHandCursor);
    field->setFocusPolicy(Qt::TabFocus);
    field->setFixedHeight(54);
    field->setStyleSheet(theme::styled(QStringLiteral("#serverField { background: @field; border: 1px solid @surface; border-radius: 12px; }")));
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(14, 0, 14, 0);
    auto *serverIcon = new QLabel;
    serverIcon->setPixmap(theme::iconPixmap(QStringLiteral("dns"), QColor(255, 255, 255, 138), 20));
    fieldRow->addWidget(serverIcon);
    m_serverText->setObjectName(QStringLiteral("serverLabel"));
    fieldRow->addWidget(m_serverText, 1);
    auto *down = new QLabel;
    down->setPixmap(theme::iconPixmap(QStringLiteral("keyboard_arrow_down"), QColor(255, 255, 255, 178), 22));
    fieldRow->addWidget(down);
    // The labels lie on top of the button and would otherwise be the target of the mouse, so
    // clicks are let through to the field. The loop finds only labels already placed in the
    // field's layout and has to stay after them.
    for (QLabel *label : field->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(field, &QPushButton::clicked, this, &Serverreport::_showServerBottomSheet);
    m_serverField = field;
    return field;
}

// The issue list, with its warning icon and arrow drawn inside the field.
void Serverreport::buildIssueField()
{
    m_issue->setObjectName(QStringLiteral("issueType"));
    m_issue->setAccessibleName(tr("Issue Type"));
    m_issue->setFixedHeight(54);
    m_issue->setPlaceholderText(tr("Select Issue Type"));
    // Each entry shows the translation but carries the untranslated text as its data, which submit
    // reads. The report therefore has the same wording in each language.
    for (const QString &type : issueTypes())
        m_issue->addItem(tr(qPrintable(type)), type);
    // -1 means nothing chosen: the placeholder shows, and submit refuses to send.
    m_issue->setCurrentIndex(-1);
    // The warning icon and the arrow belong to the field, drawn inside it
    // like the server field's; Qt's own arrow is hidden.
    m_issue->setStyleSheet(theme::styled(QStringLiteral("QComboBox { background: @field; border: 1px solid @surface; border-radius: 12px;"
                                          " padding-left: 46px; padding-right: 40px; }"
                                          "QComboBox:focus { border: 1px solid @accent; }"
                                          "QComboBox[chosen=\"false\"] { color: @muted; }"
                                          "QComboBox::drop-down { width: 0; border: none; }"
                                          "QComboBox::down-arrow { image: none; }"
                                          "QComboBox QAbstractItemView { background: @surface; selection-background-color: @accent; }")));
    // The padding in the style above keeps the text clear of these icons: on the left 14 + 20 = 34
    // fits within 46, on the right 14 + 22 = 36 fits within 40. Larger icons or margins need more
    // padding.
    auto *issueRow = new QHBoxLayout(m_issue);
    issueRow->setContentsMargins(14, 0, 14, 0);
    auto *warning = new QLabel;
    warning->setPixmap(theme::iconPixmap(QStringLiteral("warning"), QColor(255, 255, 255, 138), 20));
    issueRow->addWidget(warning);
    issueRow->addStretch(1);
    auto *issueArrow = new QLabel;
    issueArrow->setPixmap(theme::iconPixmap(QStringLiteral("keyboard_arrow_down"), QColor(255, 255, 255, 178), 22));
    issueRow->addWidget(issueArrow);
    // Lets a click on either icon reach the combo box and open its list.
    for (QLabel *label : {warning, issueArrow})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The hint in grey, as the server field's, until an issue is chosen.
    const auto followChoice = [this] {
        m_issue->setProperty("chosen", m_issue->currentIndex() >= 0);
        // A style sheet rule that depends on a property is not evaluated again when the property
        // changes. Removing and reapplying the style makes the chosen="false" colour follow the
        // choice.
        m_issue->style()->unpolish(m_issue);
        m_issue->style()->polish(m_issue);
    };
    connect(m_issue, &QComboBox::currentIndexChanged, this, followChoice);
    // The index was set to -1 before the connection existed, so the first state is applied by
    // hand.
    followChoice();
}

void Serverreport::buildNoteField()
{
    m_note->setObjectName(QStringLiteral("noteInput"));
    m_note->setAccessibleName(tr("Additional Notes"));
    m_note->setPlaceholderText(tr("Describe the issue in detail..."));
    m_note->setFixedHeight(54);
    m_note->addAction(theme::icon(QStringLiteral("sticky_note_2"), QColor(255, 255, 255, 138)),
                      QLineEdit::LeadingPosition);
    // Enter in the note field takes the same path as the button, including the checks at the start
    // of submit.
    connect(m_note, &QLineEdit::returnPressed, this, [this] { detached(this, &Serverreport::submit); });
}

// The submit button, and the spinner that takes its place while sending.
void Serverreport::buildSubmitArea()
{
    auto *button = new QPushButton(tr("Submit Report"));
    button->setObjectName(QStringLiteral("submitReport"));
    button->setProperty("raised", true);
    button->setAccessibleName(button->text());
    connect(button, &QPushButton::clicked, this, [this] { detached(this, &Serverreport::submit); });
    auto *busy = new QFrame;
    busy->setObjectName(QStringLiteral("sendingReport"));
    busy->setStyleSheet(QStringLiteral("#sendingReport { background: rgba(255,59,48,120); border-radius: 12px; }"));
    auto *busyLayout = new QHBoxLayout(busy);
    busyLayout->addWidget(new Spinner(24), 0, Qt::AlignCenter);
    // The order fixes the page numbers the constructor switches between: the button is 0, the
    // spinner frame 1.
    m_submitArea->addWidget(button);
    m_submitArea->addWidget(busy);
    m_submitArea->setFixedHeight(45);
}

void Serverreport::setServerLabel(const QString &label)
{
    // Keeps the real choice apart from the visible text, which may be the hint. submit tests this
    // value, so the translated hint can never pass for a chosen server.
    m_serverLabel = label;
    m_serverText->setText(label.isEmpty() ? tr("Select Server") : label);
    m_serverText->setStyleSheet(label.isEmpty() ? theme::styled(QStringLiteral("color: @muted;")) : QStringLiteral("color: white;"));
}

void Serverreport::_showServerBottomSheet()
{
    // The sheet gets the locations as they are at the moment of opening.
    auto *sheet = new ServerBottomSheet(m_vpn.catalogue().serverResponse().servers);
    m_sheet = ModalOverlay::open(this, sheet, ModalOverlay::Placement::BottomSheet, true);
    connect(sheet, &ServerBottomSheet::closeRequested, m_sheet, &ModalOverlay::dismiss);
    connect(sheet, &ServerBottomSheet::picked, this, [this](const MainServerPtr &location) {
        // Only a location's first sub-location can be reported.
        if (location->subServers.empty()) {
            // The label and both ids are set together in each branch, so a label that is not empty
            // means the report object has been given matching ids. A location without
            // sub-locations is reported with sub-server id 0.
            setServerLabel(location->name);
            m_vpn.report().setReportServerId(int(location->id));
            m_vpn.report().setReportSubServerId(0);
        } else {
            // For a location with id 7 and sub-locations 31 and 32, the report gets 7 and 31, and
            // the label joins the location's name and the display name of 31.
            const SubServer &first = location->subServers.front();
            setServerLabel(location->name + QStringLiteral(" - ") + first.displayName());
            m_vpn.report().setReportServerId(int(location->id));
            m_vpn.report().setReportSubServerId(int(first.id));
        }
        if (m_sheet)
            m_sheet->dismiss();
    });
}

void Serverreport::showError(const QString &message)
{
    PlainMessage plain;
    plain.title = tr("Error");
    plain.message = message;
    plain.kind = MessageKind::error;
    plain.place = MessagePlace::bottom;
    navigator().showPlainMessage(plain);
}

QCoro::Task<void> Serverreport::submit()
{
    // The checks run in the order of the form and stop at the first gap, so a form with neither
    // server nor note shows only the server message.
    if (m_serverLabel.isEmpty()) {
        showError(tr("Please select a server"));
        co_return;
    }
    if (m_issue->currentIndex() < 0) {
        showError(tr("Please select an issue"));
        co_return;
    }
    if (m_note->text().isEmpty()) {
        showError(tr("Please provide a note"));
        co_return;
    }
    // The screen can be destroyed while the coroutine waits. The guarded pointer, the controller
    // reference and copies of the inputs are therefore taken before the first co_await, and the
    // code after it must not touch members until stillPlaced has confirmed the screen.
    QPointer<Serverreport> self(this);
    Vpncontroller &vpn = m_vpn;
    const QString issue = m_issue->currentData().toString();
    const QString note = m_note->text();
    // The ids come from the report object, where the sheet's handler put them, and not from a
    // field of this screen.
    const int serverId = vpn.report().reportServerId();
    const int subServerId = vpn.report().reportSubServerId();
    const bool sent = co_await vpn.report().sendServerReport(issue, note, serverId, subServerId);
    // A failed report keeps the screen and the form as the user left them,
    // with the red message, for another try.
    if (!sent)
        co_return;
    // The user can leave during this pause as well as during the sending, so the check has to come
    // after both waits.
    co_await QCoro::sleepFor(500ms);
    if (!stillPlaced(self))
        co_return; // the user went back meanwhile
    m_note->clear();
    // Also triggers the handler from buildIssueField, which turns the hint grey again.
    m_issue->setCurrentIndex(-1);
    // Only the label is emptied; the ids stay in the report object. The empty label is what makes
    // submit ask for a server again.
    setServerLabel(QString());
    // Leaves the screen even while the report's message still shows.
    navigator().pop();
}
