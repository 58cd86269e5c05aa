// encrypt and decrypt: one message, or one record of standard input after
// another, one record out per record in.  Records are read in batches; the
// workers pass a batch while the next is read and the one before is
// written, and what each record gives is written out in input order, so
// the threads change no byte, no line of standard error and no exit
// status.  A decryption that fails the format's check
// (message/message_check.h) is "wrong password or damaged message".
#include <algorithm>
#include <exception>
#include <vector>

#include "commands.h"
#include "failure.h"
#include "input.h"
#include "message_pass.h"
#include "output.h"
#include "process.h"
#include "record_reader.h"
#include "workers.h"

namespace sealwort::cli {

namespace {

// A batch ends at this many records, or once its text passes this many
// bytes; two are held at once while threads work.
constexpr std::size_t kBatchRecords = 8192;
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
static_assert(kBatchBytes >= RecordReader::kBufferBytes);
// A worker takes this many records at a time, their results one piece.
constexpr std::size_t kPieceRecords = 32;
// An input that ends within its first batch with no more records than
// this is not worth starting threads for.
constexpr std::size_t kFewRecords = 64;

// The records' bytes lie end to end in one buffer, each followed by a
// zero byte, so that passing them reads memory in order.  A record past
// kBatchBytes ends its batch, and is held apart, not copied.
struct Batch {
  std::string text;
  std::string longText;
  std::vector<std::size_t> offsets;  // where each record's bytes start in `text`
  std::vector<MessageRecord> records;
  std::vector<MessageResults> pieces;  // one for each kPieceRecords records
  bool last = false;                   // the input ends after them
  std::exception_ptr ended;            // what stopped the reading after them

  bool holdsLong() const { return !longText.empty(); }
  std::size_t pieceCount() const { return (records.size() + kPieceRecords - 1) / kPieceRecords; }

  // Once read: each record's bytes where the buffer holds them for good.
  void Place() {
    for (std::size_t i = 0; i < records.size(); ++i)
      records[i].text =
          holdsLong() && i + 1 == records.size() ? longText.data() : text.data() + offsets[i];
    if (pieces.size() < pieceCount()) pieces.resize(pieceCount());
  }

  void PassPiece(MessagePass &pass, std::size_t piece) {
    MessageResults &results = pieces[piece];
    results.Clear();
    const std::size_t end = std::min(records.size(), (piece + 1) * kPieceRecords);
    for (std::size_t i = piece * kPieceRecords; i < end; ++i)
      if (!pass.Run(records[i], results)) return;
  }

  // A long record's room, and a long output's, is not kept.
  void Trim() {
    if (text.capacity() > 2 * kBatchBytes) std::string().swap(text);
    std::string().swap(longText);
    for (auto &piece : pieces)
      if (piece.output.capacity() > 2 * kBatchBytes) std::string().swap(piece.output);
  }
};

// Gives out what each record made, in order.
class MessageRun {
 public:
  // `flushEach`: what each call gives is written out before it returns.
  MessageRun(const MessageOptions &options, Output &out, bool flushEach)
      : options_(options), out_(out), flushEach_(flushEach) {}

  // `argument`: the message given as an argument, whose failure ends the
  // run whatever -k says.
  void Give(const MessageResults &results, bool argument = false) {
    std::size_t written = 0, note = 0;
    const auto writeUpTo = [&](std::size_t end) {
      out_.Write(results.output.data() + written, end - written);
      written = end;
    };
    const std::size_t count = results.error ? results.errorAt : results.ends.size();
    for (std::size_t record = 0; record <= count; ++record) {
      const std::size_t start = record == 0 ? 0 : results.ends[record - 1];
      for (; note < results.notes.size() && results.notes[note].record == record; ++note) {
        const MessageResults::Note &said = results.notes[note];
        if (!said.failure) {
          Warn(said.text);
          continue;
        }
        if (!options_.keepGoing || argument) {
          writeUpTo(start);
          throw Failure(said.text);
        }
        ++failed_;
        Say(said.text);
      }
      if (record == count) {
        writeUpTo(start);
        if (flushEach_) out_.Flush();
        if (results.error) std::rethrow_exception(results.error);
        return;
      }
      ++records_;
    }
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
  bool flushEach_;
  long records_ = 0, failed_ = 0;
};

class BatchReader {
 public:
  BatchReader(Input &in, const MessageOptions &options, const MessagePass &pass)
      // A line may carry a CR more than the limit.
      : reader_(in, options.null ? '\0' : '\n', RecordLimit(options), options.null ? 0 : 1,
                !options.keepGoing),
        pass_(pass) {}

  // Up to `most` records, fewer where the batch's bytes or the input end.
  // A failure of the reading is kept in the batch, to be thrown once the
  // records before it are given out.
  void Fill(Batch &batch, std::size_t most) {
    batch.text.clear();
    batch.offsets.clear();
    batch.records.clear();
    batch.ended = nullptr;
    const auto name = [this] { return pass_.Where(number_); };
    try {
      while (batch.records.size() < most && batch.text.size() < kBatchBytes && !batch.holdsLong()) {
        if (!reader_.Next(record_, name)) {
          batch.last = true;
          break;
        }
        const std::string_view read = reader_.text();
        MessageRecord record;
        record.length = read.size();
        record.number = number_++;
        record.holdsNul = reader_.holdsNul();
        record.tooLong = reader_.tooLong();
        batch.offsets.push_back(batch.text.size());
        if (read.size() > kBatchBytes) {
          batch.longText.swap(record_);  // longer than a read: the reader holds it there
          std::string().swap(record_);
        } else {
          batch.text.append(read);
          batch.text.push_back('\0');
        }
        batch.records.push_back(record);
      }
    } catch (...) {
      batch.ended = std::current_exception();
      batch.last = true;
    }
    batch.Place();
  }

 private:
  RecordReader reader_;
  const MessagePass &pass_;
  std::string record_;
  long number_ = 1;
};

void Give(MessageRun &run, Batch &batch) {
  for (std::size_t piece = 0; piece < batch.pieceCount(); ++piece) run.Give(batch.pieces[piece]);
  if (batch.ended) std::rethrow_exception(batch.ended);
  batch.Trim();
}

// Standard input, record by record, with no record read ahead of the one
// being written: the memory of one record.
void RunInOrder(BatchReader &reader, MessagePass &pass, MessageRun &run, Batch &batch) {
  for (;;) {
    for (std::size_t piece = 0; piece < batch.pieceCount(); ++piece) batch.PassPiece(pass, piece);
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
    workers.Start(batch->pieceCount(),
                  [&pass, batch](std::size_t piece) { batch->PassPiece(pass, piece); });
  };
  start(current);
  for (;;) {
    const bool ahead = !current->last && !current->holdsLong();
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
  const bool few = batches[0].last && batches[0].records.size() <= kFewRecords;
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
  // A terminal, or a pipe read as it is written, sees each line's result
  // once the line is read: records are then taken one at a time.
  const bool lines = options.lineBuffered || out.isTerminal();
  MessageRun run(options, out, lines);
  if (!fromStdin) {
    if (options.text->empty())
      throw UsageError(options.decrypt ? "empty ciphertext" : "empty message");
    std::string text = *options.text;
    MessageRecord record;
    record.text = text.data();
    record.length = text.size();
    MessageResults results;
    pass.Run(record, results);
    run.Give(results, true);
  } else {
    RunRecords(*in, options, pass, run,
               lines                  ? 1
               : options.threads != 0 ? options.threads
                                      : AvailableCores());
  }
  out.Commit();
  run.Finish();
}

}  // namespace sealwort::cli
