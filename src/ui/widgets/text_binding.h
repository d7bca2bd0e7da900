#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

// Two-way binding of an input to a text held by a controller: edits go to
// the setter, and changes made elsewhere (another screen, a reset after a
// successful send) come back to the input.
template <typename Controller, typename Signal>
void bindText(QLineEdit *edit, Controller *controller, QString (Controller::*getter)() const,
              void (Controller::*setter)(const QString &), Signal changed)
{
    edit->setText((controller->*getter)());
    QObject::connect(edit, &QLineEdit::textEdited, controller, setter);
    QObject::connect(controller, changed, edit, [edit, controller, getter] {
        const QString text = (controller->*getter)();
        if (edit->text() != text)
            edit->setText(text);
    });
}

template <typename Controller, typename Signal>
void bindText(QPlainTextEdit *edit, Controller *controller, QString (Controller::*getter)() const,
              void (Controller::*setter)(const QString &), Signal changed)
{
    edit->setPlainText((controller->*getter)());
    QObject::connect(edit, &QPlainTextEdit::textChanged, controller, [edit, controller, setter, getter] {
        const QString text = edit->toPlainText();
        if ((controller->*getter)() != text)
            (controller->*setter)(text);
    });
    QObject::connect(controller, changed, edit, [edit, controller, getter] {
        const QString text = (controller->*getter)();
        if (edit->toPlainText() != text)
            edit->setPlainText(text);
    });
}
