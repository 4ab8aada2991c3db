#include "platform/name_text.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace platform_detail {

qsizetype Utf8Size(QStringView text) {
  qsizetype bytes = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (QChar::isHighSurrogate(c)) {
      bytes += 4;  // the pair
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

namespace {

// The end of the last whole character after from whose end lies at most
// at limit and within budget bytes counted from from; from when none.
qsizetype LastFittingBoundary(QStringView text, qsizetype from, qsizetype limit, qsizetype budget) {
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.data(), text.size());
  characters.setPosition(from);
  qsizetype fits = from;
  for (qsizetype at = characters.toNextBoundary(); at > 0 && at <= limit; at = characters.toNextBoundary()) {
    if (Utf8Size(text.sliced(from, at - from)) > budget) break;
    fits = at;
  }
  return fits;
}

}  // namespace

qsizetype WholeCharactersWithin(QStringView text, qsizetype maxBytes) {
  return LastFittingBoundary(text, 0, text.size(), maxBytes);
}

qsizetype InsertionThatFits(QStringView text, qsizetype start, qsizetype end, qsizetype maxBytes) {
  const qsizetype around = Utf8Size(text.first(start)) + Utf8Size(text.sliced(end));
  if (around >= maxBytes) return start;
  return LastFittingBoundary(text, start, end, maxBytes - around);
}

}  // namespace platform_detail
