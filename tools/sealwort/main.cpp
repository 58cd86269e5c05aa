// sealwort: the library's two families of encryption from the shell.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <new>
#include <sstream>
#include <vector>

#include "commands.h"
#include "failure.h"
#include "manual.h"
#include "output.h"
#include "process.h"
#include "sealwort_build_config.h"
#include "suggest.h"

#if !defined(SEALWORT_VERSION) || !defined(SEALWORT_PASSPHRASE_FINGERPRINT)
#error "the build defines SEALWORT_VERSION and SEALWORT_PASSPHRASE_FINGERPRINT"
#endif

namespace {

using namespace sealwort::cli;

// Arguments checks the first word against this list before CLI11 sees it, so a subcommand added in
// Run but not here is refused as unknown.
const std::vector<std::string> kCommands = {"encrypt",     "decrypt", "aes-encrypt",
                                            "aes-decrypt", "info",    "help"};
// What may stand before a command; the last two are the build's.
const std::vector<std::string> kTopOptions = {"--help", "-h", "--version", "--generate-man",
                                              "--generate-completion"};

constexpr const char *kExamples = R"(Examples:
  sealwort encrypt "Hello, world"
  sealwort decrypt x4io/L4WM+XW4yJMnw==
  sealwort encrypt --password-file pw.txt < messages.txt > ciphertexts.txt
  SEALWORT_KEY=00112233 sealwort aes-encrypt --key-env SEALWORT_KEY report.pdf -o report.enc
  sealwort aes-decrypt --key-file key.bin --base64 report.b64 -o report.pdf
  sealwort help aes-encrypt
)";

const std::vector<std::string> kKeyFormats = {"raw", "hex"};
constexpr unsigned kMostThreads = 1024;

// -j's value: a whole number in range, said plainly where it is not.
CLI::Validator Threads() {
  // CLI11 takes an empty string as acceptance and other text as the error to report. 0 is refused
  // although it is the field's default, so a threads value of 0 means that -j was not given.
  return CLI::Validator(
      [](std::string &value) -> std::string {
        // The digits are checked first because std::stoul throws on text without a number and
        // ignores trailing letters. Five characters keep the value far from overflow: "1024"
        // passes, "1025" fails the range, "000001" is refused for its length.
        const bool digits = !value.empty() && value.size() <= 5 &&
                            value.find_first_not_of("0123456789") == std::string::npos;
        if (digits && std::stoul(value) >= 1 && std::stoul(value) <= kMostThreads) return "";
        return "takes a number of threads from 1 to " + std::to_string(kMostThreads) + ", not '" +
               value + "'";
      },
      "");
}

// An option whose presence matters even when its value is empty.
struct Given {
  std::string value;
  CLI::Option *option = nullptr;
  // Tells `--password-env ""` (an empty string) from no option at all (nothing), which the bare
  // string cannot. One of the Add functions must have set `option` before.
  std::optional<std::string> get() const {
    return option->count() > 0 ? std::optional<std::string>(value) : std::nullopt;
  }
};

struct PasswordOptions {
  Given file, env;
};

// --ask-password is bound straight to `password`, while the other two land in `given`; the
// command's callback copies them over once it can tell whether they were given.
void AddPasswordOptions(CLI::App &command, PasswordOptions &given, SecretSource &password) {
  given.file.option =
      command
          .add_option("--password-file", given.file.value,
                      "Read the password from the first line of FILE ('-': standard input, "
                      "prompted for on a terminal)")
          ->type_name("FILE");
  given.env.option = command
                         .add_option("--password-env", given.env.value,
                                     "Read the password from environment variable NAME")
                         ->type_name("NAME");
  auto *ask = command.add_flag("--ask-password", password.ask,
                               "Read the password from the terminal without echo");
  // This line and the next cover the three pairs, file with env, file with ask and env with ask,
  // so at most one source gets through the parser. A fourth source would have to exclude each of
  // these.
  given.file.option->excludes(given.env.option)->excludes(ask);
  given.env.option->excludes(ask);
}

