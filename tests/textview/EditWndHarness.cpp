// A window with one editor view, for trying the view by hand or from a script under a real X
// server (Xvfb, xdotool, import): a status line with the caret report, an Edit menu routed to the
// view, and Ctrl+V/X/Z/Y sent to it as the editor frame's standard keys would. Not run by ctest.
//
// Usage: lv_editwnd_harness [--usedos] [--autoindent] [--wrap N] [--strings FILE] [--out FILE]
// With --out the text is written there (bytes of the display code page) when the window closes.

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include "charset/CodePages.h"
#include "config/Settings.h"
#include "framework/CommandMenu.h"
#include "framework/WidgetText.h"
#include "textview/EditWnd.h"

namespace {

class StdKeys : public QObject {
public:
    explicit StdKeys(CEditWnd* view) : m_view(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        unsigned id = 0;
        if (ctrl && key->key() == Qt::Key_V) id = editcmd::kPaste;
        if (ctrl && key->key() == Qt::Key_X) id = editcmd::kCut;
        if (ctrl && !shift && key->key() == Qt::Key_Z) id = editcmd::kUndo;
        if (ctrl && shift && key->key() == Qt::Key_Z) id = editcmd::kRedo;
        if (ctrl && key->key() == Qt::Key_F) id = editcmd::kFind;
        if (ctrl && key->key() == Qt::Key_H) id = editcmd::kReplace;
        if (key->key() == Qt::Key_F3) id = editcmd::kFindNext;
        if (shift && key->key() == Qt::Key_Insert) id = editcmd::kPaste;
        if (shift && key->key() == Qt::Key_Delete) id = editcmd::kCut;
        if (!id)
            return false;
        m_view->OnCommand(id);
        return true;
    }

private:
    CEditWnd* m_view;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool useDos = args.contains(QStringLiteral("--usedos"));
    QString out;
    if (const qsizetype i = args.indexOf(QStringLiteral("--out")); i > 0 && i + 1 < args.size())
        out = args[i + 1];
    if (const qsizetype i = args.indexOf(QStringLiteral("--strings")); i > 0 && i + 1 < args.size())
        GlobalMessageStrings().Load(args[i + 1].toStdString());

    TEditorSettings editor;
    editor.tabSize = 4;
    editor.useDos = useDos;
    editor.autoIndent = args.contains(QStringLiteral("--autoindent"));
    editor.fontSize = 11;
    if (const qsizetype i = args.indexOf(QStringLiteral("--wrap")); i > 0 && i + 1 < args.size()) {
        editor.wordWrap = true;
        editor.lineLen = args[i + 1].toInt();
    }
    CTextBuffer buffer;
    buffer.ResetToEmpty();
    QMainWindow window;
    auto* view = new CEditWnd(editor, CTextWnd::DefaultColours(window.palette()), &window);
    view->AttachBuffer(&buffer);
    window.setCentralWidget(view);
    window.setWindowTitle(QStringLiteral("Редактор"));

    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("&Правка"));
    framework::AddCommand(edit, editcmd::kUndo, QStringLiteral("Отменить\tCtrl+Z"));
    framework::AddCommand(edit, editcmd::kRedo, QStringLiteral("Повторить\tCtrl+Shift+Z"));
    edit->addSeparator();
    framework::AddCommand(edit, editcmd::kCut, QStringLiteral("Вы&резать\tCtrl+X"));
    framework::AddCommand(edit, editcmd::kCopy, QStringLiteral("&Копировать\tCtrl+C"));
    framework::AddCommand(edit, editcmd::kPaste, QStringLiteral("&Вставить\tCtrl+V"));
    framework::AddCommand(edit, editcmd::kSelectAll, QStringLiteral("Выделить всё\tCtrl+A"));
    edit->addSeparator();
    framework::AddCommand(edit, editcmd::kFind, QStringLiteral("&Найти\tCtrl+F"));
    framework::AddCommand(edit, editcmd::kFindNext, QStringLiteral("Н&айти далее\tF3"));
    framework::AddCommand(edit, editcmd::kReplace, QStringLiteral("&Заменить\tCtrl+H"));
    QObject::connect(edit, &QMenu::aboutToShow, [&] {
        framework::ApplyCommandStates(framework::CommandActions(edit),
                                      [&](framework::TCmdUI& ui) { view->OnUpdateCommand(ui); });
    });
    QObject::connect(edit, &QMenu::triggered, [&](QAction* a) { view->OnCommand(framework::CommandIdOf(a)); });

    auto* status = new QLabel(&window);
    window.statusBar()->addWidget(status);
    QObject::connect(view, &CEditWnd::caretChanged, [&](TextPos caret, unsigned code) {
        status->setText(QStringLiteral("Стр: %1  Кол: %2   #%3 (%4)")
                            .arg(caret.y + 1)
                            .arg(caret.x + 1)
                            .arg(code, 2, 16, QLatin1Char('0'))
                            .arg(code));
    });
    StdKeys keys(view);
    view->installEventFilter(&keys);

    const std::u32string quote =
        U"Привет, Анна!\r\n\r\n AB> Как дела с точкой? Узел уже\r\n AB> поднялся после грозы?\r\n\r\n"
        U"    Отступ из четырёх пробелов.\r\n";
    view->SetText(charset::FromUnicode(quote, useDos ? charset::kCp866 : charset::kCp1251));
    window.resize(720, 420);
    window.show();
    view->setFocus();
    const int rc = app.exec();
    if (!out.isEmpty()) {
        QFile file(out);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::fromStdString(view->Text()));
    }
    view->DetachBuffer();
    return rc;
}
