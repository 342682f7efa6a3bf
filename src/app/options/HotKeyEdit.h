// The hot-key control of the keyboard page: a field that records the next key pressed in it with
// its modifiers, as a binding keeps them (a virtual-key code and the bits 1 Shift, 2 Ctrl, 4 Alt,
// 8 extended). Backspace alone clears it; Tab and Shift+Tab still move the focus.
#pragma once

#include <QLineEdit>

#include "config/KeyBindings.h"

class CHotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CHotKeyEdit(QWidget* parent = nullptr);

    /// The key shown (command 0).
    TKeyBinding Key() const { return m_key; }
    void SetKey(uint16_t vk, uint16_t modifiers);

    /// The text of a key as the menus show it ("Ctrl+G"), "Нет" without one.
    static QString KeyName(uint16_t vk, uint16_t modifiers);

signals:
    void keyRecorded();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TKeyBinding m_key{};
};
