#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/controls_widgets.h"
#include "platform/framework.h"
#include "platform/text_1252.h"

using namespace platform_detail;

namespace platform_detail {

QValidator::State Windows1252Validator::validate(QString& input, int&) const {
  for (QChar c : input) {
    if (!IsWindows1252(c)) return Invalid;
  }
  return Acceptable;
}

ScrollBarWidget::ScrollBarWidget(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
  setRange(0, 100);
  setSingleStep(1);
  setPageStep(10);
  setContextMenuPolicy(Qt::NoContextMenu);
  connect(this, &QAbstractSlider::actionTriggered, this, &ScrollBarWidget::OnAction);
  connect(this, &QAbstractSlider::sliderReleased, this,
          [this] { Deliver(SB_THUMBPOSITION); });
}

void ScrollBarWidget::Deliver(int code) {
  if (owner) WindowBridge::Notify(owner, code, value());
}

void ScrollBarWidget::OnAction(int action) {
  int code;
  switch (action) {
    case SliderSingleStepSub:
      code = SB_LINEUP;
      break;
    case SliderSingleStepAdd:
      code = SB_LINEDOWN;
      break;
    case SliderPageStepSub:
      code = SB_PAGEUP;
      break;
    case SliderPageStepAdd:
      code = SB_PAGEDOWN;
      break;
    case SliderToMinimum:
      code = SB_TOP;
      break;
    case SliderToMaximum:
      code = SB_BOTTOM;
      break;
    case SliderMove:
      code = SB_THUMBTRACK;
      break;
    default:
      return;
  }
  // The action is announced before the slider takes its new value; the
  // response reads the position, so move first.
  setValue(sliderPosition());
  Deliver(code);
}

void ScrollBarWidget::mousePressEvent(QMouseEvent* event) {
  mouseGesture_ = event->button() == Qt::LeftButton;
  QScrollBar::mousePressEvent(event);
}

void ScrollBarWidget::mouseReleaseEvent(QMouseEvent* event) {
  bool ends = mouseGesture_ && event->button() == Qt::LeftButton;
  if (ends) mouseGesture_ = false;
  QScrollBar::mouseReleaseEvent(event);
  if (ends) Deliver(SB_ENDSCROLL);
}

namespace {
bool IsScrollKey(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}
}  // namespace

void ScrollBarWidget::keyPressEvent(QKeyEvent* event) {
  // The classic keys, whatever the slider's own idea of direction.
  SliderAction action = SliderNoAction;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      action = SliderSingleStepSub;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      action = SliderSingleStepAdd;
      break;
    case Qt::Key_PageUp:
      action = SliderPageStepSub;
      break;
    case Qt::Key_PageDown:
      action = SliderPageStepAdd;
      break;
    case Qt::Key_Home:
      action = SliderToMinimum;
      break;
    case Qt::Key_End:
      action = SliderToMaximum;
      break;
    default:
      QScrollBar::keyPressEvent(event);
      return;
  }
  event->accept();
  triggerAction(action);
}

void ScrollBarWidget::keyReleaseEvent(QKeyEvent* event) {
  QScrollBar::keyReleaseEvent(event);
  if (!event->isAutoRepeat() && IsScrollKey(event->key())) Deliver(SB_ENDSCROLL);
}

void ScrollBarWidget::wheelEvent(QWheelEvent* event) {
  int before = value();
  QScrollBar::wheelEvent(event);
  if (value() != before) Deliver(SB_ENDSCROLL);
}

}  // namespace platform_detail

namespace {

template <class W>
W* WidgetFor(const Window* control) {
  return qobject_cast<W*>(WindowBridge::Of(const_cast<Window*>(control)).widget.data());
}

}  // namespace

Button::Button(Window* parent, int id, const char* text, int x, int y, int width, int height,
               bool isDefault)
    : Control(parent, id, text, x, y, width, height) {
  auto* button = new QPushButton(FromWindows1252(text), WindowBridge::EnsureWidget(parent));
  button->setAutoDefault(false);
  button->setDefault(isDefault);
  button->hide();
  if (isDefault) Attr.style |= BS_DEFPUSHBUTTON;
  QObject::connect(button, &QPushButton::clicked, button,
                   [this] { WindowBridge::Notify(this, 0, 0); });
  AttachControl(this, button, nullptr);
}

Edit::Edit(Window* parent, int id, const char* text, int x, int y, int width, int height,
           int textLength)
    : Control(parent, id, text, x, y, width, height) {
  Attr.style |= ES_LEFT | ES_AUTOHSCROLL | WS_BORDER;
  auto* edit = new QLineEdit(FromWindows1252(text), WindowBridge::EnsureWidget(parent));
  edit->setFrame(true);
  edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  edit->setValidator(new Windows1252Validator(edit));
  edit->hide();
  // The length is a buffer size: one byte is the NUL.
  AttachControl(this, edit, [edit, textLength] {
    if (textLength > 1) edit->setMaxLength(textLength - 1);
  });
}

int Edit::GetText(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  auto* edit = WidgetFor<QLineEdit>(this);
  std::string bytes;
  if (edit) ToWindows1252(edit->text(), bytes);
  int count = std::min(int(bytes.size()), size - 1);
  std::memcpy(buffer, bytes.data(), std::size_t(count));
  buffer[count] = '\0';
  return count;
}

void Edit::SetText(const char* text) {
  if (auto* edit = WidgetFor<QLineEdit>(this)) edit->setText(FromWindows1252(text));
}

ScrollBar::ScrollBar(Window* parent, int id, int x, int y, int width, int height)
    : Control(parent, id, nullptr, x, y, width, height) {
  Attr.style |= SBS_HORZ;
  auto* bar = new ScrollBarWidget(WindowBridge::EnsureWidget(parent));
  bar->owner = this;
  bar->hide();
  AttachControl(this, bar, [bar] { bar->setRange(0, 100); });
}

void ScrollBar::SetRange(int min, int max, bool) {
  if (auto* bar = WidgetFor<ScrollBarWidget>(this)) bar->setRange(min, std::max(min, max));
}

int ScrollBar::GetPosition() const {
  auto* bar = WidgetFor<ScrollBarWidget>(this);
  return bar ? bar->value() : 0;
}

void ScrollBar::SetPosition(int position) {
  if (auto* bar = WidgetFor<ScrollBarWidget>(this)) bar->setValue(position);
}

void ScrollBar::Scroll(int action, int thumbPosition) {
  auto* bar = WidgetFor<ScrollBarWidget>(this);
  if (!bar) return;
  int position = bar->value();
  switch (action) {
    case SB_LINEUP:
      position -= 1;
      break;
    case SB_LINEDOWN:
      position += 1;
      break;
    case SB_PAGEUP:
      position -= 10;
      break;
    case SB_PAGEDOWN:
      position += 10;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      position = thumbPosition;
      break;
    case SB_TOP:
      position = bar->minimum();
      break;
    case SB_BOTTOM:
      position = bar->maximum();
      break;
    case SB_ENDSCROLL:
      break;
    default:
      return;
  }
  bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
  bar->Deliver(action);
}
