#include "cli/card_listing.h"

#include <limits>

#include "cardfile/card_line.h"
#include "cardfile/card_reader.h"
#include "io/input_file.h"

namespace talveron {
namespace {

// Where a listed card lies in the file, its line end included.
struct Place {
  off_t start;
  off_t end;
};

// Offers every card from the reader's position to `selection`, and calls `listed(row, place)`
// for each row it gives.
template <class Listed>
void visitCards(CardReader& reader, CardSelection& selection, Listed&& listed) {
  CardRecord card;
  while (!reader.atEnd()) {
    long count = 0;
    const std::string_view lines =
        reader.cardLinesAhead(nullptr, std::numeric_limits<long>::max(), count);
    if (count == 0) {
      const off_t start = reader.position();
      reader.readName(card);
      if (!selection.mayList(card.name)) {
        reader.skipRest();
        continue;
      }
      reader.readRest(card);
      if (const std::optional<ListedRow> row =
              selection.row({card.name, card.account, card.expires, card.phone})) {
        listed(*row, Place{start, reader.position()});
      }
      continue;
    }
    const off_t base = reader.position();
    for (size_t taken = 0; taken < lines.size();) {
      const std::string_view line = lines.substr(taken, lines.find('\n', taken) + 1 - taken);
      const off_t start = base + static_cast<off_t>(taken);
      taken += line.size();
      if (!selection.mayList(cardLineName(line))) continue;
      const std::array<std::string_view, 6> texts = cardLineTexts(line);
      if (const std::optional<ListedRow> row =
              selection.row({texts[0], texts[1], texts[2], texts[5]})) {
        listed(*row, Place{start, base + static_cast<off_t>(taken)});
      }
    }
    reader.takeCardLines(lines);
  }
}

}  // namespace

size_t listCards(MenuChoice& choice, const std::string& path, CardSelection& selection,
                 std::ostream& out, size_t heldBytes) {
  CardReader reader(InputFile::open(choice, path));
  CardColumns columns(heldBytes);
  Place listed{-1, 0};
  visitCards(reader, selection, [&](const ListedRow& row, const Place& place) {
    columns.add(row);
    if (listed.start < 0) listed.start = place.start;
    listed.end = place.end;
  });
  if (columns.holdsAll()) {
    columns.print(out);
    return columns.lines();
  }
  // Too many rows to hold: the same bytes again, from the first card listed to the end of the
  // last, through the same descriptor.
  reader.reread(listed.start, listed.end);
  visitCards(reader, selection,
             [&](const ListedRow& row, const Place&) { columns.printLine(out, row); });
  return columns.lines();
}

}  // namespace talveron
