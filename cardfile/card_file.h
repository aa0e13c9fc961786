// The data file as the card functions use it: a reader of its cards, and appends of cards that
// complete an unfinished last card first.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cardfile/card_reader.h"
#include "cardfile/card_record.h"
#include "io/append_file.h"
#include "io/input_file.h"

namespace talveron {

// Opens the data file at `path` to read its cards; with Locking::kForWriting the data directory
// is locked for the rest of the menu choice first.
std::unique_ptr<CardReader> openCardReader(MenuChoice& choice, const std::string& path,
                                           Locking locking = Locking::kNone);

// What an append writes first so that the cards it adds are read as themselves: the missing
// fields of a last card that the data leaves unfinished (empty texts and zeros), or nothing.
// Reads the data up to its end (the first Ctrl+Z or the end of the file), card lines the fast way.
std::string lastCardCompletion(InputFile& data);

// Opens the data file at `path` for adding cards: created (0600) when missing, locked for the
// rest of the choice, and set to complete first a last card that the data leaves unfinished.
std::unique_ptr<AppendFile> openForAdding(MenuChoice& choice, const std::string& path);

// Adds the cards to the data file at `path` as one all-or-nothing append under the lock.
// `whileLocked`, when given, runs once the file is open and locked and before anything is
// written, with the file's name as opened.
void appendCards(MenuChoice& choice, const std::string& path, std::span<const CardRecord> cards,
                 const std::function<void(const std::string& file)>& whileLocked = nullptr);

}  // namespace talveron
