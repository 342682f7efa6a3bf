// The settings sheet "Настройки": nine pages, each on a copy of its part of the settings record.
// OK and "Применить" first check every page that was opened; only when all of them pass does any
// of them write its copy back. Then the settings file is written (so that nothing set here is lost
// if the program does not end normally) and the main window is told what changed, so that the
// open windows show it at once.
#pragma once

#include <QDialog>
#include <QFont>
#include <functional>
#include <set>
#include <vector>

#include "app/options/OptionsPage.h"

class QPushButton;
class QTabWidget;
class CAreasOptions;
class CEditorOptsPage;
class CGroupsPage;
class CIfacePage;
class CKbdOptsPage;
class CPathsPage;
class CStringsPage;
class CTemplsPage;
class CUserOptions;

class COptionsSheet : public QDialog {
    Q_OBJECT
public:
    /// The pages in tab order.
    enum Page { kUser, kEditor, kTemplates, kInterface, kPaths, kStrings, kGroups, kAreas, kKeyboard, kPageCount };

    /// Tells the main window a change (its SettingsChanged).
    using TNotify = std::function<void(int kind, unsigned flags)>;

    /// A sheet over `settings`, showing page `first`.
    COptionsSheet(TSettings& settings, TNotify notify, QWidget* parent = nullptr, Page first = kUser);

    COptionsPage* PageAt(Page page) const { return m_pages[size_t(page)]; }
    CUserOptions* UserPage() const;
    CEditorOptsPage* EditorPage() const;
    CTemplsPage* TemplatesPage() const;
    CIfacePage* InterfacePage() const;
    CPathsPage* PathsPage() const;
    CStringsPage* StringsPage() const;
    CGroupsPage* GroupsPage() const;
    CAreasOptions* AreasPage() const;
    CKbdOptsPage* KeyboardPage() const;
    QTabWidget* Tabs() const { return m_tabs; }
    void ShowPage(Page page);

    /// Checks the opened pages; when all pass, stores them, writes the settings file and tells
    /// the main window. False (nothing stored) when a page failed: that page is shown with the
    /// field at fault focused, after a message saying what is wrong.
    bool Apply();
    void accept() override;

    /// The message of the last check that failed ("" when none did), for tests.
    QString LastFault() const { return m_lastFault; }

    /// The font of the pages' multi-line text fields.
    static QFont TextFont();

private:
    void UpdateApplyButton();

    TSettings& m_settings;
    TNotify m_notify;
    QTabWidget* m_tabs;
    std::vector<COptionsPage*> m_pages;
    std::set<int> m_visited;
    QPushButton* m_apply;
    QString m_lastFault;
};
