/*
 * Turns the command line of orvanta-cli into a filled CliOptions, and describes the same options
 * as data for shell completion. One function registers the options with CLI11, their help text and
 * checks included; the parser and the completion list both call it, so they cannot drift apart.
 * Tone values travel as text: defaults are spelled first, CLI11 overwrites and checks what the
 * user gave, and after a clean parse the text is turned back into numbers. The spelling functions
 * serve both directions, so a value reads the same in help, complaints and input. Nothing is
 * printed here: texts and the exit status go back to the caller.
 */
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "cli/version.h"
#include "engine/output/file_service.h"

namespace {

// The flags; none of them takes a value, not even "--quiet=true".
constexpr const char* Flags[] = {"--size-only", "--quiet", "--help", "--version"};

// Taking a plain int lets the exit status constants and the IoCode values share one helper in the
// footer text.
std::string Code(int code) { return std::to_string(code); }

// The exit statuses and the rules for replacing files, for users, live here
// alone: the manual page is made from --help, and the README points here.
// The codes are the program's own constants.
std::string HelpFooter() {
  // Adjacent literals are merged before any + is applied, so each run of lines between two Code()
  // calls is one operand. At least one side of every + must be a std::string: putting two literals
  // on either side of a + would not compile. Each line carries its own \n and indentation, and a
  // number inserted by Code() shifts the rest of its line.
  return
    "Exit status:\n"
    "  0    the file was written, or its size printed; also when a signal that\n"
    "       makes no core (SIGHUP, SIGINT, SIGTERM, ...) comes once the name\n"
    "       holds the complete new file (for -, once all of it is written):\n"
    "       the run had nothing left to do\n"
    "  " + Code(FailureExitCode) + "    the file cannot be created; or, for the size, the help and the\n"
    "       version, standard output cannot be written (full, closed); or - is\n"
    "       given with standard output closed or an append-only file (>>)\n"
    "  " + Code(UsageExitCode) + "    the command line is not accepted, or - is given with standard\n"
    "       output on a terminal; no file was touched\n"
    "  " + Code(IoCode::DiskWriteError) + "  a write or close failed (full disk, file-size limit), standard\n"
    "       output (-) included; other runtime error codes likewise end the\n"
    "       program with that code (" + Code(IoCode::WriteProtected) + ": the file system is read-only). Through\n"
    "       a name, the previous file of that name is kept under it, but see\n"
    "       \"What a run leaves\" below for a file written in place and for a\n"
    "       previous file that stepped aside\n"
    "  128+N  (as a shell reports it) ended by signal N, e.g. 129, 130, 131,\n"
    "       134, 143 for SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGTERM, before the\n"
    "       name held the new file: what is left is as for " + Code(IoCode::DiskWriteError) + ". A signal that\n"
    "       makes a core (SIGQUIT, SIGABRT, SIGSEGV, ...) ends the program by\n"
    "       that signal, with a core where the system writes one, also once the\n"
    "       name holds the new file\n"
    "  141  (as a shell reports it) standard output was closed early: the\n"
    "       program ends as a pipe's writer does, by SIGPIPE\n"
    "\n"
    "Replacing files:\n"
    "  The system resolves the name, links included, under its own rules\n"
    "  (fs.protected_symlinks, fs.protected_regular), as for any program that\n"
    "  opens it for writing; what it refuses is refused (exit " + Code(FailureExitCode) + ").\n"
    "  A regular file, or a name that does not exist yet, is written to a\n"
    "  temporary in the folder of the file the name leads to, and renamed over\n"
    "  the name once complete and closed without error: the name holds the\n"
    "  previous file or the complete new one, never a cut one. A link stays;\n"
    "  a hard link to the previous file keeps the previous contents.\n"
    "  Where the file system allows (ext4, xfs, btrfs, tmpfs) the temporary has\n"
    "  no name until it is complete; elsewhere it is\n"
    "  .NAME.orvanta-partial-XXXXXX, mode 0600 (NAME cut shorter where the file\n"
    "  system wants shorter names). A failed run and every signal that ends\n"
    "  the program remove it.\n"
    "  Where a file system renames nothing over an existing name (some FUSE\n"
    "  ones), the previous file steps aside first, renamed to\n"
    "  .NAME.orvanta-old-XXXXXX; the new file then takes the name and the\n"
    "  previous one is removed, or, should the new one not take the name, put\n"
    "  back. For that moment the name is absent.\n"
    "  The new file keeps the previous file's owner, group, mode, ACL and user\n"
    "  attributes (user.*), less the set-user-id and set-group-id bits that\n"
    "  any write by a user clears; a new name gets what any new file gets: the\n"
    "  umask, or the folder's default ACL. On a file system that keeps no\n"
    "  owners, modes or attributes (FUSE vfat, exFAT) there is nothing to keep.\n"
    "  The file is written in place instead, as any writer would, where a\n"
    "  rename cannot replace the name or could not keep all that: a mount point\n"
    "  (a bind-mounted file), another user's file in a sticky folder, an\n"
    "  append-only folder (chattr +a; a new name there is made, empty, and\n"
    "  written in place too), a folder that takes no new files, a file whose\n"
    "  owner or group you may not give away, or whose attributes cannot be\n"
    "  read or are more than 8 KB. The choice is made before anything is\n"
    "  written, and said on standard error; a folder that cannot be asked\n"
    "  whether it is append-only ends the run first (exit " + Code(FailureExitCode) + "). In place,\n"
    "  the new file's size is claimed first (disk space, file-size limit), so\n"
    "  a full disk keeps the previous file whole (exit " + Code(IoCode::DiskWriteError) + "); then a header\n"
    "  that claims no samples is written over the old one, the file is cut to\n"
    "  the new size, and the real header is written last, so a run cut short\n"
    "  leaves a file whose header claims no samples (or a new name empty),\n"
    "  never one that passes for complete. On a copy-on-write file\n"
    "  system (btrfs, bcachefs, ZFS) every block written over needs new space,\n"
    "  which cannot be claimed ahead: the free space is checked instead, so a\n"
    "  disk already full keeps the previous file whole (exit " + Code(IoCode::DiskWriteError) + "), but a disk\n"
    "  that fills during the run (another program writing, or less room than\n"
    "  the file system reported) ends it with " + Code(IoCode::DiskWriteError) + " and leaves a file whose\n"
    "  header claims no samples: the previous file is lost.\n"
    "  Devices, pipes, terminals, sockets, /dev/stdout and /proc/self/fd/N are\n"
    "  written directly, and so is - (standard output); onto a file opened for\n"
    "  appending (>>), from its end, with the real header written last. An\n"
    "  append-only file (chattr +a) cannot have its header written last, so\n"
    "  - onto it is refused before anything is written (exit " + Code(FailureExitCode) + ").\n"
    "  Power cuts: when a file replaces a non-empty one, its data is flushed to\n"
    "  the disk (fsync) before the rename, so the name holds the previous file\n"
    "  or the new one. A new name is not flushed: after a power cut it may be\n"
    "  missing or empty, as for any ordinary write; so may a file written in\n"
    "  place or to standard output.\n"
    "\n"
    "What a run leaves, by the way the file is written (the status, then what\n"
    "is under the name and what may be beside it):\n"
    "  Through a temporary:\n"
    "    0: the new file, nothing beside it. " + Code(FailureExitCode) + ", " + Code(UsageExitCode) + ": nothing was touched.\n"
    "    " + Code(IoCode::DiskWriteError) + ", other runtime errors, 128+N: the previous file (no file for a new\n"
    "    name), nothing beside it; but with " + Code(IoCode::WriteProtected) + " after the last write, the\n"
    "    temporary, which a read-only file system cannot remove: delete it\n"
    "    once the file system is writable again.\n"
    "    SIGKILL: the previous file or the new one; beside it a\n"
    "    cut .NAME.orvanta-partial-XXXXXX where the file system has no unnamed\n"
    "    temporaries, and everywhere a complete one in the moment between its\n"
    "    link and the rename. Delete it.\n"
    "  Stepping aside: as through a temporary, and:\n"
    "    0 with a warning that names a .NAME.orvanta-old-XXXXXX: the new file;\n"
    "    the one named is the previous file, which could not be removed.\n"
    "    " + Code(IoCode::DiskWriteError) + " with a message that names a .NAME.orvanta-old-XXXXXX: the\n"
    "    previous file, which could not be put back; the name is absent (so\n"
    "    with 128+N, without the message, for a signal that came meanwhile).\n"
    "    SIGKILL between the two renames: the name is absent; beside it the\n"
    "    previous file as .NAME.orvanta-old-XXXXXX and the complete new one as\n"
    "    .NAME.orvanta-partial-XXXXXX. Rename the one you want to NAME.\n"
    "    Another program that puts a file under the name while it is absent\n"
    "    keeps it there: the previous file is removed and the run ends with 0,\n"
    "    as if that program had replaced the new file at once.\n"
    "  In place:\n"
    "    0: the new file. " + Code(FailureExitCode) + ", " + Code(UsageExitCode) + ": nothing was touched. " + Code(IoCode::DiskWriteError) + ", 128+N or SIGKILL\n"
    "    before its first byte is written (a full disk or the file-size limit\n"
    "    is found then; but see copy-on-write above): the previous file,\n"
    "    whole. After it: a file whose header claims no samples. A new name\n"
    "    in an append-only folder is made empty before its first byte is\n"
    "    written: " + Code(IoCode::DiskWriteError) + ", 128+N or SIGKILL then leave it empty, and the\n"
    "    folder lets no one remove it (write it again). " + Code(IoCode::DiskWriteError) + " from the close\n"
    "    after the last write: the new file may be whole under the name, but\n"
    "    the system did not confirm it stored: take it as failed. Nothing is\n"
    "    left beside it.\n"
    "  Written directly: 0, the whole file; cut short, what was written so\n"
    "  far: on a pipe or device, after a header that claims the whole size;\n"
    "  onto a file opened for appending, after one that claims no samples.\n";
}

// True for one or more decimal digits and nothing else, so signs, blanks and exponents are refused
// before std::stoi, which would take a leading blank or sign.
bool AllDigits(const std::string& text) {
  // An empty text must fail here, as the loop alone would pass it: this is what refuses ".5" and
  // "5." as lengths.
  if (text.empty()) return false;
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  // The cast to unsigned char above matters for bytes over 127: isdigit is undefined for a
  // negative char other than EOF.
  return true;
}

// Puts `between` between the words, with none at either end: "mono" and "stereo" with " or " give
// "mono or stereo". The separator is left out while the text is still empty, so an empty first
// word would lose the separator after it.
std::string Joined(const std::vector<std::string>& words, const char* between) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : between) + w;
  return text;
}

