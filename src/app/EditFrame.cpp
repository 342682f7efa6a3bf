// The editor window.

#include "app/EditFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QShortcut>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdio>
#include <span>

#include "app/EditChild.h"
#include "app/Images.h"
#include "app/MsgHeaderBar.h"
#include "app/NodelistLookup.h"
#include "app/ProgramSettings.h"
#include "config/KeyBindingTables.h"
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

std::vector<CEditFrame*> g_frames;


// The fixed keys of "Использовать стандартные клавиши", tried before the editor bindings.
constexpr uint16_t kVkBack = 0x08;
constexpr uint16_t kVkReturn = 0x0D;
constexpr uint16_t kVkInsert = 0x2D;
constexpr uint16_t kVkDelete = 0x2E;
constexpr TKeyBinding kStandardKeys[] = {
    {kVkInsert, framework::kModCtrl, editcmd::kCopy},
    {kVkInsert, framework::kModShift, editcmd::kPaste},
    {kVkDelete, framework::kModShift, editcmd::kCut},
    {'A', framework::kModCtrl, editcmd::kSelectAll},
    {'Z', framework::kModCtrl, editcmd::kUndo},
    {'Z', framework::kModCtrl | framework::kModShift, editcmd::kRedo},
    {'C', framework::kModCtrl, editcmd::kCopy},
    {'V', framework::kModCtrl, editcmd::kPaste},
    {'X', framework::kModCtrl, editcmd::kCut},
    {kVkBack, framework::kModAlt, editcmd::kUndo},
    {kVkBack, framework::kModAlt | framework::kModShift, editcmd::kRedo},
};
// Ctrl+Enter saves, as in the mail programs of this desktop.
constexpr TKeyBinding kSaveKey[] = {{kVkReturn, framework::kModCtrl, editcmd::kSave}};

struct ToolButton {
    unsigned id;  // 0: separator
    const char16_t* text;
    const char* image;
};
constexpr ToolButton kToolButtons[] = {
    {editcmd::kSave, u"Сохранить", "save"},  {},
    {editcmd::kUndo, u"Отменить", "undo"},   {editcmd::kRedo, u"Повторить", "redo"},
    {},                   {editcmd::kCut, u"Вырезать", "cut"},
    {editcmd::kCopy, u"Копировать", "copy"}, {editcmd::kPaste, u"Вставить", "paste"},
    {},                   {editcmd::kFind, u"Найти", "find"},
};

QLineEdit* LineEditOf(QWidget* w)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return nullptr;
}

bool ClipboardHasText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText() && !data->text().isEmpty();
}

}  // namespace

CEditFrame::CEditFrame(IEditorOwner* owner, std::unique_ptr<TEchoMessage> message, TEchoArea* area,
                       int templateIndex, std::unique_ptr<TEchoMessage> source)
{
    setObjectName(QStringLiteral("editFrame"));
    setAttribute(Qt::WA_DeleteOnClose);
    // F1 opens the manual here as in the main window.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, [this] { OpenManual(this); });
    setWindowIcon(ProgramIcon());
    if (GlobalSettings().coolActive)
        m_flatStyle = CreateFlatStyle(this);
    m_child = new CEditChild(owner, std::move(message), area, templateIndex, std::move(source), this);
    connect(m_child, &CEditChild::command, this, [this](unsigned id) { SendCommand(id); });
    new CSysopCompleter(*m_child->HeaderBar());
    if (area)
        m_areaTag = area->Tag();
    g_frames.push_back(this);
    Register();
}

CEditFrame::~CEditFrame()
{
    qApp->removeEventFilter(this);
    Unregister();
    g_frames.erase(std::remove(g_frames.begin(), g_frames.end(), this), g_frames.end());
    // The child (with the message it owns) goes first, while this frame still is one: its text
    // view reports the caret until the end.
    delete m_child;
    m_child = nullptr;
}

