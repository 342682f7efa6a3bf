// The subject field of the editor's header: an edit field that takes every key itself, except
// Tab, which moves the focus on to the window it is told (the message text), so that the user
// goes from the subject straight into the text.
#pragma once

#include <QLineEdit>
#include <QPointer>

class CKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CKeyEdit(QWidget* parent = nullptr);

    /// The window Tab passes the focus to (null: Tab moves on as in any field).
    void SetTabTarget(QWidget* target) { m_tabTarget = target; }
    QWidget* TabTarget() const { return m_tabTarget; }

protected:
    bool event(QEvent* event) override;

private:
    QPointer<QWidget> m_tabTarget;
};
