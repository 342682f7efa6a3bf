// The colour well.

#include "framework/ColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>

namespace framework {

QColor ColorOfRef(uint32_t ref) { return QColor(int(ref & 0xFF), int(ref >> 8 & 0xFF), int(ref >> 16 & 0xFF)); }

uint32_t RefOfColor(const QColor& c)
{
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

CColorWell::CColorWell(QWidget* parent) : QPushButton(parent)
{
    setMinimumSize(48, 24);
    connect(this, &QPushButton::clicked, this, &CColorWell::Choose);
}

void CColorWell::SetColor(uint32_t color)
{
    m_color = color & 0xFFFFFF;
    setToolTip(QStringLiteral("#%1").arg(ColorOfRef(m_color).name().mid(1).toUpper()));
    update();
}

void CColorWell::Choose()
{
    const QColor chosen = QColorDialog::getColor(ColorOfRef(m_color), this);
    if (!chosen.isValid())
        return;
    SetColor(RefOfColor(chosen));
    emit colorChanged(m_color);
}

void CColorWell::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect inner = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 2, -2, -2);
    painter.fillRect(inner, ColorOfRef(m_color));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(inner.adjusted(0, 0, -1, -1));
}

}  // namespace framework
