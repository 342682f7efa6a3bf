// The main window.

#include "app/MainFrame.h"

#include <cerrno>
#include <cstring>
#include <QActionGroup>
#include <algorithm>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <vector>

#include "app/AreaWatcher.h"
#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/EditFrame.h"
#include "app/FaultReport.h"
#include "app/Images.h"
#include "app/LockKeys.h"
#include "app/MainCommands.h"
#include "app/MainMenu.h"
#include "app/MessageCommands.h"
#include "app/MsgCommands.h"
#include "app/MsgList.h"
#include "app/MsgViewer.h"
#include "app/OptionsSheet.h"
#include "app/options/AreasPage.h"
#include "app/EditChild.h"
#include "app/PersonalMail.h"
#include "app/TwitCommands.h"
#include "app/ProgramSettings.h"
#include "config/AreaGroups.h"
#include "config/MessageStrings.h"
#include "config/Settings.h"
#include "config/TextFormat.h"
#include "framework/CommandMenu.h"
#include "framework/MessageBox.h"
#include "framework/VirtualKeyMap.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "textview/TextWnd.h"
#include "xpbars/FlatStyle.h"

namespace {

// The tool bar's buttons in order; 0 is a separator, the second of the three separators holds
// the reply-chain box.
constexpr unsigned kToolButtons[11] = {cmd::kNewMessage, cmd::kReplyOther, cmd::kReply,
                                       cmd::kDelete,     cmd::kForward,    0,
                                       0,                0,                cmd::kAbout,
                                       cmd::kHelpContents, cmd::kGoChain};

struct ToolButtonText {
    unsigned id;
    const char16_t* text;
    const char* image;
};
constexpr ToolButtonText kToolTexts[] = {
    {cmd::kNewMessage, u"Новое", "new"},          {cmd::kReplyOther, u"Ответ в другую область", "replyother"},
    {cmd::kReply, u"Ответ", "reply"},             {cmd::kDelete, u"Удалить", "delete"},
    {cmd::kForward, u"Переслать", "forward"},     {cmd::kAbout, u"О программе", "about"},
    {cmd::kHelpContents, u"Содержание", "help"},  {cmd::kGoChain, u"Перейти", "go"},
};

// One message box with the faults' texts, each in a paragraph of its own.
void ShowFaults(QWidget* parent, const std::vector<std::string>& faults)
{
    std::string text;
    for (const std::string& fault : faults)
        text += (text.empty() ? "" : "\n\n") + fault;
    framework::ShowMessageBox(parent, text, QMessageBox::Ok, QMessageBox::Warning);
}

}  // namespace

CMainFrame::CChainList::CChainList(QWidget* parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("chainList"));
    setEditable(false);
    setFont(QApplication::font());
    setMaxVisibleItems(8);
}

std::optional<uint16_t> CMainFrame::CChainList::TranslateKey(uint16_t vk, uint16_t mods, const QWidget*) const
{
    if (std::optional<uint16_t> command = MatchMainKeys(vk, mods))
        return command;
    return MatchNavigationKeys(vk, mods);
}

