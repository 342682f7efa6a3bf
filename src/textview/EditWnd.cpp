// The editor view's editing: typing, the editing keys, the clipboard, undo and redo, the context
// menu, the find and replace entry points and the caret report of the status panes.
//
// Undo steps. Every keystroke opens one undo group and closes it with this view as the source. A
// typed printable byte other than the space continues the group before it when it goes where the
// last change ended, so a word typed in one go is undone at once and a space starts a new step;
// Enter, Tab, a paste and every deletion start their own step.

#include "textview/EditWnd.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "charset/Utf8.h"
#include "config/Settings.h"
#include "framework/CommandMenu.h"
#include "textedit/LineColours.h"
#include "textedit/TextCodePage.h"
#include "textedit/TextSearch.h"
#include "textview/SearchDialogs.h"

namespace {

bool IsSpaceOrTab(unsigned char c) { return c == ' ' || c == '\t'; }

// The buffer takes terminated text: a NUL (a damaged message, a macro's result) would cut off
// everything after it, so it goes in as a space.
std::string WithoutNul(std::string_view text)
{
    std::string out(text);
    std::replace(out.begin(), out.end(), '\0', ' ');
    return out;
}

}  // namespace

CEditWnd::CEditWnd(QWidget* parent) : CTextWnd(parent) { InitEditor(); }

CEditWnd::CEditWnd(const TEditorSettings& editor, const std::array<TColorRef, kEditColorCount>& colours,
                   QWidget* parent)
    : CTextWnd(editor, colours, parent), m_autoIndent(editor.autoIndent), m_replaceTabs(editor.replaceTabs)
{
    InitEditor();
}

CEditWnd::~CEditWnd()
{
    // The dialogs belong to the top-level window and may outlive the view.
    delete m_findDialog.data();
    delete m_replaceDialog.data();
}

