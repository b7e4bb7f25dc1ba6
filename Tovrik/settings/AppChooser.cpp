/*
 * Shows the installed applications in a searchable list and emits the ids of the chosen ones when
 * the dialog is accepted. The constructor has fill load the source model once, and a filter proxy
 * between that model and the view hides the rows the search text does not match. The selection is
 * read back through the proxy by picked, which decides whether Add is enabled, whether activating
 * a row accepts, and what chosen carries.
 */
#include "Tovrik/settings/AppChooser.h"

#include "Tovrik/desktop/DesktopEntries.h"
#include "Tovrik/settings/SettingsSymbols.h"
#include "Tovrik/settings/TurnOffInRules.h"
#include "Tovrik/widgets/MutedPrimary.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int iconSize = 24;
// Room for about ten applications before the list scrolls.
constexpr int listWidth = 360, listHeight = 340;
constexpr int identifierRole = Qt::UserRole + 1;

} // namespace

AppChooser::AppChooser(const QString &own, QWidget *parent)
    : QDialog(parent), m_model(new QStandardItemModel(this)), m_shown(new QSortFilterProxyModel(this))
{
    //: The title of the window that picks installed apps for Turn off in
    setWindowTitle(tr("Choose Apps"));
    auto *layout = new QVBoxLayout(this);
    auto *message = new QLabel(tr("Choose the apps where Tovrik does nothing."));
    message->setWordWrap(true);
    layout->addWidget(message);

    m_search = new QLineEdit;
    m_search->setPlaceholderText(tr("Search"));
    m_search->setAccessibleName(tr("Search"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    fill(own);
    m_shown->setSourceModel(m_model);
    m_shown->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_list = new QListView;
    m_list->setModel(m_shown);
    m_list->setAccessibleName(tr("Apps"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setIconSize(QSize(iconSize, iconSize));
    m_list->setUniformItemSizes(true);
    m_list->setMinimumSize(listWidth, listHeight);
    layout->addWidget(m_list, 1);
    setFocusProxy(m_search);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    //: The button that adds the chosen apps to Turn off in
    m_add = buttons->addButton(tr("Add"), QDialogButtonBox::AcceptRole);
    m_add->setDefault(true);
    m_add->setEnabled(false);
    layout->addWidget(buttons);

    connect(m_search, &QLineEdit::textChanged, m_shown, &QSortFilterProxyModel::setFilterFixedString);
    // The view gets the selection model for these rows from setModel, so this connection has to
    // come after it.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_add->setEnabled(!picked().isEmpty()); });
    // Filtering drops what it hides from the selection without telling selectionChanged.
    connect(m_shown, &QSortFilterProxyModel::layoutChanged, this,
            [this] { m_add->setEnabled(!picked().isEmpty()); });
    connect(m_shown, &QSortFilterProxyModel::rowsRemoved, this,
            [this] { m_add->setEnabled(!picked().isEmpty()); });
    // Activating a row does not pass through the Add button, so its disabled state is no guard
    // here and the selection is tested again.
    connect(m_list, &QListView::activated, this, [this] {
        if (!picked().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The Add button and an activated row both end in accept, so the ids are emitted in this one
    // place; Cancel rejects and emits nothing.
    connect(this, &QDialog::accepted, this, [this] { emit chosen(picked()); });
}

void AppChooser::fill(const QString &own)
{
    QList<DesktopEntries::Entry> entries = DesktopEntries::installed(QLocale().name());
    // An entry without a name takes its id as name before the sort and the search see it, so it is
    // still placed and can be found.
    for (DesktopEntries::Entry &entry : entries) {
        if (entry.name.isEmpty())
            entry.name = entry.id;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return TurnOffInRules::nameLess(a.name, b.name); });
    const QIcon placeholder = SettingsSymbols::icon(QStringLiteral("app.dashed"), mutedPrimary());
    for (const DesktopEntries::Entry &entry : std::as_const(entries)) {
        if (entry.id == own)
            continue;
        // An entry that names no icon and one whose icon the theme lacks both end with a null icon
        // here and get the placeholder.
        const QIcon themed = entry.iconName.isEmpty() ? QIcon() : QIcon::fromTheme(entry.iconName);
        auto *item = new QStandardItem(themed.isNull() ? placeholder : themed, entry.name);
        item->setData(entry.id, identifierRole);
        item->setToolTip(entry.id);
        m_model->appendRow(item);
    }
}

// The selection need not be in list order, so the rows are sorted first: picking row 5 and then
// row 2 gives the id of row 2 first. With nothing selected the list is empty.
QStringList AppChooser::picked() const
{
    QModelIndexList rows = m_list->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList identifiers;
    for (const QModelIndex &row : std::as_const(rows))
        identifiers << row.data(identifierRole).toString();
    return identifiers;
}
