// Paints the lines of a text view: one text line and its wrapped rows at a time, in the colours of
// the line's colour blocks, with the selection, the tab and space marks and the fill right of the
// text. It knows no buffer, no caret and no events: the view hands it everything one line needs in
// a TLinePaint and owns the decision of what to paint where.
//
// Cells. Every character takes one cell of the font's character width (a wide East Asian one
// two), so that a column of the layout is a fixed x; the bytes of a stretch become characters through the view's mapping from
// bytes to drawn characters, which the job carries.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "textedit/LineColours.h"
#include "textedit/TextWrap.h"

class QPainter;

/// Everything needed to paint one non-empty line.
struct TLinePaint {
    const char* text = nullptr;
    int length = 0;
    const std::vector<TColourBlock>* blocks = nullptr;  ///< at least one, the first at 0
    const std::vector<int>* breaks = nullptr;           ///< row starts after the first; may be null
    int selStart = 0;       ///< selected bytes of the line: [selStart, selEnd)
    int selEnd = 0;
    bool endSelected = false;  ///< the line's end lies inside the selection
    std::optional<QColor> background;   ///< overrides class Background
    std::optional<QColor> textColour;   ///< overrides the block classes' colours
    bool drawWhitespace = false;        ///< fill right of the text with the background, not Void
    TTabLayout tabs;
    const TLineChars* chars = nullptr;
    int horizontalOffset = 0;           ///< first visible column
    uint32_t boldClasses = 0;           ///< bit n: class n is drawn bold
    uint32_t italicClasses = 0;
    std::function<QString(std::string_view)> toDisplay;  ///< bytes to drawn characters
};

class TextRenderer {
public:
    TextRenderer();

    void SetColours(const std::array<QColor, kColourClassCount>& colours) { m_colours = colours; }
    const QColor& Colour(ColourClass cls) const { return m_colours[size_t(cls)]; }
    /// Takes the normal font; the bold and italic forms are made from it when first needed.
    void SetFont(const QFont& font);
    const QFont& Font() const { return m_fonts[0]; }
    /// Width of one cell and height of one row, from the extent of "X" in the normal font.
    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }

    /// Paints a line whose first row's top left corner is `lineRect`'s; rows outside `clip` are
    /// skipped. A null `job.text` or a zero length paints an empty line.
    void PaintLine(QPainter& painter, const QRect& lineRect, const QRect& clip, const TLinePaint& job);
    /// Fills the space below the last line.
    void PaintVoid(QPainter& painter, const QRect& rect);

private:
    const QFont& FontFor(ColourClass cls, const TLinePaint& job);
    int PaintRow(QPainter& painter, const QRect& rowRect, int left, const TLinePaint& job, int rowStart,
                 int rowEnd, int rowStartColumn, bool lastRow);
    int PaintPart(QPainter& painter, const QRect& rowRect, int left, const TLinePaint& job, int from,
                  int to, int column, int rowStartColumn, const QColor& background, const QColor& text,
                  ColourClass cls);
    int CellWidth(const TLinePaint& job, int i, int column) const;
    void PaintCharacters(QPainter& painter, int baseline, int left, const TLinePaint& job, int from, int to,
                         int column, int rowStartColumn);

    std::array<QColor, kColourClassCount> m_colours;
    std::array<QFont, 4> m_fonts;  // normal, bold, italic, bold italic
    std::array<bool, 4> m_fontMade{};
    int m_charWidth = 1;
    int m_lineHeight = 1;
    int m_ascent = 0;
    std::string m_bytes;  // scratch for the drawn bytes of one stretch
};
