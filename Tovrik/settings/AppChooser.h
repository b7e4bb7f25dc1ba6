#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListView;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;

// The installed applications by name and icon, with a search field; several are picked at once
// and "Add" hands their desktop-file ids over. Modeless: the window it belongs to keeps working
// while it is open.
class AppChooser : public QDialog
{
    Q_OBJECT
public:
    // Lists the applications installed now, without `own`.
    AppChooser(const QString &own, QWidget *parent = nullptr);

    // The ids of the applications picked now, in the list's order.
    QStringList picked() const;

signals:
    void chosen(const QStringList &identifiers);

private:
    void fill(const QString &own);

    QLineEdit *m_search;
    QListView *m_list;
    QStandardItemModel *m_model;
    QSortFilterProxyModel *m_shown;
    QPushButton *m_add;
};
