// A colour well: a button that shows a colour and opens the system's colour chooser when pressed.
// Colours are COLORREF numbers (0x00BBGGRR), as the settings keep them.
#pragma once

#include <QPushButton>
#include <cstdint>

namespace framework {

/// 0x00BBGGRR to a colour and back.
QColor ColorOfRef(uint32_t ref);
uint32_t RefOfColor(const QColor& color);

class CColorWell : public QPushButton {
    Q_OBJECT
public:
    explicit CColorWell(QWidget* parent = nullptr);

    uint32_t Color() const { return m_color; }
    /// Shows `color`; emits nothing.
    void SetColor(uint32_t color);
    /// Opens the chooser; a colour chosen is shown and reported.
    void Choose();

signals:
    void colorChanged(uint32_t color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t m_color = 0;
};

}  // namespace framework