// A CLI11 check that accepts exactly the listed words, case included. CLI11 takes an empty return
// as success and anything else as the complaint. The second argument is the check's description,
// the words joined by "|".
CLI::Validator OneOf(const std::vector<std::string>& allowed) {
  const std::string list = Joined(allowed, ", ");
  // The lambda holds its own copies of the list and its joined text, because the validator is kept
  // by the option and runs long after this call has returned.
  return CLI::Validator(
      [allowed, list](std::string& text) -> std::string {
        for (const auto& v : allowed)
          if (text == v) return "";
        return "'" + text + "' is not allowed; use one of " + list;
      },
      Joined(allowed, "|"));
}

// Any count but 1 is spelled "stereo". Reading a word back depends on each value of a table having
// a spelling of its own, so a further channel count would need its own name here.
const char* ModeName(std::uint16_t channels) { return channels == 1 ? "mono" : "stereo"; }
const char* ShapeName(bool square) { return square ? "square" : "sine"; }
std::string SizeName(std::uint16_t bits) { return std::to_string(bits); }
std::string RateName(std::uint32_t rate) { return std::to_string(rate); }

// A setting's values as the command line spells them.
template <typename T, std::size_t N, typename Spell>
std::vector<std::string> Spelled(const T (&values)[N], Spell spell) {
  // The words come out in the order of the table, and that order is what the help and the
  // complaints show.
  std::vector<std::string> words;
  for (const T v : values) words.push_back(spell(v));
  return words;
}

