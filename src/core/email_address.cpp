/*
 * Rejects impossible addresses by structure alone, in one pass for forbidden characters, then one
 * for the @ and the domain.
 */
#include "core/email_address.h"

#include <QStringList>

bool looksLikeEmailAddress(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    const qsizetype at = text.indexOf(u'@');
    if (at <= 0 || text.indexOf(u'@', at + 1) >= 0)
        return false;
    const QStringList labels = QStringView(text).mid(at + 1).toString().split(u'.');
    if (labels.size() < 2)
        return false;
    for (const QString &label : labels) {
        if (label.isEmpty())
            return false;
    }
    return true;
}