void CEditFrame::Register()
{
    TEchoArea* area = m_child->Area();
    if (!area)
        return;
    m_registeredKey = int(m_child->Number());
    area->RegisterWindow(m_registeredKey, this);
    m_registeredIn = area;
}

void CEditFrame::Unregister()
{
    if (m_registeredIn)
        m_registeredIn->UnregisterWindow(this);
    m_registeredIn = nullptr;
}

void CEditFrame::Create(const std::string& titleAnsi)
{
    setWindowTitle(framework::FromAnsi(titleAnsi));
    CreateMenuBar();
    CreateToolBar();
    CreateStatusBar();
    setCentralWidget(m_child);
    ShowKeysInMenu();
    ShowClock();
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &CEditFrame::ShowClock);
    m_clock->start();
    connect(m_child->Editor(), &CEditWnd::caretChanged, this, [this] { UpdateStatusPanes(); });
    m_idle = new QTimer(this);
    m_idle->setInterval(250);
    connect(m_idle, &QTimer::timeout, this, [this] {
        UpdateToolBar();
        UpdateLockPanes(m_lockPanes);
    });
    m_idle->start();
    const TSettings& settings = GlobalSettings();
    resize(settings.editWidth > 0 ? settings.editWidth : 760, settings.editHeight > 0 ? settings.editHeight : 580);
    qApp->installEventFilter(this);
    m_child->FocusFirstEmpty();
    UpdateStatusPanes();
    UpdateToolBar();
    show();
}

void CEditFrame::CreateMenuBar()
{
    if (m_flatStyle) {
        m_menuBar = new QMenuBar(this);
        m_menuBar->setObjectName(QStringLiteral("id59398"));
        m_menuBar->setStyle(m_flatStyle);
        setMenuBar(m_menuBar);
    } else {
        m_menuBar = menuBar();
        m_menuBar->setObjectName(QStringLiteral("id256"));
    }
    QMenu* message = m_menuBar->addMenu(QStringLiteral("&Сообщение"));
    framework::AddCommands(message, {
        {editcmd::kSave, u"&Сохранить", u"Сохранить сообщение и закрыть окно"},
        {editcmd::kSendAlso, u"Отправить также...", u"Выбрать области для копий сообщения"},
        {},
        {editcmd::kExit, u"&Выход", u"Закрыть окно"},
    });
    QMenu* edit = m_menuBar->addMenu(QStringLiteral("&Правка"));
    framework::AddCommands(edit, {
        {editcmd::kUndo, u"Отменить", u"Отменить последнее изменение"},
        {editcmd::kRedo, u"Повторить", u"Повторить отменённое изменение"},
        {},
        {editcmd::kCopy, u"&Копировать", u"Копировать выделенный текст"},
        {editcmd::kPaste, u"&Вставить", u"Вставить текст из буфера обмена"},
        {editcmd::kCut, u"Вы&резать", u"Вырезать выделенный текст"},
        {},
        {editcmd::kSelectAll, u"Выделить всё", u"Выделить весь текст"},
    });
    QMenu* search = m_menuBar->addMenu(QStringLiteral("&Поиск"));
    framework::AddCommands(search, {
        {editcmd::kFind, u"&Найти", u"Найти текст"},
        {editcmd::kFindNext, u"Н&айти далее", u"Найти следующее совпадение"},
        {editcmd::kReplace, u"&Заменить", u"Заменить текст"},
        {},
        {editcmd::kNodelist, u"&В нодлисте...", u"Найти адрес в нодлисте"},
    });
    QMenu* view = m_menuBar->addMenu(QStringLiteral("&Вид"));
    framework::AddCommands(view, {
        {editcmd::kToolBar, u"&Инструменты", u"Показать или скрыть панель инструментов"},
        {editcmd::kStatusBar, u"&Состояние", u"Показать или скрыть строку состояния"},
    });
    connect(m_menuBar, &QMenuBar::triggered, this, [this](QAction* action) {
        if (unsigned id = framework::CommandIdOf(action))
            SendCommand(id);
    });
    for (QMenu* menu : m_menuBar->findChildren<QMenu*>()) {
        if (m_flatStyle)
            menu->setStyle(m_flatStyle);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            framework::ApplyCommandStates(menu->actions(), [this](framework::TCmdUI& ui) { ui = CommandState(ui.id); });
        });
    }
}

