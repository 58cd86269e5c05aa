// sealwort: the library's two families of encryption from the shell.
#include <CLI/CLI.hpp>

#include <iostream>

#include "commands.h"
#include "failure.h"

#ifndef SEALWORT_VERSION
#error "the build defines SEALWORT_VERSION"
#endif

namespace {

using sealwort::cli::AesOptions;
using sealwort::cli::MessageOptions;
using sealwort::cli::SecretSource;

constexpr const char *kExamples = R"(Examples:
  sealwort encrypt "Hello, world"
  sealwort decrypt x4io/L4WM+XW4yJMnw==
  sealwort encrypt --password-file pw.txt < messages.txt > ciphertexts.txt
  SEALWORT_KEY=00112233 sealwort aes-encrypt --key-env SEALWORT_KEY report.pdf -o report.enc
  sealwort aes-decrypt --key-file key.bin --base64 report.b64 -o report.pdf
)";

void AddPasswordOptions(CLI::App &command, SecretSource &password) {
  auto *file = command.add_option("--password-file", password.file,
                                  "Read the password from the first line of FILE");
  auto *env = command.add_option("--password-env", password.env,
                                 "Read the password from environment variable NAME");
  auto *ask = command.add_flag("--ask-password", password.ask,
                               "Read the password from the terminal without echo");
  file->excludes(env)->excludes(ask);
  env->excludes(ask);
}

CLI::App *AddMessageCommand(CLI::App &app, const char *name, bool decrypt,
                            MessageOptions &options) {
  auto *command = app.add_subcommand(
      name, decrypt ? "Decrypt message ciphertexts (Base64 text)"
                    : "Encrypt messages into Base64 text; without a password option the "
                      "built-in default passphrase is used");
  command->add_option("TEXT", options.text,
                      "The message; without it, each line of standard input is one");
  command->add_flag("--utf8", options.utf8,
                    "Encrypt the UTF-8 form of the text and decrypt back to the locale's charset");
  AddPasswordOptions(*command, options.password);
  command->callback([&options, decrypt, command] {
    options.decrypt = decrypt;
    options.hasText = command->count("TEXT") > 0;
    sealwort::cli::RunMessage(options);
  });
  return command;
}

CLI::App *AddAesCommand(CLI::App &app, const char *name, bool decrypt, AesOptions &options) {
  auto *command = app.add_subcommand(
      name, decrypt ? "Decrypt a file with AES-256-CBC" : "Encrypt a file with AES-256-CBC");
  command->add_option("INPUT", options.input, "Input file; standard input when absent or '-'");
  command->add_option("-o,--output", options.output,
                      "Output file, replaced only on success; standard output when absent");
  auto *hex =
      command->add_option("--key-hex", options.key.hex, "The key as hex digits (0-32 bytes)");
  auto *file =
      command->add_option("--key-file", options.key.file, "Read the key's raw bytes from FILE");
  auto *env = command->add_option("--key-env", options.key.env,
                                  "Read the key as hex digits from environment variable NAME");
  hex->excludes(file)->excludes(env);
  file->excludes(env);
  command->add_flag("--utf8", options.utf8,
                    "Treat the plaintext as text in the locale's charset, UTF-8 inside");
  command->add_flag(
      "--base64", options.base64,
      decrypt ? "Read the ciphertext as Base64 text" : "Write the ciphertext as Base64 text");
  command->callback([&options, decrypt, hex] {
    options.decrypt = decrypt;
    options.key.hexGiven = hex->count() > 0;
    sealwort::cli::RunAes(options);
  });
  return command;
}

}  // namespace

int main(int argc, char **argv) {
  CLI::App app{"Sealwort: password message encryption and AES-256-CBC.", "sealwort"};
  app.footer(kExamples);
  app.set_version_flag("--version", "sealwort " SEALWORT_VERSION);
  app.require_subcommand(1);
  MessageOptions encrypt, decrypt;
  AesOptions aesEncrypt, aesDecrypt;
  AddMessageCommand(app, "encrypt", false, encrypt);
  AddMessageCommand(app, "decrypt", true, decrypt);
  AddAesCommand(app, "aes-encrypt", false, aesEncrypt);
  AddAesCommand(app, "aes-decrypt", true, aesDecrypt);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    std::cerr << "sealwort: " << e.what() << " (see sealwort --help)\n";
    return 2;
  } catch (const sealwort::cli::Failure &failure) {
    std::cerr << "sealwort: " << failure.what() << '\n';
    return failure.status;
  } catch (const std::exception &e) {
    std::cerr << "sealwort: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