// The value whose spelling the parser accepted.
template <typename T, std::size_t N, typename Spell>
T Unspelled(const T (&values)[N], Spell spell, const std::string& word) {
  // Reads a word back by spelling each value again and comparing, so `spell` must be the function
  // that made the accepted words. With SizeName, the word "8" matches the value 8. No separate
  // table from words to values has to be kept in step.
  for (const T v : values)
    if (spell(v) == word) return v;
  return values[0];  // not reached: the validator took only these words
}

// "" or the complaint about a flag given a value ("--quiet=0").
std::string FlagWithValue(int argc, const char* const* argv) {
  // Starts at 1 to pass over the program's name.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // After "--" every word is an operand, so a file may be called "--quiet=0" there.
    if (arg == "--") break;
    for (const char* flag : Flags) {
      const std::size_t n = std::strlen(flag);
      // The length test comes first so that arg[n] is a real character. For "--quiet=0" n is 7 and
      // arg[7] is '=', a complaint; "--quiet" itself is not longer than the flag and passes. A
      // longer word without '=' at that place is left for CLI11 to judge.
      if (arg.size() > n && arg.compare(0, n, flag) == 0 && arg[n] == '=')
        return std::string(flag) + " takes no value: " + arg;
    }
  }
  return "";
}

// Tenths of a second as decimal text, without floating point: 100 gives "10.0", 5 gives "0.5".
// Meant for values of zero or more, since a negative remainder would put a minus sign after the
// point.
std::string LengthText(int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

std::string LengthRange() { return LengthText(MinTenths) + " to " + LengthText(MaxTenths); }
std::string FrequencyRange() { return std::to_string(MinFrequency) + " to " + std::to_string(MaxFrequency); }

}  // namespace