// Builds encrypt or decrypt from one body, so the options they share stay alike. The bindings and
// the callback keep references to `options` and `given`: both must outlive the parse, and each
// command needs its own pair.
CLI::App *AddMessageCommand(CLI::App &app, bool decrypt, MessageOptions &options,
                            PasswordOptions &given) {
  auto *command = app.add_subcommand(
      decrypt ? "decrypt" : "encrypt",
      decrypt ? "Decrypt message ciphertexts (Base64 text) back to text"
              : "Encrypt messages into Base64 text; without a password option the build's "
                "default passphrase is used");
  command->footer(decrypt ? R"(Examples:
  sealwort decrypt x4io/L4WM+XW4yJMnw==
  sealwort decrypt --password-file pw.txt < ciphertexts.txt > messages.txt
  sealwort decrypt -z --password-env PW < ciphertexts.bin

The check catches a cut or extended ciphertext and about 299 of 300 wrong
passwords, never a change that keeps the length and the last byte: the
format has no integrity protection (VERDICTS in sealwort(1)).)"
                          : R"(Examples:
  sealwort encrypt "Hello, world"
  sealwort encrypt --ask-password "Meet at noon"
  sealwort encrypt --utf8 --password-file pw.txt < messages.txt > ciphertexts.txt)");
  auto *text = command->add_option(
      "TEXT", options.text,
      decrypt ? "The ciphertext; without it or with '-', each line of standard input is one"
              : "The message; without it or with '-', each line of standard input is one");
  text->type_name("");  // the name says it: no "TEXT TEXT" in the help
  command->add_flag("--utf8", options.utf8,
                    decrypt ? "Decrypt UTF-8 messages and give them back in the locale's charset"
                            : "Encrypt the UTF-8 form of the locale's text; text not valid in "
                              "the locale's charset is refused");
  command->add_flag("--lenient", options.lenient,
                    decrypt ? "With --utf8, convert characters the locale's charset lacks as the "
                              "library does (transliterated)"
                            : "With --utf8, convert invalid text as the library does (U+FFFD)");
  command->add_flag("-z,--null", options.null,
                    "Records on standard input and output end with a NUL byte, not a line break");
  // Registered for decrypt alone: encrypt's parser rejects --strict and --raw as unknown, and its
  // two fields keep their false defaults.
  if (decrypt) {
    command->add_flag("--strict", options.strict,
                      "Also fail when a message decrypts to control bytes, or with --utf8 to "
                      "invalid UTF-8");
    command->add_flag("--raw", options.raw,
                      "Print what the library gives even when the message fails the check "
                      "(forensics), with a warning");
  }
  command->add_flag("-k,--keep-going", options.keepGoing,
                    "Go on past a failing line: it is reported and its output line left empty; "
                    "exit status 1 at the end");
  command
      ->add_option("-j,--threads", options.threads,
                   "Threads for the lines of standard input, the output in their order "
                   "(default: one a processor it may use, within its cgroup's CPU quota)")
      ->type_name("N")
      ->check(Threads());
  command->add_flag("--line-buffered", options.lineBuffered,
                    "Write each line's result as soon as the line is read, as to a terminal; "
                    "the lines then take one thread");
  command->add_flag("-q,--quiet", options.quiet, "Print no warnings");
  AddPasswordOptions(*command, given, options.password);
  // CLI11 calls this once the whole command line has parsed and its checks have passed, so the
  // exclusions above already hold. The command's work therefore happens inside app.parse in Run,
  // and a Failure it throws leaves through there.
  command->callback([&options, &given, decrypt] {
    options.decrypt = decrypt;
    options.password.file = given.file.get();
    options.password.env = given.env.get();
    options.password.quiet = options.quiet;
    RunMessage(options);
  });
  return command;
}

struct KeyOptions {
  Given hex, file, env, input, output, format;
};

