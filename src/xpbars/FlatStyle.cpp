// Painting of the flat bars.

#include "xpbars/FlatStyle.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

const QColor kPanel(0xF6, 0xF5, 0xF2);
const QColor kMenuBack(0xFC, 0xFC, 0xFB);
const QColor kIconColumn(0xE9, 0xE7, 0xE1);
const QColor kHotFill(0xC1, 0xD2, 0xEE);
const QColor kHotFrame(0x31, 0x6A, 0xC5);
const QColor kLine(0xC5, 0xC2, 0xB8);

class CFlatStyle : public QProxyStyle {
public:
    CFlatStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        switch (element) {
        case PE_PanelMenuBar:
        case PE_PanelToolBar:
        case PE_PanelStatusBar:
            painter->fillRect(option->rect, kPanel);
            return;
        case PE_FrameStatusBarItem:
            painter->setPen(kLine);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            return;
        case PE_FrameMenu:
            painter->setPen(kLine.darker(130));
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            return;
        case PE_PanelMenu:
            painter->fillRect(option->rect, kMenuBack);
            return;
        case PE_IndicatorToolBarSeparator: {
            painter->setPen(kLine);
            const QRect r = option->rect;
            if (option->state & State_Horizontal)
                painter->drawLine(r.center().x(), r.top() + 3, r.center().x(), r.bottom() - 3);
            else
                painter->drawLine(r.left() + 3, r.center().y(), r.right() - 3, r.center().y());
            return;
        }
        case PE_PanelButtonTool:
            if (option->state & (State_MouseOver | State_Sunken | State_On)) {
                painter->fillRect(option->rect.adjusted(0, 0, -1, -1),
                                  (option->state & State_Sunken) ? kHotFill.darker(115) : kHotFill);
                painter->setPen(kHotFrame);
                painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            }
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuBarEmptyArea) {
            painter->fillRect(option->rect, kPanel);
            return;
        }
        if (element == CE_MenuBarItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                const bool hot = (item->state & State_Selected) && (item->state & State_Enabled);
                painter->fillRect(item->rect, hot ? kHotFill : kPanel);
                if (hot) {
                    painter->setPen(kHotFrame);
                    painter->drawRect(item->rect.adjusted(0, 0, -1, -1));
                }
                const uint flags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
                drawItemText(painter, item->rect, int(flags), item->palette, item->state & State_Enabled, item->text,
                             QPalette::ButtonText);
                return;
            }
        }
        if (element == CE_MenuItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                const int column = 24;
                painter->fillRect(item->rect, kMenuBack);
                painter->fillRect(QRect(item->rect.left(), item->rect.top(), column, item->rect.height()),
                                  kIconColumn);
                if (item->menuItemType == QStyleOptionMenuItem::Separator) {
                    painter->setPen(kLine);
                    const int y = item->rect.center().y();
                    painter->drawLine(item->rect.left() + column + 4, y, item->rect.right() - 2, y);
                    return;
                }
                if ((item->state & State_Selected) && (item->state & State_Enabled)) {
                    painter->fillRect(item->rect.adjusted(1, 0, -2, -1), kHotFill);
                    painter->setPen(kHotFrame);
                    painter->drawRect(item->rect.adjusted(1, 0, -2, -1));
                }
                QStyleOptionMenuItem rest = *item;
                rest.state &= ~State_Selected;
                rest.palette.setColor(QPalette::Window, Qt::transparent);
                rest.palette.setColor(QPalette::Button, Qt::transparent);
                rest.palette.setColor(QPalette::Highlight, Qt::transparent);
                // Check marks, texts, key texts and submenu arrows as the base style places them,
                // without its own background.
                painter->save();
                QProxyStyle::drawControl(element, &rest, painter, widget);
                painter->restore();
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

QStyle* CreateFlatStyle(QObject* parent)
{
    auto* style = new CFlatStyle;
    style->setParent(parent);
    return style;
}
