#pragma once

// The chip's sizes, in points, shared by the controller (placement, pointer check, stop button's
// window) and the drawing, so that what is clicked is always what is drawn.
namespace ChipGeometry {

// The chip's window and the transparent inset around the chip's 288 x 32 area.
inline constexpr double windowWidth = 320;
inline constexpr double windowHeight = 64;
inline constexpr double margin = 16;
// Between the anchor (the selection) and the chip's area.
inline constexpr double gap = 6;
inline constexpr double areaHeight = 32;
// The chip's area starts at least this far left of the screen's right edge.
inline constexpr double rightClamp = 200;

// The pill of a hold or a running job: figure inset, figure, inset; the stop mark widens it.
inline constexpr double pillHeight = 22;
inline constexpr double figureWidth = 30;
inline constexpr double figureHeight = 10;
inline constexpr double figureInset = 9;
// The figure's right inset while the stop mark shows beside it.
inline constexpr double figureInsetBesideStop = 5;
inline constexpr double stopMarkWidth = 26;
inline constexpr double pillWidth = figureInset + figureWidth + figureInset; // 48
inline constexpr double pillWidthWithStop =
    figureInset + figureWidth + figureInsetBesideStop + stopMarkWidth; // 70
// The pill counts as under the pointer this far outside its edge.
inline constexpr double hoverSlack = 4;

// The message row of an outcome: inset, symbol, spacing, text, inset.
inline constexpr double rowHeight = 32;
inline constexpr double rowInset = 11;
inline constexpr double rowSymbol = 18;
inline constexpr double rowSpacing = 6;

} // namespace ChipGeometry