CMainFrame::CMainFrame()
    : m_commands(std::make_unique<CMainCommands>(*this)), m_messages(std::make_unique<CMessageCommands>(*this))
{
    setObjectName(QStringLiteral("id128"));
    setWindowTitle(QStringLiteral("Lorvanta"));
    setWindowIcon(ProgramIcon());
    if (GlobalSettings().coolActive)
        m_flatStyle = CreateFlatStyle(this);

    CreateMenuBar();
    m_childWnd = new CChildWnd(this, this);
    setCentralWidget(m_childWnd);
    CreateToolBar();
    CreateStatusBar();
    BuildTemplateMenu();

    CEchoList* echoList = m_childWnd->Splitter()->EchoList();
    echoList->SetEmptyHint(AreaListHint());
    connect(m_childWnd->Splitter(), &CChildSplitter::popupCommand, this, [this](unsigned id) { SendCommand(id); });
    m_childWnd->Splitter()->MsgCommands()->SetEditorOwner(m_messages.get());
    connect(m_childWnd->Splitter(), &CChildSplitter::statusText, this,
            [this](const QString& text) { m_statusBar->showMessage(text, 5000); });
    // The popup menu shows its commands as the main menu does: one that cannot run is disabled.
    QMenu* popup = m_childWnd->Splitter()->PopupMenu();
    connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdateMenu(popup); });
    connect(m_childWnd->Splitter(), &CChildSplitter::msgListDblClick, this,
            [this](int row) { m_messages->OpenInEditor(row); });

    // Personal mail is looked for once the window is up and its event loop runs.
    m_personal = new CPersonalMail(*this);
    QTimer::singleShot(0, m_personal, [this] { m_personal->Start(); });
    // New mail the tosser put into the open area may be personal too.
    connect(m_childWnd->Splitter()->Watcher(), &CAreaWatcher::areaChanged, m_personal, [this] { m_personal->Start(); });
    m_twits = std::make_unique<CTwitCommands>(*this);
    QTimer::singleShot(0, this, [this] { m_twits->ReportInvalidEntries(); });

    m_idle = new QTimer(this);
    m_idle->setInterval(250);
    connect(m_idle, &QTimer::timeout, this, [this] {
        UpdateToolBar();
        UpdateLockPanes(m_lockPanes);
        ApplyDescriptions();
    });
    m_idle->start();
    UpdateToolBar();
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    m_idle->stop();
    // Editors still open go without a question (closing the window asked already), then the
    // panes: leaving the current area stores its last-read mark.
    m_closing = true;
    CEditFrame::DestroyAll();
    delete m_childWnd;
    m_childWnd = nullptr;
    const TSettingsSaveResult saved = SaveProgramSettings();
    if (!saved.Ok()) {
        std::string files;
        for (size_t i = 0; i < saved.failedFiles.size(); ++i) {
            // The system's reason after each file ("No space left on device").
            const int why = i < saved.failedErrors.size() ? saved.failedErrors[i] : 0;
            files += (files.empty() ? "" : "\n") + PathText(saved.failedFiles[i]) +
                     (why ? std::string(": ") + std::strerror(why) : std::string());
        }
        ReportFault(FormatText(GlobalMessageStrings().Text("UNABLESAVESETTINGS"), {files}));
    }
    if (!m_exitFaults.empty() && m_exitFaultsBox)
        ShowFaults(nullptr, m_exitFaults);
}

void CMainFrame::CloseForSignal()
{
    m_exitFaultsBox = false;
    close();
}

void CMainFrame::ReportFault(const std::string& textAnsi)
{
    LogFault(textAnsi);
    if (m_closing)
        m_exitFaults.push_back(textAnsi);
    else
        m_statusBar->showMessage(framework::FromAnsi(textAnsi));
}

void CMainFrame::ShowStartFaults(const std::vector<std::string>& faults) { ShowFaults(this, faults); }

void CMainFrame::CreateMenuBar()
{
    if (m_flatStyle) {
        m_menuBar = new QMenuBar(this);
        m_menuBar->setObjectName(QStringLiteral("id59398"));
        m_menuBar->setStyle(m_flatStyle);
        setMenuBar(m_menuBar);
    } else {
        m_menuBar = menuBar();
    }
    BuildMainMenu(m_menuBar);
    connect(m_menuBar, &QMenuBar::triggered, this, [this](QAction* action) {
        if (unsigned id = framework::CommandIdOf(action))
            SendCommand(id);
    });
    const QList<QMenu*> menus = m_menuBar->findChildren<QMenu*>();
    for (QMenu* menu : menus) {
        if (m_flatStyle)
            menu->setStyle(m_flatStyle);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    }
    // The code pages carry a radio mark.
    if (QMenu* codePages = m_menuBar->findChild<QMenu*>(QStringLiteral("menuCodePages"))) {
        auto* group = new QActionGroup(codePages);
        group->setExclusive(true);
        for (QAction* action : codePages->actions())
            group->addAction(action);
    }
}

