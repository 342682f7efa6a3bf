// The link control.

#include "app/UrlStatic.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QUrl>

CUrlStatic::CUrlStatic(const QString& text, const QString& target, QWidget* parent)
    : QLabel(parent), m_target(target)
{
    // Plain text: no '&' mnemonics and no rich-text interpretation of what the target holds.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(p);
    setAutoFillBackground(false);
    setCursor(Qt::PointingHandCursor);
}

void CUrlStatic::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || m_target.isEmpty() || !rect().contains(event->position().toPoint()))
        return;
    emit opened(m_target);
    QDesktopServices::openUrl(QUrl::fromUserInput(m_target));
}
