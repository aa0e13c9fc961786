#include "lostcard/report_letter.h"

#include <algorithm>
#include <vector>

#include "printing/report_channel.h"

namespace talveron {
namespace {

constexpr int kMargin = 5;
constexpr int kParagraph = 10;
// Columns count from 1, so 0 is free to serve as the marker.
constexpr int kRightAligned = 0;  // the line ends in column 74

// One line of the letter: where it starts and its pieces, written one after the other.
struct LetterLine {
  int column;  // 0 for a right-aligned line; ignored when there are no pieces
  // Pieces stay separate because the channel fits each one on its own: a piece too long for the
  // rest of the line starts a new one.
  std::vector<std::string> pieces;
};

std::vector<LetterLine> letterLines(const CardRecord& card, const OwnerDetails& owner,
                                    const std::string& loss) {
  const LetterLine empty{kMargin, {}};
  return {
      empty,
      {kRightAligned, {owner.ownerStreet}},
      {kRightAligned, {owner.ownerCity, " ", owner.ownerStateZip}},
      {kRightAligned, {owner.reportDate}},
      {kMargin, {card.name}},
      {kMargin, {card.address}},
      {kMargin, {card.cityStateZip}},
      empty,
      {kMargin, {"RE: Account # ", card.account}},
      empty,
      {kMargin, {"Dear Sir:"}},
      empty,
      {kParagraph, {"In regard to the above account, I am reporting that my card was"}},
      {kMargin, {loss, " on or about the above date."}},
      empty,
      empty,
      {kParagraph, {"Please take any necessary action to insure that there is no"}},
      {kMargin, {"unauthorized use of this card, and please issue a replacement as"}},
      {kMargin, {"soon as possible."}},
      empty,
      empty,
      {kParagraph, {"Please contact me if additional information is needed."}},
      empty,
      empty,
      empty,
      empty,
      {kRightAligned, {"Sincerely yours,"}},
      empty,
      empty,
      {kRightAligned, {owner.ownerName}},
  };
}

void writeLetterLine(TextTarget& channel, const LetterLine& line) {
  // A line without pieces gets no padding, but one whose only piece is an empty string is still
  // padded, to column 75 if right-aligned.
  if (!line.pieces.empty()) {
    int column = line.column;
    if (column == kRightAligned) {
      size_t length = 0;
      // "Sincerely yours," has 16 characters, so it starts in column 75 - 16 = 59 and ends in
      // column 74.
      for (const std::string& piece : line.pieces) length += piece.size();
      // A text of 74 characters or more starts in column 1 and runs on past column 74.
      column = std::max(1, 75 - static_cast<int>(length));
    }
    padTo(channel, column);
    for (const std::string& piece : line.pieces) writeText(channel, piece);
  }
  channel.lineEnd();
}

}  // namespace

void printReportLetter(App& app, const std::string& printer, const CardRecord& card,
                       const OwnerDetails& owner, const std::string& lossDescription) {
  const std::unique_ptr<ReportChannel> channel = openReportChannelOn(app, printer);
  for (const LetterLine& line : letterLines(card, owner, lossDescription)) {
    writeLetterLine(*channel, line);
  }
  writeFormFeedLine(*channel);
  // A command printer receives its printout only in close(); the destructor would drop it.
  channel->close();
}

}  // namespace talveron
