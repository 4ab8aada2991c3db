/*
 * Translates between window handles and Qt widgets in both directions. Registration stores the
 * widget in the object table and the handle in a property on the widget, so each can be found from
 * the other. The pixel and scroll bar queries start from the handle and return an empty result
 * when it names no suitable widget.
 */
#include "platform/qt_bridge.h"

#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVariant>
#include <QWidget>

#include "platform/object_table.h"
#include "platform/window_widget.h"

using namespace platform_detail;

namespace {
constexpr const char* kHandleProperty = "platformHandle";
}

namespace platform_detail {

HWND RegisterWindow(QWidget* widget, Window* owner) {
  HWND handle = AddObject(WindowObject{widget, owner});
  if (handle) widget->setProperty(kHandleProperty, QVariant::fromValue<int>(handle));
  return handle;
}

void UnregisterWindow(HWND handle) {
  if (!Find<WindowObject>(handle)) return;
  RemoveObject(handle);
}

}  // namespace platform_detail

QWidget* WidgetOf(HWND window) {
  auto* object = Find<WindowObject>(window);
  return object ? object->widget : nullptr;
}

HWND HandleOf(const QWidget* widget) {
  if (!widget) return 0;
  QVariant value = widget->property(kHandleProperty);
  if (!value.isValid()) return 0;
  HWND handle = HWND(value.toInt());
  // Unregistering leaves the property on the widget, and the number may since have gone to another
  // object. The handle therefore counts only if the table still leads back to this same widget.
  return WidgetOf(handle) == widget ? handle : 0;
}

QImage ClientSurface(HWND window) {
  QWidget* widget = WidgetOf(window);
  if (auto* painting = qobject_cast<WindowWidget*>(widget)) return painting->Surface();
  // Other widgets keep no surface of their own here, so Qt renders them afresh into a pixmap.
  return widget ? widget->grab().toImage() : QImage();
}

QRect ScrollBarPart(HWND bar, QStyle::SubControl part) {
  auto* widget = qobject_cast<QScrollBar*>(WidgetOf(bar));
  if (!widget) return QRect();
  // Filled in by hand from the bar's public getters, because QScrollBar's initStyleOption is
  // protected.
  QStyleOptionSlider option;
  option.initFrom(widget);
  option.orientation = widget->orientation();
  option.minimum = widget->minimum();
  option.maximum = widget->maximum();
  option.sliderPosition = widget->sliderPosition();
  option.sliderValue = widget->value();
  option.singleStep = widget->singleStep();
  option.pageStep = widget->pageStep();
  option.subControls = QStyle::SC_All;
  return widget->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, widget);
}