// Accepts whole seconds or seconds with exactly one decimal: "2" and "2.5" pass the form check,
// "2.50", "2." and ".5" do not. The range is checked afterwards, in tenths.
std::string CheckLength(const std::string& text) {
  // Built up front because a bad form and a value out of range give the same complaint.
  // LengthText(1) is the step, "0.1".
  const std::string why =
      "'" + text + "' is not allowed; use " + LengthRange() + " seconds in steps of " + LengthText(1);
  const auto dot = text.find('.');
  // Without a point, dot is npos and substr takes the whole text. With two points the first one
  // splits, and the second lands in `tenth`, where the digit check refuses it.
  const std::string whole = text.substr(0, dot);
  const std::string tenth = dot == std::string::npos ? "0" : text.substr(dot + 1);
  // Short enough for stoi; leading zeros are taken.
  if (!AllDigits(whole) || whole.size() > 3 || !AllDigits(tenth) || tenth.size() != 1) return why;
  // "2.5" gives 2 * 10 + 5 = 25. Three digits before the point keep the largest result at 9999,
  // far inside an int.
  const int tenths = std::stoi(whole) * 10 + (tenth[0] - '0');
  if (tenths < MinTenths || tenths > MaxTenths) return why;
  return "";
}

// Does no checking of its own: call it on text that passed CheckLength, or on a default made by
// LengthText. Otherwise std::stoi may throw, and a text ending in its point would have the
// terminating zero counted as a digit. "10.0" gives 100, and "10" gives the same.
int LengthTenthsOf(const std::string& text) {
  const auto dot = text.find('.');
  const int whole = std::stoi(text.substr(0, dot));
  return whole * 10 + (dot == std::string::npos ? 0 : text[dot + 1] - '0');
}

// The digit test rules out signs and fractions, and the cap on the length keeps std::stoi from
// throwing on a number too large for an int. Zeros in front count towards that cap, so a padded
// number can be refused although its value is in range.
std::string CheckFrequency(const std::string& text) {
  // As many digits as the largest value has, leading zeros included.
  if (AllDigits(text) && text.size() <= std::to_string(MaxFrequency).size()) {
    const int hz = std::stoi(text);
    if (hz >= MinFrequency && hz <= MaxFrequency) return "";
  }
  return "'" + text + "' is not allowed; use a whole number of Hz from " + FrequencyRange();
}

