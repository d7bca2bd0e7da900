#pragma once

class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

// The frame of the sign-in screens: one scrollable column on the dark
// background, topped by the 115 × 115 logo. Answers the column to fill.
QVBoxLayout *makeAuthColumn(QWidget *screen);

QLabel *authHeading(const QString &text);
QLabel *authLine(const QString &text);
// A flat text button in the accent colour.
class QPushButton *accentLink(const QString &text);
