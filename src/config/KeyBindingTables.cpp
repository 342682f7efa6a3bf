// The built-in key bindings, their settings-file entries, menu key texts and key matching.

#include "config/KeyBindingTables.h"

#include <algorithm>

#include "config/VirtualKeys.h"

// Each entry: the action's name (CP1251), then vk, modifiers and command id. The comments give the
// name and the key as the menus show them.
const std::array<TKeyAction, kMainKeyCount> kMainKeyActions = {{
    // Сообщение - Новое: Ins
    {"\xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 - \xCD\xEE\xE2\xEE\xE5", {0x2D, 8, 32774}},
    // Сообщение - Ответ: Q
    {"\xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 - \xCE\xF2\xE2\xE5\xF2", {0x51, 0, 32775}},
    // Сообщение - Ответ в другую область: no key
    {"\xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 - \xCE\xF2\xE2\xE5\xF2 \xE2 \xE4\xF0\xF3\xE3\xF3\xFE \xEE\xE1\xEB\xE0\xF1\xF2\xFC", {0x00, 0, 32776}},
    // Сообщение - Прочитанное: no key
    {"\xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 - \xCF\xF0\xEE\xF7\xE8\xF2\xE0\xED\xED\xEE\xE5", {0x00, 0, 32895}},
    // Команды - Удалить: Del
    {"\xCA\xEE\xEC\xE0\xED\xE4\xFB - \xD3\xE4\xE0\xEB\xE8\xF2\xFC", {0x2E, 8, 32777}},
    // Команды - Копировать: C
    {"\xCA\xEE\xEC\xE0\xED\xE4\xFB - \xCA\xEE\xEF\xE8\xF0\xEE\xE2\xE0\xF2\xFC", {0x43, 0, 32778}},
    // Команды - Переслать: F
    {"\xCA\xEE\xEC\xE0\xED\xE4\xFB - \xCF\xE5\xF0\xE5\xF1\xEB\xE0\xF2\xFC", {0x46, 0, 32782}},
    // Команды - Переместить: M
    {"\xCA\xEE\xEC\xE0\xED\xE4\xFB - \xCF\xE5\xF0\xE5\xEC\xE5\xF1\xF2\xE8\xF2\xFC", {0x4D, 0, 32780}},
    // Команды - Перейти к...: Ctrl+G
    {"\xCA\xEE\xEC\xE0\xED\xE4\xFB - \xCF\xE5\xF0\xE5\xE9\xF2\xE8 \xEA...", {0x47, 2, 32900}},
    // Вид - Инструменты: no key
    {"\xC2\xE8\xE4 - \xC8\xED\xF1\xF2\xF0\xF3\xEC\xE5\xED\xF2\xFB", {0x00, 0, 59392}},
    // Вид - Клуджи: K
    {"\xC2\xE8\xE4 - \xCA\xEB\xF3\xE4\xE6\xE8", {0x4B, 0, 32771}},
    // Вид - Скрытые строки: no key
    {"\xC2\xE8\xE4 - \xD1\xEA\xF0\xFB\xF2\xFB\xE5 \xF1\xF2\xF0\xEE\xEA\xE8", {0x00, 0, 32772}},
    // Вид - Табуляции и пробелы: no key
    {"\xC2\xE8\xE4 - \xD2\xE0\xE1\xF3\xEB\xFF\xF6\xE8\xE8 \xE8 \xEF\xF0\xEE\xE1\xE5\xEB\xFB", {0x00, 0, 32892}},
    // Вид - Нодлист: no key
    {"\xC2\xE8\xE4 - \xCD\xEE\xE4\xEB\xE8\xF1\xF2", {0x00, 0, 32807}},
    // Вид - Цепочка ответов: 3, modifier 16: no key press makes it
    {"\xC2\xE8\xE4 - \xD6\xE5\xEF\xEE\xF7\xEA\xE0 \xEE\xF2\xE2\xE5\xF2\xEE\xE2", {0x33, 16, 32835}},
    // Вид - Настройка: Alt+F7
    {"\xC2\xE8\xE4 - \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE0", {0x76, 4, 32808}},
    // Вид - Состояние: no key
    {"\xC2\xE8\xE4 - \xD1\xEE\xF1\xF2\xEE\xFF\xED\xE8\xE5", {0x00, 0, 59393}},
    // Сервис - Поиск: Ctrl+F
    {"\xD1\xE5\xF0\xE2\xE8\xF1 - \xCF\xEE\xE8\xF1\xEA", {0x46, 2, 32817}},
    // Сервис - Экспорт в файл: W
    {"\xD1\xE5\xF0\xE2\xE8\xF1 - \xDD\xEA\xF1\xEF\xEE\xF0\xF2 \xE2 \xF4\xE0\xE9\xEB", {0x57, 0, 32815}},
    // Сервис - Экспорт в БД: no key
    {"\xD1\xE5\xF0\xE2\xE8\xF1 - \xDD\xEA\xF1\xEF\xEE\xF0\xF2 \xE2 \xC1\xC4", {0x00, 0, 32839}},
    // Сервис - Пересканировать области: no key
    {"\xD1\xE5\xF0\xE2\xE8\xF1 - \xCF\xE5\xF0\xE5\xF1\xEA\xE0\xED\xE8\xF0\xEE\xE2\xE0\xF2\xFC \xEE\xE1\xEB\xE0\xF1\xF2\xE8", {0x00, 0, 32893}},
}};

