/*
 * Shows one of two documents, the terms or the privacy policy, chosen at construction. A stacked
 * area holds a spinner page and the text view; refresh runs once in the constructor and again on
 * each documentsChanged, and picks the page by whether the text has arrived.
 */
#include "ui/screens/legal_document_screen.h"

#include "controller/vpn_controller.h"
#include "ui/language.h"
#include "ui/theme.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/document_style.h"
#include "ui/widgets/document_view.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/title_bar.h"

#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

LegalDocumentScreen::LegalDocumentScreen(Vpncontroller &vpn, Document document, QWidget *parent)
    : QWidget(parent), m_vpn(vpn), m_document(document), m_area(new QStackedWidget), m_view(new DocumentView)
{
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const bool terms = document == Document::TermsOfService;
    layout->addWidget(new TitleBar(terms ? tr("Terms of Service") : tr("Privacy Policy")));
    if (terms)
        layout->addSpacing(17);
    // The service writes its documents in English only.
    if (!language::speaksEnglish()) {
        auto *english = makeWrappedLabel(tr("This document is in English only."), theme::poppins(9),
                                         theme::styled(QStringLiteral("color: @softText; padding: 0 16px;")));
        english->setObjectName(QStringLiteral("englishOnly"));
        layout->addWidget(english);
    }

    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new Spinner(36, theme::accent), 0, Qt::AlignCenter);
    // Added first, so the spinner is page 0 and the view page 1; showsSpinner and refresh rely on
    // these numbers.
    m_area->addWidget(spinnerPage);

    // Links are not followed, neither inside the view nor outside.
    m_view->setOpenLinks(false);
    m_view->setOpenExternalLinks(false);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setAccessibleName(terms ? tr("Terms of Service") : tr("Privacy Policy"));
    m_view->document()->setDocumentMargin(16);
    QFont body = theme::poppins(12);
    // Replaces the point size given to poppins, so the text does not scale with the font
    // resolution.
    body.setPixelSize(16);
    m_view->document()->setDefaultFont(body);
    m_view->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; border: none; }"));
    m_area->addWidget(m_view);
    layout->addWidget(m_area, 1);

    connect(&vpn.documents(), &ServiceDocuments::documentsChanged, this, &LegalDocumentScreen::refresh);
    refresh();
}

bool LegalDocumentScreen::showsSpinner() const
{
    return m_area->currentIndex() == 0;
}

void LegalDocumentScreen::refresh()
{
    const QString text = m_document == Document::TermsOfService ? m_vpn.documents().tosText() : m_vpn.documents().privacyPolicyText();
    if (text.isEmpty()) {
        // Empty text counts as not loaded. Forgetting the shown text makes refresh render it
        // again, even if the same text comes back.
        m_shown.clear();
        m_area->setCurrentIndex(0);
        return;
    }
    // The signal may concern the other document. Without this test setHtml would run again and
    // lose the reader's scroll position.
    if (text != m_shown) {
        m_shown = text;
        m_view->setHtml(text);
        // setHtml replaces the whole content, so the style has to be applied after it each time.
        applyDocumentStyle(*m_view->document());
    }
    m_area->setCurrentIndex(1);
}
