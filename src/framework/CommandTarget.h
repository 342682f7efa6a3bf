// Commands by number. Every menu item, tool-bar button and key binding sends a numeric command
// id (the ids are stored with the key bindings in the settings file). A command travels along a
// routing chain of command targets; the first target that knows the id handles it. Before a menu
// opens, and on idle for the tool bar, the same chain is asked for each id's state.
#pragma once

namespace framework {

/// The state a command shows in menus and tool bars.
struct TCmdUI {
    unsigned id = 0;
    bool enabled = true;
    bool checkable = false;  ///< set by a handler that draws a check mark or radio mark
    bool checked = false;
    bool radio = false;      ///< the mark is a radio mark (one of a group)

    void SetCheck(bool on)
    {
        checkable = true;
        checked = on;
    }
    void SetRadio(bool on)
    {
        checkable = true;
        radio = true;
        checked = on;
    }
};

/// A window or handler on a routing chain.
class CCommandTarget {
public:
    virtual ~CCommandTarget() = default;
    /// Carries out command `id`; true when this target handled it (the chain stops there).
    virtual bool OnCommand(unsigned id);
    /// Fills the state of `ui.id`; true when this target owns the command.
    virtual bool OnUpdateCommand(TCmdUI& ui);

    /// The state of command `id` as this target's chain reports it; disabled when no target knows it.
    TCmdUI CommandState(unsigned id);
    /// Sends command `id` along the chain, unless its update handler disables it (or no target
    /// knows it). True when a target carried it out.
    bool SendCommand(unsigned id);
};

}  // namespace framework
