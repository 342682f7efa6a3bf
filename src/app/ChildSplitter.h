// The upper row of the main window: the area list on the left, the message list on the right.
// It ties the two lists and the viewer together: which area is current, which message is shown,
// the read mark, the last-read mark, the display toggles and the navigation commands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/KeyTableHost.h"
#include "model/KludgeThreads.h"
#include "msgbase/MsgBase.h"
#include "framework/CommandTarget.h"
#include "framework/Splitter.h"

class CChildWnd;
class CEchoList;
class CMsgCommands;
class CMsgList;
class CSearchExportCommands;
class IReadingHost;
class QItemSelection;
class CAreaWatcher;
class QMenu;
class TEchoArea;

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
    /// The message list's popup menu (its commands go the main window's way).
    QMenu* PopupMenu() const { return m_popup; }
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
    /// The row whose message the viewer shows (while it is selected), else the first selected.
    int ShownRow() const;
    /// What message `number` of `area` answers and what answers it, as message numbers: the
    /// base's reply links, and where the base has none for it, the MSGID and REPLY kludges
    /// matched across the area (read once per area and kept in memory).
    struct TReplyLinks {
        uint32_t parent = 0;
        std::vector<uint32_t> replies;
    };
    TReplyLinks ReplyLinksOf(TEchoArea& area, uint32_t number, const MbHeader& header);
    CAreaWatcher* Watcher() const { return m_watcher; }

    /// Shows the next unread message after the shown one; when the area has none, makes the next
    /// area with new mail current (after this one, round the list) at its first unread message
    /// from the last-read one on. False when there is nowhere to go.
    bool NextUnread();

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(framework::TCmdUI& ui) override;
    std::optional<uint16_t> TranslateKey(uint16_t vk, uint16_t mods, const QWidget* focus) const override;

signals:
    /// The message list asked to open `row` (-1 for none): Enter or a double click.
    void msgListDblClick(int row);
    /// A command of the message list's popup menu.
    void popupCommand(unsigned id);
    /// A short note for the status bar.
    void statusText(const QString& text);

private:
    void OnAreaSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void OnMessageSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void OnAreaFilesChanged(TEchoArea* area, uint32_t before);
    void FollowCurrentArea();
    TKludgeThreads& ThreadsOf(TEchoArea& area);
    void ClearViewer();
    void ReportFault(const std::string& textAnsi);
    void RefreshShown();
    void MoveInChain(bool forward);
    void MoveMessage(int target);
    void MoveArea(int target);
    // The first row from `row` on whose message is unread, -1 when none is.
    int FirstUnreadFrom(TEchoArea& area, int row) const;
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
    int m_shownRow = -1;       // the row shown in the viewer, -1 for none
    CAreaWatcher* m_watcher;
    // The kludge threads of one area, built on first need.
    const TEchoArea* m_threadsArea = nullptr;
    TKludgeThreads m_threads;
};
