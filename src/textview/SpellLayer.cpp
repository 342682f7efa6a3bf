// The spelling layer of the editor view.

#include "textview/SpellLayer.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <chrono>

#include "textedit/SpellChecker.h"
#include "textedit/SpellWords.h"
#include "textview/EditWnd.h"

namespace {

// Typing pauses this long before a pass starts.
constexpr int kPauseMs = 150;
// A slice of a pass: short enough that a key pressed meanwhile waits for no more than this.
constexpr int kSliceMs = 8;
// Line texts remembered with their results, so that editing one line does not check the others
// again; the map is dropped whole when it grows past this.
constexpr size_t kMaxRemembered = 20000;

const std::vector<CSpellLayer::TRange> kNoRanges;

}  // namespace

CSpellLayer::CSpellLayer(CEditWnd& view, std::shared_ptr<TSpellChecker> checker)
    : QWidget(view.viewport()), m_view(view), m_checker(std::move(checker))
{
    setObjectName(QStringLiteral("spellLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view.viewport()->rect());
    view.viewport()->installEventFilter(this);
    m_timer.setSingleShot(true);
    m_timer.setInterval(kPauseMs);
    m_idle.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_nextLine = 0;
        if (!Pass(kSliceMs))
            m_idle.start();
    });
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (Pass(kSliceMs))
            m_idle.stop();
    });
    connect(&view, &CEditWnd::textChanged, this, &CSpellLayer::Schedule);
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, this, &CSpellLayer::Schedule);
    // The hook outlives this layer when the view goes first (the layer is its viewport's child).
    view.SetContextMenuHook([layer = QPointer<CSpellLayer>(this)](QMenu& menu, TextPos pos) {
        if (layer)
            layer->ContextMenu(menu, pos);
    });
    show();
    Schedule();
}

CSpellLayer::~CSpellLayer() = default;

void CSpellLayer::Schedule()
{
    m_idle.stop();
    m_timer.start();
}

const std::vector<CSpellLayer::TRange>& CSpellLayer::Misspelt(int line) const
{
    if (line < 0 || size_t(line) >= m_lines.size())
        return kNoRanges;
    const TLineState& state = m_lines[size_t(line)];
    if (line >= m_view.GetLineCount() || state.text != std::string_view(m_view.LineText(line), size_t(m_view.GetLineLength(line))))
        return kNoRanges;
    return state.ranges;
}

void CSpellLayer::CheckNow()
{
    m_timer.stop();
    m_idle.stop();
    m_nextLine = 0;
    Pass(1 << 30);
}

bool CSpellLayer::CheckLine(int line)
{
    const char* bytes = m_view.LineText(line);
    const int length = m_view.GetLineLength(line);
    std::string text(bytes ? bytes : "", bytes ? size_t(length) : 0);
    if (size_t(line) >= m_lines.size())
        m_lines.resize(size_t(line) + 1);
    TLineState& state = m_lines[size_t(line)];
    if (state.text == text && !state.text.empty())
        return false;
    auto known = m_byText.find(text);
    if (known != m_byText.end()) {
        state.ranges = known->second;
        state.text = std::move(text);
        return true;
    }
    std::vector<TRange> ranges;
    if (!text.empty() && !SkipsSpelling(text.data(), int(text.size()), m_view.CodePage())) {
        // The view's own decoding of its bytes, whatever their code page; word places come back
        // in characters, turned into bytes by the view's character boundaries.
        const std::string utf8 = m_view.DisplayChars(text).toStdString();
        const std::vector<TSpellWord> bad = MisspeltWords(*m_checker, utf8);
        if (!bad.empty()) {
            std::vector<int> charStart;
            for (int b = 0; b < length; ++b)
                if (!m_view.IsTrailByte(line, b))
                    charStart.push_back(b);
            charStart.push_back(length);
            for (const TSpellWord& w : bad) {
                if (size_t(w.start + w.length) >= charStart.size() + 1)
                    continue;
                const size_t first = size_t(w.start), last = std::min(charStart.size() - 1, size_t(w.start + w.length));
                ranges.push_back(TRange{charStart[first], charStart[last], w.text});
            }
        }
    }
    if (m_byText.size() > kMaxRemembered)
        m_byText.clear();
    m_byText.emplace(text, ranges);
    state.ranges = std::move(ranges);
    state.text = std::move(text);
    return true;
}

