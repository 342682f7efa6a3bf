// Driving modal windows from a test: a dialog or message box runs its own event loop inside the
// call that opens it, so the test arranges beforehand what to do once it is up.
#pragma once

#include <functional>

class QObject;
class QWidget;

namespace apptest {

/// Runs `act` on the next modal window other than `notThis` to come up (polled every 10 ms from
/// the event loop that runs meanwhile). The poll belongs to `context`.
void OnNextModal(QObject* context, std::function<void(QWidget*)> act, QWidget* notThis = nullptr);

}  // namespace apptest