// Makes the same demands on the lifetime of `options` and `given` as AddMessageCommand. The flags
// go straight into AesOptions; the string options wait in `given` until the callback checks and
// copies them.
CLI::App *AddAesCommand(CLI::App &app, bool decrypt, AesOptions &options, KeyOptions &given) {
  auto *command = app.add_subcommand(
      decrypt ? "aes-decrypt" : "aes-encrypt",
      decrypt ? "Decrypt an AES-256-CBC file (PKCS #7 padding, the build's IV)"
              : "Encrypt a file with AES-256-CBC (PKCS #7 padding, the build's IV)");
  command->footer(decrypt ? R"(Examples:
  sealwort aes-decrypt --key-file key.bin report.enc -o report.pdf
  SEALWORT_KEY=00112233 sealwort aes-decrypt --key-env SEALWORT_KEY --base64 report.b64 -o report.pdf)"
                          : R"(Examples:
  sealwort aes-encrypt --key-file key.bin report.pdf -o report.enc
  SEALWORT_KEY=00112233 sealwort aes-encrypt --key-env SEALWORT_KEY --base64 < report.pdf > report.b64)");
  given.input.option =
      command
          ->add_option("INPUT", given.input.value, "Input file; standard input when absent or '-'")
          ->type_name("");
  given.output.option =
      command
          ->add_option("-o,--output", given.output.value,
                       "Output file, replaced only once complete; standard output when absent")
          ->type_name("FILE");
  given.hex.option =
      command->add_option("--key-hex", given.hex.value, "The key as hex digits (0 to 32 bytes)")
          ->type_name("HEX");
  given.file.option =
      command->add_option("--key-file", given.file.value, "Read the key's raw bytes from FILE")
          ->type_name("FILE");
  given.env.option = command
                         ->add_option("--key-env", given.env.value,
                                      "Read the key as hex digits from environment variable NAME")
                         ->type_name("NAME");
  given.format.option =
      command
          ->add_option("--key-format", given.format.value,
                       "How --key-file is read: 'raw', its bytes as they are, or 'hex', hex "
                       "digits; without it, raw bytes, refusing a file that looks like text")
          ->type_name("FORMAT")
          ->check(CLI::IsMember(kKeyFormats))
          ->needs(given.file.option);
  // As with the passwords, the three pairs are covered, so at most one key source is accepted.
  // Nothing here demands that one be given.
  given.hex.option->excludes(given.file.option)->excludes(given.env.option);
  given.file.option->excludes(given.env.option);
  command->add_flag("--utf8", options.utf8,
                    decrypt ? "The plaintext is UTF-8; write it in the locale's charset"
                            : "The input is text in the locale's charset; encrypt its UTF-8 form "
                              "(text not valid in it is refused)");
  command->add_flag("--lenient", options.lenient,
                    decrypt ? "With --utf8, convert invalid UTF-8 (U+FFFD) and characters the "
                              "locale's charset lacks (transliterated) as the library does"
                            : "With --utf8, convert invalid text as the library does (U+FFFD)");
  command->add_flag("-f,--force", options.force,
                    "Replace an existing output file even where it is read-only to you");
  command->add_flag(
      "--base64", options.base64,
      decrypt ? "Read the ciphertext as Base64 text" : "Write the ciphertext as Base64 text");
  auto *progress = command->add_flag("--progress", "Show progress even for a short job");
  auto *noProgress = command->add_flag("--no-progress", "Never show progress");
  command->add_flag("-q,--quiet", options.quiet, "Show no progress and print no warnings");
  progress->excludes(noProgress);
  // The two flag pointers are captured by value, since the local variables are gone by the time
  // this runs; the options they point to belong to the app.
  command->callback([&options, &given, decrypt, progress, noProgress] {
    options.decrypt = decrypt;
    options.key.hex = given.hex.get();
    options.key.file = given.file.get();
    options.key.env = given.env.get();
    const std::optional<std::string> format = given.format.get();
    // The IsMember check lets through just "raw" and "hex", so a value that is not "hex" is raw
    // here. An absent option becomes Checked, not Raw, which keeps the two cases apart for the
    // code that reads the key.
    options.key.format = !format            ? KeyFormat::Checked
                         : *format == "hex" ? KeyFormat::Hex
                                            : KeyFormat::Raw;
    options.key.quiet = options.quiet;
    // AesOptions takes an empty name for a standard stream. So `-o "$OUT"` with OUT unset is
    // refused as wrong usage instead of sending the result to standard output.
    for (auto *path : {&given.input, &given.output})
      if (path->get() && path->value.empty())
        throw UsageError(std::string(path == &given.input ? "INPUT" : "-o") +
                         " is empty; give a file name or '-'");
    options.input = given.input.get().value_or("-");
    options.output = given.output.get().value_or("-");
    options.progress = progress->count() > 0     ? ProgressMode::Always
                       : noProgress->count() > 0 ? ProgressMode::Never
                                                 : ProgressMode::Auto;
    RunAes(options);
  });
  return command;
}

std::string Info() {
  std::string iv;
  // Two hex digits and the terminating NUL. %02x keeps a leading zero, so byte 0x0a adds "0a".
  char digits[3];
  for (const unsigned char b : sealwort::config::kAesIv) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    iv += digits;
  }
  return "sealwort " SEALWORT_VERSION
         "\n"
         "AES-256-CBC IV: " +
         iv +
         "\n"
         "default passphrase: SHA-256 fingerprint " SEALWORT_PASSPHRASE_FINGERPRINT
         "\n"
         "Ciphertexts made by another build can be read only when both lines match.\n";
}

