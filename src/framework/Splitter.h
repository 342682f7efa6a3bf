// A splitter of two panes with one bar. The program keeps the bar's position in pixels (the size
// of the first pane) and wants to hear by how much the user moved it, so that the value saved at
// exit is the position on screen. The first pane keeps its size when the splitter is resized.
#pragma once

#include <QSplitter>

namespace framework {

class CSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit CSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    /// Puts the bar at `pos` pixels from the start (the size of the first pane).
    void SetBarPosition(int pos);
    /// The size of the first pane.
    int BarPosition() const;

signals:
    /// The user dragged the bar by `delta` pixels (negative: towards the first pane).
    void barMoved(int delta);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnSplitterMoved(int pos, int index);

    int m_lastPos = 0;
};

}  // namespace framework
