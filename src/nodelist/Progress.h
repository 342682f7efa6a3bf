// What a long nodelist operation reports to while it runs: a progress range and position, and
// whether the window showing them still exists. Closing that window is how the user cancels, so
// every operation that takes one polls `Alive()` and stops at its next line or record.
#pragma once

#include <string>

namespace nodelist {

class TProgressControl {
public:
    virtual ~TProgressControl() = default;
    /// False once the user closed the progress window; the operation then stops.
    virtual bool Alive() = 0;
    virtual void SetRange(int low, int high) = 0;
    virtual void SetPos(int pos) = 0;
};

/// The wait window of a whole compile run: a progress bar plus a status line, room for an error
/// message, and closing with OK at the end.
class TCompileMonitor : public TProgressControl {
public:
    virtual void SetStatus(const std::string& text) = 0;
    /// A message the user must see (a message box in the program, a line on stderr in the tool).
    virtual void ShowError(const std::string& text) = 0;
    /// The run has ended without being cancelled: close the window with OK.
    virtual void Finish() = 0;
};

}  // namespace nodelist