void RequireKnownCommand(const std::string &name) {
  if (std::find(kCommands.begin(), kCommands.end(), name) != kCommands.end()) return;
  throw UsageError("unknown command '" + name + "'" +
                   Suggestion(name, kCommands, " (see sealwort --help)"));
}

// A mistyped option before the command is named as such, not taken for a
// missing command.
void RequireKnownOption(const std::string &name) {
  // The match is exact: a spelling with a value, such as --version=1, is not in the list and is
  // refused.
  if (std::find(kTopOptions.begin(), kTopOptions.end(), name) != kTopOptions.end()) return;
  std::string otherwise = " (see sealwort --help)";
  if (name == "-V" || name == "-v") otherwise = " (did you mean '--version'?)";
  throw UsageError("unknown option '" + name + "'" +
                   Suggestion(name, {"--help", "--version"}, otherwise));
}

// The options of a command, for a suggestion.
std::vector<std::string> OptionNames(const CLI::App &command) {
  std::vector<std::string> names;
  for (const CLI::Option *option : command.get_options())
    for (const std::string &spelling : Spellings(*option)) names.push_back(spelling);
  return names;
}

// `sealwort help [COMMAND]` is `sealwort [COMMAND] --help`; an unknown
// command is refused before the parser sees it.
std::vector<std::string> Arguments(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return args;
  // Only the first argument is checked here; later ones are left to CLI11. An empty first argument
  // fails this test and is refused below as an unknown command.
  if (!args[0].empty() && args[0][0] == '-') {
    RequireKnownOption(args[0]);
    return args;
  }
  RequireKnownCommand(args[0]);
  if (args[0] != "help") return args;
  if (args.size() > 2) throw UsageError("help takes at most one command");
  if (args.size() == 1) return {"--help"};
  // Asks for the help of `help` itself; without this line --help would be refused below as an
  // unknown command.
  if (args[1] == "--help" || args[1] == "-h") return {"help", "--help"};
  RequireKnownCommand(args[1]);
  return {args[1], "--help"};
}

// The top-level help's list of what each command takes, made from the
// commands' own options.
std::string CommandOptions(const CLI::App &app) {
  std::string text = "Options of the commands (sealwort help COMMAND tells more):\n";
  // With a filter, get_subcommands returns the registered commands that pass it; without one it
  // returns those already parsed, and there are none yet when Run builds the footer.
  for (const CLI::App *command : app.get_subcommands([](const CLI::App *) { return true; })) {
    std::string line;
    for (const CLI::Option *option : command->get_options()) {
      if (option->get_positional() || option->get_group().empty() || option->get_name() == "--help")
        continue;
      std::string spelled;
      for (const std::string &spelling : Spellings(*option))
        spelled += (spelled.empty() ? "" : ",") + spelling;
      if (!ValueName(*option).empty()) spelled += " " + ValueName(*option);
      // Two spaces part the options, while inside one a single space stands before the value's
      // name, as in "-o,--output FILE". The wrapping below splits on the double space and so keeps
      // an option whole.
      line += (line.empty() ? "" : "  ") + spelled;
    }
    // info and help define no options of their own, so they get no entry.
    if (line.empty()) continue;
    // Two spaces, the name and its padding fill 16 columns: "aes-encrypt" has 11 characters and
    // gets 3 spaces. A listed name must not exceed 14 characters, or the unsigned subtraction
    // wraps to a huge count.
    text += "  " + command->get_name() + std::string(14 - command->get_name().size(), ' ');
    // Wrapped under the command's name, within 100 columns.
    std::size_t column = 16;
    for (std::size_t at = 0; at < line.size();) {
      std::size_t end = line.find("  ", at);
      if (end == std::string::npos) end = line.size();
      const std::string piece = line.substr(at, end - at);
      // The 2 is the separator: at column 90 a piece of 8 just fits, and one of 9 wraps. At column
      // 16 a piece is placed whatever its length, so an overlong one gets a line to itself.
      if (column > 16 && column + 2 + piece.size() > 100) {
        text += "\n" + std::string(16, ' ');
        column = 16;
      } else if (column > 16) {
        text += "  ";
        column += 2;
      }
      text += piece;
      column += piece.size();
      at = end == line.size() ? end : end + 2;
    }
    text += "\n";
  }
  return text;
}

// Help, the version and info go to standard output like any result, and
// a failure to write them is an error like any other.
int Print(const std::string &text) {
  Output out("-", {});
  out.Write(text);
  out.Commit();
  return 0;
}

