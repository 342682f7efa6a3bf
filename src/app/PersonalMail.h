// Personal mail in the main window: the scan of every area for mail to the user's names, run in
// short slices between the window's events from the start of the program and after every rescan,
// and the window "Личная почта" that lists what it finds.
#pragma once

#include <QObject>
#include <memory>
#include <vector>

#include "framework/CommandTarget.h"
#include "model/PersonalMail.h"

class CMainFrame;
class CPersonalMailWnd;
class QTimer;

class CPersonalMail : public QObject, public framework::CCommandTarget {
    Q_OBJECT
public:
    explicit CPersonalMail(CMainFrame& frame);
    ~CPersonalMail() override;

    /// Starts the scan over the areas of the settings afresh (a running one is dropped).
    void Start();
    /// Drops the scan and the messages found: the area objects are about to be replaced.
    void Stop();
    bool Scanning() const { return m_scan != nullptr; }
    size_t AreasDone() const { return m_scan ? m_scan->AreasDone() : m_areas.size(); }
    size_t AreaCount() const { return m_areas.size(); }

    /// The messages found so far, newest first.
    const std::vector<TPersonalMessage>& Messages() const { return m_messages; }
    TEchoArea* AreaOf(const TPersonalMessage& m) const { return m.area < m_areas.size() ? m_areas[m.area] : nullptr; }
    /// Shows message `row` in its own area in the main window. False (with a message box) when
    /// the message or its area is gone.
    bool Open(size_t row);

    /// The window, null until first shown.
    CPersonalMailWnd* Window() const { return m_window; }
    void ShowWindow();

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(framework::TCmdUI& ui) override;

signals:
    /// The list of messages or the scan's progress changed.
    void changed();

private:
    void Slice();

    CMainFrame& m_frame;
    QTimer* m_timer;
    std::vector<TEchoArea*> m_areas;
    std::unique_ptr<TPersonalScan> m_scan;
    std::vector<TPersonalMessage> m_messages;
    CPersonalMailWnd* m_window = nullptr;
};
