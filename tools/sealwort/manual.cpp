/*
 * Walks a CLI11 command tree and turns it into two texts, a roff manual page and a bash script.
 * ManPage and BashCompletion both reach subcommands through Commands and options through Options,
 * so an option dropped there appears in neither text. ValueName decides for both what counts as
 * taking a value, and the help formatter uses it too. Descriptions and footers pass through Roff
 * on their way into the page, while the two long constants are roff already and go out as they
 * stand. Nothing is kept between calls: each result is built from the arguments alone.
 */
#include "manual.h"

#include <sstream>
#include <vector>

namespace sealwort::cli {

namespace {

// What roff would read as its own: backslashes, and a leading dot or quote.
std::string Roff(const std::string &text) {
  std::string out;
  for (const char c : text) {
    // A bare hyphen may be set as a typographic one, which breaks searching and pasting an option;
    // \- stays a plain minus. So a-b\c becomes a\-b\ec.
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  // \& has no width: it only moves the dot or quote off the start of the line, where roff would
  // take it for a request. This looks at the first character of the whole text.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::vector<const CLI::Option *> Options(const CLI::App &command) {
  std::vector<const CLI::Option *> shown;
  // CLI11 marks a hidden option by an empty group.
  for (const CLI::Option *option : command.get_options())
    if (!option->get_group().empty()) shown.push_back(option);
  return shown;
}

std::vector<const CLI::App *> Commands(const CLI::App &app) {
  std::vector<const CLI::App *> commands;
  // The filter matters even though it accepts everything: with one, CLI11 goes through the defined
  // subcommands, without one it gives those parsed on this run's command line.
  for (const CLI::App *command : app.get_subcommands([](const CLI::App *) { return true; }))
    commands.push_back(command);
  return commands;
}

// "-o, --output FILE", bold names and an italic value.
std::string OptionLine(const CLI::Option &option) {
  std::string line;
  // The separator depends on the line so far, so an option with only long names gets no leading
  // comma. Names o and output with the value FILE give \fB\-o\fR, \fB\-\-output\fR \fIFILE\fR.
  for (const std::string &name : option.get_snames())
    line += (line.empty() ? "" : ", ") + std::string("\\fB\\-") + name + "\\fR";
  for (const std::string &name : option.get_lnames())
    line += (line.empty() ? "" : ", ") + std::string("\\fB\\-\\-") + Roff(name) + "\\fR";
  if (option.get_type_size_max() > 0 && !ValueName(option).empty())
    line += " \\fI" + Roff(ValueName(option)) + "\\fR";
  return line;
}

// A footer's "Examples:" lines, each an example of its own, up to a blank
// line; what follows it is a paragraph of prose.
void Examples(std::ostringstream &out, const std::string &footer) {
  std::istringstream lines(footer);
  std::string line;
  bool prose = false;
  out << ".PP\nExamples:\n";
  while (std::getline(lines, line)) {
    const auto start = line.find_first_not_of(' ');
    // Holds for an empty line as well as one of spaces. Only the first such line opens a
    // paragraph; later ones write nothing, so all the prose runs together in one.
    if (start == std::string::npos) {
      if (!prose) out << ".PP\n";
      prose = true;
      continue;
    }
    // Examples are set without filling, so roff keeps each command on its own line. The footer's
    // own heading is skipped because it was written above.
    if (prose)
      out << Roff(line.substr(start)) << "\n";
    else if (line.compare(start, 9, "Examples:") != 0)
      out << ".PP\n.RS 4\n.nf\n" << Roff(line.substr(start)) << "\n.fi\n.RE\n";
  }
}

// Written to the page without Roff, so every backslash and hyphen here needs its roff escape by
// hand. The raw string passes them on unchanged.
constexpr const char *kVerdicts = R"(.SH VERDICTS
A message ciphertext carries no check value, but under the right password
the decrypted bytes end exactly at the message's terminating zero, the last
byte the Base64 text decodes to.
\fBdecrypt\fR requires it: a message that fails it, and text that is not
Base64 at all, is "wrong password or damaged message" (exit status 1, the
line named).
The check catches a cut or extended ciphertext and about 299 of 300 wrong
passwords; for one pair of passwords, whole message lengths pass or fail
together.
It cannot catch a change that keeps the length and the last byte: the
format has no integrity protection, and a bit flipped in the middle
decrypts to a changed message with exit status 0.
Where integrity matters, keep a check value of your own beside the
ciphertext.
\fB\-\-keep\-going\fR reports every failing line and leaves its output line
empty; \fB\-\-raw\fR prints what the library gives anyway, with a warning.
\fB\-\-strict\fR fails, on top of that, on a message of control bytes or, with
\fB\-\-utf8\fR, of invalid UTF-8.
)";

constexpr const char *kTail = R"(.SH EXIT STATUS
0 on success, 1 for a failed operation (a wrong password or key, damaged
data, text that is not valid in the locale, a failed read or write), 2 for
wrong usage.
The reason is one line on standard error.
.SH ENVIRONMENT
\fBLC_ALL\fR, \fBLC_CTYPE\fR, \fBLANG\fR choose the character set of the
\fB\-\-utf8\fR forms; a locale that cannot be set is said in a warning.
.SH SECURITY
Passwords never go on the command line: \fB\-\-password\-file\fR,
\fB\-\-password\-env\fR or \fB\-\-ask\-password\fR.
An AES key may: \fB\-\-key\-hex\fR is visible to every user of the machine in the
process list, so prefer \fB\-\-key\-file\fR or \fB\-\-key\-env\fR on a shared
machine.
The command keeps passwords and keys in memory it wipes when done, and makes
itself non-dumpable, so no core file or other process of the user can read
them.
These are compatibility formats: RC4 with a 40-bit key for messages, and
AES-CBC with a fixed IV and no integrity check.
.SH SEE ALSO
.BR openssl-enc (1),
which reads and writes the AES files given the key block and IV that
\fBsealwort info\fR shows.
)";

}  // namespace

