#pragma once

#include <QTranslator>

// A made-up language for tests: every text comes back 40 % longer, its
// letters accented and the whole in brackets ("Settings" reads
// "[Séttíñgs Lör]"), so a screen shows at a glance which texts were never
// sent for translation and which no longer fit. Placeholders (%1, %n),
// markup and line breaks are left as they are.
class PseudoTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    static QString pseudo(const QString &text);
};
