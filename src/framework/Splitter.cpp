// The splitter's bar position and its move hook.

#include "framework/Splitter.h"

#include <QList>
#include <algorithm>

namespace framework {

CSplitter::CSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, &CSplitter::OnSplitterMoved);
}

void CSplitter::SetBarPosition(int pos)
{
    if (count() < 2)
        return;
    const int total = (orientation() == Qt::Horizontal ? width() : height()) - handleWidth();
    const int first = std::max(0, pos);
    setSizes({first, std::max(0, total - first)});
    m_lastPos = BarPosition();
}

int CSplitter::BarPosition() const
{
    const QList<int> s = sizes();
    return s.isEmpty() ? 0 : s.front();
}

void CSplitter::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    m_lastPos = BarPosition();
}

void CSplitter::OnSplitterMoved(int pos, int index)
{
    if (index != 1)
        return;
    const int delta = pos - m_lastPos;
    m_lastPos = pos;
    if (delta != 0)
        emit barMoved(delta);
}

}  // namespace framework
