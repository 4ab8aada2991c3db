// Access to the Qt objects behind handles, for the platform itself and for
// tests that look at pixels or drive widgets.
#pragma once

#include <QImage>

#include "platform/handles.h"

class QWidget;

QWidget* WidgetOf(HWND window);
HWND HandleOf(const QWidget* widget);  // 0 when it is no window of ours
// The window's client surface as it stands: what Paint and DCs drew.
QImage ClientSurface(HWND window);
