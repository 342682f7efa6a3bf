// The subject field.

#include "app/KeyEdit.h"

#include <QKeyEvent>

CKeyEdit::CKeyEdit(QWidget* parent) : QLineEdit(parent) {}

bool CKeyEdit::event(QEvent* event)
{
    // Tab never reaches keyPressEvent of a widget in a focus chain: it is taken here first.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            m_tabTarget) {
            m_tabTarget->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QLineEdit::event(event);
}
