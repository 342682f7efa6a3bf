// The list of all areas: the left pane of the main window and the list of the area chooser. Row i
// is area i of the settings record's area list; the list keeps nothing of the areas but a tick and
// the area pointer of each row (the ticks are the chooser's check boxes).
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStyledItemDelegate>
#include <QTableView>
#include <string>
#include <utility>
#include <vector>

#include "app/KeyTableHost.h"

class TEchoArea;

/// The name column's text: the tag's last path part (a trailing separator dropped, then what
/// follows the last backslash or slash) with a-z in capitals.
std::string AreaDisplayName(const std::string& tag);

/// Why an area has no base, for its tool tip and the status bar ("" when its base is open).
QString UnavailableAreaText(const TEchoArea& area);

/// (tick, area) for each row.
using TAreaTicks = std::vector<std::pair<bool, TEchoArea*>>;

class CEchoListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// The columns as the model has them; the list shows the two counts between name and
    /// description.
    enum Column { kName, kDescription, kCount, kNew, kColumnCount };

    explicit CEchoListModel(QObject* parent = nullptr);

    /// Sets the item count: the pairs grow with unticked entries or shrink, and pair i points to
    /// area i of the settings record afterwards.
    void SetItemCount(int count);
    const TAreaTicks& Ticks() const { return m_ticks; }
    /// Replaces the ticks of the first rows by those of `ticks` (areas are kept as they are).
    void SetTicks(const TAreaTicks& ticks);
    void FlipTick(int row);
    TEchoArea* AreaAt(int row) const;
    /// Repaints every row (descriptions arrived, new-message counts changed).
    void RefreshRows();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TAreaTicks m_ticks;
};

class CEchoListDelegate : public QStyledItemDelegate {
public:
    CEchoListDelegate(const CEchoListModel& model, bool checkBoxes, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const CEchoListModel& m_model;
    bool m_checkBoxes;
};

class CEchoList : public QTableView, public IKeyTableHost {
    Q_OBJECT
public:
    /// A list of the areas of the settings record; with `checkBoxes` each row has a tick box.
    explicit CEchoList(bool checkBoxes, QWidget* parent = nullptr);

    CEchoListModel& Model() { return m_model; }
    int RowCount() const { return m_model.rowCount(); }
    /// The first selected row, -1 when none is.
    int SelectedRow() const;
    /// The area of the first selected row, or null.
    TEchoArea* SelectedArea() const;
    /// Clears the selection, then selects and focuses `row` and scrolls it into view.
    void SelectOnly(int row);
    int RowsPerPage() const;
    /// The text shown over an empty list (the hint how to configure a tosser); "" for none.
    void SetEmptyHint(const QString& hint);

    /// With `hide`, rows of areas without new messages are hidden, except the selected one.
    void SetHideAreasWithoutNew(bool hide);
    bool HidesAreasWithoutNew() const { return m_hideWithoutNew; }
    /// Hides and shows rows again after the new-message counts changed.
    void UpdateHiddenRows();
    /// The first row from `row` on in direction `step` (+1 or -1) that is shown; -1 when none.
    int ShownRowFrom(int row, int step) const;

    /// The list walks itself with the arrow and page keys and searches by typed letters while it
    /// has the focus: those keys never reach the key bindings.
    bool KeepsKey(uint16_t vk, uint16_t mods) const override;
    std::optional<uint16_t> TranslateKey(uint16_t vk, uint16_t mods, const QWidget* focus) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    /// Home and End go to the first and the last row (a row is one area, not a row of cells).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CEchoListModel m_model;
    bool m_checkBoxes;
    bool m_hideWithoutNew = false;
    QString m_emptyHint;
};