const std::array<TKeyAction, kNavigationKeyCount> kNavigationKeyActions = {{
    // Предыдущее сообщение в цепочке: Ctrl+Left
    {"\xCF\xF0\xE5\xE4\xFB\xE4\xF3\xF9\xE5\xE5 \xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 \xE2 \xF6\xE5\xEF\xEE\xF7\xEA\xE5", {0x25, 10, 130}},
    // Следующее сообщение в цепочке: Ctrl+Right
    {"\xD1\xEB\xE5\xE4\xF3\xFE\xF9\xE5\xE5 \xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 \xE2 \xF6\xE5\xEF\xEE\xF7\xEA\xE5", {0x27, 10, 131}},
    // Предыдущее сообщение: Up
    {"\xCF\xF0\xE5\xE4\xFB\xE4\xF3\xF9\xE5\xE5 \xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5", {0x26, 8, 32896}},
    // Следующее сообщение: Down
    {"\xD1\xEB\xE5\xE4\xF3\xFE\xF9\xE5\xE5 \xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5", {0x28, 8, 32897}},
    // Сообщение на страницу вверх: PgUp
    {"\xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 \xED\xE0 \xF1\xF2\xF0\xE0\xED\xE8\xF6\xF3 \xE2\xE2\xE5\xF0\xF5", {0x21, 8, 118}},
    // Сообщение на страницу вниз: PgDn
    {"\xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 \xED\xE0 \xF1\xF2\xF0\xE0\xED\xE8\xF6\xF3 \xE2\xED\xE8\xE7", {0x22, 8, 119}},
    // Первое сообщение: Home
    {"\xCF\xE5\xF0\xE2\xEE\xE5 \xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5", {0x24, 8, 124}},
    // Последнее сообщение: End
    {"\xCF\xEE\xF1\xEB\xE5\xE4\xED\xE5\xE5 \xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5", {0x23, 8, 125}},
    // Прокрутка текста вверх: Ctrl+Up
    {"\xCF\xF0\xEE\xEA\xF0\xF3\xF2\xEA\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xE2\xE2\xE5\xF0\xF5", {0x26, 10, 32898}},
    // Прокрутка текста вниз: Ctrl+Down
    {"\xCF\xF0\xEE\xEA\xF0\xF3\xF2\xEA\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xE2\xED\xE8\xE7", {0x28, 10, 32899}},
    // Прокрутка текста вверх на страницу: Ctrl+PgUp
    {"\xCF\xF0\xEE\xEA\xF0\xF3\xF2\xEA\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xE2\xE2\xE5\xF0\xF5 \xED\xE0 \xF1\xF2\xF0\xE0\xED\xE8\xF6\xF3", {0x21, 10, 120}},
    // Прокрутка текста вниз на страницу: Ctrl+PgDn
    {"\xCF\xF0\xEE\xEA\xF0\xF3\xF2\xEA\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xE2\xED\xE8\xE7 \xED\xE0 \xF1\xF2\xF0\xE0\xED\xE8\xF6\xF3", {0x22, 10, 121}},
    // Начало текста: Ctrl+Home
    {"\xCD\xE0\xF7\xE0\xEB\xEE \xF2\xE5\xEA\xF1\xF2\xE0", {0x24, 10, 126}},
    // Конец текста: Ctrl+End
    {"\xCA\xEE\xED\xE5\xF6 \xF2\xE5\xEA\xF1\xF2\xE0", {0x23, 10, 127}},
    // Предыдущая область: Ctrl+Sh+Up
    {"\xCF\xF0\xE5\xE4\xFB\xE4\xF3\xF9\xE0\xFF \xEE\xE1\xEB\xE0\xF1\xF2\xFC", {0x26, 11, 32901}},
    // Следующая область: Ctrl+Sh+Down
    {"\xD1\xEB\xE5\xE4\xF3\xFE\xF9\xE0\xFF \xEE\xE1\xEB\xE0\xF1\xF2\xFC", {0x28, 11, 32902}},
    // Предыдущая область на страницу: Ctrl+Sh+PgUp
    {"\xCF\xF0\xE5\xE4\xFB\xE4\xF3\xF9\xE0\xFF \xEE\xE1\xEB\xE0\xF1\xF2\xFC \xED\xE0 \xF1\xF2\xF0\xE0\xED\xE8\xF6\xF3", {0x21, 11, 122}},
    // Следующая область на страницу: Ctrl+Sh+PgDn
    {"\xD1\xEB\xE5\xE4\xF3\xFE\xF9\xE0\xFF \xEE\xE1\xEB\xE0\xF1\xF2\xFC \xED\xE0 \xF1\xF2\xF0\xE0\xED\xE8\xF6\xF3", {0x22, 11, 123}},
    // Первая область: Ctrl+Sh+Home
    {"\xCF\xE5\xF0\xE2\xE0\xFF \xEE\xE1\xEB\xE0\xF1\xF2\xFC", {0x24, 11, 128}},
    // Последняя область: Ctrl+Sh+End
    {"\xCF\xEE\xF1\xEB\xE5\xE4\xED\xFF\xFF \xEE\xE1\xEB\xE0\xF1\xF2\xFC", {0x23, 11, 129}},
}};

