#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The navigation service's own transient message (3 s).
struct PlainMessage {
    QString title;
    QString message;
    QString color;       // background, #RRGGBB
    bool atBottom = false; // top of the window unless asked for the bottom
    int margin = -1;     // -1: 10 px left and right; otherwise on every side
};

// The navigation service, usable from controller code without a view: push,
// replace, replace all, back, and its plain message. Screens are named as
// the screen classes are ("Login", "Bottomnav", ...). Going back while a
// notification or plain message is showing closes that message first.
class Navigator
{
public:
    virtual ~Navigator() = default;
    virtual void push(const QString &screen) = 0;
    virtual void replace(const QString &screen) = 0;
    virtual void replaceAll(const QString &screen) = 0;
    virtual void back() = 0;
    // Leaves the current screen whether or not a message shows.
    virtual void pop() = 0;
    virtual void showPlainMessage(const PlainMessage &message) = 0;
};

// The installed navigator: the window's once it has one, the recording
// stand-in before that (and in tests).
Navigator &navigator();
// nullptr puts the stand-in back.
void installNavigator(Navigator *navigator);

// Keeps a stack of screen names and whether a message is showing (every
// notification shows one until a back step closes it).
class RecordingNavigator : public QObject, public Navigator
{
    Q_OBJECT
public:
    RecordingNavigator();

    void push(const QString &screen) override;
    void replace(const QString &screen) override;
    void replaceAll(const QString &screen) override;
    void back() override;
    void pop() override;
    void showPlainMessage(const PlainMessage &message) override;

    QStringList stack;
    bool messageShowing = false;
    QList<PlainMessage> plainMessages;
};

RecordingNavigator &standInNavigator();
