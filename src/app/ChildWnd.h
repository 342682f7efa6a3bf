// The client area of the main window: the two lists above, the viewer below. Commands reach the
// lists first, then the viewer, then this window's own text-scrolling and display commands. The
// saved bar positions are applied once, at the first real resize; after that every drag adds
// its distance to the saved values. Without saved positions the bars follow the window's size in
// proportion until the user drags one.
#pragma once

#include "app/KeyTableHost.h"
#include "framework/CommandTarget.h"
#include "framework/Splitter.h"

class CChildSplitter;
class CMsgViewer;
class IReadingHost;

class CChildWnd : public framework::CSplitter, public framework::CCommandTarget, public IKeyTableHost {
    Q_OBJECT
public:
    CChildWnd(IReadingHost* host, QWidget* parent);

    CChildSplitter* Splitter() const { return m_splitter; }
    CMsgViewer* Viewer() const { return m_viewer; }

    /// Shows the selected message of the current area again with the current flags.
    void RefreshViewer();
    /// Reading on with Space: the viewer's next page while the message goes on below, else the
    /// next unread message (and then the next area with new mail).
    void ReadOn();
    /// True once the saved bar positions were applied (once per process).
    static bool LayoutApplied();

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(framework::TCmdUI& ui) override;
    std::optional<uint16_t> TranslateKey(uint16_t vk, uint16_t mods, const QWidget* focus) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CChildSplitter* m_splitter;
    CMsgViewer* m_viewer;
    bool m_proportional = false;  // no saved layout and no bar moved yet: sizes follow the window
};