void CEditWnd::InitEditor()
{
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void CEditWnd::ApplyEditorSettings(const TEditorSettings& editor)
{
    CTextWnd::ApplyEditorSettings(editor);
    m_autoIndent = editor.autoIndent;
    m_replaceTabs = editor.replaceTabs;
}

bool CEditWnd::CanEdit() const { return Buffer() && !Buffer()->IsReadOnly(); }

// ---- The whole text ----

void CEditWnd::SetText(std::string_view text)
{
    CTextBuffer* buffer = Buffer();
    if (!buffer)
        return;
    if (buffer->GetLineCount() == 0)
        buffer->ResetToEmpty();
    const int last = buffer->GetLineCount() - 1;
    if (last > 0 || buffer->GetLineLength(last) > 0)
        buffer->DeleteText(nullptr, 0, 0, last, buffer->GetLineLength(last));
    int endLine = 0;
    int endChar = 0;
    buffer->InsertText(nullptr, 0, 0, WithoutNul(text).c_str(), endLine, endChar);
    buffer->ClearUndo();
    buffer->SetModified(false);
    CollapseTo(TextPos(0, 0));
}

std::string CEditWnd::Text() const
{
    std::string out;
    const CTextBuffer* buffer = Buffer();
    if (!buffer || buffer->GetLineCount() == 0)
        return out;
    const int last = buffer->GetLineCount() - 1;
    buffer->GetText(0, 0, last, buffer->GetLineLength(last), out, "\r\n");
    return out;
}

bool CEditWnd::IsModified() const { return Buffer() && Buffer()->IsModified(); }

void CEditWnd::SetModified(bool modified)
{
    if (Buffer())
        Buffer()->SetModified(modified);
}

// ---- Primitives ----

void CEditWnd::CollapseTo(TextPos pos)
{
    pos = ClampPosition(pos);
    SetSelectionAnchor(pos);
    SetSelection(pos, pos);
    MoveCaretTo(pos);
    ScrollIntoView(pos);
}

TextPos CEditWnd::InsertAt(TextPos pos, const std::string& text)
{
    int endLine = pos.y;
    int endChar = pos.x;
    const bool clean = text.find('\0') == std::string::npos;
    if (!Buffer()->InsertText(this, pos.y, pos.x, clean ? text.c_str() : WithoutNul(text).c_str(), endLine, endChar))
        return pos;
    return TextPos(endChar, endLine);
}

void CEditWnd::DeleteRange(TextPos first, TextPos last)
{
    if (first == last)
        return;
    Buffer()->DeleteText(this, first.y, first.x, last.y, last.x);
}

bool CEditWnd::DeleteSelection()
{
    if (!CanEdit() || !IsSelection())
        return false;
    TextPos first;
    TextPos last;
    GetSelection(first, last);
    CollapseTo(first);
    DeleteRange(first, last);
    return true;
}

void CEditWnd::ReplaceSelectionWith(const std::string& text)
{
    if (!CanEdit() || (text.empty() && !IsSelection()))
        return;
    CTextBuffer* buffer = Buffer();
    buffer->OpenUndoGroup(false);
    TextPos pos = ClampPosition(CaretPosition());
    if (IsSelection()) {
        TextPos last;
        GetSelection(pos, last);
        CollapseTo(pos);
        DeleteRange(pos, last);
    }
    const TextPos end = text.empty() ? pos : InsertAt(pos, text);
    CollapseTo(end);
    buffer->CloseUndoGroup(this);
}

void CEditWnd::InsertString(const std::string& text)
{
    if (!CanEdit())
        return;
    TextPos pos = ClampPosition(CaretPosition());
    if (IsSelection()) {
        TextPos last;
        GetSelection(pos, last);
        DeleteRange(pos, last);
    }
    const TextPos end = text.empty() ? pos : InsertAt(pos, text);
    m_lastInsertLength = int(text.size());
    SetSelectionAnchor(end);
    SetSelection(pos, end);
    MoveCaretTo(end);
    ScrollIntoView(end);
}

void CEditWnd::InsertTextAtCaret(const std::string& text) { ReplaceSelectionWith(text); }

// ---- Typing ----

int CEditWnd::TypeText(const QString& text)
{
    if (!CanEdit())
        return 0;
    // A character typed while a button is down would land where the mouse is taking the caret.
    if (QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton))
        return 0;
    int refused = 0;
    const int codePage = UseDos() ? charset::kCp866 : charset::kCp1251;
    for (const char32_t ch : text.toUcs4()) {
        if (ch == U'\r' || ch == U'\n') {
            TypeByte(13);
            continue;
        }
        if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0))
            continue;
        // A UTF-8 message takes every character as it is typed.
        if (HasTrailBytes()) {
            std::string bytes;
            charset::AppendUtf8(bytes, ch);
            TypeBytes(bytes);
            continue;
        }
        // The keyboard's character is a CP1251 byte first; with pseudographics on, that byte's
        // character in CP866. Either step may find no byte: the character is refused, never
        // stored as a stand-in.
        const std::optional<unsigned char> ansi = charset::UnicodeToByte(ch, charset::kCp1251);
        std::optional<unsigned char> byte = ansi;
        if (ansi && codePage != charset::kCp1251)
            byte = charset::UnicodeToByte(charset::ByteToUnicode(*ansi, charset::kCp1251), codePage);
        if (!byte) {
            ++refused;
            QApplication::beep();
            continue;
        }
        TypeByte(*byte);
    }
    return refused;
}

void CEditWnd::TypeByte(unsigned char byte)
{
    if (byte == 13) {
        CTextBuffer* buffer = Buffer();
        buffer->OpenUndoGroup(false);
        OnEnter();
        buffer->CloseUndoGroup(this);
        return;
    }
    if (byte < 32)
        return;
    TypeBytes(std::string(1, char(byte)));
}