void CMainFrame::CreateToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Инструменты"), this);
    m_toolBar->setObjectName(QStringLiteral("id59392"));
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    m_toolBar->setIconSize(QSize(16, 15));
    if (m_flatStyle)
        m_toolBar->setStyle(m_flatStyle);
    int separators = 0;
    for (unsigned id : kToolButtons) {
        if (id == 0) {
            if (++separators == 2) {
                m_chainList = new CChainList(m_toolBar);
                m_chainList->setFixedWidth(80);
                m_toolBar->addWidget(m_chainList);
            } else {
                m_toolBar->addSeparator();
            }
            continue;
        }
        for (const ToolButtonText& t : kToolTexts) {
            if (t.id != id)
                continue;
            QAction* action = framework::MakeCommandAction(m_toolBar, id, QString::fromUtf16(t.text));
            action->setIcon(ToolBarIcon(t.image));
            m_toolBar->addAction(action);
        }
    }
    connect(m_toolBar, &QToolBar::actionTriggered, this, [this](QAction* action) {
        if (unsigned id = framework::CommandIdOf(action))
            SendCommand(id);
    });
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::CreateStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("id59393"));
    if (m_flatStyle)
        m_statusBar->setStyle(m_flatStyle);
    auto* ready = new QLabel(QStringLiteral("Готово"), m_statusBar);
    ready->setObjectName(QStringLiteral("paneMessage"));
    m_statusBar->addWidget(ready, 1);
    m_lockPanes = AddLockPanes(m_statusBar);
    setStatusBar(m_statusBar);
    // A fault's text may be longer than the bar is wide.
    connect(m_statusBar, &QStatusBar::messageChanged, m_statusBar, &QWidget::setToolTip);
}

void CMainFrame::ApplyDescriptions()
{
    if (ApplyAreaDescriptions())
        m_childWnd->Splitter()->EchoList()->Model().RefreshRows();
}

bool CMainFrame::OnCommand(unsigned id)
{
    return (m_childWnd && m_childWnd->OnCommand(id)) || m_messages->OnCommand(id) || m_commands->OnCommand(id) ||
           m_personal->OnCommand(id) || m_twits->OnCommand(id);
}

bool CMainFrame::OnUpdateCommand(framework::TCmdUI& ui)
{
    return (m_childWnd && m_childWnd->OnUpdateCommand(ui)) || m_messages->OnUpdateCommand(ui) ||
           m_commands->OnUpdateCommand(ui) || m_personal->OnUpdateCommand(ui) || m_twits->OnUpdateCommand(ui);
}

void CMainFrame::UpdateMenu(QMenu* menu)
{
    framework::ApplyCommandStates(menu->actions(), [this](framework::TCmdUI& ui) { ui = CommandState(ui.id); });
}

void CMainFrame::UpdateToolBar()
{
    framework::ApplyCommandStates(m_toolBar->actions(), [this](framework::TCmdUI& ui) { ui = CommandState(ui.id); });
}

void CMainFrame::BuildTemplateMenu()
{
    for (QAction* top : m_menuBar->actions())
        if (top->menu())
            ApplyKeyTexts(top->menu());
    QMenu* templates = TemplateSubmenu(m_menuBar);
    if (!templates)
        return;
    templates->clear();
    const std::vector<TTemplate>& list = GlobalSettings().templates;
    for (size_t j = kStandardTemplateCount; j < list.size() && cmd::kTemplateFirst + j <= cmd::kTemplateLast; ++j)
        framework::AddCommand(templates, unsigned(cmd::kTemplateFirst + j), framework::FromAnsi(list[j].name));
    templates->menuAction()->setEnabled(list.size() >= 7);
}

void CMainFrame::FillChainList(const TEchoMessage* message, TEchoArea* area)
{
    m_chainList->clear();
    if (message && area) {
        const CChildSplitter::TReplyLinks links =
            m_childWnd->Splitter()->ReplyLinksOf(*area, message->number, message->header);
        if (links.parent > 0)
            m_chainList->addItem(QStringLiteral("< %1").arg(links.parent), int(links.parent));
        for (uint32_t number : links.replies)
            m_chainList->addItem(QStringLiteral("> %1").arg(number), int(number));
    }
    m_chainList->setCurrentIndex(0);
    UpdateToolBar();
}

void CMainFrame::SetAreaTitle(const std::string& tag, bool readOnly)
{
    QString title = QStringLiteral("Lorvanta - %1").arg(framework::FromAnsi(tag));
    if (readOnly)
        title += QStringLiteral(" (только чтение)");
    setWindowTitle(title);
}

void CMainFrame::ShowAreaState(const TEchoArea* area)
{
    // The message pane's own text, which the prompts of menus and buttons cover only while they
    // are pointed at.
    const QString text = area ? UnavailableAreaText(*area) : QString();
    if (auto* pane = m_statusBar->findChild<QLabel*>(QStringLiteral("paneMessage")))
        pane->setText(text.isEmpty() ? QStringLiteral("Готово") : text);
}

