#pragma once

#include <QString>

// Whether a text can be an e-mail address: one "@" with something before
// it, and after it a domain of dot-separated labels, at least two, none of
// them empty; no blank or control character anywhere. The service has the
// last word; this only turns away what cannot reach anyone.
bool looksLikeEmailAddress(const QString &text);
