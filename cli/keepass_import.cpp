// KeePass 2 XML, as `keepassxc-cli export --format xml` writes it, read node by node through
// libxml2's xmlReader: one entry at a time is held, so memory does not grow with the file. Every
// entry outside the recycle bin is a card: the Title is its name, the Password its account, the
// strings named as this program's export names them its other fields.
#include <libxml/xmlreader.h>

#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "cli/card_import.h"
#include "cli/keepass_times.h"

namespace talveron {
namespace {

// The elements looked at; every other one is kOther.
enum class Tag {
  kOther,
  kKeePassFile,
  kMeta,
  kRecycleBinEnabled,
  kRecycleBinUuid,
  kRoot,
  kGroup,
  kUuid,
  kName,
  kEntry,
  kString,
  kKey,
  kValue,
  kBinary,
  kTimes,
  kExpires,
  kExpiryTime,
  kHistory,
};

constexpr std::pair<const char*, Tag> kTags[] = {
    {"KeePassFile", Tag::kKeePassFile},
    {"Meta", Tag::kMeta},
    {"RecycleBinEnabled", Tag::kRecycleBinEnabled},
    {"RecycleBinUUID", Tag::kRecycleBinUuid},
    {"Root", Tag::kRoot},
    {"Group", Tag::kGroup},
    {"UUID", Tag::kUuid},
    {"Name", Tag::kName},
    {"Entry", Tag::kEntry},
    {"String", Tag::kString},
    {"Key", Tag::kKey},
    {"Value", Tag::kValue},
    {"Binary", Tag::kBinary},
    {"Times", Tag::kTimes},
    {"Expires", Tag::kExpires},
    {"ExpiryTime", Tag::kExpiryTime},
    {"History", Tag::kHistory},
};

// The group this program's export puts its cards in, right under the root: no folder of the
// user's.
constexpr std::string_view kOwnGroup = "TALVERON";

struct Group {
  bool recycled = false;
  bool ours = false;
  bool heldCards = false;
};

struct Entry {
  int line = 0;
  CardFields fields;
  std::array<bool, 8> named{};  // the field was a string of its own
  std::string password, account, notes;
  bool expires = false;
  std::string expiryTime;
  std::optional<size_t> cut;  // a field longer than any card text
  LeftOut leftOut;
};

// The reader's source: the input file, whose failure is kept to be thrown once libxml2 has
// returned (an exception must not run through its C code).
struct Source {
  InputFile& in;
  std::exception_ptr failure;
  std::string error;  // the first error libxml2 reported, and its line
  int errorLine = 0;
};

int readSource(void* context, char* buffer, int length) {
  auto* source = static_cast<Source*>(context);
  try {
    return static_cast<int>(source->in.readBlock(buffer, static_cast<size_t>(length)));
  } catch (...) {
    source->failure = std::current_exception();
    return -1;
  }
}

void noteError(void* context, xmlErrorPtr error) {
  auto* source = static_cast<Source*>(context);
  if (error == nullptr || error->level < XML_ERR_ERROR || !source->error.empty()) return;
  std::string message = error->message != nullptr ? error->message : "not well-formed";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  source->error = message;
  source->errorLine = error->line;
}

class KeepassReader {
 public:
  KeepassReader(InputFile& in, const CardSink& each);
  KeepassReader(const KeepassReader&) = delete;
  KeepassReader& operator=(const KeepassReader&) = delete;
  ~KeepassReader() { xmlFreeTextReader(reader_); }

  LeftOut readAll();

 private:
  Tag tagOf(const xmlChar* name) const;
  Tag parent(size_t up = 1) const {
    return open_.size() > up ? open_[open_.size() - 1 - up] : Tag::kOther;
  }
  int nodeLine() { return static_cast<int>(xmlGetLineNo(xmlTextReaderCurrentNode(reader_))); }
  [[noreturn]] void refuseAtError();
  // The node the reader is at; `first` for the first one.
  void readNode(bool first);
  void startElement(Tag tag);
  void endElement(Tag tag);
  void endString();
  void endEntry();

