// The settings sheet over a point setup with the main window and an editor open: the pages'
// rules, the checks that keep a wrong value from being stored, changes shown at once in the open
// windows, the settings file written on OK with the user's own lines kept, and the offer of the
// tosser configurations found at a first start.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "EditorFixture.h"
#include "EditorTestSupport.h"
#include "TempDir.h"
#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/EditChild.h"
#include "app/EditFrame.h"
#include "app/InputDialog.h"
#include "app/MainFrame.h"
#include "app/MsgList.h"
#include "app/MsgViewer.h"
#include "app/OptionsSheet.h"
#include "app/options/AreasPage.h"
#include "app/options/EditorPage.h"
#include "app/options/GroupsPage.h"
#include "app/options/HotKeyEdit.h"
#include "app/options/InterfacePage.h"
#include "app/options/KeyboardPage.h"
#include "app/options/PathsPage.h"
#include "app/options/StringsPage.h"
#include "charset/Charsets.h"
#include "config/SettingsSections.h"
#include "app/options/TemplatesPage.h"
#include "app/options/UserPage.h"
#include "app/ProgramSettings.h"
#include "config/AreaDescriptions.h"
#include "config/KeyBindingTables.h"
#include "config/MessageStrings.h"
#include "config/Settings.h"
#include "config/TosserConfig.h"
#include "framework/ColorWell.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"
#include "platform/ProfileFile.h"
#include "textview/TextWnd.h"

using namespace edittest;

namespace {

std::string SharedData(const std::string& rel) { return std::string(LV_SHARED_DATA) + "/" + rel; }

struct TChange {
    int kind;
    unsigned flags;
};

}  // namespace

class OptionsSheetTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void pagesInTabOrderWithScreenshots();
    void userPageKeepsOneNameAndRefusesABadAddress();
    void templatesPageRulesAndMacros();
    void groupsAndStringsPages();
    void notificationsOfThePages();
    void changesShowInTheOpenWindows();
    void keyBoundTwiceIsRefused();
    void areasPageChecksTheFileAndRescans();
    void okWritesTheFileKeepingTheUsersLines();
    void aSettingsFileThatCannotBeWrittenIsSaid();
    void firstStartOffersTheConfigurationsFound();

private:
    void Start(const std::string& extraIni = {});
    /// A sheet over the global record whose notifications go to the main window and are kept.
    std::unique_ptr<COptionsSheet> Sheet(COptionsSheet::Page first = COptionsSheet::kUser);
    template <class T>
    T* Child(QWidget* in, int id)
    {
        return in->findChild<T*>(QStringLiteral("id%1").arg(id));
    }

    std::unique_ptr<TEditorFixture> m_fixture;
    QPointer<CMainFrame> m_frame;
    std::vector<TChange> m_changes;
};

void OptionsSheetTest::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void OptionsSheetTest::Start(const std::string& extraIni)
{
    m_fixture = std::make_unique<TEditorFixture>(0, extraIni);
    m_frame = StartMainWindow(*m_fixture);
    QVERIFY(m_frame);
    m_changes.clear();
}

void OptionsSheetTest::cleanup()
{
    CloseMainWindow(m_frame);
    m_fixture.reset();
}

std::unique_ptr<COptionsSheet> OptionsSheetTest::Sheet(COptionsSheet::Page first)
{
    auto notify = [this](int kind, unsigned flags) {
        m_changes.push_back({kind, flags});
        if (m_frame)
            m_frame->SettingsChanged(kind, flags);
    };
    return std::make_unique<COptionsSheet>(GlobalSettings(), notify, m_frame.data(), first);
}

void OptionsSheetTest::pagesInTabOrderWithScreenshots()
{
    Start();
    // Something to show on the groups and strings pages.
    TAreaGroup group;
    group.name = framework::ToAnsi(QStringLiteral("Русские эхи"));
    group.members = {"SU.GENERAL", "RU.JAM"};
    group.whoTo = "All";
    group.sysop = TEditorFixture::kUser;
    GlobalSettings().groups = {group};
    GlobalSettings().origins.lines = {ToOem(QStringLiteral("Станция у окна, Санкт-Петербург"))};
    std::unique_ptr<COptionsSheet> sheet = Sheet();
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Настройки"));
    const QStringList captions = {QStringLiteral("Пользователь"), QStringLiteral("Редактор"),  QStringLiteral("Шаблоны"),
                                  QStringLiteral("Интерфейс"),    QStringLiteral("Пути"),      QStringLiteral("Строки"),
                                  QStringLiteral("Группы"),       QStringLiteral("Области"),   QStringLiteral("Клавиатура")};
    const int templates[] = {309, 106, 280, 284, 291, 295, 302, 310, 306};
    const char* files[] = {"user", "editor", "templates", "interface", "paths", "strings", "groups", "areas", "keyboard"};
    QCOMPARE(sheet->Tabs()->count(), 9);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    const QString folder = QStringLiteral(LV_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(sheet->Tabs()->tabText(i), captions[i]);
        QCOMPARE(sheet->Tabs()->widget(i)->objectName(), QStringLiteral("id%1").arg(templates[i]));
        sheet->Tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        QVERIFY(sheet->grab().save(folder + QStringLiteral("/settings-%1-%2.png").arg(i + 1).arg(QLatin1String(files[i]))));
    }
    // Nothing changed: Apply stays off.
    QVERIFY(!sheet->findChild<QPushButton*>(QStringLiteral("id12321"))->isEnabled());
}