namespace {

// What the options are bound to while the command line is read.
struct Given {
  // CLI11 stores into these strings by reference, so a Given has to stay alive for as long as the
  // App bound to it is parsed.
  std::string file, mode, bits, rate, length, left, right, shape;
};

// Every option of the command line, with its values where they are a closed
// set: the parser, --help (and the manual page made from it) and the shell
// completions all read them here.
struct Described {
  CLI::App app{"Writes a pure test tone into a RIFF/WAVE file.", "orvanta-cli"};
  // The keys point at options owned by `app`, so they are valid while this object lives and serve
  // as identities to look values up by.
  std::vector<std::pair<const CLI::Option*, std::vector<std::string>>> closed;
};

// Registers everything on d.app and binds it to `g` and `options`. Both must outlive any parse,
// since CLI11 keeps references to them. An option added here shows up in the help and in
// CliOptionList without further work; one that carries a value also needs its conversion at the
// end of ParseCliOptions.
void Describe(Described& d, CliOptions& options, Given& g) {
  CLI::App& app = d.app;
  // A default-built ToneSettings supplies the defaults, so the help states the values the engine's
  // settings start with.
  const ToneSettings defaults;
  app.footer(HelpFooter());
  // Room for the longest option and two spaces, which manual-page makers
  // take as the start of its description.
  app.get_formatter()->column_width(32);
  app.set_version_flag("--version", std::string("orvanta-cli ") + OrvantaVersion, "Print the version and exit");
  const std::vector<std::string> modes = Spelled(ChannelCounts, ModeName);
  const std::vector<std::string> sizes = Spelled(SampleSizes, SizeName);
  const std::vector<std::string> rates = Spelled(SampleRates, RateName);
  // The shape is a bool without a table of values, so its two words are listed by hand.
  const std::vector<std::string> shapes = {ShapeName(false), ShapeName(true)};

  // An option that is not given keeps the text set here, and that text is converted just as typed
  // text is. Each default must therefore be a spelling its conversion can read. The assignments
  // also have to precede the registrations below, which quote the strings as defaults.
  g.file = DefaultFileName, g.mode = ModeName(defaults.Channels);
  g.bits = SizeName(defaults.Bits), g.rate = RateName(defaults.Rate);
  g.length = LengthText(defaults.Tenths), g.left = std::to_string(defaults.Left);
  g.right = std::to_string(defaults.Right), g.shape = ShapeName(defaults.Square);
  const auto byDefault = [](const std::string& value) { return " (default " + value + ")"; };
  // Adds an option limited to a list of words and records that list in d.closed, so the check, the
  // help and the completions use the same words. It captures by reference and is used within this
  // function alone.
  const auto oneOf = [&d, &app](const char* names, std::string& target, const std::vector<std::string>& values,
                                const std::string& description) {
    CLI::Option* option =
        app.add_option(names, target, description)->option_text(Joined(values, "|"))->check(OneOf(values));
    d.closed.emplace_back(option, values);
  };

  // A name without dashes makes this the positional argument. The option text is a blank rather
  // than empty, because CLI11 falls back to its own type text when it is empty.
  app.add_option("FILE", g.file, "output file, any path; - writes the file to standard output" + byDefault(g.file))
      ->option_text(" ");
  oneOf("-m,--mode", g.mode, modes, Joined(modes, " or ") + byDefault(g.mode));
  oneOf("-b,--bits", g.bits, sizes, "sample size, " + Joined(sizes, " or ") + byDefault(g.bits));
  oneOf("-r,--rate", g.rate, rates, "samples per second and channel" + byDefault(g.rate));
  // Length and the two frequencies are ranges, not lists, so they are registered directly and
  // leave no entry in d.closed. The second argument of Validator is the description of the range.
  app.add_option("-l,--length", g.length,
                 "seconds, " + LengthRange() + " in steps of " + LengthText(1) + byDefault(g.length))
      ->option_text("SECONDS")
      ->check(CLI::Validator([](std::string& t) { return CheckLength(t); }, LengthRange()));
  app.add_option("-L,--left", g.left, "left (or mono) frequency in Hz, " + FrequencyRange() + byDefault(g.left))
      ->option_text("HZ")
      ->check(CLI::Validator([](std::string& t) { return CheckFrequency(t); }, FrequencyRange()));
  app.add_option("-R,--right", g.right, "right frequency in Hz, " + FrequencyRange() + byDefault(g.right))
      ->option_text("HZ")
      ->check(CLI::Validator([](std::string& t) { return CheckFrequency(t); }, FrequencyRange()));
  oneOf("-s,--shape", g.shape, shapes, Joined(shapes, " or ") + byDefault(g.shape));
  // The two flags go straight into `options`, as a bool needs no conversion after the parse.
  app.add_flag("-n,--size-only", options.SizeOnly, "print the file's size in bytes and write nothing");
  app.add_flag("-q,--quiet", options.Quiet, "say nothing but warnings and errors");
}

}  // namespace

