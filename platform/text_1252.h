// Windows-1252 text at the platform's edge: the program's bytes in, Qt's
// Unicode out, and back.
#pragma once

#include <QString>
#include <string>

QString FromWindows1252(const char* text, int count);
QString FromWindows1252(const char* text);  // up to the NUL
// False when a character has no Windows-1252 byte; out then holds nothing.
bool ToWindows1252(const QString& text, std::string& out);
bool IsWindows1252(QChar c);