void CEditWnd::TypeBytes(const std::string& bytes)
{
    CTextBuffer* buffer = Buffer();
    TextPos pos = ClampPosition(CaretPosition());
    TextPos last = pos;
    if (IsSelection())
        GetSelection(pos, last);
    buffer->OpenUndoGroup(bytes != " " && pos == last && pos == buffer->LastChange());
    if (!(pos == last)) {
        CollapseTo(pos);
        DeleteRange(pos, last);
    }
    CollapseTo(InsertAt(pos, bytes.c_str()));
    buffer->CloseUndoGroup(this);
}

void CEditWnd::OnEnter()
{
    DeleteSelection();
    TextPos at = ClampPosition(CaretPosition());
    const char* line = LineText(at.y);
    const int length = GetLineLength(at.y);
    std::string text = "\r\n";
    const int quote = line ? FindQuotePrefix(line, length, CodePage()) : -1;
    if (quote >= 0 && at.x > 0 && at.x < length) {
        // The new line carries the quote prefix on; blanks at the break stay at the end of the
        // upper line and the new line starts with the next word.
        text.append(line, size_t(quote) + 1);
        text += ' ';
        while (at.x < length && IsBlankChar((unsigned char)line[at.x]))
            ++at.x;
    } else if (m_autoIndent && length > 0) {
        int blanks = 0;
        while (blanks < length && IsBlankChar((unsigned char)line[blanks]))
            ++blanks;
        text.append(line, size_t(blanks));
    }
    CollapseTo(InsertAt(at, text));
}

// ---- Editing keys ----

void CEditWnd::OnTab()
{
    CTextBuffer* buffer = Buffer();
    TextPos first;
    TextPos last;
    GetSelection(first, last);
    buffer->OpenUndoGroup(false);
    if (IsSelection() && first.y != last.y) {
        // Block indent: whole lines, the last one left out when the selection ends at its start.
        const int firstLine = first.y;
        const int lastLine = last.x == 0 ? last.y - 1 : last.y;
        const TextPos end = lastLine + 1 < GetLineCount() ? TextPos(0, lastLine + 1)
                                                           : TextPos(GetLineLength(lastLine), lastLine);
        SetSelectionAnchor(TextPos(0, firstLine));
        SetSelection(TextPos(0, firstLine), end);
        MoveCaretTo(end);
        const std::string indent = m_replaceTabs ? std::string(size_t(std::max(1, TabSize())), ' ') : "\t";
        // The view scrolls to the block's end once it is indented: while the text at the top of the
        // view lies above the lines being changed, no change makes the view sum up the rows below.
        HoldScrollBar(Qt::Horizontal, true);
        for (int y = firstLine; y <= lastLine; ++y)
            InsertAt(TextPos(0, y), indent);
        HoldScrollBar(Qt::Horizontal, false);
        ScrollIntoView(CaretPosition());
    } else {
        DeleteSelection();
        CollapseTo(InsertAt(ClampPosition(CaretPosition()), "\t"));
    }
    buffer->CloseUndoGroup(this);
}

void CEditWnd::OnBackspace()
{
    if (IsSelection())
        return;
    const TextPos caret = ClampPosition(CaretPosition());
    if (caret == TextPos(0, 0))
        return;
    TextPos start = caret.x > 0 ? TextPos(caret.x - 1, caret.y) : TextPos(GetLineLength(caret.y - 1), caret.y - 1);
    // The whole character before the caret goes, with its combining marks.
    while (caret.x > 0 && start.x > 0 && IsTrailByte(start.y, start.x))
        --start.x;
    CollapseTo(start);
    DeleteRange(start, caret);
}

