// The area chooser: the area list in a modal dialog, for picking one area or, with check boxes,
// ticking several.
#pragma once

#include <QDialog>

#include "app/EchoList.h"

class CEchoSelDialog : public QDialog {
    Q_OBJECT
public:
    /// `ticks` gives the initial ticks (one per area, may be shorter), `row` the row to preselect.
    CEchoSelDialog(bool checkBoxes, QWidget* parent, const TAreaTicks& ticks, int row);

    /// The chosen area (null when none) and its row; the preselected row until OK was pressed.
    TEchoArea* ChosenArea() const { return m_area; }
    int ChosenRow() const { return m_row; }
    /// The ticks as the user left them (check-box mode).
    const TAreaTicks& Ticks() const { return m_ticks; }
    CEchoList* List() const { return m_list; }

    void accept() override;

private:
    CEchoList* m_list;
    bool m_checkBoxes;
    TEchoArea* m_area = nullptr;
    int m_row;
    TAreaTicks m_ticks;
};
