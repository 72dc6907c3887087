/*
 * Turns the command line into an Options value and builds the help text. ParseOptions walks argv
 * once, looks each option up in kOptions with FindLong or FindShort, and passes the row and its
 * value to Apply, which checks the value and stores it. Rules that involve several options are
 * checked after the walk, so the order of the arguments does not matter to them. Failures go
 * through Usage, which fills *error and returns false. UsageText takes the format names and
 * extensions from the format table, so the help follows that table.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <span>
#include <string_view>

#include "cli_error.h"

namespace msgview::cli {
namespace {

// The largest number that -j accepts; the error message for -j prints it too.
constexpr unsigned kMaxJobs = 1024;

// Ties a row of kOptions to its case in Apply: a new option needs a key, a row and a case.
enum class Key {
  kFormat,
  kOutput,
  kAttachments,
  kJobs,
  kFilesFrom,
  kFilter,
  kStorage,
  kClassic,
  kQuiet,
  kVerbose,
  kHelp,
  kVersion,
  kBcc,
  kKeepHeaders
};

// takesValue decides whether the parser consumes a value, from the same argument or from the next
// one, before it calls Apply.
struct OptionSpec {
  char shortName;  // 0 when the option has only a long name
  std::string_view longName;
  bool takesValue;
  Key key;
};

// The order of the rows does not affect the lookup, but a new long name can make a prefix
// ambiguous that worked before: --fo finds format alone, while --f also fits files-from and
// filter.
constexpr OptionSpec kOptions[] = {
    {'f', "format", true, Key::kFormat},
    {'o', "output", true, Key::kOutput},
    {'j', "jobs", true, Key::kJobs},
    {0, "files-from", true, Key::kFilesFrom},
    {0, "filter", true, Key::kFilter},
    {0, "storage", true, Key::kStorage},
    {0, "classic", false, Key::kClassic},
    {'q', "quiet", false, Key::kQuiet},
    {'v', "verbose", false, Key::kVerbose},
    {'h', "help", false, Key::kHelp},
    {0, "version", false, Key::kVersion},
    {0, "bcc", false, Key::kBcc},
    {0, "keep-headers", false, Key::kKeepHeaders},
    {'a', "attachments", true, Key::kAttachments},
};

// A usage error: false, and *error set to `text`.
bool Usage(Error *error, const std::string &text) {
  *error = CliError(CliErrorKind::kUsage, text);
  // The constant result lets a caller report and leave in one statement, "return Usage(...)".
  return false;
}

// Rows without a short name hold 0 and are skipped, so they can be reached by their long name
// alone.
const OptionSpec *FindShort(char name) {
  for (const OptionSpec &spec : kOptions) {
    if (spec.shortName != 0 && spec.shortName == name) return &spec;
  }
  return nullptr;
}

// An exact long name, or an unambiguous prefix of one (as getopt_long allows).
const OptionSpec *FindLong(std::string_view name, bool *ambiguous) {
  const OptionSpec *found = nullptr;
  *ambiguous = false;
  for (const OptionSpec &spec : kOptions) {
    // An exact name wins at once, even when an earlier row has already set *ambiguous; the caller
    // looks at that flag when the result is null.
    if (spec.longName == name) return &spec;
    // An empty name is a prefix of every row, so "--=x" is reported as ambiguous and not as
    // unknown.
    if (spec.longName.starts_with(name)) {
      if (found != nullptr) *ambiguous = true;
      found = &spec;
    }
  }
  // Null stands for both failures; *ambiguous tells them apart for the error message.
  return *ambiguous ? nullptr : found;
}

// The formats of the table by name, "a, b or c"; with `withDefault`, the
// default one marked "(default)".
std::string FormatList(bool withDefault) {
  const std::span<const FormatTraits> formats = Formats();
  std::string list;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    // The separator goes before each name but the first: with three formats, i = 1 adds ", " and i
    // = 2 adds " or ", as 2 + 1 is the size.
    if (i != 0) list += i + 1 == formats.size() ? " or " : ", ";
    list += formats[i].name;
    // The default is read from a fresh Options, so the help cannot disagree with the initial value
    // in the struct.
    if (withDefault && formats[i].format == Options{}.format) list += " (default)";
  }
  return list;
}

// "NAME.txt, .html, ...": the output files' names by format.
std::string ExtensionList() {
  std::string list;
  for (const FormatTraits &format : Formats()) {
    // The empty list marks the first round, which writes "NAME." and leaves the later ones to
    // write just ", ." and the extension.
    list += list.empty() ? "NAME." : ", .";
    list += format.extension;
  }
  return list;
}

// The one format whose messages go into a Maildir.
std::string_view MaildirFormat() {
  // The first format with the maildir flag is taken; without one the result is an empty name.
  for (const FormatTraits &format : Formats()) {
    if (format.maildir) return format.name;
  }
  return {};
}

// `words` filled line by line after `head` (padded to the description
// column), each further line indented to it, none longer than the usage's
// width.
std::string Described(std::string_view head, std::string_view words) {
  constexpr std::size_t kColumn = 24;
  constexpr std::size_t kWidth = 77;
  std::string text(head);
  // Pads a short head and leaves a long one uncut: "  -o, --output DIR" has 18 characters and gets
  // 6 spaces.
  text.resize(std::max(text.size(), kColumn), ' ');
  std::size_t lineStart = 0;
  bool first = true;
  while (!words.empty()) {
    const std::size_t space = words.find(' ');
    const std::string_view word = words.substr(0, space);
    // Without a further space this was the last word, and the empty rest ends the loop.
    words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
    // The 1 counts the space before the word. On a line of 70 characters a word of 6 still fits
    // (70 + 1 + 6 = 77), and one of 7 moves to the next line. A word is never split, so one too
    // long for the width would still overrun it.
    if (!first && text.size() - lineStart + 1 + word.size() > kWidth) {
      text += '\n';
      // Taken before the indent is added, so that the 24 spaces count towards the width of the
      // line.
      lineStart = text.size();
      text += std::string(kColumn, ' ');
    } else if (!first) {
      text += ' ';
    }
    text += word;
    first = false;
  }
  return text;
}

// `text` with each `{key}` replaced by its value.
std::string Filled(std::string text,
                   std::initializer_list<std::pair<std::string_view, std::string>> values) {
  // The keys are filled in one after another, so a mark inside an earlier value would be replaced
  // as well when its key comes later.
  for (const auto &[key, value] : values) {
    const std::string mark = "{" + std::string(key) + "}";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), value);
      // Goes on behind the inserted text; a value that contained its own mark would otherwise be
      // replaced without end.
      at += value.size();
    }
  }
  return text;
}

// `shown` is the option as messages name it, and `value` is empty for an option that takes none. A
// repeated option overwrites the earlier value, so the last one counts.
bool Apply(const OptionSpec &spec, std::string_view shown, const std::string &value,
           Options *options, Error *error) {
  switch (spec.key) {
    case Key::kFormat: {
      const std::optional<Format> format = ParseFormat(value);
      if (!format) {
        return Usage(error, "unknown format '" + value + "' (choose " + FormatList(false) + ")");
      }
      options->format = *format;
      return true;
    }
    case Key::kOutput:
      // An empty value can get here, from "--output=" or from an empty argument after -o.
      if (value.empty()) {
        return Usage(error, "option '" + std::string(shown) + "' needs a folder name");
      }
      options->outputDir = value;
      return true;
    case Key::kAttachments:
      if (value.empty()) {
        return Usage(error, "option '" + std::string(shown) + "' needs a folder name");
      }
      options->attachments = value;
      return true;
    case Key::kJobs: {
      unsigned jobs = 0;
      const char *end = value.data() + value.size();
      const auto [ptr, ec] = std::from_chars(value.data(), end, jobs);
      // from_chars takes no leading space or sign, so " 4", "+4" and "-1" fail. "4x" stops before
      // the end, which ptr shows, and a number too large for unsigned sets ec. Zero is refused
      // here because in Options it means one job per core.
      if (value.empty() || ec != std::errc() || ptr != end || jobs < 1 || jobs > kMaxJobs) {
        return Usage(error, "invalid number of jobs '" + value + "' (give 1 to " +
                                std::to_string(kMaxJobs) + ")");
      }
      options->jobs = jobs;
      return true;
    }
    case Key::kFilesFrom:
      // Stored unchecked, as is the filter path below; an empty name is not refused at this point.
      options->filesFrom = value;
      return true;
    case Key::kFilter:
      options->filterPath = value;
      return true;
    case Key::kStorage:
      if (!ParseStorageKind(value, &options->storage)) {
        return Usage(error, "unknown storage '" + value + "' (choose cfb or gsf)");
      }
      return true;
    case Key::kClassic:
      options->classic = true;
      return true;
    case Key::kQuiet:
      options->quiet = true;
      return true;
    case Key::kVerbose:
      options->verbose = true;
      return true;
    case Key::kHelp:
      options->help = true;
      return true;
    case Key::kVersion:
      options->version = true;
      return true;
    case Key::kBcc:
      options->bcc = true;
      return true;
    case Key::kKeepHeaders:
      options->keepHeaders = true;
      return true;
  }
  // Each key returns from within the switch; this line serves a value outside the enum.
  return false;
}

}  // namespace

// Starts from a fresh Options, so nothing from an earlier call remains. After a failure *parsed
// keeps what was read up to the error and should not be used.
bool ParseOptions(int argc, const char *const *argv, Options *parsed, Error *error) {
  *parsed = Options();
  Options &options = *parsed;
  bool operandsOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An argument shorter than two characters is a path even when it is "-", and so is everything
    // after "--".
    if (operandsOnly || arg.size() < 2 || arg[0] != '-') {
      options.paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      operandsOnly = true;
      continue;
    }
    if (arg.starts_with("--")) {
      const std::string_view body = arg.substr(2);
      const size_t equals = body.find('=');
      // Without '=' the position is npos, and substr then takes the whole body as the name.
      const std::string_view name = body.substr(0, equals);
      bool ambiguous = false;
      const OptionSpec *spec = FindLong(name, &ambiguous);
      if (spec == nullptr) {
        return Usage(error, std::string(ambiguous ? "ambiguous option '--" : "unknown option '--") +
                                std::string(name) + "'");
      }
      // Built from the table and not from the argument, so a message about "--form" names
      // "--format".
      const std::string shown = "--" + std::string(spec->longName);
      std::string value;
      if (spec->takesValue) {
        // "--output=" counts as a value that is present but empty; whether that is allowed is left
        // to Apply.
        if (equals != std::string_view::npos) {
          value = body.substr(equals + 1);
        } else if (i + 1 < argc) {
          // The next argument is taken whatever it looks like: "--output -q" names a folder "-q".
          // Advancing i keeps the loop from reading it again as a path or an option.
          value = argv[++i];
        } else {
          return Usage(error, "option '" + shown + "' needs a value");
        }
      } else if (equals != std::string_view::npos) {
        // A flag written with '=' is refused even when nothing follows the sign.
        return Usage(error, "option '" + shown + "' takes no value");
      }
      if (!Apply(*spec, shown, value, &options, error)) return false;
      continue;
    }
    // A cluster of short options: -qv, -j4, -f json, -ojson-out.
    for (size_t k = 1; k < arg.size(); ++k) {
      const OptionSpec *spec = FindShort(arg[k]);
      if (spec == nullptr) {
        return Usage(error, "unknown option '-" + std::string(1, arg[k]) + "'");
      }
      const std::string shown = "-" + std::string(1, arg[k]);
      if (!spec->takesValue) {
        if (!Apply(*spec, shown, "", &options, error)) return false;
        continue;
      }
      std::string value;
      // The rest of the argument is the value, if there is any: "-qj4" sets quiet and then gives
      // "4" to -j. An '=' is not skipped here, so "-j=4" passes "=4" and is refused.
      if (k + 1 < arg.size()) {
        value = arg.substr(k + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        return Usage(error, "option '" + shown + "' needs a value");
      }
      if (!Apply(*spec, shown, value, &options, error)) return false;
      // The value used up the rest of this argument or the whole next one, so no letters of the
      // cluster are left to read.
      break;
    }
  }
  if (options.outputDir && options.attachments) {
    return Usage(error,
                 "choose either -o (the rendered messages) or --attachments (their attachments)");
  }
  // --help and --version work without an input, but they do not excuse the conflicts checked
  // before and after this. A --files-from counts as input here even if the list turns out to be
  // empty.
  if (!options.help && !options.version && options.paths.empty() && !options.filesFrom) {
    return Usage(error, "no input: give a PATH or --files-from FILE");
  }
  // Some formats are made of what only the extended rendering tells.
  if (options.classic && TraitsOf(options.format).needsExtended) {
    return Usage(error,
                 "--classic does not go with -f " + std::string(TraitsOf(options.format).name));
  }
  return true;
}

std::string UsageText() {
  // Wrapped at run time because the lists of extensions and the Maildir format's name vary in
  // length with the format table.
  const std::string output = Described(
      "  -o, --output DIR",
      "write one file per message into DIR (" + ExtensionList() +
          "), keeping the relative folders of the inputs; without -o, write to standard "
          "output. With -f " +
          std::string(MaildirFormat()) +
          ", a DIR that holds cur/, new/ and tmp/ is a Maildir: each message goes to new/ "
          "under a unique name (TIME.PID_COUNTER.HOST), written in tmp/ first");
  // {formats} and {output} in the text are marks for Filled. The {output} mark stands at the start
  // of its line because Described brings its own indent.
  return Filled(R"(Usage: msgview [OPTIONS] PATH...
Renders Outlook message files (.msg) as text, HTML, JSON, a call trace or
internet mail (RFC 5322 and MIME), or saves their attachments.

A PATH is a .msg file or a folder, searched recursively for *.msg and
*.oft (template) files (any case), taken in sorted order.

Options:
  -f, --format FORMAT   {formats}
{output}
      --bcc             eml: also write the Bcc header
      --keep-headers    eml: write the message's original internet headers
                        (its Received: chain), when it has them, instead of
                        rebuilt ones; MIME-Version and Content-* are rebuilt
  -a, --attachments DIR save the attachments of each message into
                        DIR/NAME/ (NAME: the message's file name without
                        .msg, with its relative folders as for -o) under
                        their own file names, made safe; nothing is
                        rendered
  -j, --jobs N          render N messages in parallel (default: one per core);
                        standard output keeps the input order
      --files-from FILE read one PATH per line from FILE ('-': standard input)
      --filter LIBRARY  load this filter library instead of the installed one
      --storage READER  the compound-file reader: cfb (our own, the default)
                        or gsf (libgsf's)
      --classic         the classic rendering: the header lines and characters
                        of the filter's classic interface, and json with only
                        file, fields, body and error
  -q, --quiet           no progress bar and no summary line
  -v, --verbose         also show the storage library's details of damaged
                        files, and the filter that was loaded
  -h, --help            show this help and exit
      --version         show the version and exit

Several messages on standard output: text, html and trace put a line
'==> PATH <==' before each message; json writes one object per line; eml
writes an mbox (a 'From ' line before each message).

An eml message is one RFC 5322 message with MIME parts, lines ending with
LF: the text body (UTF-8, quoted-printable), the HTML body as stored beside
it (multipart/alternative, with its inline images in multipart/related),
the attachments in base64 and embedded messages as message/rfc822 parts.

With -o, a folder argument's messages keep their folders below it; a file
argument keeps its relative folders when its path is relative and has no
'..', otherwise only its file name. Each file is written under a temporary
name and renamed when complete; nothing is ever written outside DIR.

With --attachments, each by-value attachment is written with exactly the
bytes the message holds, an embedded message as SUBJECT.eml (else FILE.eml,
else message.eml) with the bytes of its message/rfc822 part in -f eml; an
OLE object or an attachment by reference is not written (-v names it). A
name is stripped of path separators, control characters, leading dots and
trailing dots and spaces, Windows device names get a leading '_', it is cut
to 255 bytes keeping its extension, an empty one becomes 'attachment N', and
a second 'name.ext' becomes 'name (2).ext'. A damaged attachment (or an
embedded message that does not render whole) is named on its own line
('PATH: attachment "NAME": damaged ...'), the others are saved, and the exit
status is 1.

Exit status: 0 when every message rendered (with --attachments: every
attachment that is written was saved), 1 when any failed, 2 for a usage
error.
)",
                {{"formats", FormatList(true)}, {"output", output}});
}

}  // namespace msgview::cli