// CLI11 appends each check's description after a colon, so N:INT gives N. Without a colon, find
// returns npos and the whole name is kept.
std::string ValueName(const CLI::Option &option) {
  const std::string name = option.get_type_name();
  return name.substr(0, name.find(':'));
}

std::string PlainFormatter::make_option_opts(const CLI::Option *option) const {
  if (option->get_type_size() == 0 || ValueName(*option).empty()) return "";
  return " " + ValueName(*option);
}

std::vector<std::string> Spellings(const CLI::Option &option) {
  std::vector<std::string> spellings;
  for (const std::string &name : option.get_snames()) spellings.push_back("-" + name);
  for (const std::string &name : option.get_lnames()) spellings.push_back("--" + name);
  return spellings;
}

std::string ManPage(const CLI::App &app, const std::string &version, const std::string &date) {
  std::ostringstream out;
  out << ".TH SEALWORT 1 \"" << date << "\" \"sealwort " << version << "\" \"User Commands\"\n"
      << ".SH NAME\nsealwort \\- password message encryption and AES\\-256\\-CBC\n"
      << ".SH SYNOPSIS\n";
  for (const CLI::App *command : Commands(app)) {
    out << ".B sealwort " << Roff(command->get_name()) << "\n";
    // help takes the command whose help it shows, and no option.
    if (command->get_name() == "help") {
      out << "[\\fICOMMAND\\fR]\n.br\n";
      continue;
    }
    // A positional has no dashed spelling, so OptionLine would give it an empty line; its bare
    // name is written instead, here and under COMMANDS.
    for (const CLI::Option *option : Options(*command))
      if (option->get_positional()) out << "[\\fI" << Roff(option->get_name()) << "\\fR]\n";
    out << "[\\fIOPTIONS\\fR]\n.br\n";
  }
  out << ".SH DESCRIPTION\n"
      << Roff(app.get_description()) << "\n"
      << ".SH OPTIONS\n";
  // .TP takes the next line as the tag and what follows as the indented text, so OptionLine has to
  // stay on one line.
  for (const CLI::Option *option : Options(app))
    out << ".TP\n" << OptionLine(*option) << "\n" << Roff(option->get_description()) << "\n";
  out << ".SH COMMANDS\n";
  for (const CLI::App *command : Commands(app)) {
    out << ".SS " << Roff(command->get_name()) << "\n" << Roff(command->get_description()) << "\n";
    for (const CLI::Option *option : Options(*command)) {
      if (option->get_positional())
        out << ".TP\n\\fI" << Roff(option->get_name()) << "\\fR\n";
      else
        out << ".TP\n" << OptionLine(*option) << "\n";
      out << Roff(option->get_description()) << "\n";
    }
    Examples(out, command->get_footer());
  }
  out << kVerdicts << kTail;
  return out.str();
}

