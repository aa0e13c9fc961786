#include "cli/companions.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cardfile/card_file.h"
#include "cardfile/card_line.h"
#include "cli/card_export.h"
#include "cli/card_import.h"
#include "cli/card_listing.h"
#include "cli/card_source.h"
#include "cli/card_text.h"
#include "cli/command_data_path.h"
#include "cli/command_failures.h"
#include "cli/command_options.h"
#include "cli/command_run.h"
#include "io/control_bytes.h"
#include "io/input_file.h"

namespace talveron {
namespace {

// Apart from dataFile, this holds references to things runCompanion has at hand, so it must not
// outlive that call.
struct Command {
  MenuChoice& choice;  // the lock, while the command runs
  CommandCardFile& cards;
  const CommandOptions& options;
  const CalendarDate& today;
  std::ostream& out;

  std::string dataFile() const { return cards.dataFile(); }
};

// The account with every character but the last four shown as "*".
std::string masked(std::string_view account) {
  if (account.size() <= 4) return std::string(account);
  return std::string(account.size() - 4, '*') + std::string(account.substr(account.size() - 4));
}

// `folded` must already be case-folded, because only the name is folded here. An empty `folded`
// matches every name.
bool nameContains(std::string_view name, std::string_view folded) {
  if (folded.size() > name.size()) return false;
  for (size_t at = 0; at + folded.size() <= name.size(); ++at) {
    size_t i = 0;
    while (i < folded.size() && foldCase(static_cast<unsigned char>(name[at + i])) ==
                                    static_cast<unsigned char>(folded[i])) {
      ++i;
    }
    if (i == folded.size()) return true;
  }
  return false;
}

// The account number as a listing shows it: masked when asked, held until the next card.
class ShownAccount {
 public:
  explicit ShownAccount(bool mask) : mask_(mask) {}
  std::string_view operator()(std::string_view account) {
    if (!mask_) return account;
    masked_ = masked(account);
    return masked_;
  }

 private:
  bool mask_;
  std::string masked_;
};

// Cards whose name holds the text, in any case.
class NameSelection : public CardSelection {
 public:
  NameSelection(std::string folded, bool mask) : folded_(std::move(folded)), account_(mask) {}
  bool mayList(std::string_view name) override { return nameContains(name, folded_); }
  std::optional<ListedRow> row(const CardView& card) override {
    return ListedRow{card.name, account_(card.account), card.expires, card.phone};
  }

 private:
  std::string folded_;
  ShownAccount account_;
};

int find(const Command& command) {
  const Cp437Text text = cp437FromUtf8(command.options.operands[0]);
  if (!text.bytes) {
    // No card can hold a character code page 437 lacks, so none has it in its name.
    return 0;
  }
  std::string folded;
  for (const char c : *text.bytes)
    folded += static_cast<char>(foldCase(static_cast<unsigned char>(c)));
  NameSelection selection(std::move(folded), command.options.mask);
  listCards(command.choice, command.dataFile(), selection, command.out);
  return 0;
}

// Cards whose expiry has passed, falls within the days, or cannot be read.
class ExpirySelection : public CardSelection {
 public:
  ExpirySelection(const CalendarDate& today, int withinDays, bool mask)
      : today_(today), withinDays_(withinDays), account_(mask) {}
  std::optional<ListedRow> row(const CardView& card) override {
    const std::optional<ExpiryMonth> expiry = readExpiry(card.expires, today_);
    if (!expiry) {
      state_ = "unknown expiry";
    } else if (const int days = daysLeft(*expiry, today_); days < 0) {
      state_ = "expired";
    } else if (days <= withinDays_) {
      state_ = days == 0 ? "expires today"
                         : "expires in " + std::to_string(days) + (days == 1 ? " day" : " days");
    } else {
      return std::nullopt;
    }
    return ListedRow{card.name, account_(card.account), card.expires, state_};
  }