void CEditFrame::CreateToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Инструменты"), this);
    m_toolBar->setObjectName(QStringLiteral("id59392"));
    m_toolBar->setIconSize(QSize(16, 15));
    if (m_flatStyle)
        m_toolBar->setStyle(m_flatStyle);
    for (const ToolButton& b : kToolButtons) {
        if (b.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = framework::MakeCommandAction(m_toolBar, b.id, QString::fromUtf16(b.text));
        action->setIcon(ToolBarIcon(b.image));
        m_toolBar->addAction(action);
    }
    connect(m_toolBar, &QToolBar::actionTriggered, this, [this](QAction* action) {
        if (unsigned id = framework::CommandIdOf(action))
            SendCommand(id);
    });
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CEditFrame::CreateStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("id59393"));
    if (m_flatStyle)
        bar->setStyle(m_flatStyle);
    auto* message = new QLabel(bar);
    message->setObjectName(QStringLiteral("paneMessage"));
    bar->addWidget(message, 1);
    auto addPane = [bar](int id, int width) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QStringLiteral("id%1").arg(id));
        // The widths of the panes' texts in this font, at least those the layout asks for.
        pane->setMinimumWidth(std::max(width, pane->fontMetrics().horizontalAdvance(QStringLiteral("#ff (255)")) + 8));
        pane->setAlignment(Qt::AlignCenter);
        bar->addPermanentWidget(pane);
        return pane;
    };
    m_positionPane = addPane(61204, 130);
    m_positionPane->setMinimumWidth(std::max(130, m_positionPane->fontMetrics().horizontalAdvance(QStringLiteral("Стр: 99999  Кол: 9999")) + 8));
    m_codePane = addPane(110, 50);
    m_clockPane = addPane(111, 50);
    m_lockPanes = AddLockPanes(bar);
    setStatusBar(bar);
}

void CEditFrame::ShowKeysInMenu()
{
    if (!m_menuBar)
        return;
    const auto& keys = GlobalSettings().keys;
    for (QAction* top : m_menuBar->actions()) {
        if (!top->menu())
            continue;
        for (QAction* action : framework::CommandActions(top->menu())) {
            const unsigned id = framework::CommandIdOf(action);
            for (int i = kEditorKeysFirst; i < kEditorKeysFirst + kEditorKeyCount; ++i) {
                if (keys[size_t(i)].command != id)
                    continue;
                action->setText(framework::FromAnsi(MenuTextWithKey(framework::ToAnsi(action->text()), keys[size_t(i)])));
                break;
            }
        }
    }
}

void CEditFrame::ShowClock()
{
    if (!m_clockPane)
        return;
    const QTime now = QTime::currentTime();
    char text[16];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", now.hour(), now.minute(), now.second());
    m_clockPane->setText(QLatin1String(text));
}

void CEditFrame::UpdateStatusPanes()
{
    if (!m_positionPane)
        return;
    const CEditWnd* view = m_child->Editor();
    const TextPos caret = view->CaretPosition();
    const unsigned byte = view->CharCodeAtCaret();
    // The column counts characters: in UTF-8 text a character may take several bytes.
    int column = caret.x;
    if (view->HasTrailBytes())
        for (int i = 1; i < caret.x; ++i)
            column -= view->IsTrailByte(caret.y, i) ? 1 : 0;
    const std::string position = FormatText(GlobalMessageStrings().Text("POSITION"), {caret.y + 1, column + 1});
    m_positionPane->setText(framework::FromAnsi(position));
    char code[24];
    std::snprintf(code, sizeof code, "#%2.2x (%u)", byte, byte);
    m_codePane->setText(QLatin1String(code));
}

void CEditFrame::UpdateToolBar()
{
    framework::ApplyCommandStates(m_toolBar->actions(), [this](framework::TCmdUI& ui) { ui = CommandState(ui.id); });
}

