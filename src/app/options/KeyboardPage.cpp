// The keyboard page.

#include "app/options/KeyboardPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "app/CommandIds.h"
#include "app/options/HotKeyEdit.h"
#include "config/KeyBindingTables.h"
#include "config/Settings.h"
#include "framework/WidgetText.h"

namespace {

struct TGroupSpec {
    const char16_t* title;
    int actionsId;
    int hotKeyId;
    int first;
    int count;
};

// In the page's order: main, editor, navigation.
constexpr TGroupSpec kSpecs[3] = {
    {u"Основные", 1191, 1192, kMainKeysFirst, kMainKeyCount},
    {u"Редактор", 1146, 1147, kEditorKeysFirst, kEditorKeyCount},
    {u"Навигация", 1148, 1149, kNavigationKeysFirst, kNavigationKeyCount},
};

const char* ActionName(int keyIndex)
{
    if (keyIndex < kNavigationKeysFirst)
        return kMainKeyActions[size_t(keyIndex - kMainKeysFirst)].name;
    if (keyIndex < kEditorKeysFirst)
        return kNavigationKeyActions[size_t(keyIndex - kNavigationKeysFirst)].name;
    return kEditorKeyActions[size_t(keyIndex - kEditorKeysFirst)].name;
}

// A key a press can produce: bit 16 and above never come from the keyboard.
bool Reachable(const TKeyBinding& b) { return b.vk != 0 && (b.modifiers & ~0xFu) == 0; }

bool SameKey(const TKeyBinding& a, const TKeyBinding& b)
{
    // A press matches an entry with or without the extended bit.
    return a.vk == b.vk && (a.modifiers & 7) == (b.modifiers & 7);
}

}  // namespace

CKbdOptsPage::CKbdOptsPage(QWidget* parent) : COptionsPage(QStringLiteral("Клавиатура"), 306, parent)
{
    auto* v = new QVBoxLayout(this);
    for (size_t t = 0; t < 3; ++t) {
        const TGroupSpec& spec = kSpecs[t];
        TGroup& g = m_groups[t];
        g.first = spec.first;
        g.count = spec.count;
        auto* box = new QGroupBox(QString::fromUtf16(spec.title), this);
        auto* gl = new QGridLayout(box);
        g.actions = new QComboBox(box);
        g.actions->setObjectName(QStringLiteral("id%1").arg(spec.actionsId));
        MarkSelector(g.actions);
        for (int i = 0; i < spec.count; ++i)
            g.actions->addItem(framework::FromAnsi(ActionName(spec.first + i)));
        g.hotKey = new CHotKeyEdit(box);
        g.hotKey->setObjectName(QStringLiteral("id%1").arg(spec.hotKeyId));
        gl->addWidget(new QLabel(QStringLiteral("Действие:"), box), 0, 0);
        gl->addWidget(g.actions, 0, 1);
        gl->addWidget(new QLabel(QStringLiteral("Клавиша:"), box), 1, 0);
        gl->addWidget(g.hotKey, 1, 1);
        gl->setColumnStretch(1, 1);
        v->addWidget(box);
        TGroup* gp = &g;
        connect(g.actions, &QComboBox::activated, this, [this, gp](int i) { Show(*gp, i); });
        connect(g.hotKey, &CHotKeyEdit::keyRecorded, this, [this, gp] {
            StoreKey(*gp);
            SetModified(true);
        });
    }
    auto* note = new QLabel(QStringLiteral("Щёлкните поле «Клавиша» и нажмите нужное сочетание; Backspace убирает клавишу."),
                            this);
    note->setWordWrap(true);
    v->addWidget(note);
    v->addStretch(1);
}

void CKbdOptsPage::StoreKey(TGroup& g)
{
    if (g.current < 0)
        return;
    TKeyBinding& b = m_keys[size_t(g.first + g.current)];
    const TKeyBinding shown = g.hotKey->Key();
    b.vk = shown.vk;
    b.modifiers = shown.modifiers;
}

void CKbdOptsPage::Show(TGroup& g, int index)
{
    StoreKey(g);
    g.current = index;
    g.actions->setCurrentIndex(index);
    const TKeyBinding& b = m_keys[size_t(g.first + index)];
    g.hotKey->SetKey(b.vk, b.modifiers);
}

void CKbdOptsPage::Fill(const TSettings& settings)
{
    m_keys = m_stored = settings.keys;
    for (TGroup& g : m_groups) {
        g.current = -1;
        Show(g, 0);
    }
}

std::optional<TPageFault> CKbdOptsPage::Validate()
{
    for (TGroup& g : m_groups)
        StoreKey(g);
    // The main window tries the main and the navigation table, the editor its own: within each
    // of these sets a key bound twice would leave one of its actions without it.
    const auto check = [&](int first, int end) -> std::optional<TPageFault> {
        for (int i = first; i < end; ++i) {
            for (int j = first; j < i; ++j) {
                if (!Reachable(m_keys[size_t(i)]) || !Reachable(m_keys[size_t(j)]) || !SameKey(m_keys[size_t(i)], m_keys[size_t(j)]))
                    continue;
                // Show the entry the user changed here, when one of the two was.
                const auto changed = [&](int k) {
                    return m_keys[size_t(k)].vk != m_stored[size_t(k)].vk ||
                           m_keys[size_t(k)].modifiers != m_stored[size_t(k)].modifiers;
                };
                const int shown = changed(j) && !changed(i) ? j : i;
                for (TGroup& g : m_groups) {
                    if (shown >= g.first && shown < g.first + g.count) {
                        Show(g, shown - g.first);
                        const TKeyBinding& b = m_keys[size_t(shown)];
                        return TPageFault{g.hotKey, QStringLiteral("Клавиша %1 назначена дважды: «%2» и «%3». "
                                                                   "Назначьте одному из них другую.")
                                                        .arg(CHotKeyEdit::KeyName(b.vk, b.modifiers),
                                                             framework::FromAnsi(ActionName(std::min(i, j))),
                                                             framework::FromAnsi(ActionName(std::max(i, j))))};
                    }
                }
            }
        }
        return std::nullopt;
    };
    if (std::optional<TPageFault> f = check(kMainKeysFirst, kEditorKeysFirst))
        return f;
    return check(kEditorKeysFirst, kKeyBindingCount);
}

TSettingsChange CKbdOptsPage::Store(TSettings& settings)
{
    for (TGroup& g : m_groups)
        StoreKey(g);
    unsigned flags = 0;
    const auto differs = [&](int first, int count) {
        for (int i = first; i < first + count; ++i)
            if (m_keys[size_t(i)].vk != settings.keys[size_t(i)].vk ||
                m_keys[size_t(i)].modifiers != settings.keys[size_t(i)].modifiers)
                return true;
        return false;
    };
    if (differs(kMainKeysFirst, kMainKeyCount))
        flags |= 1;
    if (differs(kEditorKeysFirst, kEditorKeyCount))
        flags |= 2;
    if (differs(kNavigationKeysFirst, kNavigationKeyCount))
        flags |= 4;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        settings.keys[i].vk = m_keys[i].vk;
        settings.keys[i].modifiers = m_keys[i].modifiers;
    }
    return {settings_kind::kKeyboard, flags};
}
