#pragma once

#include <QTextBrowser>

// The view of a service document (privacy policy, terms). The HTML comes
// from the service, so the view loads nothing it names: no image, no style
// sheet, no file. Only the client's own embedded resources (qrc) load.
class DocumentView : public QTextBrowser
{
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl &name) override;
};