void CEditWnd::OnDelete()
{
    if (IsSelection()) {
        DeleteSelection();
        return;
    }
    const TextPos caret = ClampPosition(CaretPosition());
    const int length = GetLineLength(caret.y);
    if (caret.x < length) {
        int end = caret.x + 1;
        while (end < length && IsTrailByte(caret.y, end))
            ++end;
        DeleteRange(caret, TextPos(end, caret.y));
        return;
    }
    if (caret.y + 1 >= GetLineCount())
        return;
    // Joining a quoted line drops the next line's quote prefix and the blanks after it, so the
    // joined text reads on. Only a line the quote test takes for a quote loses its start.
    const char* next = LineText(caret.y + 1);
    const int nextLength = GetLineLength(caret.y + 1);
    int cut = 0;
    const int quote = next ? FindQuotePrefix(next, nextLength, CodePage()) : -1;
    if (quote >= 0) {
        cut = quote + 1;
        while (cut < nextLength && IsSpaceOrTab((unsigned char)next[cut]))
            ++cut;
    }
    DeleteRange(caret, TextPos(cut, caret.y + 1));
}

void CEditWnd::keyPressEvent(QKeyEvent* event)
{
    if (HandleNavigationKey(event)) {
        if (event->modifiers() & Qt::ShiftModifier)
            OfferPrimarySelection();
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // Alt with a key is the frame's (menus, bindings), never typing.
    if (!CanEdit() || (alt && !ctrl)) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Tab:
        if (!ctrl) {
            OnTab();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Backspace:
        OnBackspace();
        event->accept();
        return;
    case Qt::Key_Delete:
        if (!shift) {
            OnDelete();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl+Enter belongs to the frame (save).
        if (!ctrl) {
            if (!(QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)))
                TypeByte(13);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    const QString text = event->text();
    const bool printable =
        std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7F; });
    if (printable && !(ctrl && !alt)) {
        TypeText(text);
        event->accept();
        return;
    }
    event->ignore();
}

void CEditWnd::inputMethodEvent(QInputMethodEvent* event)
{
    const QString preedit = CanEdit() ? event->preeditString() : QString();
    if (!event->commitString().isEmpty())
        TypeText(event->commitString());
    if (preedit != m_preedit || !preedit.isEmpty()) {
        m_preedit = preedit;
        viewport()->update();
    }
    event->accept();
}

void CEditWnd::paintEvent(QPaintEvent* event)
{
    CTextWnd::paintEvent(event);
    if (m_preedit.isEmpty())
        return;
    // The composition in progress stands over the text at the caret, underlined, as input methods
    // expect; it reaches the buffer only when committed.
    QPainter painter(viewport());
    QFont font = GetFont();
    font.setUnderline(true);
    painter.setFont(font);
    const QPoint at = TextPosToPoint(ClampPosition(CaretPosition()));
    const QRect rect(at, QSize(CharWidth() * int(m_preedit.size()), LineHeight()));
    painter.fillRect(rect, ClassColour(ColourClass::Background));
    painter.setPen(ClassColour(ColourClass::Text));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_preedit);
}

QVariant CEditWnd::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto* self = const_cast<CEditWnd*>(this);
    const TextPos caret = CaretPosition();
    switch (query) {
    case Qt::ImEnabled:
        return CanEdit();
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: {
        const QPoint at = self->TextPosToPoint(caret) + viewport()->geometry().topLeft();
        return QRect(at, QSize(2, LineHeight()));
    }
    case Qt::ImFont:
        return GetFont();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return caret.x;
    case Qt::ImSurroundingText: {
        const char* line = LineText(caret.y);
        return line ? DisplayChars(std::string_view(line, size_t(GetLineLength(caret.y)))) : QString();
    }
    case Qt::ImCurrentSelection: {
        TextPos first;
        TextPos last;
        GetSelection(first, last);
        return first.y == last.y ? DisplayChars(GetText(first, last)) : QString();
    }
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return CTextWnd::inputMethodQuery(query);
    }
}

bool CEditWnd::focusNextPrevChild(bool next)
{
    // Tab indents in the text; Shift+Tab still leaves it backwards for the header fields.
    if (next && CanEdit())
        return false;
    return CTextWnd::focusNextPrevChild(next);
}

void CEditWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && CanEdit()) {
        const QPoint point = event->position().toPoint() + QPoint(CharWidth() / 2, 0);
        setFocus(Qt::MouseFocusReason);
        PasteSelectionAt(PointToTextPos(point));
        event->accept();
        return;
    }
    CTextWnd::mousePressEvent(event);
}

