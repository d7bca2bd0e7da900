#pragma once

class QTextDocument;

// The legal documents' style table, applied to a laid-out HTML document:
// QTextDocument's own style sheets cannot set a heading's size or a list
// item's colour, so the table is applied to the parsed blocks instead.
//
//   body    white 90 %, 16 px, line height 160 %
//   h1      white, 24 px, 700, margins 24 / 12
//   h2      white, 20 px, 700, margins 20 / 10
//   h3      white, 18 px, 600, margins 16 / 8
//   p       white 80 %, 16 px, margin 12 below
//   ul      white 80 %, 20 px on the left
//   li      white 80 %, 16 px, margin 8 below
//   strong  white, 600
//   hr      1 px #374151, margins 16 / 16
void applyDocumentStyle(QTextDocument &document);