QWidget* CEditFrame::FocusedWidget() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == this)
        return focus;
    return focusWidget();
}

bool CEditFrame::SaveAndClose()
{
    if (!m_child->Save())
        return false;
    m_closing = true;
    close();
    return true;
}

bool CEditFrame::OnCommand(unsigned id)
{
    QWidget* focus = FocusedWidget();
    CEditWnd* view = m_child->Editor();
    QLineEdit* edit = LineEditOf(focus);
    switch (id) {
    case editcmd::kSave: SaveAndClose(); return true;
    case editcmd::kSendAlso: m_child->ChooseSendAlso(); return true;
    case editcmd::kNodelist:
        if (nodelist::TNodelistLoader* nodelist = ProgramNodelist())
            LookUpInNodelist(*m_child->HeaderBar(), m_child->Area() && m_child->Area()->IsEchoBase(), *nodelist, this);
        return true;
    case editcmd::kExit: close(); return true;
    case editcmd::kToolBar: m_toolBar->setVisible(!m_toolBar->isVisible()); return true;
    case editcmd::kStatusBar: statusBar()->setVisible(!statusBar()->isVisible()); return true;
    // Find and replace work on the text wherever the focus is.
    case editcmd::kFind:
    case editcmd::kFindNext:
    case editcmd::kReplace: return view->OnCommand(id);
    default: break;
    }
    if (focus == view)
        return view->OnCommand(id);
    if (!edit)
        return false;
    switch (id) {
    case editcmd::kUndo: edit->undo(); return true;
    case editcmd::kCopy: edit->copy(); return true;
    case editcmd::kPaste: edit->paste(); return true;
    case editcmd::kCut: edit->cut(); return true;
    case editcmd::kSelectAll: edit->selectAll(); return true;
    default: return false;
    }
}

bool CEditFrame::OnUpdateCommand(framework::TCmdUI& ui)
{
    QWidget* focus = FocusedWidget();
    CEditWnd* view = m_child->Editor();
    QLineEdit* edit = LineEditOf(focus);
    switch (ui.id) {
    case editcmd::kSave:
    case editcmd::kSendAlso:
    case editcmd::kExit: ui.enabled = true; return true;
    case editcmd::kNodelist: ui.enabled = ProgramNodelist() != nullptr; return true;
    case editcmd::kToolBar: ui.SetCheck(m_toolBar->isVisible()); return true;
    case editcmd::kStatusBar: ui.SetCheck(statusBar()->isVisible()); return true;
    case editcmd::kFind:
    case editcmd::kFindNext:
    case editcmd::kReplace: return view->OnUpdateCommand(ui);
    default: break;
    }
    if (focus == view)
        return view->OnUpdateCommand(ui);
    switch (ui.id) {
    case editcmd::kUndo: ui.enabled = edit && edit->isUndoAvailable(); return true;
    case editcmd::kRedo: ui.enabled = false; return true;
    case editcmd::kCopy: ui.enabled = edit && edit->hasSelectedText(); return true;
    case editcmd::kPaste: ui.enabled = edit && ClipboardHasText(); return true;
    case editcmd::kCut: ui.enabled = edit && edit->hasSelectedText(); return true;
    case editcmd::kSelectAll: ui.enabled = edit != nullptr; return true;
    default: return false;
    }
}

std::optional<uint16_t> CEditFrame::TranslateKey(uint16_t vk, uint16_t mods, const QWidget*) const
{
    if (GlobalSettings().editor.useStdKeys)
        if (std::optional<uint16_t> command = DispatchKey(vk, mods, kStandardKeys))
            return command;
    if (std::optional<uint16_t> command = MatchEditorKeys(vk, mods))
        return command;
    return DispatchKey(vk, mods, kSaveKey);
}

bool CEditFrame::eventFilter(QObject* watched, QEvent* event)
{
    return FilterBoundKey(this, watched, event, [this](uint16_t command) { SendCommand(command); });
}

