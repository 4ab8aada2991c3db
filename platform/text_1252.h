// Windows-1252 text at the platform's edge: the window's own texts
// (captions, labels, messages) in, Qt's Unicode out, and back. File names
// are not among them: they are the system's, UTF-8 (engine/utf8.h).
#pragma once

#include <QString>
#include <string>

QString FromWindows1252(const char* text, int count);
QString FromWindows1252(const char* text);  // up to the NUL
// False when a character has no Windows-1252 byte; out then holds nothing.
bool ToWindows1252(const QString& text, std::string& out);
bool IsWindows1252(QChar c);