 private:
  CalendarDate today_;
  int withinDays_;
  ShownAccount account_;
  std::string state_;
};

int expiring(const Command& command) {
  ExpirySelection selection(command.today, command.options.withinDays, command.options.mask);
  const size_t listed = listCards(command.choice, command.dataFile(), selection, command.out);
  return listed == 0 ? 0 : kCardsListed;
}

int exportCards(const Command& command) {
  // checkComplete has already limited the format, so the lookup is dereferenced untested; a format
  // allowed there must be known to exportFormatNamed as well.
  WholeCardFile file(command.choice, command.dataFile());
  const std::unique_ptr<CardExport> exported =
      startExport(*exportFormatNamed(command.options.format), command.out, command.today);
  for (CardRecord card; file.next(card);) exported->card(card);
  exported->finish();
  return 0;
}

std::string plural(size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The names a card file holds, as hashes: eight bytes a card however long its name, so an
// import into a large file stays small. Two names share a hash about once in 2^64 pairs, which
// at worst miscounts the summary's names the file already had; the cards are never touched.
class NamesHeld {
 public:
  void add(std::string_view name) { hashes_.push_back(std::hash<std::string_view>{}(name)); }
  void done() {
    std::sort(hashes_.begin(), hashes_.end());
    hashes_.erase(std::unique(hashes_.begin(), hashes_.end()), hashes_.end());
  }
  bool has(std::string_view name) const {
    return std::binary_search(hashes_.begin(), hashes_.end(), std::hash<std::string_view>{}(name));
  }

 private:
  std::vector<size_t> hashes_;
};

// The import is one all-or-nothing append, whatever the size of its source, which is read once
// (it may be a pipe): each card is checked and its line handed to the append as it is read, and
// the append keeps what it is given in memory while it is little and in a temporary file of its
// own past that (see StagedBytes), writing nothing into the card file until the whole source
// has been read and every card in it checked. A source that refuses leaves the file as it was.
int importCards(const Command& command) {
  const std::string& source = command.options.operands[0];
  const std::string shown = source == "-" ? "standard input" : source;
  std::unique_ptr<InputFile> input = source == "-" ? InputFile::standardInput(command.choice, shown)
                                                   : InputFile::openStream(command.choice, source);
  const std::unique_ptr<AppendFile> file = openForAdding(command.choice, command.dataFile());
  NamesHeld held;
  forEveryCard(command.choice, file->path(), [&](const CardRecord& card) { held.add(card.name); });
  held.done();
  size_t added = 0;
  size_t already = 0;
  LeftOut leftOut;
  try {
    leftOut = importCards(*importFormatNamed(command.options.format), *input,
                          [&](const CardRecord& card) {
                            ++added;
                            already += held.has(card.name) ? 1U : 0U;
                            file->write(cardLine(card));
                          });
  } catch (const ImportRefused& refused) {
    throw CommandFailed{shown + " line " + std::to_string(refused.line) + ": " + refused.why +
                        "; nothing imported"};
  }
  input.reset();
  file->close();
  command.cards.sealBack(command.choice);
  std::string summary = plural(added, "card", "cards") + " added";
  if (already > 0) {
    summary += ", " + plural(already, "of them under a name", "of them under names") +
               " the file already had";
  }
  if (const std::string left = leftOut.summary(); !left.empty()) summary += "; left out: " + left;
  command.out << summary << "\n";
  return 0;
}

}  // namespace

int runCompanion(std::span<const std::string_view> arguments, Os& os, PassphrasePrompt& prompt,
                 const CalendarDate& today, std::ostream& out, std::ostream& err) {
  const ParsedOptions parsed = readCommandOptions(arguments);
  if (!parsed.help.empty()) {
    if (out << parsed.help << std::flush) return 0;
    writeErrorLine(err, {"cannot write the standard output"});
    return 1;
  }
  if (!parsed.options) {
    writeErrorLine(err, {parsed.usageError});
    return 2;
  }
  const CommandDataPath dataPath = commandDataPath(os, parsed.options->dataPath);
  if (!dataPath.refusal.empty()) {
    writeErrorLine(err, {dataPath.refusal});
    return 1;
  }
  CardStore store(os);
  store.setDataPath(dataPath.path);
  CommandRun commandRun(store.os(), out, err, &store);
  MenuChoice& choice = commandRun.choice();
  using Run = int (*)(const Command&);
  constexpr std::pair<std::string_view, Run> kRuns[] = {
      {"find", find}, {"expiring", expiring}, {"export", exportCards}, {"import", importCards}};
  return commandRun.status([&] {
    CommandCardFile cards(store, prompt, err);
    const Command command{choice, cards, *parsed.options, today, out};
    if (const std::string notice = cards.look(choice); !notice.empty()) {
      writeErrorLine(err, {notice});
    }
    for (const auto& [name, run] : kRuns) {
      if (name == parsed.options->command) return run(command);
    }
    return 2;
  });
}

}  // namespace talveron
