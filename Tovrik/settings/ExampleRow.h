#pragma once

#include <QWidget>

class QLabel;

// One example of what a double tap does: a kind of text on the left, an arrow, and what it
// becomes. One element for a screen reader, which reads "<from> goes to <to>" or the spoken text
// given in its place.
class ExampleRow : public QWidget
{
    Q_OBJECT
public:
    explicit ExampleRow(QWidget *parent = nullptr);
    void set(const QString &from, const QString &to, const QString &spoken = {});

    QString from() const;
    QString to() const;

private:
    QLabel *m_from;
    QLabel *m_to;
};