// Registers the commands, rewrites the arguments, parses them and returns the exit status. The
// encrypting and decrypting commands do their work in callbacks during app.parse; info's callback
// just fills a string, which the last line prints.
int Run(int argc, char **argv) {
  CLI::App app{"Sealwort: password message encryption and AES-256-CBC.", "sealwort"};
  app.formatter(std::make_shared<PlainFormatter>());
  app.set_version_flag("--version", "sealwort " SEALWORT_VERSION);
  app.require_subcommand(1);
  MessageOptions encrypt, decrypt;
  PasswordOptions encryptGiven, decryptGiven;
  AesOptions aesEncrypt, aesDecrypt;
  KeyOptions aesEncryptGiven, aesDecryptGiven;
  AddMessageCommand(app, false, encrypt, encryptGiven);
  AddMessageCommand(app, true, decrypt, decryptGiven);
  AddAesCommand(app, false, aesEncrypt, aesEncryptGiven);
  AddAesCommand(app, true, aesDecrypt, aesDecryptGiven);
  std::string info;
  app.add_subcommand("info", "Show the version and the build settings that fix the formats")
      ->callback([&info] { info = Info(); })
      ->footer("Example:\n  sealwort info");
  app.add_subcommand("help", "Show the help of the command, or of one subcommand")
      ->footer("Examples:\n  sealwort help\n  sealwort help aes-encrypt");
  // Set once the commands are there, so that none inherits it.
  app.footer(CommandOptions(app) + "\n" + kExamples);

  // Stands outside the try block: a UsageError from here is already worded for the user and goes
  // straight to main.
  std::vector<std::string> args = Arguments(argc, argv);
  // Handled without the parser, which does not know these two options, and only when one stands
  // alone. The commands must be registered by now, since the man page and the completion are made
  // from `app`.
  if (args.size() == 1 && (args[0] == "--generate-man" || args[0] == "--generate-completion"))
    return Print(args[0] == "--generate-man"
                     ? ManPage(app, SEALWORT_VERSION, SEALWORT_RELEASE_DATE)
                     : BashCompletion(app, {{"--key-format", kKeyFormats}}));
  std::reverse(args.begin(), args.end());  // as CLI11 takes them
  // ExtrasError derives from ParseError, so it has to be caught first. A Failure from a command's
  // callback is neither, and passes both handlers on its way to main with its own status.
  try {
    app.parse(args);
  } catch (const CLI::ExtrasError &e) {
    // The first unexpected option, named with the nearest one its command has.
    const CLI::App *command = app.get_subcommands().empty() ? &app : app.get_subcommands()[0];
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg)
      if (arg->size() > 1 && (*arg)[0] == '-' && arg->find('=') == std::string::npos &&
          std::string(e.what()).find(*arg) != std::string::npos)
        throw UsageError("unknown option '" + *arg + "' for " + command->get_name() +
                         Suggestion(*arg, OptionNames(*command),
                                    " (see sealwort help " + command->get_name() + ")"));
    // Reached when the leftover is a plain word, as in `sealwort info extra`, or an option written
    // with '='.
    throw UsageError(std::string(e.what()) + " (see sealwort --help)");
  } catch (const CLI::ParseError &e) {
    // --help and --version also arrive as exceptions, with the exit code Success. Other parse
    // errors become usage errors, so the status is 2 and not CLI11's own code.
    if (e.get_exit_code() != static_cast<int>(CLI::ExitCodes::Success))
      throw UsageError(std::string(e.what()) + " (see sealwort --help)");
    // By default app.exit writes to the standard streams; string streams collect the text instead,
    // so that Print can write it and notice a failed write.
    std::ostringstream out, err;
    app.exit(e, out, err);
    std::string help = out.str();
    if (!help.empty() && help.back() != '\n') help += '\n';
    return Print(help);
  }
  return info.empty() ? 0 : Print(info);
}

}  // namespace

int main(int argc, char **argv) {
  SetUpProcess();
  // The order of the handlers matters: Failure and std::bad_alloc both derive from std::exception,
  // so the last handler, if placed first, would take them and lose Failure's status, which is 2
  // for wrong usage.
  try {
    return Run(argc, argv);
  } catch (const Failure &failure) {
    Say(failure.what());
    return failure.status;
  } catch (const std::bad_alloc &) {
    Say("out of memory");
    return 1;
  } catch (const std::exception &e) {
    Say(e.what());
    return 1;
  }
}
