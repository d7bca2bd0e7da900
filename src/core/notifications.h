#pragma once

#include <QObject>
#include <QString>

// What a message reports. Controllers and screens say which; the view gives
// each kind its colour and icon.
enum class MessageKind {
    information,
    success,
    error,
};

// Controllers report outcomes to the user without a view of their own: they
// call showCustomSnackBar, and the window (when there is one) listens here.
class Notifications : public QObject
{
    Q_OBJECT
public:
    static Notifications &instance();

signals:
    void snackBarRequested(MessageKind kind, const QString &title, const QString &message);
};

void showCustomSnackBar(MessageKind kind, const QString &title, const QString &message);

// The red error notification with the error icon.
void showErrorSnackBar(const QString &title, const QString &message);
