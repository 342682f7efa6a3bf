// The hot-key control.

#include "app/options/HotKeyEdit.h"

#include <QKeyEvent>

#include "config/KeyBindingTables.h"
#include "framework/VirtualKeyMap.h"
#include "framework/WidgetText.h"

CHotKeyEdit::CHotKeyEdit(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    SetKey(0, 0);
}

QString CHotKeyEdit::KeyName(uint16_t vk, uint16_t modifiers)
{
    if (vk == 0)
        return QStringLiteral("Нет");
    TKeyBinding b;
    b.vk = vk;
    b.modifiers = modifiers;
    QString text = framework::FromAnsi(KeyText(b));
    if (text.startsWith(QLatin1Char('\t')))
        text.remove(0, 1);
    return text;
}

void CHotKeyEdit::SetKey(uint16_t vk, uint16_t modifiers)
{
    m_key.vk = vk;
    m_key.modifiers = vk ? modifiers : 0;
    setText(KeyName(m_key.vk, m_key.modifiers));
}

bool CHotKeyEdit::event(QEvent* event)
{
    // Keys the dialog would take (Enter, Esc, its mnemonics) are the user's to record here.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CHotKeyEdit::keyPressEvent(QKeyEvent* event)
{
    const uint16_t vk = framework::VirtualKeyOf(*event);
    const uint16_t mods = framework::ModifierBitsOf(event->modifiers());
    event->accept();
    if (vk == 0)
        return;  // a modifier alone: wait for the key
    if (vk == 0x08 && mods == 0) {
        SetKey(0, 0);
    } else {
        SetKey(vk, uint16_t(mods | (framework::IsExtendedKey(vk) ? framework::kModExtended : 0)));
    }
    emit keyRecorded();
}
