#include "ui/widgets/document_view.h"

#include <QUrl>

QVariant DocumentView::loadResource(int type, const QUrl &name)
{
    if (name.scheme() == QLatin1String("qrc"))
        return QTextBrowser::loadResource(type, name);
    // An empty answer, not no answer: given none, QTextDocument goes on to
    // read a local file of that name itself.
    return QByteArray();
}
