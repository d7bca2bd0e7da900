#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QApplication;

// darkTheme: red accents on near-black, Poppins for text, Inter for the
// tab bar. Built once at start-up and never changed.
namespace theme {

inline const QColor accent{0xFF, 0x3B, 0x30};
inline const QColor screenBackground{0x0B, 0x0E, 0x16};
inline const QColor surface{0x23, 0x25, 0x26};
inline const QColor schemeBackground{0x18, 0x1A, 0x20};
inline const QColor inputFill{0x1E, 0x29, 0x3B};
// The tiles of what the network may do (the local network, apps outside the VPN, the start options).
inline const QColor teal{0x14, 0xB8, 0xA6};
inline const QColor errorColor{0xFF, 0x52, 0x52};
inline const QColor frameBackground{0x03, 0x07, 0x12};
inline const QColor barBackground{0x1F, 0x29, 0x37};
inline const QColor green{0x4C, 0xAF, 0x50};
inline const QColor yellow{0xFF, 0xC1, 0x07};
inline const QColor red{0xF4, 0x43, 0x36};
// A control that cannot be used: a grey fill and dimmed text.
inline const QColor disabledFill{0x3A, 0x3D, 0x42};
inline const QColor disabledText{255, 255, 255, 97};
// Hints inside the shared text fields.
inline const QColor hint{0xAD, 0xAE, 0xBC};
// Secondary texts: subtitles, places, captions.
inline const QColor mutedText{0x9C, 0xA3, 0xAF};
inline const QColor softText{255, 255, 255, 178};
// Cards drawn over the glow of Home.
inline const QColor glassSurface{0x23, 0x25, 0x26, 220};
// The focus frame round the control a keyboard user is on.
inline const QColor focusFrame{Qt::white};
// Corners of fields, buttons and cards, unless a control says otherwise.
inline constexpr int cornerRadius = 12;
// Scroll bars, both ways.
inline constexpr int scrollBarThickness = 6;
// Notifications and plain messages, by what they report.
inline const QColor successMessage = green;
inline const QColor errorMessage = red;
inline const QColor informationMessage = surface;

// A style sheet written with the palette's names, so a colour is chosen
// here and nowhere else: @accent, @muted, @surface, @glass, @field and
// @softText become the colours above.
QString styled(QString sheet);

// The disabled rule every button style sheet ends with.
QString disabledButtonRule(bool filled);

// Sets the style, the palette and the style sheet, and loads the bundled
// typefaces: applyFrame() and then applyText().
void apply(QApplication &app);

// What an empty window needs to be drawn in our colours: the style and the
// palette. Cheap, so a window can be on screen before the text is ready.
void applyFrame(QApplication &app);

// What text needs: the typefaces (which start the font database), the
// application's font and the style sheet. Before the first widget with text.
void applyText(QApplication &app);

// The typefaces at a weight they ship (the nearest one). Change a weight
// only through these: each weight but regular and bold is a family of its
// own, so QFont::setWeight() on one of these fonts would not find it.
QFont poppins(qreal pointSize, QFont::Weight weight = QFont::Normal);
QFont inter(qreal pointSize, QFont::Weight weight = QFont::Normal);

// Pixmaps below have size × size logical pixels and a pixel for every
// device pixel of the sharpest screen, so they stay sharp at 125 %, 150 %
// and 200 %.

// A Material icon from the bundled set ("search", "public", ...), tinted;
// drawn from its vector at whatever size a button asks for.
QIcon icon(const QString &name, const QColor &tint);
QPixmap iconPixmap(const QString &name, const QColor &tint, int size);
// A picture scaled to size × size with every visible pixel in tint.
QPixmap tinted(const QPixmap &source, const QColor &tint, int size);
// One of the bundled pictures, scaled to fit box, keeping its proportions.
QPixmap picture(const QString &path, QSize box);
// One of the bundled pictures at its own size. They are PNGs, read as
// such: a reader left to guess asks every image plugin first, and so loads
// them all (JPEG, GIF, ICO, SVG) into a client that reads none of them.
QImage bundledImage(const QString &path);

// #RRGGBB with alpha as rgba() for style sheets.
QString css(const QColor &color);

} // namespace theme
