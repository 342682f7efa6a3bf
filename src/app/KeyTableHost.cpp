// Walking the key-table hosts and matching the settings record's tables.

#include "app/KeyTableHost.h"

#include <span>

#include "config/KeyBindingTables.h"
#include "config/Settings.h"

std::optional<uint16_t> RouteKey(const QWidget* target, const QWidget* top, uint16_t vk, uint16_t mods)
{
    for (const QWidget* w = target; w; w = w->parentWidget()) {
        if (const auto* host = dynamic_cast<const IKeyTableHost*>(w)) {
            if (w == target && host->KeepsKey(vk, mods))
                return std::nullopt;
            if (std::optional<uint16_t> command = host->TranslateKey(vk, mods, target))
                return command;
        }
        if (w == top)
            break;
    }
    return std::nullopt;
}

std::optional<uint16_t> MatchMainKeys(uint16_t vk, uint16_t mods)
{
    const auto& keys = GlobalSettings().keys;
    return DispatchKey(vk, mods, std::span<const TKeyBinding>(keys.data() + kMainKeysFirst, kMainKeyCount));
}

std::optional<uint16_t> MatchNavigationKeys(uint16_t vk, uint16_t mods)
{
    const auto& keys = GlobalSettings().keys;
    return DispatchKey(vk, mods,
                       std::span<const TKeyBinding>(keys.data() + kNavigationKeysFirst, kNavigationKeyCount));
}
