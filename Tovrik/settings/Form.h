#pragma once

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// The grouped form of every tab: sections stacked top to bottom, each with an optional header, a
// rounded box of rows, and an optional footer under the box.
class FormSection : public QWidget
{
    Q_OBJECT
public:
    explicit FormSection(const QString &header = {}, QWidget *parent = nullptr);

    // A row across the whole box.
    void addRow(QWidget *row);
    void addRow(QLayout *row);
    // A row with a label on the leading side and its content at the trailing edge. The label is
    // the content's buddy, so a screen reader that asks for it finds it.
    QWidget *addLabelledRow(const QString &label, QWidget *content);
    QWidget *addLabelledRow(QWidget *label, QWidget *content);

    QLabel *header() const { return m_header; }
    // The rounded box of rows; hidden while a section has nothing to list.
    QFrame *box() const { return m_box; }
    // A plain text footer; empty hides it.
    void setFooterText(const QString &text);
    // A footer of its own; replaces any footer before.
    void setFooterWidget(QWidget *footer);
    QWidget *footer() const { return m_footer; }

    // Removes every row, for sections rebuilt from their state.
    void clearRows();
    int rowCount() const;

private:
    QLabel *m_header;
    QFrame *m_box;
    QVBoxLayout *m_rows;
    QVBoxLayout *m_footerSlot;
    QWidget *m_footer = nullptr;
};

// The tab's form: a column of sections.
class Form : public QWidget
{
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);
    void addSection(QWidget *section);
    void addStretch();
    QVBoxLayout *column() const { return m_column; }

private:
    QVBoxLayout *m_column;
};

// A secondary line of text, in the muted colour, wrapping.
QLabel *mutedLabel(const QString &text, QWidget *parent = nullptr);
// The smaller callout font of secondary lines.
QFont calloutFont(const QFont &base);
