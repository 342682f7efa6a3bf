// An editor window: a top-level window of its own with menu, tool bar and status bar, in which
// one message is written or changed. Any number can be open at once, each on its own message,
// while the main window stays usable. Each is entered, under its message's number, in the list of
// open editors of the area it will save into, and leaves it when it goes.
//
// Keys: the frame matches the fixed standard keys (when the settings ask for them) and the editor
// bindings before a key reaches its widget; Ctrl+Enter saves as well. Closing a changed editor
// asks whether to save it; a failed save keeps the window and its text.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "app/KeyTableHost.h"
#include "app/LockKeys.h"
#include "framework/CommandTarget.h"
#include "textview/EditWnd.h"
#include "textview/SearchDialogs.h"  // EditWnd.h keeps QPointers to these dialogs

class CEditChild;
class IEditorOwner;
class QLabel;
class QMenuBar;
class QStyle;
class QTimer;
class QToolBar;
class TEchoArea;
class TEchoMessage;

/// Command ids of the editor window besides those of the text (EditWnd.h). Stored with the key
/// bindings in the settings file; never renumber.
namespace editcmd {
constexpr unsigned kSave = 32785;
constexpr unsigned kSendAlso = 32821;
constexpr unsigned kExit = 32786;
constexpr unsigned kToolBar = 59392;
constexpr unsigned kStatusBar = 59393;
constexpr unsigned kNodelist = 32806;
}  // namespace editcmd

class CEditFrame : public QMainWindow, public framework::CCommandTarget, public IKeyTableHost {
    Q_OBJECT
public:
    /// An editor of `message` for `area` (see CEditChild); enters itself in the area's list of
    /// open editors. The window appears with Create.
    CEditFrame(IEditorOwner* owner, std::unique_ptr<TEchoMessage> message, TEchoArea* area, int templateIndex,
               std::unique_ptr<TEchoMessage> source);
    /// Leaves the area's list; the message and its source go with the window.
    ~CEditFrame() override;

    /// Shows the window with `title` (CP1251) at the size the last editor had, the focus on the
    /// first empty header field.
    void Create(const std::string& titleAnsi);

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(framework::TCmdUI& ui) override;
    std::optional<uint16_t> TranslateKey(uint16_t vk, uint16_t mods, const QWidget* focus) const override;

    /// Writes the key texts of the editor bindings into the menu.
    void ShowKeysInMenu();
    /// Saves; closes the window when that worked.
    bool SaveAndClose();

    CEditChild* Child() const { return m_child; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QMenuBar* EditMenuBar() const { return m_menuBar; }
    QLabel* PositionPane() const { return m_positionPane; }
    QLabel* CodePane() const { return m_codePane; }
    QLabel* ClockPane() const { return m_clockPane; }

    /// Every editor window now open, oldest first.
    static const std::vector<CEditFrame*>& All();
    /// Destroys every editor without asking (the program is ending).
    static void DestroyAll();
    /// Closes every editor as the user would, one after the other; false when one of them stayed
    /// open (its user chose to go on writing or its save failed).
    static bool CloseAll();
    /// Before the area objects are replaced: every editor lets go of its area.
    static void DetachAllFromAreas();
    /// After they were replaced: every editor takes the area of the same tag again (none when it
    /// is gone; saving then reports that).
    static void ReattachAllToAreas();
    /// The editor settings changed: applied to every editor.
    static void ApplySettingsToAll();
    /// Tabs and spaces shown or not in every editor's text.
    static void ShowTabsInAll(bool show);
    /// The key bindings changed: every editor's menu shows the new keys.
    static void ShowKeysInAllMenus();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenuBar();
    void CreateToolBar();
    void CreateStatusBar();
    void UpdateStatusPanes();
    void UpdateToolBar();
    void ShowClock();
    QWidget* FocusedWidget() const;
    void Register();
    void Unregister();

    QStyle* m_flatStyle = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_positionPane = nullptr;
    QLabel* m_codePane = nullptr;
    QLabel* m_clockPane = nullptr;
    TLockPanes m_lockPanes{};
    QTimer* m_clock = nullptr;
    QTimer* m_idle = nullptr;
    CEditChild* m_child = nullptr;
    TEchoArea* m_registeredIn = nullptr;  // the area whose list holds this window
    int m_registeredKey = 0;
    std::string m_areaTag;                // to find the area again after a rescan
    std::vector<std::string> m_sendAlsoTags;
    bool m_closing = false;               // closeEvent is saving; no second question
};

/// Opens an editor window on `message` for `area` titled `titleAnsi` and returns it.
CEditFrame* OpenEditor(IEditorOwner* owner, std::unique_ptr<TEchoMessage> message, TEchoArea* area,
                       int templateIndex, std::unique_ptr<TEchoMessage> source, const std::string& titleAnsi);
