#pragma once

#include <QWidget>

class QStackedWidget;
class QTextBrowser;
class Vpncontroller;

// A read-only legal document held by Vpncontroller: a spinner while its
// text is empty, then the HTML laid out with the document style table.
// Links in the text do nothing.
class LegalDocumentScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Document { PrivacyPolicy, TermsOfService };

    LegalDocumentScreen(Vpncontroller &vpn, Document document, QWidget *parent = nullptr);

    bool showsSpinner() const;
    QTextBrowser *view() const { return m_view; }

private:
    void refresh();

    Vpncontroller &m_vpn;
    Document m_document;
    QStackedWidget *m_area;
    QTextBrowser *m_view;
    QString m_shown;
};

class PrivacyPolicyScreen : public LegalDocumentScreen
{
    Q_OBJECT
public:
    explicit PrivacyPolicyScreen(Vpncontroller &vpn, QWidget *parent = nullptr)
        : LegalDocumentScreen(vpn, Document::PrivacyPolicy, parent)
    {
    }
};

class TermsOfServiceScreen : public LegalDocumentScreen
{
    Q_OBJECT
public:
    explicit TermsOfServiceScreen(Vpncontroller &vpn, QWidget *parent = nullptr)
        : LegalDocumentScreen(vpn, Document::TermsOfService, parent)
    {
    }
};