// ---- Clipboard, undo ----

void CEditWnd::Cut()
{
    if (!CanEdit() || !IsSelection())
        return;
    TextPos first;
    TextPos last;
    GetSelection(first, last);
    CopyTextToClipboard(GetText(first, last));
    CollapseTo(first);
    DeleteRange(first, last);
}

void CEditWnd::PasteFrom(QClipboard::Mode mode)
{
    std::string text;
    if (!CanEdit() || !ReadClipboardText(mode, text))
        return;
    if (UseDos() && !IsClipboardOwner(mode)) {
        // Text from elsewhere is marked off in the message, the marks in the message's code page.
        const TMessageStrings& strings = GlobalMessageStrings();
        const std::string& begin = strings.Text("CLIPBOARD_BEGIN");
        const std::string& end = strings.Text("CLIPBOARD_END");
        auto mark = [this](const std::string& ansi) {
            return HasTrailBytes() ? charset::ConvertText(ansi, charset::kCp1251, charset::kUtf8) : TextAnsiToOem(ansi);
        };
        if (!begin.empty())
            text.insert(0, mark(begin));
        if (!end.empty())
            text += mark(end);
    }
    ReplaceSelectionWith(text);
}

void CEditWnd::Paste() { PasteFrom(QClipboard::Clipboard); }

bool CEditWnd::PasteSelectionAt(TextPos pos)
{
    if (!CanEdit() || !QGuiApplication::clipboard()->supportsSelection())
        return false;
    std::string probe;
    if (!ReadClipboardText(QClipboard::Selection, probe))
        return false;
    CollapseTo(pos);
    PasteFrom(QClipboard::Selection);
    return true;
}

void CEditWnd::Undo()
{
    TextPos caret;
    if (CanEdit() && Buffer()->Undo(caret))
        CollapseTo(caret);
}

void CEditWnd::Redo()
{
    TextPos caret;
    if (CanEdit() && Buffer()->Redo(caret))
        CollapseTo(caret);
}

bool CEditWnd::CanUndo() const { return CanEdit() && Buffer()->CanUndo(); }

bool CEditWnd::CanRedo() const { return CanEdit() && Buffer()->CanRedo(); }

// ---- Find and replace ----

int CEditWnd::ReplaceNext(bool all) { return ReplaceNext(GlobalSettings().textReplace, all); }

int CEditWnd::ReplaceNext(const TTextReplOpts& options, bool all)
{
    if (!CanEdit())
        return 0;
    TextSelection selection{SelectionAnchor(), ClampPosition(CaretPosition())};
    const int count = ReplaceNextInBuffer(*Buffer(), options, selection, all, UseDos(), this);
    if (count == 0) {
        if (!all)
            ReportMessage("TEXTNOTFOUND");
        return 0;
    }
    // The last replacement stays selected, caret and anchor at its end.
    const TextPos start = ClampPosition(selection.anchor);
    const TextPos end = ClampPosition(selection.caret);
    m_lastInsertLength = int(options.replacement.size());
    SetSelectionAnchor(end);
    SetSelection(start, end);
    MoveCaretTo(end);
    ScrollIntoView(end);
    return count;
}

