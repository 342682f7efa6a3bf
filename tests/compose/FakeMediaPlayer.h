// A media player for tests: reports whatever state the test sets, or no player at all.
#pragma once

#include <optional>

#include "compose/MediaPlayer.h"

class FakeMediaPlayer final : public TMediaPlayerInfo {
public:
    std::optional<TMediaPlayerState> Current() override
    {
        ++calls;
        return state;
    }

    std::optional<TMediaPlayerState> state;  ///< nullopt: no player runs
    int calls = 0;
};
