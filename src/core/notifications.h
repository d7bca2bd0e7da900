#pragma once

#include <QObject>
#include <QString>

// Controllers report outcomes to the user without a view of their own: they
// call showCustomSnackBar, and the window (when there is one) listens here.
class Notifications : public QObject
{
    Q_OBJECT
public:
    static Notifications &instance();

    // Colours (#RRGGBB) of the two conventional kinds.
    static QString errorColor() { return QStringLiteral("#F44336"); }
    static QString successColor() { return QStringLiteral("#4CAF50"); }

signals:
    void snackBarRequested(const QString &icon, const QString &title, const QString &message, const QString &color);
};

// icon: a Material icon name such as "error" or "check_circle".
void showCustomSnackBar(const QString &icon, const QString &title, const QString &message, const QString &color);

// The red error notification with the error icon.
void showErrorSnackBar(const QString &title, const QString &message);
