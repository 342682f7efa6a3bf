// The message list of the main window: the messages of the current area, one row each, drawn
// from the area on demand (see MsgListModel.h). Enter and a double click tell the parent that a
// row was opened; the right button opens the list's popup menu.
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>
#include <vector>

#include "app/MsgListModel.h"

class IReadingHost;
class TEchoArea;
class QMenu;

class CMsgListDelegate : public QStyledItemDelegate {
public:
    CMsgListDelegate(const CMsgListModel& model, bool inSearch, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const CMsgListModel& m_model;
    bool m_inSearch;
};

class CMsgList : public QTableView {
    Q_OBJECT
public:
    explicit CMsgList(QWidget* parent = nullptr);

    /// The main window the list reports the current area to (title, reply-chain box).
    void SetHost(IReadingHost* host) { m_host = host; }
    /// Makes area number `index` of the settings record current (-1: none): the item count
    /// becomes its message count, its new-message count 0, and its last-read row is selected
    /// and scrolled into view.
    void SetArea(int index);

    CMsgListModel& Model() { return m_model; }
    TEchoArea* Area() const { return m_model.Area(); }
    int RowCount() const { return m_model.rowCount(); }

    /// The lowest selected row, -1 when none is selected.
    int FirstSelectedRow() const;
    /// Selected rows in ascending order.
    std::vector<int> SelectedRows() const;
    /// Clears every selection, then selects and focuses `row` and scrolls it into view.
    void SelectOnly(int row);
    /// Rows that fit into the visible part of the list (at least 1).
    int RowsPerPage() const;
    /// Sets the popup menu shown on a right click (owned by the caller).
    void SetPopupMenu(QMenu* menu) { m_popup = menu; }

signals:
    /// A row was opened with Enter or a double click: `row`, or -1 when none is selected
    /// ("Lorvanta MsgList DblClick").
    void msgListDblClick(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CMsgListModel m_model;
    IReadingHost* m_host = nullptr;
    QMenu* m_popup = nullptr;
};
