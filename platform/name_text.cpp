#include "platform/name_text.h"

#include <QString>
#include <QTextBoundaryFinder>

#include "engine/utf8.h"

namespace platform_detail {

qsizetype Utf8Size(QStringView text) {
  qsizetype bytes = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t code = text[i].unicode();
    if (text[i].isHighSurrogate() && i + 1 < text.size()) code = QChar::surrogateToUcs4(text[i], text[i + 1]), ++i;
    bytes += qsizetype(utf8::EncodedSize(code));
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