void OptionsSheetTest::userPageKeepsOneNameAndRefusesABadAddress()
{
    Start();
    std::unique_ptr<COptionsSheet> sheet = Sheet();
    CUserOptions* page = sheet->UserPage();
    auto* names = Child<QListWidget>(page, 1068);
    auto* addrs = Child<QListWidget>(page, 1070);
    QCOMPARE(names->count(), 1);
    QCOMPARE(names->currentRow(), 0);
    QCOMPARE(Child<QLineEdit>(page, 1204)->text(), QString::fromLatin1(TEditorFixture::kUser));
    // One name: it cannot be removed.
    QVERIFY(!Child<QPushButton>(page, 1209)->isEnabled());
    QVERIFY(Child<QPushButton>(page, 1210)->isEnabled());
    Child<QLineEdit>(page, 1204)->setText(QStringLiteral("Иван Петров"));
    Child<QPushButton>(page, 1208)->click();
    QCOMPARE(names->count(), 2);
    QCOMPARE(names->currentRow(), 1);
    QVERIFY(Child<QPushButton>(page, 1209)->isEnabled());
    Child<QPushButton>(page, 1209)->click();
    QCOMPARE(names->count(), 1);
    QVERIFY(!Child<QPushButton>(page, 1209)->isEnabled());

    // Three numbers are an address with point 0; text that is no address is refused with a word.
    Child<QLineEdit>(page, 1207)->setText(QStringLiteral("2:5020/1"));
    Child<QPushButton>(page, 1211)->click();
    QCOMPARE(addrs->item(addrs->count() - 1)->text(), QStringLiteral("2:5020/1.0"));
    const int before = addrs->count();
    {
        CBoxAnswerer boxes({QMessageBox::Ok});
        Child<QLineEdit>(page, 1207)->setText(QStringLiteral("2:5020/x"));
        Child<QPushButton>(page, 1211)->click();
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY(boxes.Texts()[0].contains(QStringLiteral("не адрес")));
    }
    QCOMPARE(addrs->count(), before);

    // OK with the bad address still typed: the user page comes to the front with the field
    // focused, and no page stores anything, the editor page's change neither.
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    sheet->ShowPage(COptionsSheet::kEditor);
    Child<QSpinBox>(sheet->EditorPage(), 1136)->setValue(60);
    const int lineLen = GlobalSettings().editor.lineLen;
    {
        CBoxAnswerer boxes({QMessageBox::Ok});
        QVERIFY(!sheet->Apply());
        QCOMPARE(boxes.Texts().size(), 1);
    }
    QVERIFY(sheet->LastFault().contains(QStringLiteral("2:5020/x")));
    QCOMPARE(sheet->Tabs()->currentIndex(), int(COptionsSheet::kUser));
    QCOMPARE(sheet->focusWidget(), Child<QWidget>(page, 1207));
    QCOMPARE(GlobalSettings().editor.lineLen, lineLen);
    QCOMPARE(GlobalSettings().addresses.size(), size_t(2));
    // Mended, it goes through.
    Child<QLineEdit>(page, 1207)->setText(QStringLiteral("2:5020/1.5"));
    QVERIFY(sheet->Apply());
    QCOMPARE(GlobalSettings().editor.lineLen, 60);
    QCOMPARE(GlobalSettings().addresses.size(), size_t(before));
    QCOMPARE(GlobalSettings().addresses.back().node, uint16_t(1));
}

