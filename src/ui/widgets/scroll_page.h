#pragma once

#include <QMargins>

class QString;
class QVBoxLayout;
class QWidget;

// Lays a screen out as a vertically scrolling column, under a title bar
// with the back button when a title is given. Answers the column to fill.
QVBoxLayout *makeScrollColumn(QWidget *screen, const QMargins &margins, int spacing);
QVBoxLayout *makeScrollColumn(QWidget *screen, const QString &title, const QMargins &margins, int spacing);
