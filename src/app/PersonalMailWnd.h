// The window "Личная почта": the messages to the user's names in every area, newest first, unread
// ones bold. Enter or a double click on a row shows that message in its own area in the main
// window.
#pragma once

#include <QWidget>

class CPersonalMail;
class QLabel;
class QTreeWidget;

class CPersonalMailWnd : public QWidget {
    Q_OBJECT
public:
    CPersonalMailWnd(CPersonalMail& mail, QWidget* parent);

    QTreeWidget* List() const { return m_list; }
    /// Fills the list again from the scan's messages, keeping the selected row where it can.
    void Refill();

protected:
    void keyPressEvent(class QKeyEvent* event) override;

private:
    void OpenRow(int row);

    CPersonalMail& m_mail;
    QTreeWidget* m_list;
    QLabel* m_status;
};
