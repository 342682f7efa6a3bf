// The main window: menu 128, the tool bar with the reply-chain box, the status bar and the two
// splitters with the area list, the message list and the viewer. It routes every command first
// through the panes (see ChildWnd.h), then to its own command handler, and matches the key
// bindings before a key reaches its widget.
#pragma once

#include <QComboBox>
#include <QMainWindow>
#include <memory>

#include "app/KeyTableHost.h"
#include "app/LockKeys.h"
#include "app/ReadingHost.h"
#include "framework/CommandTarget.h"

class CChildWnd;
class CMainCommands;
class CMessageCommands;
class CPersonalMail;
class CTwitCommands;
class QLabel;
class QMenuBar;
class QStatusBar;
class QStyle;
class QToolBar;
class QTimer;

class CMainFrame : public QMainWindow, public framework::CCommandTarget, public IReadingHost {
    Q_OBJECT
public:
    /// The reply-chain box of the tool bar: "< n" for the parent, "> n" for each reply, the item
    /// data being the message number.
    class CChainList : public QComboBox, public IKeyTableHost {
    public:
        explicit CChainList(QWidget* parent);
        std::optional<uint16_t> TranslateKey(uint16_t vk, uint16_t mods, const QWidget* focus) const override;
    };

    CMainFrame();
    /// Writes the settings back (after the panes stored the last-read mark).
    ~CMainFrame() override;

    /// Applies a changed setting (the settings pages call this).
    void SettingsChanged(int kind, unsigned flags);
    /// Runs the settings sheet on page `page` (COptionsSheet::Page) modally.
    void OpenSettings(int page = 0);
    /// At start-up without a tosser: the settings sheet on its areas page, which lists the tosser
    /// configurations found on this machine.
    void OfferTosserSetup();
    /// After the area list changed: re-counts the area list and keeps the selection; with
    /// `keepTag`, the area of that tag becomes current wherever it now is (the row is kept when
    /// there is none).
    void RefreshAreaList(const std::string& keepTag = {});
    /// Rebuilds "Новое по шаблону" and writes the key texts into the menu.
    void BuildTemplateMenu();

    void FillChainList(const TEchoMessage* message, TEchoArea* area) override;
    void SetAreaTitle(const std::string& tag, bool readOnly) override;
    void ReportFault(const std::string& textAnsi) override;
    /// Shows what the settings load at start could not read (StartFaults), in one message box.
    void ShowStartFaults(const std::vector<std::string>& faults);
    /// Closes the window for a termination signal: what cannot be written on the way out is
    /// logged, and no box waits for a user who may be gone.
    void CloseForSignal();
    void ShowAreaState(const TEchoArea* area) override;

    CChildWnd* ChildWnd() const { return m_childWnd; }
    CChainList* ChainList() const { return m_chainList; }
    CMessageCommands* MessageCommands() const { return m_messages.get(); }
    CPersonalMail* PersonalMail() const { return m_personal; }
    CTwitCommands* TwitCommands() const { return m_twits.get(); }
    QToolBar* ToolBar() const { return m_toolBar; }
    QMenuBar* MainMenuBar() const { return m_menuBar; }

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(framework::TCmdUI& ui) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    /// Open editors are closed first, each asking about unsaved changes; one that stays open keeps
    /// the program running.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenuBar();
    void CreateToolBar();
    void CreateStatusBar();
    void UpdateToolBar();
    void UpdateMenu(class QMenu* menu);
    void ApplyDescriptions();

    QStyle* m_flatStyle = nullptr;  // the flat look, when it is on
    CChainList* m_chainList = nullptr;
    QMenuBar* m_menuBar = nullptr;
    CChildWnd* m_childWnd = nullptr;
    QToolBar* m_toolBar = nullptr;
    QStatusBar* m_statusBar = nullptr;
    TLockPanes m_lockPanes{};
    QTimer* m_idle = nullptr;
    std::unique_ptr<CMainCommands> m_commands;
    std::unique_ptr<CMessageCommands> m_messages;
    // From the start of the destructor on, faults are kept for the message box shown at exit.
    bool m_closing = false;
    bool m_exitFaultsBox = true;
    std::vector<std::string> m_exitFaults;
    CPersonalMail* m_personal = nullptr;  // a child of this window
    std::unique_ptr<CTwitCommands> m_twits;
};