void OptionsSheetTest::templatesPageRulesAndMacros()
{
    Start();
    std::unique_ptr<COptionsSheet> sheet = Sheet(COptionsSheet::kTemplates);
    CTemplsPage* page = sheet->TemplatesPage();
    auto* names = Child<QComboBox>(page, 1066);
    auto* text = Child<QPlainTextEdit>(page, 1067);
    auto* add = Child<QPushButton>(page, 1129);
    auto* rename = Child<QPushButton>(page, 1131);
    auto* remove = Child<QPushButton>(page, 1130);
    QCOMPARE(names->count(), 6);
    QCOMPARE(names->currentIndex(), 0);
    // The standard templates keep their names and places.
    names->setCurrentIndex(3);
    emit names->activated(3);
    QVERIFY(!rename->isEnabled() && !remove->isEnabled());
    QVERIFY(text->toPlainText().contains(QStringLiteral("@")));

    // A new template, named in the input dialog.
    WhenDialogShows([](QWidget* dialog) {
        auto* input = qobject_cast<CInputDialog*>(dialog);
        QVERIFY(input);
        QCOMPARE(input->windowTitle(), QStringLiteral("Новый шаблон"));
        input->Edit()->setText(QStringLiteral("Привет"));
        input->accept();
    });
    add->click();
    QCOMPARE(names->count(), 7);
    QCOMPARE(names->currentIndex(), 6);
    QVERIFY(rename->isEnabled() && remove->isEnabled());
    // Macros go in place of the selection, the caret after them.
    text->setPlainText(QStringLiteral("Здравствуй, XX!\n"));
    QTextCursor c = text->textCursor();
    c.setPosition(12);
    c.setPosition(14, QTextCursor::KeepAnchor);
    text->setTextCursor(c);
    QMenu* orig = page->MacroMenu()->findChild<QMenu*>(QStringLiteral("menuOriginal"));
    QVERIFY(orig);
    QAction* fromName = orig->findChild<QAction*>(QStringLiteral("cmd11"));
    QVERIFY(fromName);
    QCOMPARE(fromName->text(), QStringLiteral("Отправитель"));
    fromName->trigger();
    QCOMPARE(text->toPlainText(), QStringLiteral("Здравствуй, @origfromname@!\n"));
    QCOMPARE(text->textCursor().position(), 12 + 14);

    // OK: the text is stored in the DOS code page with CR LF, and the menu of the main window
    // lists the new template.
    QVERIFY(sheet->Apply());
    const TSettings& s = GlobalSettings();
    QCOMPARE(s.templates.size(), size_t(7));
    QCOMPARE(s.templates[6].text, ToOem(QStringLiteral("Здравствуй, @origfromname@!\r\n")));
    QCOMPARE(framework::FromAnsi(s.templates[6].name), QStringLiteral("Привет"));
    QAction* item = m_frame->findChild<QAction*>(QStringLiteral("cmd5006"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Привет"));
    // Written on OK.
    QCOMPARE(testsupport::ReadFileBytes(m_fixture->Path("Template1.tpl")), s.templates[6].text);

    // With 100 templates there is no room for another.
    for (int i = 7; i < CTemplsPage::kMaxTemplates; ++i)
        GlobalSettings().templates.push_back({"T" + std::to_string(i), ""});
    std::unique_ptr<COptionsSheet> full = Sheet(COptionsSheet::kTemplates);
    QVERIFY(!Child<QPushButton>(full->TemplatesPage(), 1129)->isEnabled());
}

void OptionsSheetTest::groupsAndStringsPages()
{
    Start();
    GlobalSettings().templates.push_back({"Extra", "x\r\n"});
    std::unique_ptr<COptionsSheet> sheet = Sheet(COptionsSheet::kGroups);
    CGroupsPage* page = sheet->GroupsPage();
    auto* groups = Child<QComboBox>(page, 1175);
    QCOMPARE(groups->count(), 0);
    // No group: nothing to edit, remove or rename.
    QVERIFY(!Child<QLineEdit>(page, 1178)->isEnabled());
    QVERIFY(!Child<QPushButton>(page, 1130)->isEnabled());
    QVERIFY(!Child<QPushButton>(page, 1131)->isEnabled());
    for (const char* name : {"Первая", "Вторая"}) {
        WhenDialogShows([name](QWidget* dialog) {
            auto* input = qobject_cast<CInputDialog*>(dialog);
            QVERIFY(input);
            input->Edit()->setText(QString::fromUtf8(name));
            input->accept();
        });
        Child<QPushButton>(page, 1129)->click();
    }
    QCOMPARE(groups->count(), 2);
    QCOMPARE(groups->currentIndex(), 1);
    // A new group: addressee "All", Local, the first user name as sysop, the standard templates.
    QCOMPARE(Child<QLineEdit>(page, 1187)->text(), QStringLiteral("All"));
    QCOMPARE(Child<QComboBox>(page, 1188)->currentText(), QString::fromLatin1(TEditorFixture::kUser));
    QCOMPARE(Child<QLabel>(page, 1010)->text(), QStringLiteral("Loc"));
    QVERIFY(Child<QPushButton>(page, 1185)->isEnabled());
    QVERIFY(!Child<QPushButton>(page, 1186)->isEnabled());
    Child<QLineEdit>(page, 1178)->setText(QStringLiteral("RU.JAM  SU.GENERAL"));
    // Replies in this group use the extra template.
    auto* kind = Child<QComboBox>(page, 1066);
    kind->setCurrentIndex(1);
    emit kind->activated(1);
    Child<QComboBox>(page, 1184)->setCurrentIndex(6);
    // Its new messages in UTF-8; a new group takes the common set.
    auto* outSet = page->findChild<QComboBox*>(QStringLiteral("groupOutCharset"));
    QVERIFY(outSet);
    QCOMPARE(outSet->currentData().toInt(), -1);
    outSet->setCurrentIndex(outSet->findData(charset::kUtf8));
    // Up: it is the first now, and its fields went with it.
    Child<QPushButton>(page, 1185)->click();
    QCOMPARE(groups->currentIndex(), 0);
    QCOMPARE(groups->currentText(), QStringLiteral("Вторая"));
    QCOMPARE(Child<QLineEdit>(page, 1178)->text(), QStringLiteral("RU.JAM SU.GENERAL"));
    QVERIFY(!Child<QPushButton>(page, 1185)->isEnabled());

    // Strings: the lines go into the settings in the DOS code page, with their use bits.
    sheet->ShowPage(COptionsSheet::kStrings);
    auto* list = Child<QComboBox>(sheet->StringsPage(), 1065);
    list->setCurrentIndex(2);
    emit list->activated(2);
    Child<QPlainTextEdit>(sheet->StringsPage(), 1058)->setPlainText(QStringLiteral("Первый таглайн\n\nВторой"));
    Child<QCheckBox>(sheet->StringsPage(), 1063)->setChecked(false);
    Child<QCheckBox>(sheet->StringsPage(), 1064)->setChecked(true);
    list->setCurrentIndex(0);
    emit list->activated(0);

    QVERIFY(sheet->Apply());
    const TSettings& s = GlobalSettings();
    QCOMPARE(s.groups.size(), size_t(2));
    QCOMPARE(framework::FromAnsi(s.groups[0].name), QStringLiteral("Вторая"));
    QCOMPARE(s.groups[0].members, (std::vector<std::string>{"RU.JAM", "SU.GENERAL"}));
    QCOMPARE(s.groups[0].templ[1], 6);
    QCOMPARE(s.groups[0].whoTo, std::string("All"));
    QCOMPARE(s.groups[0].attr, 256);
    QCOMPARE(s.groups[0].outCharset, charset::kUtf8);
    QCOMPARE(s.groups[1].outCharset, -1);
    QCOMPARE(s.taglines.lines, (std::vector<std::string>{ToOem(QStringLiteral("Первый таглайн")), ToOem(QStringLiteral("Второй"))}));
    QCOMPARE(s.taglines.use, kUseInNetmail);

    // The extra template removed: the group's replies fall back to the standard reply template.
    std::unique_ptr<COptionsSheet> again = Sheet(COptionsSheet::kTemplates);
    auto* names = Child<QComboBox>(again->TemplatesPage(), 1066);
    names->setCurrentIndex(6);
    emit names->activated(6);
    Child<QPushButton>(again->TemplatesPage(), 1130)->click();
    QVERIFY(again->Apply());
    QCOMPARE(GlobalSettings().templates.size(), size_t(6));
    QCOMPARE(GlobalSettings().groups[0].templ[1], 1);
}

void OptionsSheetTest::notificationsOfThePages()
{
    Start();
    // Each page opened sends its kind on OK; the flags say what changed.
    {
        std::unique_ptr<COptionsSheet> sheet = Sheet(COptionsSheet::kInterface);
        CIfacePage* page = sheet->InterfacePage();
        auto* cool = Child<QCheckBox>(page, 1102);
        cool->setChecked(!cool->isChecked());
        auto* key = Child<QComboBox>(page, 1115);
        key->setCurrentIndex(4);
        emit key->activated(4);
        Child<QCheckBox>(page, 1116)->setChecked(true);
        auto* listClass = Child<QComboBox>(page, 1097);
        listClass->setCurrentIndex(2);
        emit Child<framework::CColorWell>(page, 1098)->colorChanged(0x123456);
        CBoxAnswerer boxes({QMessageBox::Ok});
        QVERIFY(sheet->Apply());
        QCOMPARE(m_changes.size(), size_t(1));
        QCOMPARE(m_changes[0].kind, 4);
        QCOMPARE(m_changes[0].flags, 1u | 2u | 8u);
        QCOMPARE(GlobalSettings().areaSortRules, std::vector<int>{-4});
        QCOMPARE(GlobalSettings().msgListColors[2], TColorRef(0x123456));
        // The flat look changes at the next start, and the user is told so.
        QCOMPARE(boxes.Texts().size(), 1);
        QCOMPARE(boxes.Texts()[0], framework::FromAnsi(GlobalMessageStrings().Text("COOLCHANGE")));
        QVERIFY(!boxes.Texts()[0].isEmpty());
    }
    // A new substitution rescans the areas; the echolist alone reads the descriptions again.
    m_changes.clear();
    {
        std::unique_ptr<COptionsSheet> sheet = Sheet(COptionsSheet::kPaths);
        WhenDialogShows([](QWidget* dialog) {
            auto* input = qobject_cast<CInputDialog*>(dialog);
            QVERIFY(input);
            input->Edit()->setText(QStringLiteral("D:\\FIDO"));
            input->accept();
        });
        Child<QPushButton>(sheet->PathsPage(), 1129)->click();
        Child<QLineEdit>(sheet->PathsPage(), 1141)->setText(QString::fromStdString(m_fixture->Dir()));
        emit Child<QLineEdit>(sheet->PathsPage(), 1141)->textEdited(QString::fromStdString(m_fixture->Dir()));
        QVERIFY(sheet->Apply());
        QCOMPARE(m_changes.size(), size_t(1));
        QCOMPARE(m_changes[0].kind, 5);
        QCOMPARE(m_changes[0].flags, 2u);
        QCOMPARE(GlobalSettings().pathSubsts.size(), size_t(1));
        QCOMPARE(GlobalSettings().pathSubsts[0].second, m_fixture->Dir());
        QVERIFY(AreaByTag("SU.GENERAL"));
    }
    m_changes.clear();
    {
        testsupport::WriteFileBytes(m_fixture->Path("echolist.txt"), "   , SU.GENERAL, Обо всём\r\n");
        std::unique_ptr<COptionsSheet> sheet = Sheet(COptionsSheet::kPaths);
        Child<QLineEdit>(sheet->PathsPage(), 1142)->setText(QString::fromStdString(m_fixture->Path("echolist.txt")));
        TEchoArea* general = AreaByTag("SU.GENERAL");
        QVERIFY(sheet->Apply());
        QCOMPARE(m_changes.size(), size_t(1));
        QCOMPARE(m_changes[0].flags, 1u);
        QCOMPARE(AreaByTag("SU.GENERAL"), general);  // no rescan
    }
    // The areas page unchanged: kind 8, and the areas stay what they were.
    m_changes.clear();
    {
        std::unique_ptr<COptionsSheet> sheet = Sheet(COptionsSheet::kAreas);
        TEchoArea* general = AreaByTag("SU.GENERAL");
        QVERIFY(sheet->Apply());
        QCOMPARE(m_changes.size(), size_t(1));
        QCOMPARE(m_changes[0].kind, 8);
        QCOMPARE(m_changes[0].flags, 0u);
        QCOMPARE(AreaByTag("SU.GENERAL"), general);
    }
}

void OptionsSheetTest::changesShowInTheOpenWindows()
{
    Start();
    const int row = AreaRow("SU.GENERAL");
    m_frame->ChildWnd()->Splitter()->EchoList()->SelectOnly(row);
    m_frame->ChildWnd()->Splitter()->MsgList()->SelectOnly(0);
    QVERIFY(m_frame->SendCommand(cmd::kReply));
    CEditFrame* editor = NewestEditor();
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    CTextWnd* viewer = m_frame->ChildWnd()->Viewer()->TextWnd();
    CEditWnd* edit = editor->Child()->Editor();
    QVERIFY(edit->GetLineCount() > 2);
    edit->MoveCaretTo(TextPos(1, 2));

    std::unique_ptr<COptionsSheet> sheet = Sheet(COptionsSheet::kInterface);
    // Only the kludges' colour.
    auto* cls = Child<QComboBox>(sheet->InterfacePage(), 1103);
    cls->setCurrentIndex(20);
    QCOMPARE(cls->currentText(), QStringLiteral("Клуджи"));
    emit Child<framework::CColorWell>(sheet->InterfacePage(), 1104)->colorChanged(0x00AA11);
    // A font and its size.
    sheet->ShowPage(COptionsSheet::kEditor);
    auto* font = Child<QComboBox>(sheet->EditorPage(), 1171);
    QVERIFY(font->count() > 0);
    const QString family = font->itemText(font->count() - 1);
    font->setCurrentIndex(font->count() - 1);
    Child<QSpinBox>(sheet->EditorPage(), 1172)->setValue(17);
    // The DOS code page off: the editor shows its text in the Windows code page.
    QVERIFY(edit->UseDos());
    Child<QCheckBox>(sheet->EditorPage(), 1168)->setChecked(false);
    // A key of the main window and one of the editor.
    sheet->ShowPage(COptionsSheet::kKeyboard);
    CKbdOptsPage* keys = sheet->KeyboardPage();
    keys->Actions(CKbdOptsPage::kMain)->setCurrentIndex(1);  // "Сообщение - Ответ"
    emit keys->Actions(CKbdOptsPage::kMain)->activated(1);
    QTest::keyClick(keys->HotKey(CKbdOptsPage::kMain), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(keys->HotKey(CKbdOptsPage::kMain)->text(), QStringLiteral("Ctrl+Sh+R"));
    keys->Actions(CKbdOptsPage::kEditor)->setCurrentIndex(0);  // "Сообщение - Сохранить"
    emit keys->Actions(CKbdOptsPage::kEditor)->activated(0);
    QTest::keyClick(keys->HotKey(CKbdOptsPage::kEditor), Qt::Key_F9);
    // Another tosser configuration: an areas.bbs with one JAM area.
    testsupport::WriteFileBytes(m_fixture->Path("areas.bbs"), m_fixture->Path("bases/other") + " RU.OTHER\n");
    sheet->ShowPage(COptionsSheet::kAreas);
    Child<QRadioButton>(sheet->AreasPage(), 1078)->setChecked(true);
    Child<QLineEdit>(sheet->AreasPage(), 1073)->setText(QString::fromStdString(m_fixture->Path("areas.bbs")));

    sheet->accept();
    QCOMPARE(sheet->result(), int(QDialog::Accepted));

    // The viewer and the editor paint kludges in the new colour and use the new font.
    const QColor green = framework::ColorOfRef(0x00AA11);
    QCOMPARE(viewer->ClassColour(ColourClass::Kludge), green);
    QCOMPARE(edit->ClassColour(ColourClass::Kludge), green);
    QCOMPARE(viewer->GetFont().family(), family);
    QCOMPARE(viewer->GetFont().pointSize(), 17);
    QCOMPARE(edit->GetFont().pointSize(), 17);
    QVERIFY(!edit->UseDos());
    QVERIFY(!viewer->UseDos());
    // The writer's place in the text stays.
    QCOMPARE(edit->CaretPosition(), TextPos(1, 2));
    // The menus show the new keys.
    QCOMPARE(m_frame->findChild<QAction*>(QStringLiteral("cmd32775"))->text(), QStringLiteral("&Ответ\tCtrl+Sh+R"));
    QAction* save = editor->findChild<QAction*>(QStringLiteral("cmd32785"));
    QVERIFY(save);
    QVERIFY2(save->text().endsWith(QStringLiteral("\tF9")), qPrintable(save->text()));
    // The area list is the new configuration's; the editor is still open.
    QCOMPARE(m_frame->ChildWnd()->Splitter()->EchoList()->RowCount(), 1);
    QVERIFY(AreaByTag("RU.OTHER"));
    QCOMPARE(CEditFrame::All().size(), size_t(1));
}

void OptionsSheetTest::keyBoundTwiceIsRefused()
{
    Start();
    std::unique_ptr<COptionsSheet> sheet = Sheet(COptionsSheet::kKeyboard);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    CKbdOptsPage* keys = sheet->KeyboardPage();
    // "Сообщение - Ответ" on K, which "Вид - Клуджи" has.
    keys->Actions(CKbdOptsPage::kMain)->setCurrentIndex(1);
    emit keys->Actions(CKbdOptsPage::kMain)->activated(1);
    QTest::keyClick(keys->HotKey(CKbdOptsPage::kMain), Qt::Key_K);
    // Navigation "Первое сообщение" (Home) is tried in the same windows: on Q as well.
    sheet->ShowPage(COptionsSheet::kUser);
    const auto before = GlobalSettings().keys;
    {
        CBoxAnswerer boxes({QMessageBox::Ok});
        QVERIFY(!sheet->Apply());
    }
    QVERIFY(sheet->LastFault().contains(QStringLiteral("«Сообщение - Ответ»")));
    QVERIFY(sheet->LastFault().contains(QStringLiteral("«Вид - Клуджи»")));
    QCOMPARE(sheet->Tabs()->currentIndex(), int(COptionsSheet::kKeyboard));
    QCOMPARE(sheet->focusWidget(), static_cast<QWidget*>(keys->HotKey(CKbdOptsPage::kMain)));
    for (size_t i = 0; i < before.size(); ++i)
        QCOMPARE(GlobalSettings().keys[i].vk, before[i].vk);
    // The same key in the editor's own table is no clash: the editor window has no Kludges key.
    QTest::keyClick(keys->HotKey(CKbdOptsPage::kMain), Qt::Key_Backspace);
    QCOMPARE(keys->HotKey(CKbdOptsPage::kMain)->text(), QStringLiteral("Нет"));
    keys->Actions(CKbdOptsPage::kEditor)->setCurrentIndex(1);
    emit keys->Actions(CKbdOptsPage::kEditor)->activated(1);
    QTest::keyClick(keys->HotKey(CKbdOptsPage::kEditor), Qt::Key_K);
    QVERIFY(sheet->Apply());
    QCOMPARE(GlobalSettings().keys[kMainKeysFirst + 1].vk, uint16_t(0));
    QCOMPARE(GlobalSettings().keys[kEditorKeysFirst + 1].vk, uint16_t('K'));
}

void OptionsSheetTest::areasPageChecksTheFileAndRescans()
{
    Start();
    std::unique_ptr<COptionsSheet> sheet = Sheet(COptionsSheet::kAreas);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    CAreasOptions* page = sheet->AreasPage();
    QVERIFY(Child<QRadioButton>(page, 1077)->isChecked());  // HPT
    auto* path = Child<QLineEdit>(page, 1073);
    QCOMPARE(path->text(), QString::fromStdString(m_fixture->Path("hpt.cfg")));
    path->setText(QString::fromStdString(m_fixture->Path("nowhere.cfg")));
    {
        CBoxAnswerer boxes({QMessageBox::Ok});
        QVERIFY(!sheet->Apply());
        QCOMPARE(boxes.Texts().size(), 1);
    }
    QVERIFY(sheet->LastFault().contains(QStringLiteral("nowhere.cfg")));
    QCOMPARE(sheet->focusWidget(), static_cast<QWidget*>(path));
    QCOMPARE(GlobalSettings().tosserPath, m_fixture->Path("hpt.cfg"));
    QVERIFY(GlobalSettings().AreaCount() > 0);
    // An empty path: no tosser, no areas, and the area list says how to set one.
    path->clear();
    QVERIFY(sheet->Apply());
    QCOMPARE(GlobalSettings().AreaCount(), size_t(0));
    QCOMPARE(m_frame->ChildWnd()->Splitter()->EchoList()->RowCount(), 0);
    QCOMPARE(m_frame->ChildWnd()->Splitter()->MsgList()->Area(), nullptr);
}

void OptionsSheetTest::okWritesTheFileKeepingTheUsersLines()
{
    Start("; my own notes stay here\n[MyTool]\nColour=blue\n");
    // Edited by hand while the program runs: a comment, a section of the user's own, the tab size
    // (not touched in the sheet) and the margin (changed in the sheet afterwards).
    {
        platform::ProfileFile edit(m_fixture->Ini());
        QCOMPARE(int(edit.Load()), int(platform::ProfileFile::LoadStatus::Read));
        edit.WriteInt("Editor", "TabSize", 3);
        edit.WriteInt("Editor", "LineLen", 66);
        QVERIFY(edit.Save());
    }
    std::string text = testsupport::ReadFileBytes(m_fixture->Ini());
    text += "\n; the second note\n[OtherTool]\nSize=3\n";
    testsupport::WriteFileBytes(m_fixture->Ini(), text);

    std::unique_ptr<COptionsSheet> sheet = Sheet(COptionsSheet::kEditor);
    Child<QSpinBox>(sheet->EditorPage(), 1136)->setValue(72);
    sheet->ShowPage(COptionsSheet::kUser);
    Child<QLineEdit>(sheet->UserPage(), 1204)->setText(QStringLiteral("Second Name"));
    Child<QPushButton>(sheet->UserPage(), 1208)->click();
    sheet->accept();

    // Written at once, not only at exit.
    const std::string after = testsupport::ReadFileBytes(m_fixture->Ini());
    QVERIFY(after.find("; my own notes stay here") != std::string::npos);
    QVERIFY(after.find("; the second note") != std::string::npos);
    platform::ProfileFile ini(m_fixture->Ini());
    QCOMPARE(int(ini.Load()), int(platform::ProfileFile::LoadStatus::Read));
    QCOMPARE(ini.ReadString("MyTool", "Colour", ""), std::string("blue"));
    QCOMPARE(ini.ReadString("OtherTool", "Size", ""), std::string("3"));
    QCOMPARE(ini.ReadInt("Editor", "LineLen", 0), 72);
    QCOMPARE(ini.ReadInt("Editor", "TabSize", 0), 3);
    QCOMPARE(ini.ReadInt("UserInfo", "NNames", 0), 2);
    QCOMPARE(ini.ReadString("UserInfo", "Name2", ""), std::string("Second Name"));
    // No temporary file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(m_fixture->Dir()))
        QVERIFY2(entry.path().filename().string().find("lorvanta.ini.") == std::string::npos,
                 entry.path().c_str());
}

void OptionsSheetTest::aSettingsFileThatCannotBeWrittenIsSaid()
{
    Start();
    // Something not a file stands where the settings file was: nothing can be written there.
    std::filesystem::remove(m_fixture->Ini());
    std::filesystem::create_directories(m_fixture->Ini());
    std::unique_ptr<COptionsSheet> sheet = Sheet(COptionsSheet::kEditor);
    Child<QSpinBox>(sheet->EditorPage(), 1136)->setValue(61);
    CBoxAnswerer boxes({QMessageBox::Ok});
    QVERIFY(sheet->Apply());
    QCOMPARE(boxes.Texts().size(), 1);
    QVERIFY(boxes.Texts()[0].contains(QStringLiteral("не удалось записать")));
    QVERIFY(boxes.Texts()[0].contains(QString::fromStdString(m_fixture->Ini())));
    // The change holds in this session.
    QCOMPARE(GlobalSettings().editor.lineLen, 61);
    std::filesystem::remove(m_fixture->Ini());
}

void OptionsSheetTest::firstStartOffersTheConfigurationsFound()
{
    // A point without a tosser in its settings; its home holds a copy of a real HPT configuration.
    testsupport::TempDir program, home;
    std::filesystem::create_directories(home.File(".husky"));
    std::filesystem::copy_file(SharedData("configs/hpt/husky-hq/config"), home.File(".husky/config"));
    testsupport::WriteFileBytes(home.File("crashmail.prefs"), "SYSOP \"Test\"\n");
    testsupport::WriteFileBytes(program.File("lorvanta.ini"), "[UserInfo]\nNNames=1\nName1=Test\n");
    TTosserReadContext context;
    const size_t expected = ReadHptConfig(home.File(".husky/config"), context).areas.size();
    QVERIFY(expected > 100);

    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldFido = qgetenv("FIDOCONFIG");
    qputenv("HOME", QByteArray::fromStdString(home.Path()));
    qunsetenv("FIDOCONFIG");
    LoadProgramSettings(program.Path());
    GlobalDescriptionFill().Wait();
    m_frame = new CMainFrame;
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));

    // The main window opens the sheet on its areas page, which lists what it found.
    QString shown;
    int rows = 0;
    QString count;
    QString type;
    bool crashmailListed = false;
    WhenDialogShows([&](QWidget* dialog) {
        auto* sheet = qobject_cast<COptionsSheet*>(dialog);
        QVERIFY(sheet);
        QCOMPARE(sheet->Tabs()->currentIndex(), int(COptionsSheet::kAreas));
        QTreeWidget* list = sheet->AreasPage()->FoundList();
        rows = list->topLevelItemCount();
        // The machine's own /etc/husky/config, if it has one, stands before the home's.
        QTreeWidgetItem* ours = nullptr;
        for (int i = 0; i < rows; ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            crashmailListed = crashmailListed || item->text(0) == QStringLiteral("crashmail");
            if (item->text(1) == QString::fromStdString(home.File(".husky/config")))
                ours = item;
        }
        if (!ours) {
            sheet->reject();  // the comparisons below then say what was listed
            return;
        }
        shown = ours->text(1);
        count = ours->text(2);
        type = ours->text(0);
        const QString folder = QStringLiteral(LV_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        sheet->grab().save(folder + QStringLiteral("/settings-first-start.png"));
        // Choosing it fills the type and path; OK reads its areas.
        emit list->itemDoubleClicked(ours, 0);
        sheet->accept();
    });
    m_frame->OfferTosserSetup();
    qputenv("HOME", oldHome);
    if (!oldFido.isEmpty())
        qputenv("FIDOCONFIG", oldFido);

    QCOMPARE(rows, 2 + (QFileInfo::exists(QStringLiteral("/etc/husky/config")) ? 1 : 0));
    QCOMPARE(shown, QString::fromStdString(home.File(".husky/config")));
    QCOMPARE(type, QStringLiteral("HPT"));
    QCOMPARE(count, QString::number(expected));
    QVERIFY(crashmailListed);
    QCOMPARE(GlobalSettings().tosserType, 2);
    QCOMPARE(GlobalSettings().tosserPath, home.File(".husky/config"));
    QCOMPARE(GlobalSettings().AreaCount(), expected);
    QCOMPARE(m_frame->ChildWnd()->Splitter()->EchoList()->RowCount(), int(expected));
    // With a tosser set, no offer comes.
    m_frame->OfferTosserSetup();

    // Nothing found: the page says how to point at a configuration.
    testsupport::TempDir empty;
    std::unique_ptr<COptionsSheet> sheet = Sheet(COptionsSheet::kAreas);
    TTosserSearchPlaces nowhere;
    nowhere.home = empty.Path();
    nowhere.etcHusky = empty.File("none");
    sheet->AreasPage()->FindConfigs(nowhere);
    QVERIFY(sheet->AreasPage()->Found().empty());
    QVERIFY(sheet->AreasPage()->FoundNote()->text().contains(QStringLiteral("«...»")));
    sheet.reset();
    CloseMainWindow(m_frame);
}

QTEST_MAIN(OptionsSheetTest)
#include "OptionsSheetTest.moc"