const std::array<TKeyAction, kEditorKeyCount> kEditorKeyActions = {{
    // Сообщение - Сохранить: F2
    {"\xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 - \xD1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC", {0x71, 0, 32785}},
    // Сообщение - Послать также: no key
    {"\xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 - \xCF\xEE\xF1\xEB\xE0\xF2\xFC \xF2\xE0\xEA\xE6\xE5", {0x00, 0, 32821}},
    // Сообщение - Выход: Esc
    {"\xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 - \xC2\xFB\xF5\xEE\xE4", {0x1B, 8, 32786}},
    // Вид - Инструменты: no key
    {"\xC2\xE8\xE4 - \xC8\xED\xF1\xF2\xF0\xF3\xEC\xE5\xED\xF2\xFB", {0x00, 0, 59392}},
    // Правка - Отменить: Ctrl+Z
    {"\xCF\xF0\xE0\xE2\xEA\xE0 - \xCE\xF2\xEC\xE5\xED\xE8\xF2\xFC", {0x5A, 2, 57643}},
    // Правка - Повторить: Ctrl+Sh+Z
    {"\xCF\xF0\xE0\xE2\xEA\xE0 - \xCF\xEE\xE2\xF2\xEE\xF0\xE8\xF2\xFC", {0x5A, 3, 57644}},
    // Правка - Копировать: Ctrl+Ins
    {"\xCF\xF0\xE0\xE2\xEA\xE0 - \xCA\xEE\xEF\xE8\xF0\xEE\xE2\xE0\xF2\xFC", {0x2D, 2, 57634}},
    // Правка - Вставить: Sh+Ins
    {"\xCF\xF0\xE0\xE2\xEA\xE0 - \xC2\xF1\xF2\xE0\xE2\xE8\xF2\xFC", {0x2D, 1, 57637}},
    // Правка - Вырезать: Sh+Del
    {"\xCF\xF0\xE0\xE2\xEA\xE0 - \xC2\xFB\xF0\xE5\xE7\xE0\xF2\xFC", {0x2E, 1, 57635}},
    // Правка - Выделить всё: Ctrl+A
    {"\xCF\xF0\xE0\xE2\xEA\xE0 - \xC2\xFB\xE4\xE5\xEB\xE8\xF2\xFC \xE2\xF1\xB8", {0x41, 2, 57642}},
    // Поиск - Найти: Ctrl+F
    {"\xCF\xEE\xE8\xF1\xEA - \xCD\xE0\xE9\xF2\xE8", {0x46, 2, 57636}},
    // Поиск - Найти далее: F3
    {"\xCF\xEE\xE8\xF1\xEA - \xCD\xE0\xE9\xF2\xE8 \xE4\xE0\xEB\xE5\xE5", {0x72, 0, 57640}},
    // Поиск - Заменить: Ctrl+R
    {"\xCF\xEE\xE8\xF1\xEA - \xC7\xE0\xEC\xE5\xED\xE8\xF2\xFC", {0x52, 2, 57641}},
    // Поиск - В нодлисте: Ctrl+N
    {"\xCF\xEE\xE8\xF1\xEA - \xC2 \xED\xEE\xE4\xEB\xE8\xF1\xF2\xE5", {0x4E, 2, 32806}},
}};