  Source source_;
  const CardSink& each_;
  xmlTextReaderPtr reader_;
  std::vector<std::pair<const xmlChar*, Tag>> tags_;  // the names interned in the reader
  std::vector<Tag> open_;                             // the elements the node is in
  std::vector<Group> groups_;
  std::string text_;  // the text of the element being read
  bool textCut_ = false;
  std::string key_, value_;
  bool valueCut_ = false;
  std::string recycleBin_;
  bool recycleBinEnabled_ = true;
  Entry entry_;
  LeftOut leftOut_;
};

KeepassReader::KeepassReader(InputFile& in, const CardSink& each)
    : source_{in, nullptr, "", 0},
      each_(each),
      // Nothing from outside the file: no network, no external entities, no DTD loaded.
      reader_(xmlReaderForIO(readSource, nullptr, &source_, nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_BIG_LINES)) {
  if (reader_ == nullptr) throw std::bad_alloc();
  xmlTextReaderSetStructuredErrorHandler(reader_, noteError, &source_);
  for (const auto& [name, tag] : kTags) {
    tags_.emplace_back(xmlTextReaderConstString(reader_, reinterpret_cast<const xmlChar*>(name)),
                       tag);
  }
}

Tag KeepassReader::tagOf(const xmlChar* name) const {
  // Names come from the reader's dictionary, as do the interned ones: equal names, equal
  // pointers.
  for (const auto& [interned, tag] : tags_) {
    if (interned == name) return tag;
  }
  return Tag::kOther;
}

void KeepassReader::refuseAtError() {
  if (source_.failure) std::rethrow_exception(source_.failure);
  throw ImportRefused{source_.errorLine > 0 ? source_.errorLine : 1,
                      "not well-formed XML: " +
                          (source_.error.empty() ? std::string("it ends early") : source_.error)};
}

void KeepassReader::startElement(Tag tag) {
  const Tag in = open_.empty() ? Tag::kOther : open_.back();
  open_.push_back(tag);
  text_.clear();
  textCut_ = false;
  if (tag == Tag::kGroup && (in == Tag::kRoot || in == Tag::kGroup)) {
    groups_.push_back({!groups_.empty() && groups_.back().recycled, false, false});
  } else if (tag == Tag::kEntry && in == Tag::kGroup) {
    entry_ = Entry{};
    entry_.line = nodeLine();
  } else if (tag == Tag::kString && in == Tag::kEntry) {
    key_.clear();
    value_.clear();
    valueCut_ = false;
  } else if (tag == Tag::kValue && in == Tag::kString) {
    xmlChar* cipher =
        xmlTextReaderGetAttribute(reader_, reinterpret_cast<const xmlChar*>("Protected"));
    const bool protectedValue =
        cipher != nullptr && std::strcmp(reinterpret_cast<char*>(cipher), "True") == 0;
    xmlFree(cipher);
    if (protectedValue) {
      throw ImportRefused{nodeLine(),
                          "the passwords are encrypted, as inside a KeePass database; export "
                          "them with keepassxc-cli export --format xml"};
    }
  } else if (tag == Tag::kBinary && in == Tag::kEntry) {
    ++entry_.leftOut.attachments;
  }
}

void KeepassReader::endElement(Tag tag) {
  const Tag in = parent();
  if (tag == Tag::kRecycleBinUuid && in == Tag::kMeta) recycleBin_ = text_;
  if (tag == Tag::kRecycleBinEnabled && in == Tag::kMeta) recycleBinEnabled_ = text_ != "False";
  if (tag == Tag::kUuid && in == Tag::kGroup && !groups_.empty()) {
    groups_.back().recycled = groups_.back().recycled ||
                              (recycleBinEnabled_ && !recycleBin_.empty() && text_ == recycleBin_);
  }
  if (tag == Tag::kName && in == Tag::kGroup && groups_.size() == 2 && text_ == kOwnGroup) {
    groups_.back().ours = true;
  }
  if (tag == Tag::kKey && in == Tag::kString) key_ = text_;
  if (tag == Tag::kValue && in == Tag::kString) {
    value_.swap(text_);
    valueCut_ = textCut_;
  }
  if (tag == Tag::kString && in == Tag::kEntry) endString();
  if (in == Tag::kTimes && parent(2) == Tag::kEntry) {
    if (tag == Tag::kExpires) entry_.expires = text_ == "True";
    if (tag == Tag::kExpiryTime) entry_.expiryTime = text_;
  }
  if (tag == Tag::kEntry && in == Tag::kGroup) endEntry();
  if (tag == Tag::kGroup && (in == Tag::kRoot || in == Tag::kGroup) && !groups_.empty()) {
    const Group& group = groups_.back();
    // A group below the root that held cards is a folder they are taken out of.
    if (groups_.size() > 1 && group.heldCards && !group.ours) ++leftOut_.folders;
    groups_.pop_back();
  }
  open_.pop_back();
}

void KeepassReader::endString() {
  Entry& entry = entry_;
  const auto take = [&](std::string& into, size_t field) {
    into = value_;
    if (valueCut_) entry.cut = field;
  };
  const bool empty = value_.empty();
  if (key_ == "Title") {
    take(entry.fields[kNameField], kNameField);
  } else if (key_ == "Password") {
    take(entry.password, kAccountField);
  } else if (key_ == "Account") {
    // The account as this program's older exports wrote it.
    take(entry.account, kAccountField);
  } else if (key_ == "Notes") {
    entry.notes = value_;
  } else if (key_ == "UserName") {
    entry.leftOut.userNames += empty ? 0U : 1U;
  } else if (key_ == "URL") {
    entry.leftOut.webAddresses += empty ? 0U : 1U;
  } else if (const std::optional<size_t> field = namedField(key_)) {
    take(entry.fields[*field], *field);
    entry.named[*field] = true;
  } else {
    ++entry.leftOut.customFields;
  }
}

void KeepassReader::endEntry() {
  Entry& entry = entry_;
  if (!groups_.empty() && groups_.back().recycled) {
    ++leftOut_.recycled;
    return;
  }
  if (entry.cut) refuseLongField(*entry.cut, entry.line);
  CardFields& fields = entry.fields;
  fields[kAccountField] = entry.password.empty() ? entry.account : entry.password;
  if (!entry.named[kExpiresField] && entry.expires) {
    if (const std::optional<ExpiryMonth> month = keepassMonth(entry.expiryTime)) {
      fields[kExpiresField] = (month->month < 10 ? "0" : "") + std::to_string(month->month) + "/" +
                              std::to_string(month->year);
    }
  }
  const CardRecord card = storedCard(fields, entry.line);
  // Notes that say only what the named fields say (as this program's export writes them) lose
  // nothing.
  const bool ownNotes = entry.notes.empty() || entry.notes == fieldNotes(fields);
  leftOut_.notes += ownNotes ? 0U : 1U;
  leftOut_.userNames += entry.leftOut.userNames;
  leftOut_.webAddresses += entry.leftOut.webAddresses;
  leftOut_.customFields += entry.leftOut.customFields;
  leftOut_.attachments += entry.leftOut.attachments;
  if (!groups_.empty()) groups_.back().heldCards = true;
  each_(card);
}

LeftOut KeepassReader::readAll() {
  bool first = true;  // the node is the document's first element
  for (int read = xmlTextReaderRead(reader_);; read = xmlTextReaderRead(reader_)) {
    // An entry's history holds its earlier versions, not cards of their own: passed over, the
    // node after it is looked at as any other.
    for (;;) {
      if (read < 0 || source_.failure || !source_.error.empty()) refuseAtError();
      if (read == 0 || xmlTextReaderNodeType(reader_) != XML_READER_TYPE_ELEMENT ||
          tagOf(xmlTextReaderConstLocalName(reader_)) != Tag::kHistory) {
        break;
      }
      read = xmlTextReaderNext(reader_);
    }
    if (read == 0) break;
    readNode(first);
    first = false;
  }
  return leftOut_;
}

void KeepassReader::readNode(bool first) {
  const int type = xmlTextReaderNodeType(reader_);
  if (type == XML_READER_TYPE_ELEMENT) {
    const Tag tag = tagOf(xmlTextReaderConstLocalName(reader_));
    if (first && tag != Tag::kKeePassFile) {
      throw ImportRefused{nodeLine(), "not KeePass XML: its first element is not <KeePassFile>"};
    }
    const bool empty = xmlTextReaderIsEmptyElement(reader_) == 1;
    startElement(tag);
    if (empty) endElement(tag);
  } else if (type == XML_READER_TYPE_END_ELEMENT) {
    if (!open_.empty()) endElement(open_.back());
  } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
             type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
    const auto* value = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader_));
    const std::string_view text = value != nullptr ? value : "";
    const size_t room = kLongestTextRead - std::min(kLongestTextRead, text_.size());
    text_.append(text.substr(0, room));
    textCut_ = textCut_ || text.size() > room;
  }
}

}  // namespace

LeftOut importKeepassXml(InputFile& in, const CardSink& each) {
  if (in.buffered().empty()) throw ImportRefused{1, "the file is empty"};
  KeepassReader reader(in, each);
  return reader.readAll();
}

}  // namespace talveron
