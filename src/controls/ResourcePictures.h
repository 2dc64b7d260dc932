#pragma once

#include <QPixmap>
#include <QString>

class QFont;

// The pictures and the text measure that the hidden resource form lends the controls.
namespace controls {

// The general image list's picture for a key: "UpArrow", "DownArrow" (sort arrows), "Tick" and
// "Cross" (tag marks). The same key always gives the same picture (one cache key), so a cell's
// picture can be told by comparing it. An unknown key raises 35601 "Element not found".
QPixmap generalImage(const QString &key);

// Width of a text in twips when drawn in a font with the given bold, name and size (the measure
// copies nothing else of the font).
int measureTextWidth(const QFont &font, const QString &text);

} // namespace controls
