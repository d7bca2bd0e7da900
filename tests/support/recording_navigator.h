#pragma once

#include "core/navigation.h"

#include <QList>
#include <QObject>
#include <QStringList>

// A navigator without a window for controller tests: keeps a stack of screen
// names and whether a message is showing (every notification shows one until
// a back step closes it).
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

// The test's one recording navigator, installed as the process's navigator
// on every call (a window's navigator may have come and gone in between).
RecordingNavigator &recordingNavigator();
