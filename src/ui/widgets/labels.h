#pragma once

#include <QFont>
#include <QString>

class QFrame;
class QLabel;

// The small building blocks the screens make their texts and cards from.
//
// Every label shows plain text: names and messages come from the service
// and the catalogue, and a label left to guess would render "<img src=…>"
// as rich text and load what it names.

// An empty plain-text label, for a text set later.
QLabel *plainLabel(const QString &text = QString());

// A label in the given font; style is a style sheet for it (a colour), name
// its object name (what tests and style sheets find it by).
QLabel *makeLabel(const QString &text, const QFont &font, const QString &style = QString(),
                  const QString &name = QString());
// The same, wrapping onto further lines.
QLabel *makeWrappedLabel(const QString &text, const QFont &font, const QString &style = QString());
// The caption above a form field.
QLabel *makeCaption(const QString &text);
// A rounded card filled with background (a style-sheet colour).
QFrame *makeCard(const QString &name, const QString &background, int radius);
