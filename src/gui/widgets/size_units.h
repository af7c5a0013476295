#pragma once
// Lengths of the custom controls are kept in twips, the unit their properties use:
// 15 twips to a screen pixel at the usual 96 dots per inch.
#include <QPainter>
#include <QRect>

namespace ql480::gui {

constexpr int kUnitsPerPixel = 15;

inline int unitsToPixels(double twips) { return static_cast<int>(twips / kUnitsPerPixel + 0.5); }
inline int pixelsToUnits(double pixels) { return static_cast<int>(pixels * kUnitsPerPixel + 0.5); }

// Edge bits as the edge type of a 3-D border: raised/sunken, outer/inner ring.
enum EdgeBits { EdgeRaisedOuter = 1, EdgeSunkenOuter = 2, EdgeRaisedInner = 4, EdgeSunkenInner = 8 };

// Draws the rings of a 3-D edge inside rect (all four sides); type 0 draws nothing.
void drawEdge(QPainter& painter, const QRect& rect, int edgeType, const QPalette& palette);

}  // namespace ql480::gui
