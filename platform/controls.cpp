#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/classic_look.h"
#include "platform/controls_widgets.h"
#include "platform/framework.h"
#include "platform/name_text.h"
#include "platform/text_1252.h"

using namespace platform_detail;

namespace platform_detail {

namespace {

// What a change of accepted into text inserted, as [start, end) of text;
// the rest of text was there before. The insertion ends at the cursor when
// what follows the cursor ends accepted too; otherwise (a text set as a
// whole) it lies between the longest start and end the two texts share.
std::pair<qsizetype, qsizetype> Insertion(const QString& accepted, const QString& text, qsizetype cursor) {
  qsizetype end = text.size();
  qsizetype tail = 0;
  if (cursor >= 0 && cursor <= text.size() && accepted.endsWith(QStringView(text).sliced(cursor))) {
    end = cursor;
    tail = text.size() - cursor;
  } else {
    const qsizetype most = std::min(accepted.size(), text.size());
    while (tail < most && accepted[accepted.size() - 1 - tail] == text[text.size() - 1 - tail]) ++tail;
    end = text.size() - tail;
  }
  qsizetype start = 0;
  const qsizetype most = std::min(end, accepted.size() - tail);
  while (start < most && accepted[start] == text[start]) ++start;
  return {start, end};
}

}  // namespace

QValidator::State EditTextValidator::validate(QString& input, int& position) const {
  // A single-line edit takes a pasted text up to its first line break, as
  // the classic edit does; the text before never holds one, so a break
  // comes from the insertion, which ends at the cursor. No other control
  // character becomes part of the text either.
  const auto isBreak = [](QChar c) { return c == u'\n' || c == u'\r'; };
  const auto lineBreak = std::find_if(input.cbegin(), input.cend(), isBreak) - input.cbegin();
  if (lineBreak < input.size()) {
    const qsizetype end = std::max<qsizetype>(position, lineBreak + 1);
    input.remove(lineBreak, end - lineBreak);
    position = int(lineBreak);
  }
  // Control characters, and halves of a surrogate pair that a cut left
  // alone (no file name can hold them: they have no UTF-8 form).
  for (qsizetype i = input.size() - 1; i >= 0; --i) {
    const QChar c = input[i];
    const bool pairedHigh = c.isHighSurrogate() && i + 1 < input.size() && input[i + 1].isLowSurrogate();
    const bool pairedLow = c.isLowSurrogate() && i > 0 && input[i - 1].isHighSurrogate();
    const bool keep = c.isSurrogate() ? (pairedHigh || pairedLow) : c.category() != QChar::Other_Control;
    if (keep) continue;
    input.remove(i, 1);
    if (position > i) --position;
  }
  if (maxBytes > 0 && Utf8Size(input) > maxBytes) {
    // What the change brought in is kept as far as its whole characters
    // fit; should the text be too long even without it, the text keeps its
    // own whole characters that fit.
    const auto [start, end] = Insertion(accepted_, input, position);
    const qsizetype fits = InsertionThatFits(input, start, end, maxBytes);
    input.remove(fits, end - fits);
    position = int(fits);
    if (Utf8Size(input) > maxBytes) {
      input.truncate(WholeCharactersWithin(input, maxBytes));
      position = std::min(position, int(input.size()));
    }
  }
  accepted_ = input;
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

// The keys a focused scroll bar answers, whatever the slider's own idea of
// direction; the key's release ends the gesture with SB_ENDSCROLL.
struct ScrollKey {
  int key;
  int action;
};
constexpr ScrollKey kScrollKeys[] = {
    {Qt::Key_Left, SB_LINEUP},     {Qt::Key_Up, SB_LINEUP},       {Qt::Key_Right, SB_LINEDOWN},
    {Qt::Key_Down, SB_LINEDOWN},   {Qt::Key_PageUp, SB_PAGEUP},   {Qt::Key_PageDown, SB_PAGEDOWN},
    {Qt::Key_Home, SB_TOP},        {Qt::Key_End, SB_BOTTOM},
};

const ScrollKey* FindScrollKey(int key) {
  for (const ScrollKey& k : kScrollKeys) {
    if (k.key == key) return &k;
  }
  return nullptr;
}

}  // namespace

void ScrollBarWidget::keyPressEvent(QKeyEvent* event) {
  const ScrollKey* k = FindScrollKey(event->key());
  if (!k) {
    QScrollBar::keyPressEvent(event);
    return;
  }
  event->accept();
  Apply(k->action);
}

void ScrollBarWidget::keyReleaseEvent(QKeyEvent* event) {
  QScrollBar::keyReleaseEvent(event);
  if (!event->isAutoRepeat() && FindScrollKey(event->key())) Deliver(SB_ENDSCROLL);
}

void ScrollBarWidget::wheelEvent(QWheelEvent* event) {
  int before = value();
  QScrollBar::wheelEvent(event);
  if (value() != before) Deliver(SB_ENDSCROLL);
}

void ScrollBarWidget::Apply(int action, int thumbPosition) {
  int position = value();
  switch (action) {
    case SB_LINEUP:
      position -= singleStep();
      break;
    case SB_LINEDOWN:
      position += singleStep();
      break;
    case SB_PAGEUP:
      position -= pageStep();
      break;
    case SB_PAGEDOWN:
      position += pageStep();
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      position = thumbPosition;
      break;
    case SB_TOP:
      position = minimum();
      break;
    case SB_BOTTOM:
      position = maximum();
      break;
    case SB_ENDSCROLL:
      break;
    default:
      return;
  }
  setValue(std::clamp(position, minimum(), maximum()));
  Deliver(action);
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
  KeepClassic(button);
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
  // The length is a buffer size in bytes: one of them is the NUL.
  const int maxBytes = std::max(textLength - 1, 0);
  auto* edit = new QLineEdit(WindowBridge::EnsureWidget(parent));
  edit->setFrame(true);
  edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  edit->setValidator(new EditTextValidator(maxBytes, edit));
  edit->setText(QString::fromUtf8(text ? text : ""));
  KeepClassic(edit);
  edit->hide();
  // The validator holds the limit: the toolkit's own, in UTF-16 units,
  // would cut an insertion before the validator could see where its
  // characters end.
  AttachControl(this, edit, nullptr);
}

int Edit::GetText(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  auto* edit = WidgetFor<QLineEdit>(this);
  const QString text = edit ? edit->text() : QString();
  // No character is given in part.
  const QByteArray bytes = QStringView(text).first(WholeCharactersWithin(text, size - 1)).toUtf8();
  const int count = int(bytes.size());
  std::memcpy(buffer, bytes.data(), std::size_t(count));
  buffer[count] = '\0';
  return count;
}

void Edit::SetText(const char* text) {
  if (auto* edit = WidgetFor<QLineEdit>(this)) edit->setText(QString::fromUtf8(text ? text : ""));
}

ScrollBar::ScrollBar(Window* parent, int id, int x, int y, int width, int height)
    : Control(parent, id, nullptr, x, y, width, height) {
  Attr.style |= SBS_HORZ;
  auto* bar = new ScrollBarWidget(WindowBridge::EnsureWidget(parent));
  bar->owner = this;
  KeepClassic(bar);
  bar->hide();
  AttachControl(this, bar, [bar] { bar->setRange(0, 100); });
}

void ScrollBar::SetRange(int min, int max) {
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
  if (auto* bar = WidgetFor<ScrollBarWidget>(this)) bar->Apply(action, thumbPosition);
}
