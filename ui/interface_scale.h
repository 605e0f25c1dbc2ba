#pragma once

#include <QString>

class QRect;
class QWidget;

namespace pq {

// The interface zoom is drawn by the program itself: the window is built
// in design units (one unit is one logical pixel at zoom 1) and every
// length set by code is units x the applied scale. Qt keeps handling each
// monitor's own pixel ratio.

// The scale a zoom factor gives: Round(96 x zoom) / 96.
double AppliedScale(double zoom);
// Pixels per design unit of the main window and the script editor.
double InterfaceScale();
// Sets the scale, and the application's font to the interface font at it.
void SetInterfaceScale(double scale);
// Text of controls that set no font of their own: the interface font, in
// design units, at the current scale.
inline constexpr int kInterfaceFontSize = 13;
void ApplyInterfaceFont();
// Design units in pixels at the current scale, rounded half to even.
int Units(double units);
// Pixels in design units at the current scale.
double ToUnits(double pixels);

// Style-sheet text with every length in px multiplied by `scale`; a length
// of at least one pixel stays at least one pixel.
QString ScaleStyleSheetLengths(const QString& css, double scale);
// Gives a widget a style sheet written in design units, shown at the
// current scale; ScaleWidgetTree keeps it scaled.
void SetDesignStyleSheet(QWidget* widget, const QString& css);

// Gives a widget's font a pixel size in design units, shown at the scale
// the widget is in; ScaleWidgetTree keeps that size, unrounded.
void SetDesignFontSize(QWidget* widget, double units);

// Brings a widget tree from the scale its lengths are in to `scale`:
// explicit fonts, minimum and maximum sizes, layout margins, spacing and
// spacers, the geometry of children no layout places, style sheets, and
// widgets that offer `setInterfaceScale(double)` (the root last, once its
// whole tree is at the new scale). Each length is kept in design units,
// so that zooming back and forth does not drift; a length that code
// changed since is taken as it stands.
void ScaleWidgetTree(QWidget* root, double scale);
// Gives a child a place for the moment (moved inside a room too small for
// it): its design place and size stay what they were, so the next scale
// lays it out from them, not from this place.
void PlaceKeepingDesign(QWidget* widget, const QRect& place);
// The scale a widget's lengths are in (1 for one never scaled).
double WidgetScale(const QWidget* widget);
// A child its parent places in code at every scale (from its
// setInterfaceScale and its resizes): ScaleWidgetTree scales the child's
// fonts and limits but leaves its geometry to the parent, which may have
// placed it already at the new scale.
void SetPlacedByParent(QWidget* child);

} // namespace pq