// Builds the full parser and reads it back without parsing anything; `options` and `g` serve here
// just as targets to bind to. --help and --version are listed too, being options of the App like
// the rest.
std::vector<CliOptionWords> CliOptionList() {
  Described d;
  CliOptions options;
  Given g;
  Describe(d, options, g);
  std::vector<CliOptionWords> list;
  for (const CLI::Option* option : d.app.get_options()) {
    // Skips FILE, which has no dashed name to complete.
    if (option->get_positional()) continue;
    CliOptionWords words;
    // CLI11 keeps the names without their dashes, so they are put back here.
    for (const auto& name : option->get_snames()) words.Short.push_back("-" + name);
    for (const auto& name : option->get_lnames()) words.Long.push_back("--" + name);
    // A flag expects no items, so its minimum is 0; an option that must be followed by a value has
    // at least 1.
    words.TakesValue = option->get_items_expected_min() > 0;
    words.Description = option->get_description();
    // Matched by address, not by name. An option with no entry, such as the length, keeps an empty
    // Values, which tells the caller that the set is not closed.
    for (const auto& [described, values] : d.closed)
      if (described == option) words.Values = values;
    list.push_back(std::move(words));
  }
  return list;
}

// Returns at the first thing that ends the run: a flag with a value, then help or version, then a
// parse error. The checked strings are converted after all of these. On an early return Tone and
// File are untouched, while SizeOnly and Quiet may already be set, because CLI11 writes to them
// itself.
int ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& out,
                    std::string& err) {
  Described d;
  Given g;
  Describe(d, options, g);
  CLI::App& app = d.app;
  // Looked for before the parse, because CLI11 itself accepts a value such as "--quiet=true" for a
  // flag. It therefore also wins over --help on the same command line.
  const std::string flagValue = FlagWithValue(argc, argv);
  if (!flagValue.empty()) {
    err = "orvanta-cli: " + flagValue + "\n";
    return UsageExitCode;
  }
  try {
    // CLI11 reports every outcome but plain success by throwing. The help and version exceptions
    // derive from ParseError, so their handlers must stand before the general one, or asking for
    // help would end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out = app.help();
    return 0;
  } catch (const CLI::CallForVersion& e) {
    // The exception's text is the version string handed to set_version_flag.
    out = std::string(e.what()) + "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    err = std::string("orvanta-cli: ") + e.what() + "\n";
    // ExtrasError means words were left over that no option or operand took, an unknown option for
    // instance; the complaint is then followed by the whole help. Other errors, such as a value
    // out of range, get their own line alone.
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) err += app.help();
    return UsageExitCode;
  }

  options.File = g.file;
  // From here on each string is a default or has passed its check, which Unspelled, LengthTenthsOf
  // and std::stoi depend on. "mono" becomes 1, the count that ModeName spells that way.
  options.Tone.Channels = Unspelled(ChannelCounts, ModeName, g.mode);
  options.Tone.Bits = Unspelled(SampleSizes, SizeName, g.bits);
  options.Tone.Rate = Unspelled(SampleRates, RateName, g.rate);
  options.Tone.Tenths = LengthTenthsOf(g.length);
  // The cast to 16 bits loses nothing as long as MaxFrequency fits a signed 16-bit number;
  // CheckFrequency has already held the value to that limit.
  options.Tone.Left = static_cast<std::int16_t>(std::stoi(g.left));
  options.Tone.Right = static_cast<std::int16_t>(std::stoi(g.right));
  options.Tone.Square = g.shape == ShapeName(true);
  // Negative, so it cannot be confused with an exit status: the caller ends the run on 0 or more.
  return -1;
}