void CEditWnd::ShowFindDialog()
{
    if (!m_findDialog)
        m_findDialog = new CSearchDialog(this, window());
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

CSearchDialog* CEditWnd::FindDialog() const { return m_findDialog; }
CReplaceDialog* CEditWnd::ReplaceDialog() const { return m_replaceDialog; }

void CEditWnd::FindNextOrAsk()
{
    if (TextSearchWasUsed())
        FindNext();
    else
        ShowFindDialog();
}

void CEditWnd::ShowReplaceDialog()
{
    if (!CanEdit())
        return;
    if (!m_replaceDialog)
        m_replaceDialog = new CReplaceDialog(this, window());
    m_replaceDialog->show();
    m_replaceDialog->raise();
    m_replaceDialog->activateWindow();
}

// ---- Status ----

unsigned CEditWnd::CharCodeAtCaret() const
{
    const TextPos caret = ClampPosition(CaretPosition());
    const int length = GetLineLength(caret.y);
    if (caret.x < length && HasTrailBytes())
        return unsigned(charset::Utf8CharAt(std::string_view(LineText(caret.y), size_t(length)), size_t(caret.x), nullptr));
    if (caret.x < length)
        return (unsigned char)LineText(caret.y)[caret.x];
    return caret.y + 1 < GetLineCount() ? 10u : 0u;
}

void CEditWnd::CaretPlaced()
{
    const TextPos caret = ClampPosition(CaretPosition());
    const unsigned code = CharCodeAtCaret();
    if (caret == m_reportedCaret && code == m_reportedCode)
        return;
    m_reportedCaret = caret;
    m_reportedCode = code;
    emit caretChanged(caret, code);
}

void CEditWnd::OnBufferChanged(TextBufferView* source, const CUpdateContext* context, uint32_t flags, int line)
{
    CTextWnd::OnBufferChanged(source, context, flags, line);
    emit textChanged();
}

// ---- Commands and the context menu ----

bool CEditWnd::OnCommand(unsigned id)
{
    switch (id) {
    case editcmd::kUndo: Undo(); break;
    case editcmd::kRedo: Redo(); break;
    case editcmd::kCopy: Copy(); break;
    case editcmd::kCut: Cut(); break;
    case editcmd::kPaste: Paste(); break;
    case editcmd::kSelectAll: SelectAll(); break;
    case editcmd::kFind: ShowFindDialog(); break;
    case editcmd::kFindNext: FindNextOrAsk(); break;
    case editcmd::kReplace: ShowReplaceDialog(); break;
    default: return false;
    }
    return true;
}

bool CEditWnd::OnUpdateCommand(framework::TCmdUI& ui)
{
    switch (ui.id) {
    case editcmd::kUndo: ui.enabled = CanUndo(); break;
    case editcmd::kRedo: ui.enabled = CanRedo(); break;
    case editcmd::kCopy: ui.enabled = IsSelection(); break;
    case editcmd::kCut: ui.enabled = CanEdit() && IsSelection(); break;
    case editcmd::kPaste: ui.enabled = CanEdit() && CanPaste(); break;
    case editcmd::kSelectAll: ui.enabled = true; break;
    case editcmd::kFind:
    case editcmd::kFindNext: ui.enabled = Buffer() != nullptr; break;
    case editcmd::kReplace: ui.enabled = CanEdit(); break;
    default: return false;
    }
    return true;
}

void CEditWnd::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    if (m_contextMenuHook) {
        m_contextMenuHook(menu, PointToTextPos(viewport()->mapFromGlobal(event->globalPos())));
        if (!menu.isEmpty())
            menu.addSeparator();
    }
    framework::AddCommand(&menu, editcmd::kUndo, QStringLiteral("Отменить"));
    framework::AddCommand(&menu, editcmd::kRedo, QStringLiteral("Повторить"));
    menu.addSeparator();
    framework::AddCommand(&menu, editcmd::kCopy, QStringLiteral("&Копировать"));
    framework::AddCommand(&menu, editcmd::kPaste, QStringLiteral("&Вставить"));
    framework::AddCommand(&menu, editcmd::kCut, QStringLiteral("Вы&резать"));
    menu.addSeparator();
    framework::AddCommand(&menu, editcmd::kSelectAll, QStringLiteral("Выделить всё"));
    framework::ApplyCommandStates(framework::CommandActions(&menu),
                                  [this](framework::TCmdUI& ui) { OnUpdateCommand(ui); });
    if (QAction* chosen = menu.exec(event->globalPos()))
        OnCommand(framework::CommandIdOf(chosen));
    event->accept();
}
