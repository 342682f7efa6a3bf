// The attributes dialog of the editor: one check box per message attribute. It edits a copy of
// the attribute word; bits it has no box for stay as they were.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;

/// One box of the dialog: its control id, caption (UTF-8) and the attribute bit it stands for.
struct TAttrBox {
    int id;
    const char* caption;
    uint32_t bit;
};
/// The boxes in the order they are applied.
extern const std::array<TAttrBox, 17> kAttrBoxes;

class CAttrsDialog : public QDialog {
    Q_OBJECT
public:
    /// A dialog over `attributes`; each box is checked when its bit is set.
    CAttrsDialog(uint32_t attributes, QWidget* parent = nullptr);

    /// The word as the boxes leave it: each checked box sets its bit, each clear box clears it;
    /// other bits are those given.
    uint32_t Attributes() const;
    QCheckBox* Box(int id) const;

private:
    uint32_t m_attributes;
    std::array<QCheckBox*, 17> m_boxes{};
};
