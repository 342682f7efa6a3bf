// The settings sheet.

#include "app/OptionsSheet.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/CommandIds.h"
#include "app/FaultReport.h"
#include "app/options/AreasPage.h"
#include "app/options/EditorPage.h"
#include "app/options/GroupsPage.h"
#include "app/options/InterfacePage.h"
#include "app/options/KeyboardPage.h"
#include "app/options/PathsPage.h"
#include "app/options/StringsPage.h"
#include "app/options/TemplatesPage.h"
#include "app/options/UserPage.h"
#include "config/AreaGroups.h"
#include "config/Settings.h"
#include "framework/DialogButtons.h"
#include "framework/MessageBox.h"
#include "framework/WidgetText.h"

QFont COptionsSheet::TextFont()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
    }
    return font;
}

COptionsSheet::COptionsSheet(TSettings& settings, TNotify notify, QWidget* parent, Page first)
    : QDialog(parent), m_settings(settings), m_notify(std::move(notify))
{
    setObjectName(QStringLiteral("optionsSheet"));
    setWindowTitle(QStringLiteral("Настройки"));
    const QFont textFont = TextFont();
    m_pages = {new CUserOptions(this),           new CEditorOptsPage(this),  new CTemplsPage(textFont, this),
               new CIfacePage(this),             new CPathsPage(this),       new CStringsPage(textFont, this),
               new CGroupsPage(this),            new CAreasOptions(this),    new CKbdOptsPage(this)};
    m_tabs = new QTabWidget(this);
    for (COptionsPage* page : m_pages) {
        page->Fill(settings);
        page->WatchEdits();
        m_tabs->addTab(page, page->Caption());
        connect(page, &COptionsPage::modifiedChanged, this, &COptionsSheet::UpdateApplyButton);
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        m_visited.insert(index);
        // The groups offer the templates as the templates page has them now.
        if (index == kGroups) {
            QStringList names;
            for (const QString& n : TemplatesPage()->Names())
                names.push_back(n);
            GroupsPage()->SetTemplateNames(names);
        }
    });

    QDialogButtonBox* buttons = framework::OkCancelButtons(this);
    m_apply = buttons->addButton(QStringLiteral("Применить"), QDialogButtonBox::ApplyRole);
    m_apply->setObjectName(QStringLiteral("id12321"));
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    resize(780, 520);

    m_tabs->setCurrentIndex(first);
    m_visited.insert(first);
    UpdateApplyButton();
}

CUserOptions* COptionsSheet::UserPage() const { return static_cast<CUserOptions*>(m_pages[kUser]); }
CEditorOptsPage* COptionsSheet::EditorPage() const { return static_cast<CEditorOptsPage*>(m_pages[kEditor]); }
CTemplsPage* COptionsSheet::TemplatesPage() const { return static_cast<CTemplsPage*>(m_pages[kTemplates]); }
CIfacePage* COptionsSheet::InterfacePage() const { return static_cast<CIfacePage*>(m_pages[kInterface]); }
CPathsPage* COptionsSheet::PathsPage() const { return static_cast<CPathsPage*>(m_pages[kPaths]); }
CStringsPage* COptionsSheet::StringsPage() const { return static_cast<CStringsPage*>(m_pages[kStrings]); }
CGroupsPage* COptionsSheet::GroupsPage() const { return static_cast<CGroupsPage*>(m_pages[kGroups]); }
CAreasOptions* COptionsSheet::AreasPage() const { return static_cast<CAreasOptions*>(m_pages[kAreas]); }
CKbdOptsPage* COptionsSheet::KeyboardPage() const { return static_cast<CKbdOptsPage*>(m_pages[kKeyboard]); }

void COptionsSheet::ShowPage(Page page) { m_tabs->setCurrentIndex(page); }

void COptionsSheet::UpdateApplyButton()
{
    bool any = false;
    for (COptionsPage* page : m_pages)
        any = any || page->IsModified();
    m_apply->setEnabled(any);
}

bool COptionsSheet::Apply()
{
    m_lastFault.clear();
    // Every page that was opened is checked before any writes.
    for (int index : m_visited) {
        COptionsPage* page = m_pages[size_t(index)];
        if (std::optional<TPageFault> fault = page->Validate()) {
            m_lastFault = fault->message;
            m_tabs->setCurrentWidget(page);
            framework::ShowMessageBox(this, framework::ToAnsi(fault->message), QMessageBox::Ok, QMessageBox::Warning,
                                      framework::ToAnsi(page->Caption()));
            if (fault->field) {
                fault->field->setFocus(Qt::OtherFocusReason);
                if (auto* edit = qobject_cast<QLineEdit*>(fault->field))
                    edit->selectAll();
            }
            return false;
        }
    }

    std::vector<TSettingsChange> changes;
    const platform::ProfileFile keysBefore = SettingsKeys(m_settings);
    const size_t templatesBefore = m_settings.templates.size();
    for (int index : m_visited) {
        const TSettingsChange change = m_pages[size_t(index)]->Store(m_settings);
        if (change.kind != 0)
            changes.push_back(change);
        m_pages[size_t(index)]->SetModified(false);
    }
    // Groups may name templates that are gone now.
    if (m_settings.templates.size() < templatesBefore || m_visited.count(kGroups))
        CheckGroupTemplates(m_settings);

    // Written now, not only at exit: a crash or a power cut must not take these changes along.
    // A key set here wins over a hand edit of the same key; other hand edits stay.
    const TSettingsSaveResult saved = SaveChangedSettings(m_settings, keysBefore);
    if (!saved.Ok()) {
        QString files;
        for (const std::string& f : saved.failedFiles)
            files += QStringLiteral("\n") + PathShown(f);
        const std::string text = framework::ToAnsi(
            QStringLiteral("Настройки применены, но не удалось записать:%1\nИзменения действуют до выхода из программы.")
                .arg(files));
        LogFault(text);
        framework::ShowMessageBox(this, text, QMessageBox::Ok, QMessageBox::Warning);
    }

    // One reading of the areas is enough: a changed tosser configuration is read with the new
    // substitutions already.
    bool reread = false;
    for (const TSettingsChange& c : changes)
        reread = reread || (c.kind == settings_kind::kAreas && (c.flags & kAreasReread));
    if (m_notify) {
        for (TSettingsChange c : changes) {
            if (reread && c.kind == settings_kind::kPaths)
                c.flags &= ~2u;
            m_notify(c.kind, c.flags);
        }
    }
    UpdateApplyButton();
    return true;
}

void COptionsSheet::accept()
{
    if (Apply())
        QDialog::accept();
}
