/*
 * Restyles a parsed document block by block. For each block a style is chosen from its heading
 * level, list or margins; the margins and line height go on the block, then size, weight and
 * colour on each of its text fragments. The choice reads the margins the HTML importer left, and
 * the pass overwrites them, so it belongs once after each loading of the HTML: on a second pass
 * plain body text, now with a 12 px margin, would count as a paragraph.
 */
#include "ui/widgets/document_style.h"

#include "ui/theme.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace {

struct BlockStyle {
    QColor color;
    int pixelSize;
    int weight;
    qreal top;
    qreal bottom;
};

const QColor white(255, 255, 255);
const QColor body(255, 255, 255, 230);
const QColor text(255, 255, 255, 204);
const QColor ruleColor(0x37, 0x41, 0x51);

BlockStyle styleOf(const QTextBlock &block)
{
    // The level is 0 for anything but a heading. Levels 4 to 6 have no case and are styled by the
    // rules below.
    switch (block.blockFormat().headingLevel()) {
    case 1:
        return {white, 24, 700, 24, 12};
    case 2:
        return {white, 20, 700, 20, 10};
    case 3:
        return {white, 18, 600, 16, 8};
    default:
        break;
    }
    // Lists are tested before margins, since a list item with a margin would otherwise pass for a
    // paragraph.
    if (block.textList())
        return {text, 16, 400, 0, 8};
    // Paragraphs; other tags take the body style with a paragraph's spacing.
    const bool paragraph = block.blockFormat().bottomMargin() > 0 || block.blockFormat().topMargin() > 0;
    // A block with a 12 px margin gets the 80 % white (204 of 255), one without margins the 90 %
    // white (230 of 255).
    return {paragraph ? text : body, 16, 400, 0, 12};
}

void styleFragments(QTextDocument &document, const QTextBlock &block, const BlockStyle &style)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat original = fragment.charFormat();
        // Bold runs inside ordinary text are <strong>/<b>.
        const bool strong = style.weight < 600 && original.fontWeight() >= QFont::DemiBold;
        // Copying the fragment's format keeps what the table does not set, such as italics,
        // underlining and link targets.
        QTextCharFormat format = original;
        // The HTML importer's relative heading size would win over a pixel size.
        format.clearProperty(QTextFormat::FontSizeAdjustment);
        format.clearProperty(QTextFormat::FontPointSize);
        format.setProperty(QTextFormat::FontPixelSize, style.pixelSize);
        // The weight's own face (SemiBold is a family of its own).
        const QFont face = theme::poppins(12, QFont::Weight(strong ? 600 : style.weight));
        format.setFontFamilies(QStringList{face.family()});
        format.setFontWeight(face.weight());
        format.setForeground(strong ? white : style.color);
        QTextCursor cursor(&document);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        // setCharFormat replaces the whole format. Merging would leave the cleared size properties
        // in place, as a merge cannot remove any.
        cursor.setCharFormat(format);
    }
}

} // namespace

void applyDocumentStyle(QTextDocument &document)
{
    document.setIndentWidth(20); // a list's one step of indent: 20 px on the left
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        // The importer marks a horizontal rule with this property. Such a block has no text to
        // style, so it gets only margins and a colour.
        if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            format.setTopMargin(16);
            format.setBottomMargin(16);
            format.setBackground(ruleColor); // the ruler's colour
            cursor.setBlockFormat(format);
            continue;
        }
        // The style has to be chosen before setBlockFormat below replaces the margins it is chosen
        // by.
        const BlockStyle style = styleOf(block);
        format.setTopMargin(style.top);
        format.setBottomMargin(style.bottom);
        format.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
        cursor.setBlockFormat(format);
        styleFragments(document, block, style);
    }
}
