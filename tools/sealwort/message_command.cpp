// encrypt and decrypt: one message, or one record of standard input after
// another, one record out per record in.  Records are read in batches; the
// workers pass a batch while the next is read, and what each record gives
// is written out in input order, so the threads change no byte, no line
// of standard error and no exit status.  A decryption that fails the
// format's check (message/message_check.h) is "wrong password or damaged
// message".
#include <cstdint>
#include <exception>
#include <vector>

#include "commands.h"
#include "failure.h"
#include "input.h"
#include "message_pass.h"
#include "output.h"
#include "process.h"
#include "record_reader.h"
#include "sealwort.h"
#include "workers.h"

namespace sealwort::cli {

namespace {

// A batch ends at this many records, or once its text passes this many
// bytes; two are held at once while threads work.
constexpr std::size_t kBatchRecords = 8192;
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
// An input that ends within its first batch with no more records than
// this is not worth starting threads for.
constexpr std::size_t kFewRecords = 64;

struct Batch {
  std::vector<MessageRecord> records;
  std::size_t size = 0;      // records in use
  bool holdsLong = false;    // a record past kBatchBytes: none is read beside it
  bool last = false;         // the input ends after them
  std::exception_ptr ended;  // what stopped the reading after them
};

// A long record's room is not kept for the short ones after it.
void Trim(Batch &batch) {
  for (std::size_t i = 0; i < batch.size; ++i) {
    MessageRecord &record = batch.records[i];
    if (record.text.capacity() > kBatchBytes) std::string().swap(record.text);
    if (record.output.capacity() > kBatchBytes) std::string().swap(record.output);
  }
}

// Gives out what each record made, in order.
class MessageRun {
 public:
  MessageRun(const MessageOptions &options, Output &out) : options_(options), out_(out) {}

  void Give(const MessageRecord &record) {
    if (!options_.quiet)
      for (const auto &warning : record.warnings) Warn(warning);
    if (record.error) std::rethrow_exception(record.error);
    if (!record.failure.empty()) {
      if (!options_.keepGoing || record.number == 0) throw Failure(record.failure);
      ++failed_;
      Say(record.failure);
    } else {
      out_.Write(record.output);
    }
    const char end = options_.null ? '\0' : '\n';
    out_.Write(&end, 1);
    ++records_;
  }

  // With --keep-going: the run's result once every record is done.
  void Finish() const {
    if (failed_ > 0)
      throw Failure(std::to_string(failed_) + " of " + std::to_string(records_) + " " +
                    (options_.null ? "records" : "lines") + " failed");
  }

 private:
  const MessageOptions &options_;
  Output &out_;
  long records_ = 0, failed_ = 0;
};

class BatchReader {
 public:
  BatchReader(Input &in, const MessageOptions &options, const MessagePass &pass)
      // A decryption's input is Base64 text, which the library reads up to
      // the longest int32_t; a line may carry a CR more.
      : reader_(
            in, options.null ? '\0' : '\n',
            options.decrypt ? std::size_t{INT32_MAX - 1} : std::size_t{SEALWORT_MAX_MESSAGE_LENGTH},
            options.null ? 0 : 1, !options.keepGoing),
        pass_(pass) {}

  // Up to `most` records, fewer where the batch's bytes or the input end.
  // A failure of the reading is kept in the batch, to be thrown once the
  // records before it are given out.
  void Fill(Batch &batch, std::size_t most) {
    batch.size = 0;
    batch.holdsLong = false;
    batch.ended = nullptr;
    std::size_t bytes = 0;
    const auto name = [this] { return pass_.Where(number_); };
    try {
      while (batch.size < most && bytes < kBatchBytes) {
        if (batch.size == batch.records.size()) batch.records.emplace_back();
        MessageRecord &record = batch.records[batch.size];
        if (!reader_.Next(record.text, name)) {
          batch.last = true;
          return;
        }
        record.holdsNul = reader_.holdsNul();
        record.refusal = reader_.tooLong() ? reader_.TooLong(name()) : std::string();
        record.number = number_++;
        bytes += record.text.size();
        batch.holdsLong = batch.holdsLong || record.text.size() > kBatchBytes;
        ++batch.size;
      }
    } catch (...) {
      batch.ended = std::current_exception();
      batch.last = true;
    }
  }

 private:
  RecordReader reader_;
  const MessagePass &pass_;
  long number_ = 1;
};

void Give(MessageRun &run, Batch &batch) {
  for (std::size_t i = 0; i < batch.size; ++i) run.Give(batch.records[i]);
  if (batch.ended) std::rethrow_exception(batch.ended);
  Trim(batch);
}

// Standard input, record by record, with no record read ahead of the one
// being written: the memory of one record.
void RunInOrder(BatchReader &reader, MessagePass &pass, MessageRun &run, Batch &batch) {
  for (;;) {
    for (std::size_t i = 0; i < batch.size; ++i) pass.Run(batch.records[i]);
    Give(run, batch);
    if (batch.last) return;
    reader.Fill(batch, 1);
  }
}

// Three stages at once: the calling thread reads a batch and gives out the
// one before, while the workers pass the one between; it joins them when
// it has nothing else to do.  Beside a batch that holds a long record
// nothing is read, so that at most one such record is held at a time.
void RunOnThreads(BatchReader &reader, MessagePass &pass, MessageRun &run, Batch (&batches)[2],
                  Workers &workers) {
  Batch *current = &batches[0], *next = &batches[1];
  const auto start = [&](Batch *batch) {
    workers.Start(batch->size, [&pass, batch](std::size_t i) { pass.Run(batch->records[i]); });
  };
  start(current);
  for (;;) {
    const bool ahead = !current->last && !current->holdsLong;
    if (ahead) reader.Fill(*next, kBatchRecords);
    workers.Finish();
    if (ahead) start(next);
    Give(run, *current);
    if (current->last) return;
    if (!ahead) {
      reader.Fill(*next, kBatchRecords);
      start(next);
    }
    std::swap(current, next);
  }
}

void RunRecords(Input &in, const MessageOptions &options, MessagePass &pass, MessageRun &run,
                unsigned threads) {
  BatchReader reader(in, options, pass);
  Batch batches[2];
  reader.Fill(batches[0], threads > 1 ? kBatchRecords : 1);
  const bool few = batches[0].last && batches[0].size <= kFewRecords;
  // The calling thread is one of the threads asked for.
  Workers workers(threads > 1 && !few ? threads - 1 : 0);
  if (workers.size() == 0)
    RunInOrder(reader, pass, run, batches[0]);
  else
    RunOnThreads(reader, pass, run, batches, workers);
}

}  // namespace

void RunMessage(const MessageOptions &options) {
  const bool fromStdin = !options.text || *options.text == "-";
  if (options.utf8) WarnIfNoLocale(options.quiet);
  const Secret password = ReadPassword(options.password, fromStdin, !options.decrypt);
  std::vector<NamedFile> inputs;
  if (password.file) inputs.emplace_back(*password.file, "the password file");
  std::optional<Input> in;
  if (fromStdin) {
    in.emplace("-");
    if (in->id()) inputs.emplace_back(*in->id(), "standard input");
  }
  Output out("-", inputs);
  MessagePass pass(options, password.value);
  MessageRun run(options, out);
  if (!fromStdin) {
    if (options.text->empty()) throw UsageError("the text is empty");
    MessageRecord record;
    record.text = *options.text;
    pass.Run(record);
    run.Give(record);
  } else {
    RunRecords(*in, options, pass, run, options.threads != 0 ? options.threads : AvailableCores());
  }
  out.Commit();
  run.Finish();
}

}  // namespace sealwort::cli
