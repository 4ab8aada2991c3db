// Where a name may be cut: the edit holds it as UTF-16 and counts it in the
// bytes of its UTF-8 form, the system's character set for names, and cuts
// it only between whole characters as a reader sees them (extended
// grapheme clusters): never between a letter and its accent, the two
// halves of a flag, the parts of a joined emoji or of a conjunct.
#pragma once

#include <QStringView>

namespace platform_detail {

// The bytes of text's UTF-8 form; text holds no unpaired surrogate.
qsizetype Utf8Size(QStringView text);

// The length, in UTF-16 units, of the longest start of text that is made
// of whole characters and takes at most maxBytes bytes of UTF-8.
qsizetype WholeCharactersWithin(QStringView text, qsizetype maxBytes);

// text has just had [start, end) inserted. Returns where the insertion
// must end for text to take at most maxBytes bytes: after as many of its
// whole characters as fit (characters of the whole text, so that an accent
// inserted after its letter counts with it), or start when none does.
qsizetype InsertionThatFits(QStringView text, qsizetype start, qsizetype end, qsizetype maxBytes);

}  // namespace platform_detail
