// Text from the command line shown in messages so that no byte of it
// reaches the terminal raw: a control character could otherwise move the
// cursor, change colours or worse.
#pragma once

#include <string>

// The name as it is when every character is printable UTF-8; otherwise in
// the shell's $'...' quoting, which a user can paste back into a command.
std::string QuotedName(const std::string& name);

// The text with every control character but the line break, and every byte
// that is not part of a UTF-8 character, written as \xHH.
std::string ShownControls(const std::string& text);