std::string BashCompletion(const CLI::App &app, const Choices &choices) {
  std::string commands, files, names, values, cases, words;
  // Bash runs the first arm that matches. These come before the value arms, since such an option
  // is also collected there and would otherwise complete to nothing or to the wrong kind.
  for (const auto &[spelling, choice] : choices) {
    std::string list;
    for (const std::string &word : choice) list += (list.empty() ? "" : " ") + word;
    words += "    " + spelling + ")\n      mapfile -t COMPREPLY < <(compgen -W \"" + list +
             "\" -- \"$cur\"); return ;;\n";
  }
  for (const CLI::App *command : Commands(app)) {
    // The leading space is cut off by substr(1) below, which needs at least one subcommand to be
    // defined.
    commands += " " + command->get_name();
    std::string options;
    bool takesFiles = false;
    for (const CLI::Option *option : Options(*command)) {
      if (option->get_positional()) {
        takesFiles = takesFiles || option->get_name() == "INPUT";
        continue;
      }
      // Every option that takes a value names it (FILE, NAME, HEX, ...);
      // a flag names none, and after it anything completes.
      const bool takesValue = !ValueName(*option).empty();
      // A flag lands in the values list here too, but takesValue keeps it from being added. The
      // three lists are shared by all commands; a spelling found in two of them is caught by the
      // files arm, tested first.
      std::string &kind = ValueName(*option) == "FILE"   ? files
                          : ValueName(*option) == "NAME" ? names
                                                         : values;
      for (const std::string &spelling : Spellings(*option)) {
        options += (options.empty() ? "" : " ") + spelling;
        // The bars make the search match whole spellings: --out is not found in |--output|. An
        // option that several commands share is thus listed once.
        const std::string pattern = "|" + kind + "|";
        if (takesValue && pattern.find("|" + spelling + "|") == std::string::npos)
          kind += (kind.empty() ? "" : "|") + spelling;
      }
    }
    // Its arm is written by hand in the script, as it completes command names.
    if (command->get_name() == "help") continue;
    cases += "    " + command->get_name() + ") options=\"" + options +
             "\" files=" + (takesFiles ? "1" : "0") + " ;;\n";
  }
  // An empty pattern would be a syntax error in the script. A -- after the command has already
  // cleared prev by then, so this arm does not catch it.
  for (std::string *kind : {&files, &names, &values})
    if (kind->empty()) *kind = "--";  // matches no word that takes a value
  // The = step must come before the case on prev. For --output=fi the words are --output, = and
  // fi, so prev is = and the option stands two words back; with the cursor on the = itself, prev
  // is already right and cur is emptied. The search for -- starts at word 2, past the program and
  // the command. A command's arm only sets options and files, and the last if uses them.
  return "# bash completion for sealwort, made from its option definitions\n"
         "_sealwort() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  local command=${COMP_WORDS[1]} options files ended=0 i\n"
         "  local commands=\"" +
         commands.substr(1) +
         "\"\n"
         "  COMPREPLY=()\n"
         "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
         "    mapfile -t COMPREPLY < <(compgen -W \"$commands --help --version\" -- \"$cur\")\n"
         "    return\n"
         "  fi\n"
         "  # --opt=value: readline splits the word at the '='.\n"
         "  if [ \"$cur\" = = ]; then\n"
         "    cur=\n"
         "  elif [ \"$prev\" = = ] && [ \"$COMP_CWORD\" -ge 3 ]; then\n"
         "    prev=${COMP_WORDS[COMP_CWORD-2]}\n"
         "  fi\n"
         "  # After --, no word is an option.\n"
         "  for ((i = 2; i < COMP_CWORD; ++i)); do [ \"${COMP_WORDS[i]}\" = -- ] && ended=1; done\n"
         "  [ \"$ended\" = 1 ] && prev=\n"
         "  case $prev in\n" +
         words + "    " + files +
         ")\n"
         "      compopt -o filenames 2> /dev/null\n"
         "      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\"); return ;;\n"
         "    " +
         names +
         ")\n"
         "      mapfile -t COMPREPLY < <(compgen -e -- \"$cur\"); return ;;\n"
         "    " +
         values +
         ")\n"
         "      return ;;\n"
         "  esac\n"
         "  case $command in\n" +
         cases +
         "    help) mapfile -t COMPREPLY < <(compgen -W \"$commands\" -- \"$cur\"); return ;;\n"
         "    *) return ;;\n"
         "  esac\n"
         "  if [[ $cur == -* ]] && [ \"$ended\" = 0 ]; then\n"
         "    mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
         "  elif [ \"$files\" = 1 ]; then\n"
         "    compopt -o filenames 2> /dev/null\n"
         "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "  fi\n"
         "}\n"
         "complete -F _sealwort sealwort\n";
}

}  // namespace sealwort::cli
