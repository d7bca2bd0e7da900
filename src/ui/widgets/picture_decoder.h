#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Location pictures come from the catalogue, so from outside: only the
// formats a catalogue uses are read (PNG, JPEG, GIF, WebP, BMP, and SVG that
// refers to nothing outside itself), the size a picture claims is checked
// before anything is decoded, and the picture is decoded at the size it is
// drawn at, not at the size it claims.
namespace pictures {

// The shorter side kept in memory: the largest picture drawn is 40 px wide,
// so this covers three device pixels per point.
inline constexpr int kKeptSide = 128;

// The picture with its shorter side at most kKeptSide, or a null image with
// the reason in *why.
QImage decode(const QByteArray &bytes, QString *why = nullptr);

// True for an SVG that names no file, address or style sheet outside itself
// and declares no entities.
bool isSelfContainedSvg(const QByteArray &svg);

} // namespace pictures
