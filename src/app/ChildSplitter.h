// The upper row of the main window: the area list on the left, the message list on the right.
// It ties the two lists and the viewer together: which area is current, which message is shown,
// the read mark, the last-read mark, the display toggles and the navigation commands.
#pragma once

#include <memory>

#include "app/KeyTableHost.h"
#include "framework/CommandTarget.h"
#include "framework/Splitter.h"

class CChildWnd;
class CEchoList;
class CMsgCommands;
class CMsgList;
class CSearchExportCommands;
class IReadingHost;
class QItemSelection;
class QMenu;

class CChildSplitter : public framework::CSplitter, public framework::CCommandTarget, public IKeyTableHost {
    Q_OBJECT
public:
    CChildSplitter(CChildWnd* outer, IReadingHost* host, QWidget* parent);
    /// Stores the last-read mark of the current area.
    ~CChildSplitter() override;

    CEchoList* EchoList() const { return m_echoList; }
    CMsgList* MsgList() const { return m_msgList; }
    /// The message commands this splitter offers (delete, copy, move, ...).
    CMsgCommands* MsgCommands() const { return m_commands.get(); }
    /// The search window and the exports.
    CSearchExportCommands* SearchExport() const { return m_searchExport.get(); }
    bool ShowKludges() const { return m_showKludges; }
    bool ShowHidden() const { return m_showHidden; }

    /// Makes area `index` current (-1: none): the message list shows its messages and selects its
    /// last-read row.
    void SetArea(int index);
    /// Shows message `index` + 1 of the current area in the viewer (marking it read on the way);
    /// with `select` its row becomes the only selected one. Nothing happens for a row that is not
    /// there or a message that cannot be read.
    void ShowMessage(int index, bool select);
    /// Stores the first selected row's message as the current area's last-read mark.
    void SaveLastRead();

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(framework::TCmdUI& ui) override;
    std::optional<uint16_t> TranslateKey(uint16_t vk, uint16_t mods, const QWidget* focus) const override;

signals:
    /// The message list asked to open `row` (-1 for none): Enter or a double click.
    void msgListDblClick(int row);
    /// A command of the message list's popup menu.
    void popupCommand(unsigned id);

private:
    void OnAreaSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void OnMessageSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void ClearViewer();
    void RefreshShown();
    void MoveInChain(bool forward);
    void MoveMessage(int target);
    void MoveArea(int target);
    QMenu* MakePopupMenu();

    CChildWnd* m_outer;
    IReadingHost* m_host;
    CEchoList* m_echoList;
    CMsgList* m_msgList;
    QMenu* m_popup = nullptr;
    std::unique_ptr<CMsgCommands> m_commands;  // delete, copy, move, the read mark, ...
    std::unique_ptr<CSearchExportCommands> m_searchExport;
    bool m_showKludges = false;
    bool m_showHidden = false;
    bool m_selecting = false;  // ShowMessage is selecting its row itself
};
