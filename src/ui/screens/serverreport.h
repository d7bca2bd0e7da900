#pragma once

#include "ui/widgets/modal_overlay.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class Vpncontroller;

// Report a misbehaving location: pick it in a sheet, pick the issue, write
// a note, submit; the screen closes after the attempt.
class Serverreport : public QWidget
{
    Q_OBJECT
public:
    explicit Serverreport(Vpncontroller &vpn, QWidget *parent = nullptr);

    // The issue types as the service files them (in English).
    static const QStringList &issueTypes();

    // The server field's text: the chosen place, or the prompt to choose one.
    QString serverLabel() const { return m_serverLabel.isEmpty() ? tr("Select Server") : m_serverLabel; }
    QComboBox *issueInput() const { return m_issue; }
    QLineEdit *noteInput() const { return m_note; }
    QWidget *serverField() const { return m_serverField; }
    ModalOverlay *sheet() const { return m_sheet; }

    void _showServerBottomSheet();
    QCoro::Task<void> submit();

private:
    QWidget *buildServerField();
    void buildIssueField();
    void buildNoteField();
    void buildSubmitArea();
    void setServerLabel(const QString &label);
    void showError(const QString &message);

    Vpncontroller &m_vpn;
    QString m_serverLabel; // empty until a place is chosen
    QWidget *m_serverField;
    QLabel *m_serverText;
    QComboBox *m_issue;
    QLineEdit *m_note;
    QStackedWidget *m_submitArea;
    QPointer<ModalOverlay> m_sheet;
};
