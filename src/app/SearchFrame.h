// The message search window: one area, searched for a text or a pattern in the senders,
// recipients and subjects or also in the bodies. The area is cut into contiguous ranges of
// messages, each searched by a worker thread over an area object of its own; the rows found are
// handed to the window as they come and shown in message order (those of a range once the ranges
// before it are done), and "Стоп" or closing the window ends every worker between two messages.
// A row opened in the results list is shown in the main window.
//
//   idle --Искать--> searching --(last message | Стоп | window closed)--> done --Искать--> ...
#pragma once

#include <QMainWindow>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "framework/Splitter.h"
#include "textedit/MessageMatch.h"
#include "textedit/TextBuffer.h"

class CMsgList;
class CSearchBar;
class CTextWnd;
class QItemSelection;
class QLabel;
class QTabWidget;
class TEchoArea;

/// Two rows: the tab control ("Опции поиска" with the search bar, "Результаты" with the
/// results list) above the preview of the selected result.
class CSearchSplitter : public framework::CSplitter {
    Q_OBJECT
public:
    CSearchSplitter(TEchoArea* area, const TMsgSearchOpts& options, QWidget* parent);
    /// Stops a running search and waits for its worker.
    ~CSearchSplitter() override;

    /// Starts a search with the bar's options, or stops the running one.
    void StartOrStop();
    bool Searching() const { return m_searching.load(); }
    /// How many ranges the next searches cut the area into: 0 (the default) as many as the
    /// processors and the area's size make worth it, otherwise that many (never more than the
    /// area has messages).
    void SetRangeCount(unsigned count) { m_rangeCount = count; }

    TEchoArea* Area() const { return m_area; }
    QTabWidget* Tabs() const { return m_tabs; }
    CSearchBar* Bar() const { return m_bar; }
    CMsgList* Results() const { return m_results; }
    CTextWnd* Preview() const { return m_preview; }
    const CTextBuffer& PreviewBuffer() const { return m_buffer; }

signals:
    /// The status line changed.
    void statusChanged(const QString& text);
    /// The user opened the result row of message `number`.
    void messageOpened(uint32_t number);
    /// A search ended; `found` rows.
    void searchFinished(int found);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// What the window knows of one range of the running search.
    struct TRange {
        std::vector<uint32_t> waiting;  // found, not shown yet: a range before this one runs on
        bool done = false;
    };

    void StopWorker();
    void OnBatch(unsigned generation, size_t range, const std::vector<uint32_t>& numbers, uint32_t examined,
                 bool rangeDone);
    void ShowRows(const std::vector<uint32_t>& numbers);
    void Finish();
    void OnSelection();
    void ShowPreview(uint32_t number);

    TEchoArea* m_area;
    QTabWidget* m_tabs;
    CSearchBar* m_bar;
    CMsgList* m_results;
    CTextWnd* m_preview;
    CTextBuffer m_buffer;
    bool m_sized = false;  // the upper row got its first height
    std::atomic<bool> m_searching{false};
    unsigned m_generation = 0;  // tells a finished search's late calls from the running one's
    unsigned m_rangeCount = 0;
    std::vector<std::thread> m_workers;  // one per range
    std::vector<TRange> m_ranges;        // of the running search
    size_t m_showing = 0;                // the first range not done: its rows are shown as found
    uint32_t m_count = 0;                // messages of the area when the search started
    uint32_t m_examined = 0;             // messages looked at by all the workers
    int m_found = 0;                     // rows shown
};

class CSearchFrame : public QMainWindow {
    Q_OBJECT
public:
    /// A window searching `area` (which must outlive it), starting from `options`.
    CSearchFrame(TEchoArea* area, const TMsgSearchOpts& options, QWidget* parent = nullptr);

    CSearchSplitter* Splitter() const { return m_splitter; }
    QLabel* StatusPane() const { return m_status; }

signals:
    /// The user opened a found message: the main window shows it.
    void messageOpened(TEchoArea* area, uint32_t number);

private:
    CSearchSplitter* m_splitter;
    QLabel* m_status;
};