bool CSpellLayer::Pass(int budgetMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
    const int lines = m_view.GetLineCount();
    if (m_lines.size() > size_t(lines))
        m_lines.resize(size_t(lines));
    // The lines in view first.
    const int firstVisible = m_view.TopLine();
    const int lastVisible = std::min(lines - 1, m_view.LineOfRow(m_view.TopRow() + m_view.VisibleRowCount()));
    bool changed = false;
    for (int line = firstVisible; line <= lastVisible; ++line)
        changed |= CheckLine(line);
    if (changed)
        update();
    changed = false;
    while (m_nextLine < lines) {
        changed |= CheckLine(m_nextLine++);
        if ((m_nextLine & 15) == 0 && std::chrono::steady_clock::now() >= deadline)
            break;
    }
    if (changed)
        update();
    return m_nextLine >= lines;
}

void CSpellLayer::Recheck()
{
    m_byText.clear();
    m_lines.clear();
    CheckNow();
    update();
}

bool CSpellLayer::eventFilter(QObject* watched, QEvent* event)
{
    // A repaint of the viewport repaints this layer over it as well (it is a child that is not
    // opaque); only its size has to follow.
    // (The viewport is this widget's parent; the view itself is not asked, it may be on its way
    // out while its viewport still sends events.)
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void CSpellLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor(220, 0, 0), 1));
    const int lines = m_view.GetLineCount();
    const int firstVisible = m_view.TopLine();
    const int lastVisible = std::min(lines - 1, m_view.LineOfRow(m_view.TopRow() + m_view.VisibleRowCount()));
    const int cw = m_view.CharWidth();
    const int lh = m_view.LineHeight();
    for (int line = firstVisible; line <= lastVisible; ++line) {
        for (const TRange& r : Misspelt(line)) {
            // One wavy stroke per screen row the word covers (a wrapped word has two).
            int rowY = -1, x0 = 0, x1 = 0;
            auto flush = [&] {
                if (rowY < 0)
                    return;
                const int y = rowY + lh - 2;
                QPainterPath path(QPointF(x0, y));
                for (int x = x0; x < x1; x += 2)
                    path.lineTo(x + 2, ((x - x0) / 2) % 2 ? y : y + 1.5);
                painter.drawPath(path);
            };
            for (int b = r.start; b < r.end; ++b) {
                if (m_view.IsTrailByte(line, b))
                    continue;
                const QPoint p = m_view.TextPosToPoint(TextPos{b, line});
                if (p.y() != rowY) {
                    flush();
                    rowY = p.y();
                    x0 = p.x();
                }
                x1 = p.x() + cw;
            }
            flush();
        }
    }
}

void CSpellLayer::ContextMenu(QMenu& menu, TextPos pos)
{
    for (const TRange& r : Misspelt(pos.y)) {
        if (pos.x < r.start || pos.x >= r.end)
            continue;
        const int line = pos.y;
        const TRange range = r;
        const std::vector<std::string> suggestions = m_checker->Suggest(range.word);
        if (suggestions.empty())
            menu.addAction(QStringLiteral("Нет вариантов"))->setEnabled(false);
        for (const std::string& s : suggestions) {
            const QString text = QString::fromStdString(s);
            QAction* action = menu.addAction(text);
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
            connect(action, &QAction::triggered, this, [this, line, range, text] {
                // Only while the word is still where it was found.
                if (Misspelt(line).empty())
                    return;
                m_view.SetSelection(TextPos{range.start, line}, TextPos{range.end, line});
                m_view.TypeText(text);
            });
        }
        menu.addSeparator();
        connect(menu.addAction(QStringLiteral("Добавить в мой словарь")), &QAction::triggered, this,
                [this, word = range.word] {
                    m_checker->AddToUserDictionary(word);
                    Recheck();
                });
        return;
    }
}