void CMainFrame::RefreshAreaList(const std::string& keepTag)
{
    CChildSplitter* splitter = m_childWnd->Splitter();
    CEchoList* echoList = splitter->EchoList();
    const TSettings& settings = GlobalSettings();
    const int n = int(settings.AreaCount());
    int row = echoList->SelectedRow();
    if (row >= n)
        row = n - 1;
    if (!keepTag.empty())
        for (int i = 0; i < n; ++i)
            if (settings.areas[size_t(i)]->Tag() == keepTag)
                row = i;
    splitter->SetArea(row);
    echoList->Model().SetItemCount(n);
    echoList->SetEmptyHint(AreaListHint());
    if (row >= 0)
        echoList->SelectOnly(row);
    m_childWnd->RefreshViewer();
}

void CMainFrame::SettingsChanged(int kind, unsigned flags)
{
    CChildSplitter* splitter = m_childWnd->Splitter();
    switch (kind) {
    case settings_kind::kInterface:
        if (flags & 1) {
            SortAreas(GlobalSettings());
            RefreshAreaList();
        }
        if (flags & 4) {
            // The views keep their own colour tables: give them the new one.
            m_childWnd->Viewer()->TextWnd()->SetColours(GlobalSettings().editColors);
            for (CEditFrame* editor : CEditFrame::All())
                editor->Child()->Editor()->SetColours(GlobalSettings().editColors);
        }
        if (flags & 8)
            splitter->MsgList()->viewport()->update();
        if (flags & 2)
            framework::ShowMessageBox(this, GlobalMessageStrings().Text("COOLCHANGE"));
        break;
    case settings_kind::kAreas:
        // The page changed the configuration: read it through the rescan, which lets the panes
        // and the editors go of the old areas first.
        if (flags & kAreasReread)
            m_commands->Rescan();
        else
            RefreshAreaList();
        break;
    case settings_kind::kPaths:
        if (flags & 1) {
            RereadAreaDescriptions();
            splitter->EchoList()->viewport()->update();
        }
        if (flags & 2)
            m_commands->Rescan();
        break;
    case settings_kind::kEditor:
        m_childWnd->Viewer()->ApplyEditorSettings();
        m_childWnd->RefreshViewer();
        CEditFrame::ApplySettingsToAll();
        break;
    case settings_kind::kTemplates: BuildTemplateMenu(); break;
    case settings_kind::kKeyboard:
        for (QAction* top : m_menuBar->actions())
            if (top->menu())
                ApplyKeyTexts(top->menu());
        CEditFrame::ShowKeysInAllMenus();
        break;
    default: break;
    }
}

void CMainFrame::OpenSettings(int page)
{
    // On the heap: the window may go while the sheet runs (a SIGTERM closes it), taking the sheet
    // along as its child.
    QPointer<COptionsSheet> sheet =
        new COptionsSheet(GlobalSettings(), [this](int kind, unsigned flags) { SettingsChanged(kind, flags); }, this,
                          COptionsSheet::Page(std::clamp(page, 0, COptionsSheet::kPageCount - 1)));
    sheet->exec();
    delete sheet.data();
}

void CMainFrame::OfferTosserSetup()
{
    const TSettings& s = GlobalSettings();
    if (s.tosserType >= 0 && s.tosserType <= 3 && !s.tosserPath.empty())
        return;
    OpenSettings(COptionsSheet::kAreas);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!CEditFrame::CloseAll()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void CMainFrame::focusInEvent(QFocusEvent* event)
{
    QMainWindow::focusInEvent(event);
    if (m_childWnd)
        m_childWnd->setFocus();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (FilterBoundKey(this, watched, event, [this](uint16_t command) { SendCommand(command); }))
        return true;
    // Space, bound to nothing, reads on where a reader reads: in the message list and the
    // viewer's text.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!widget || widget != QApplication::focusWidget() || !m_childWnd || key->key() != Qt::Key_Space
        || key->modifiers() != Qt::NoModifier)
        return false;
    if (widget != m_childWnd->Splitter()->MsgList() && widget != m_childWnd->Viewer()->TextWnd() && widget != m_childWnd)
        return false;
    if (type == QEvent::KeyPress)
        m_childWnd->ReadOn();
    key->accept();
    return true;
}