void CEditFrame::closeEvent(QCloseEvent* event)
{
    if (!m_closing && m_child->IsModified()) {
        const QMessageBox::StandardButton answer =
            framework::ShowMessageBox(this, GlobalMessageStrings().Text("CONFIRMSAVE"),
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question);
        if (answer == QMessageBox::Yes) {
            if (!m_child->Save()) {
                event->ignore();
                return;
            }
        } else if (answer != QMessageBox::No) {
            event->ignore();
            return;
        }
    }
    m_closing = true;
    TSettings& settings = GlobalSettings();
    if (!isMaximized() && !isFullScreen()) {
        settings.editWidth = width();
        settings.editHeight = height();
    }
    // The window is deleted a moment later; from now on nobody finds it open.
    Unregister();
    g_frames.erase(std::remove(g_frames.begin(), g_frames.end(), this), g_frames.end());
    event->accept();
}

const std::vector<CEditFrame*>& CEditFrame::All() { return g_frames; }

void CEditFrame::DestroyAll()
{
    const std::vector<CEditFrame*> frames = g_frames;
    for (CEditFrame* frame : frames)
        delete frame;
}

bool CEditFrame::CloseAll()
{
    const std::vector<CEditFrame*> frames = g_frames;
    for (CEditFrame* frame : frames)
        if (!frame->close())
            return false;
    return true;
}

void CEditFrame::DetachAllFromAreas()
{
    for (CEditFrame* frame : g_frames) {
        frame->Unregister();
        frame->m_sendAlsoTags.clear();
        for (const auto& [ticked, area] : frame->m_child->SendAlso())
            if (ticked && area)
                frame->m_sendAlsoTags.push_back(area->Tag());
        frame->m_child->SendAlso().clear();
        for (TEchoMessage* m : {frame->m_child->Message(), frame->m_child->Source()}) {
            if (!m)
                continue;
            if (m->handle) {
                MbCloseMessage(m->handle);
                m->handle = nullptr;
            }
            m->area = nullptr;
        }
        frame->m_child->SetArea(nullptr);
    }
}

void CEditFrame::ReattachAllToAreas()
{
    const TSettings& settings = GlobalSettings();
    auto byTag = [&settings](const std::string& tag) -> TEchoArea* {
        for (const TEchoAreaPtr& area : settings.areas)
            if (area->Tag() == tag)
                return area.get();
        return nullptr;
    };
    for (CEditFrame* frame : g_frames) {
        frame->m_child->SetArea(frame->m_areaTag.empty() ? nullptr : byTag(frame->m_areaTag));
        TAreaTicks ticks;
        for (const TEchoAreaPtr& area : settings.areas) {
            const bool ticked = std::find(frame->m_sendAlsoTags.begin(), frame->m_sendAlsoTags.end(), area->Tag()) !=
                                frame->m_sendAlsoTags.end();
            ticks.emplace_back(ticked, area.get());
        }
        frame->m_child->SendAlso() = std::move(ticks);
        frame->Register();
    }
}

void CEditFrame::ApplySettingsToAll()
{
    for (CEditFrame* frame : g_frames)
        frame->m_child->ApplyEditorSettings();
}

void CEditFrame::ShowTabsInAll(bool show)
{
    for (CEditFrame* frame : g_frames) {
        frame->m_child->Editor()->SetShowTabs(show);
        frame->m_child->Editor()->viewport()->update();
    }
}

void CEditFrame::ShowKeysInAllMenus()
{
    for (CEditFrame* frame : g_frames)
        frame->ShowKeysInMenu();
}

CEditFrame* OpenEditor(IEditorOwner* owner, std::unique_ptr<TEchoMessage> message, TEchoArea* area,
                       int templateIndex, std::unique_ptr<TEchoMessage> source, const std::string& titleAnsi)
{
    auto* frame = new CEditFrame(owner, std::move(message), area, templateIndex, std::move(source));
    frame->Create(titleAnsi);
    return frame;
}
