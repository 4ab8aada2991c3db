// Completion scripts of orvanta-cli for bash, zsh and fish, made from its
// options as the parser knows them.
#pragma once

#include <string>

// The script for "bash", "zsh" or "fish"; "" for any other shell.
std::string ShellCompletion(const std::string& shell);
