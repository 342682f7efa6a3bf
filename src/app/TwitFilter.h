// Hides the rows of the twit list's authors in a message list when the list is set to hide them.
// The headers are read in short slices between the window's events after the area or its rows
// change, so an area of any size still opens at once; rows are hidden as their headers are read.
#pragma once

#include <QObject>
#include <vector>

class CMsgList;
class QTimer;

class CTwitFilter : public QObject {
    Q_OBJECT
public:
    explicit CTwitFilter(CMsgList& list);

    /// Shows every row again and, when the twit list hides, starts looking at the rows afresh.
    void Restart();
    /// Rows still to be looked at.
    bool Busy() const;

private:
    void Slice();
    void Check(int row);
    void Hide(int row);

    CMsgList& m_list;
    QTimer* m_timer;
    std::vector<int> m_hidden;
    int m_next = 0;
};
