#pragma once

#include <QList>
#include <QTextLayout>
#include <QWidget>

// One line of text in runs of their own colours, centred: the splash's
// brand name. It is laid out again only when its font or width changes,
// and without the rich-text document a label would build for the line.
class Wordmark : public QWidget
{
    Q_OBJECT
public:
    struct Run {
        QString text;
        QColor colour;
    };

    explicit Wordmark(QList<Run> runs, QWidget *parent = nullptr);

    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void layOut() const;

    QList<Run> m_runs;
    mutable QTextLayout m_layout;
    mutable int m_laidWidth = -1; // the width laid out for; -1 before, or after a font change
};
