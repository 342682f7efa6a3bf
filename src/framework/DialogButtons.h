// The button row most dialogs end with.
#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace framework {

/// "OK" (id1, the default button) and "Отмена" (id2) under `dialog`, wired to its accept and
/// reject (virtual, so a dialog's own accept runs).
QDialogButtonBox* OkCancelButtons(QDialog* dialog);
/// The OK button of a row made above.
QPushButton* OkButton(QDialogButtonBox* buttons);

}  // namespace framework