namespace {

template <size_t N>
void CopyBindings(const std::array<TKeyAction, N>& actions, TKeyBinding* out)
{
    for (size_t i = 0; i < N; ++i)
        out[i] = actions[i].binding;
}

}  // namespace

std::array<TKeyBinding, kKeyBindingCount> DefaultKeyBindings()
{
    std::array<TKeyBinding, kKeyBindingCount> keys{};
    CopyBindings(kMainKeyActions, keys.data() + kMainKeysFirst);
    CopyBindings(kNavigationKeyActions, keys.data() + kNavigationKeysFirst);
    CopyBindings(kEditorKeyActions, keys.data() + kEditorKeysFirst);
    return keys;
}

std::string KeyBindingKey(const TKeyBinding& binding) { return "Key" + std::to_string(binding.command); }

void ReadBindings(const platform::ProfileFile& file, std::span<TKeyBinding> table,
                  std::span<const TKeyBinding> defaults, std::string_view section)
{
    const size_t n = std::min(table.size(), defaults.size());
    for (size_t i = 0; i < n; ++i) {
        const TKeyBinding def = defaults[i];
        const int value = file.ReadInt(section, KeyBindingKey(def), -1);
        if (value == -1) {
            table[i] = def;
            continue;
        }
        const auto bits = static_cast<uint32_t>(value);
        table[i].vk = static_cast<uint16_t>(bits & 0xFFFF);
        table[i].modifiers = static_cast<uint16_t>(bits >> 16);
        table[i].command = def.command;
    }
}

void WriteBindings(platform::ProfileFile& file, std::span<const TKeyBinding> table, std::string_view section)
{
    for (const TKeyBinding& b : table) {
        const uint32_t value = uint32_t(b.vk) + 65536u * uint32_t(b.modifiers);
        file.WriteString(section, KeyBindingKey(b), std::to_string(value));
    }
}

std::array<TKeyBinding, kKeyBindingCount> LoadKeyBindings(const platform::ProfileFile& file)
{
    const std::array<TKeyBinding, kKeyBindingCount> defaults = DefaultKeyBindings();
    std::array<TKeyBinding, kKeyBindingCount> keys = defaults;
    std::span<TKeyBinding> all(keys);
    std::span<const TKeyBinding> def(defaults);
    ReadBindings(file, all.subspan(kMainKeysFirst, kMainKeyCount), def.subspan(kMainKeysFirst, kMainKeyCount),
                 "Keys");
    ReadBindings(file, all.subspan(kNavigationKeysFirst, kNavigationKeyCount),
                 def.subspan(kNavigationKeysFirst, kNavigationKeyCount), "Keys");
    std::span<TKeyBinding> editor = all.subspan(kEditorKeysFirst, kEditorKeyCount);
    ReadBindings(file, editor, def.subspan(kEditorKeysFirst, kEditorKeyCount), "EditKeys");
    ReadBindings(file, editor, editor, "Keys");
    return keys;
}

void SaveKeyBindings(platform::ProfileFile& file, const std::array<TKeyBinding, kKeyBindingCount>& keys)
{
    std::span<const TKeyBinding> all(keys);
    WriteBindings(file, all.subspan(kMainKeysFirst, kMainKeyCount), "Keys");
    WriteBindings(file, all.subspan(kEditorKeysFirst, kEditorKeyCount), "Keys");
    WriteBindings(file, all.subspan(kNavigationKeysFirst, kNavigationKeyCount), "Keys");
}

std::string KeyText(const TKeyBinding& binding)
{
    if (binding.vk == 0)
        return {};
    std::string text = "\t";
    if (binding.modifiers & kKeyAlt)
        text += "Alt+";
    if (binding.modifiers & kKeyCtrl)
        text += "Ctrl+";
    if (binding.modifiers & kKeyShift)
        text += "Sh+";
    return text + VirtualKeyName(binding.vk);
}

std::string MenuTextWithKey(const std::string& menuText, const TKeyBinding& binding)
{
    return menuText.substr(0, menuText.find('\t')) + KeyText(binding);
}

std::optional<uint16_t> DispatchKey(uint16_t vk, uint16_t pressed, std::span<const TKeyBinding> table)
{
    if (vk == 0)
        return std::nullopt;
    for (const TKeyBinding& b : table)
        if (b.vk == vk && (b.modifiers == pressed || b.modifiers == pressed + kKeyExtended))
            return b.command;
    return std::nullopt;
}
