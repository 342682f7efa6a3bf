// The media player whose current song the tearline macro "winamp" names. The core knows only this
// interface; the program plugs in the implementation that asks the players of the desktop session,
// and tests plug in a fake.
#pragma once

#include <optional>
#include <string>

/// Play state as the song text reports it. The numbers are the player protocol's own.
enum class TPlayState {
    Stopped = 0,
    Playing = 1,
    Paused = 3,
};

/// What a running player reports.
struct TMediaPlayerState {
    /// The title of the current entry, UTF-8 ("artist - title", or the title alone); nullopt when
    /// the player runs but its title could not be read.
    std::optional<std::string> title;
    TPlayState state = TPlayState::Stopped;
};

class TMediaPlayerInfo {
public:
    virtual ~TMediaPlayerInfo() = default;
    /// The player's present state; nullopt when no player is running.
    virtual std::optional<TMediaPlayerState> Current() = 0;
};
