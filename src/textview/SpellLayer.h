// Spelling in the editor view: misspelt words underlined, suggestions and "add to my dictionary"
// in the view's context menu. The checking is off the keystroke path: a change of the text only
// restarts a short timer, and when it runs the lines in view are checked first, then the rest in
// slices between the window's events. The underlines are a layer of their own, a transparent
// widget over the view's viewport that draws the ranges found after the view drew its text; the
// view's own painting knows nothing of them.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "textedit/TextBuffer.h"

class CEditWnd;
class TSpellChecker;

class CSpellLayer : public QWidget {
    Q_OBJECT
public:
    /// Checks `view` with `checker` (shared between views of the same languages).
    CSpellLayer(CEditWnd& view, std::shared_ptr<TSpellChecker> checker);
    ~CSpellLayer() override;

    /// A misspelt stretch of one line, in the line's bytes.
    struct TRange {
        int start = 0;
        int end = 0;  ///< one past the last byte
        std::string word;  ///< UTF-8
    };
    /// The ranges found in `line`; empty when the line has not been checked since it changed.
    const std::vector<TRange>& Misspelt(int line) const;
    /// Runs the whole pass now (for tests and the benchmark).
    void CheckNow();
    /// Whether lines are waiting to be checked.
    bool Pending() const { return m_timer.isActive() || m_idle.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TLineState {
        std::string text;  ///< the bytes the ranges were found in
        std::vector<TRange> ranges;
    };

    void Schedule();
    /// Checks lines for about `budgetMs`; true when every line is checked.
    bool Pass(int budgetMs);
    bool CheckLine(int line);
    void ContextMenu(class QMenu& menu, TextPos pos);
    void Recheck();

    CEditWnd& m_view;
    std::shared_ptr<TSpellChecker> m_checker;
    QTimer m_timer;  ///< waits for typing to pause
    QTimer m_idle;   ///< the slices of a pass
    std::vector<TLineState> m_lines;
    std::unordered_map<std::string, std::vector<TRange>> m_byText;  ///< results by line text
    int m_nextLine = 0;
};
