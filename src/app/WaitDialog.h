// The wait dialog: a progress bar, a status line and "Прервать", shown modally while a worker
// thread does a long job (a nodelist compile, an export). The worker reports through the
// thread-safe calls below, which reach the window as queued calls, so the window keeps painting
// and answering; pressing "Прервать" (or closing the window) sets a flag the worker polls.
//
//   Run(work):  worker thread runs work(dialog) ----------------------> Finish() -> accepted
//               window runs modally; "Прервать" -> Cancelled() true -> rejected
//   Run returns once the window has closed and the worker has ended.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>

class QEventLoop;
class QLabel;
class QProgressBar;

class CWaitDialog : public QDialog {
    Q_OBJECT
public:
    explicit CWaitDialog(QWidget* parent);

    /// Shows the window modally while `work` runs on a worker thread; returns when both have
    /// ended. True when the worker closed the window with Finish(), false when the user
    /// interrupted it. The worker must poll Cancelled() and return soon after it turns true.
    bool Run(const std::function<void(CWaitDialog&)>& work);

    // Callable from any thread.
    void SetRange(int low, int high);
    /// Moves the bar; a position equal to the last one sent is not sent again.
    void SetPos(int pos);
    void SetText(const QString& text);
    /// Closes the window with OK (the job is done).
    void Finish();
    /// True once the user pressed "Прервать" or closed the window.
    bool Cancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    /// Runs `call` on the window's thread and waits for it (a message box the worker must show).
    void CallAndWait(const std::function<void()>& call);

    QProgressBar* Progress() const { return m_progress; }
    QLabel* Text() const { return m_text; }

    void reject() override;

private:
    QProgressBar* m_progress;
    QLabel* m_text;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_lastPos{-1};
    bool m_workerDone = false;
    QEventLoop* m_waitForWorker = nullptr;
};
