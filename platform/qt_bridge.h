// Access to the Qt objects behind handles, for the platform itself and for
// tests that look at pixels or drive widgets.
#pragma once

#include <QImage>
#include <QRect>
#include <QStyle>

#include "platform/handles.h"

class QWidget;

QWidget* WidgetOf(HWND window);
HWND HandleOf(const QWidget* widget);  // 0 when it is no window of ours
// The window's client surface as it stands: what Paint and DCs drew.
QImage ClientSurface(HWND window);
// Where a part of a scroll bar (an arrow, a side of the trough, the thumb)
// lies in the bar's own coordinates; empty for a window that is no bar.
QRect ScrollBarPart(HWND bar, QStyle::SubControl part);
