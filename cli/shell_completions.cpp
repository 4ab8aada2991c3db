/*
 * Generates completion scripts for bash, zsh and fish from the same option list the command-line
 * parser is built on. The entry point fetches that list and hands it to the generator for the
 * named shell, which walks it in order and appends text. An option that takes a value but lists
 * none has an open range, and the bash and zsh generators give it a branch of its own. An unknown
 * shell name yields an empty string, which the calling program reports as a usage error.
 */
#include "cli/shell_completions.h"

#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace {

constexpr const char* Program = "orvanta-cli";

std::string Words(const std::vector<std::string>& words, const char* between = " ") {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : between) + w;
  return text;
}

std::vector<std::string> Names(const CliOptionWords& option) {
  std::vector<std::string> names = option.Short;
  names.insert(names.end(), option.Long.begin(), option.Long.end());
  return names;
}

// Text inside single quotes of a shell.
std::string SingleQuoted(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped one
  // and reopens it: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Bash(const std::vector<CliOptionWords>& options) {
  std::string cases, all;
  for (const auto& option : options) {
    const std::vector<std::string> names = Names(option);
    all += (all.empty() ? "" : " ") + Words(names);
    // Flags stay out of the case list, so the word after one completes as an option or a file
    // name.
    if (!option.TakesValue) continue;
    const std::string pattern = Words(names, "|");
    if (option.Values.empty())
      cases += "    " + pattern + ") return ;;  # a number\n";
    else
      cases += "    " + pattern + ") COMPREPLY=($(compgen -W " + SingleQuoted(Words(option.Values)) +
               " -- \"$cur\")); return ;;\n";
  }
  return std::string("# bash completion for ") + Program +
         "\n"
         "_orvanta_cli() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  # --rate=44100: bash splits the word at the equals sign.\n"
         "  if [[ $cur == = ]]; then cur=; elif [[ $prev == = ]]; then prev=${COMP_WORDS[COMP_CWORD-2]}; "
         "fi\n"
         "  case $prev in\n" +
         cases +
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W " +
         SingleQuoted(all) +
         " -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  compopt -o filenames 2>/dev/null\n"
         "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "}\n"
         "complete -F _orvanta_cli " +
         Program + "\n";
}

// A description inside zsh's [...] of an _arguments spec.
std::string ZshDescription(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    // The backslash is for _arguments, which gives these characters a meaning; the quote below is
    // handled for the shell's own quoting.
    if (c == '[' || c == ']' || c == ':' || c == '\\') escaped += '\\';
    escaped += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return escaped;
}

std::string Zsh(const std::vector<CliOptionWords>& options) {
  std::string specs;
  for (const auto& option : options) {
    const std::vector<std::string> names = Names(option);
    // The bracketed list stops zsh from offering either name once one is used. The braces stay
    // outside the quotes so that the shell expands '(-r --rate)'{-r,--rate}'[...]' into one spec
    // per name; a lone name would not expand and is written bare.
    std::string spec = "'(" + Words(names) + ")'";
    spec += names.size() == 1 ? names[0] : "{" + Words(names, ",") + "}";
    spec += "'[" + ZshDescription(option.Description) + "]";
    if (option.TakesValue) {
      spec += ":" + ZshDescription(option.Long.empty() ? "value" : option.Long[0].substr(2)) + ":";
      spec += option.Values.empty() ? std::string(" ") : "(" + Words(option.Values) + ")";
    }
    spec += "'";
    specs += "  " + spec + " \\\n";
  }
  return std::string("#compdef ") + Program + "\n" + "# zsh completion for " + Program + "\n" +
         "_arguments -s -S \\\n" + specs + "  '1:output file:_files'\n";
}

std::string Fish(const std::vector<CliOptionWords>& options) {
  std::string lines = std::string("# fish completion for ") + Program + "\n";
  for (const auto& option : options) {
    std::string line = std::string("complete -c ") + Program;
    for (const auto& n : option.Short) line += " -s " + n.substr(1);
    for (const auto& n : option.Long) line += " -l " + n.substr(2);
    // -x demands a value and turns off file names for it; flags go without, so files are still
    // offered after them.
    if (option.TakesValue) line += " -x";
    if (!option.Values.empty()) line += " -a " + SingleQuoted(Words(option.Values));
    line += " -d " + SingleQuoted(option.Description);
    lines += line + "\n";
  }
  return lines;
}

}  // namespace

std::string ShellCompletion(const std::string& shell) {
  const std::vector<CliOptionWords> options = CliOptionList();
  if (shell == "bash") return Bash(options);
  if (shell == "zsh") return Zsh(options);
  if (shell == "fish") return Fish(options);
  return "";
}
