/*
 * Runs whole files, held as strings, through importCards and compares the cards, the counts of
 * what was left out and the refusals. The import tests go through importOf, which turns a thrown
 * ImportRefused into a value; refusalOf makes one string of it, so a wrong line number fails a
 * case just as wrong wording does. The two long exports are shared data whose expected cards and
 * counts were worked out from their contents, so a change to one means counting again. The last
 * test calls LeftOut::summary directly, without a file.
 */
#include "cli/card_import.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/support/bytes_input.h"
#include "tests/support/harness.h"

namespace talveron {
namespace {

// Has no line end, so that a case can add columns or choose its own line ends; the refusals that
// quote the expected header row are built from it too.
const std::string kColumns =
    "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee";
// Must stay below kColumns: objects at namespace scope in one file are initialized in the order of
// their definitions.
const std::string kHeader = kColumns + "\r\n";
const std::string kGood =
    "First Bank,1234,11/91,P.O. Box 15,Springfield ST 00000,800-555,1500,20\r\n";
// The values stand in the order of the CSV columns, with the two amounts as numbers instead of
// text.
const CardRecord kFirstBank{"First Bank",           "1234",    "11/91", "P.O. Box 15",
                            "Springfield ST 00000", "800-555", 1500,    20};

// Cards and a refusal can both be present, because cards reach the sink before a later line is
// refused. After a refusal leftOut still holds zeros, since importCards threw instead of returning
// its counts.
struct Imported {
  std::vector<CardRecord> cards;
  LeftOut leftOut;
  std::optional<ImportRefused> refused;
};

// Only ImportRefused becomes a result. Another exception, such as a device error, leaves this
// function, and GoogleTest reports it as a failure of the test.
Imported importOf(ImportFormat format, const std::string& bytes) {
  testing::BytesInput input;
  Imported imported;
  try {
    imported.leftOut = importCards(format, *input.over(bytes),
                                   [&](const CardRecord& card) { imported.cards.push_back(card); });
  } catch (const ImportRefused& refused) {
    imported.refused = refused;
  }
  return imported;
}

// The refusal of a file, as "line N: why".
std::string refusalOf(ImportFormat format, const std::string& bytes) {
  const Imported imported = importOf(format, bytes);
  // No refusal can equal this text, since they all begin with "line ", so a file accepted by
  // mistake fails its case with a readable message.
  if (!imported.refused) return "imported";
  return "line " + std::to_string(imported.refused->line) + ": " + imported.refused->why;
}

// Widens ASCII only, one zero byte to each character: 'n' becomes 6E 00, or 00 6E when big-endian.
// It writes no byte order mark; the cases that want one put it in front, and one case goes without
// to test the search for a NUL.
std::string utf16(std::string_view ascii, bool bigEndian) {
  std::string out;
  for (const char c : ascii) {
    // The braces matter: they list two characters. With parentheses, '\0' would be taken as a
    // count of zero and the string would be empty.
    out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return out;
}

// Each case is a complete file that must import without a refusal and give exactly these cards, in
// this order.
TEST(CsvImport, TakesTheHeaderRowByNameAndTheTextsInCodePage437) {
  // Byte 82 is the accented e in code page 437. The one-character form and the form with a
  // separate accent must both give this record, which shows that texts are composed before they
  // are converted. The amount .5 is exact in binary, so comparing it for equality is sound, and
  // the empty annual fee reads as 0.
  const CardRecord cafe{"Caf\x82, Inc.", "", "", "", "", "", 0.5f, 0};
  const struct {
    const char* what;
    std::string text;
    std::vector<CardRecord> cards;
    // Zero unless a case says otherwise. The one that does has two extra columns, "notes" and one
    // with an empty name, and a value in each, hence 2.
    size_t customFields = 0;
  } cases[] = {
      {"the export's own rows",
       kHeader + kGood + "\"Caf\u00e9, Inc.\",,,,,,.5,\r\n",
       {kFirstBank, cafe}},
      {"a byte order mark", "\xEF\xBB\xBF" + kHeader + kGood, {kFirstBank}},
      {"columns in another order and case, spaces around them",
       " Account ,NAME,Expires, address,City_State_Zip ,PHONE,credit_line,Annual_Fee\n"
       "1234,First Bank,11/91,P.O. Box 15,Springfield ST 00000,800-555,1500,20",
       {kFirstBank}},
      {"line feeds and empty lines", kColumns + "\n\n" + kGood + "\n\n", {kFirstBank}},
      {"a letter and its accent written apart (macOS)",
       kHeader + "\"Cafe\u0301, Inc.\",,,,,,.5,\r\n",
       {cafe}},
      {"columns of other names: their values are counted",
       kColumns + ",notes,\r\n" +
           "First Bank,1234,11/91,P.O. Box 15,Springfield ST 00000,"
           "800-555,1500,20,lost once,x\r\n",
       {kFirstBank},
       2},
      {"the header row alone", kHeader, {}},
  };
  for (const auto& c : cases) {
    const Imported imported = importOf(ImportFormat::kCsv, c.text);
    // An assertion that ends the test, because the comparisons below mean nothing after a refusal.
    // The message reads the refusal only when the assertion fails, which is when there is one.
    ASSERT_FALSE(imported.refused) << c.what << ": " << imported.refused->why;
    EXPECT_EQ(imported.cards, c.cards) << c.what;
    EXPECT_EQ(imported.leftOut.customFields, c.customFields) << c.what;
  }
}

TEST(CsvImport, ACardThatCannotBeStoredRefusesTheFileAndNamesItsLineAndCause) {
  // One character over the limit of 255; the check after the loop takes exactly 255, so together
  // they fix the boundary.
  const std::string tooLong(256, 'x');
  // More than kLongestTextRead, 65536 bytes, past which a reader keeps no more of a text. The
  // refusal must still be the ordinary one for a long field, with and without quotes.
  const std::string farTooLong(70000, 'x');
  // Two cases turn on the conversion to code page 437. U+25D9 is the sign that code page shows for
  // byte 0A, so storing it would put a line end into the card. An e followed by a combining tilde
  // is reported as U+1EBD, the composed letter, and not as the two characters in the file.
  const struct {
    std::string text;
    std::string refusal;
  } cases[] = {
      {"", "line 1: the file is empty; its first line must be the header row " + kColumns},
      {kGood, "line 1: the first line is not the header row " + kColumns},
      {"name, account\r\n",
       "line 1: the header row has no columns expires, address, city_state_zip, phone, "
       "credit_line, annual_fee"},
      {"name,account,expires,address,city_state_zip,phone,credit_line\r\n",
       "line 1: the header row has no column annual_fee"},
      {kColumns + ",Name\r\n", "line 1: the header row has the column name twice"},
      {"name;account;expires;address;city_state_zip;phone;credit_line;annual_fee\r\n",
       "line 1: the fields are separated by semicolons; separate them with commas"},
      {"name\taccount\texpires\taddress\tcity_state_zip\tphone\tcredit_line\tannual_fee\n",
       "line 1: the fields are separated by tabs; separate them with commas"},
      {"\xFF\xFE" + utf16(kHeader, false),
       "line 1: the file is UTF-16 (or UTF-32); save it as UTF-8"},
      {"\xFE\xFF" + utf16(kHeader, true),
       "line 1: the file is UTF-16 (or UTF-32); save it as UTF-8"},
      {utf16(kHeader, false), "line 1: the file is UTF-16 (or UTF-32); save it as UTF-8"},
      {kColumns + "\r" + kGood,
       "line 1: the lines end in a carriage return alone (CR), as old Mac programs wrote them; "
       "save the file with CR LF or LF line ends"},
      {kHeader + kGood + ",1,2,3,4,5,6,7\r\n",
       "line 3: the name is empty; a card must have a name"},
      {kHeader + kGood + "\"Big \"\"Q\"\" Bank\",1,2,3,4,5,6,7\r\n",
       "line 3: the name holds a double quote, which a card cannot store"},
      {kHeader + "A,\"1\r\n2\",2,3,4,5,6,7\r\n",
       "line 2: the account holds a line end, which a card cannot store"},
      {kHeader + "A,1,2,3,4,\"5\x1a\",6,7\r\n",
       "line 2: the phone holds a Ctrl+Z, which a card cannot store"},
      {kHeader + "A,1,2,\u25d9,4,5,6,7\r\n",
       "line 2: the address holds the sign of a double quote, a line end or a Ctrl+Z, which a "
       "card cannot store"},
      {kHeader + kGood + tooLong + ",1,2,3,4,5,6,7\r\n",
       "line 3: the name is longer than 255 characters"},
      {kHeader + farTooLong + ",1,2,3,4,5,6,7\r\n",
       "line 2: the name is longer than 255 characters"},
      {kHeader + "A,\"" + farTooLong + "\",2,3,4,5,6,7\r\n",
       "line 2: the account is longer than 255 characters"},
      {kHeader + "A,1,2,3,\u20ac,5,6,7\r\n",
       "line 2: the city_state_zip holds \u20ac (U+20AC), which code page 437 lacks"},
      {kHeader + "Pe\u0303na,1,2,3,4,5,6,7\r\n",
       "line 2: the name holds \u1ebd (U+1EBD), which code page 437 lacks"},
      {kHeader + "A,1,\xff,3,4,5,6,7\r\n", "line 2: the expires is not valid UTF-8"},
      {kHeader + kGood + kGood + "A,1,2,3,4,5,6\r\n", "line 4: a field is missing (7 of 8)"},
      {kHeader + "A,1,2,3,4,5,6,7,8\r\n", "line 2: the line has more than 8 fields"},
      {kHeader + "A,1,2,3,4,5,$1500,7\r\n", "line 2: the credit_line is not a number"},
      {kHeader + "A,1,2,3,4,5,6,7x\r\n", "line 2: the annual_fee is not a number"},
      {kHeader + "A,1,2,3,4,5,6,1e99\r\n", "line 2: the annual_fee is not a number"},
      {kHeader + "A,\"open\r\n", "line 2: a quoted field is not closed"},
      {kHeader + "A,\"q\"x,2,3,4,5,6,7\r\n", "line 2: text follows a closing double quote"},
  };
  for (const auto& c : cases) {
    // The text is cut in the failure message because some cases hold 70000 characters.
    EXPECT_EQ(refusalOf(ImportFormat::kCsv, c.text), c.refusal) << c.text.substr(0, 80);
  }
  // 255 characters are one card.
  EXPECT_EQ(importOf(ImportFormat::kCsv, kHeader + std::string(255, 'x') + ",1,2,3,4,5,6,7\r\n")
                .cards.size(),
            1u);
}

// A Bitwarden export as the web vault writes it: logins, a secure note, an identity and cards,
// folders, nulls, emoji.
const std::string kBitwardenExport = R"({
  "encrypted": false,
  "folders": [
    {"id": "0b5a4c2e-0000-4000-8000-000000000001", "name": "Wallet"},
    {"id": "0b5a4c2e-0000-4000-8000-000000000002", "name": "Work \ud83d\udcbc"}
  ],
  "items": [
    {
      "id": "a1", "organizationId": null, "folderId": null, "type": 1, "reprompt": 0,
      "name": "Mail \ud83d\udce7", "notes": null, "favorite": false,
      "login": {"uris": [{"match": null, "uri": "https://mail.example"}],
                "username": "jo", "password": "secret", "totp": null},
      "collectionIds": null
    },
    {
      "id": "a2", "type": 2, "name": "Wifi", "notes": "the code is 1234",
      "secureNote": {"type": 0}
    },
    {
      "id": "a3", "organizationId": null,
      "folderId": "0b5a4c2e-0000-4000-8000-000000000001", "type": 3, "reprompt": 0,
      "name": "Visa Gold", "notes": "lost it once \ud83d\ude2c", "favorite": true,
      "fields": [{"name": "PIN hint", "value": "birthday", "type": 1, "linkedId": null},
                 {"name": "Phone", "value": "800-555-0100", "type": 0, "linkedId": null}],
      "card": {"cardholderName": "Jo Doe", "brand": "Visa", "number": "4111111111111111",
               "expMonth": "3", "expYear": "2027", "code": "123"},
      "collectionIds": null, "revisionDate": "2024-01-02T03:04:05.000Z",
      "creationDate": "2024-01-02T03:04:05.000Z", "deletedDate": null, "passwordHistory": null
    },
    {
      "id": "a4", "type": 3, "name": "Caf\u00e9 Card", "notes": null,
      "card": {"cardholderName": null, "brand": "Mastercard", "number": null,
               "expMonth": null, "expYear": null, "code": null}
    },
    {
      "id": "a5", "type": 4, "name": "Me",
      "identity": {"title": "Mx", "firstName": "Jo", "middleName": null, "lastName": "Doe"}
    },
    {
      "id": "a6", "type": 3, "name": "Store card", "fields": null,
      "card": {"cardholderName": "", "brand": "", "number": "5555", "expMonth": "12",
               "expYear": "2030", "code": ""}
    }
  ]
}
)";

// The export has six items, of which the three of type 3 become cards; the login, the secure note
// and the identity are only counted.
TEST(BitwardenImport, TakesTheCardsAndCountsWhatHasNoPlaceInOne) {
  const Imported imported = importOf(ImportFormat::kBitwardenJson, kBitwardenExport);
  ASSERT_FALSE(imported.refused) << imported.refused->why;
  // Month "3" and year "2027" become "03/2027", the month filled to two digits, while a null month
  // and year leave the expiry empty. The phone of the first card comes from its custom field named
  // "Phone".
  EXPECT_EQ(imported.cards,
            (std::vector<CardRecord>{
                {"Visa Gold", "4111111111111111", "03/2027", "", "", "800-555-0100", 0, 0},
                {"Caf\x82 Card", "", "", "", "", "", 0, 0},
                {"Store card", "5555", "12/2030", "", "", "", 0, 0}}));
  // Null and empty texts are not counted, so the third card adds nothing and the second only its
  // brand. The note is that of "Visa Gold"; the text of the secure note goes uncounted, as its
  // item is already among the three that are not cards. "PIN hint" is the one custom field without
  // a place, and both folders count although no item is in "Work".
  EXPECT_EQ(imported.leftOut.summary(),
            "1 security code (never stored), 2 brands, 1 cardholder name, 1 note, "
            "1 custom field, 2 folders, 3 items that are not cards");
}

// A custom field "Expires" goes before the card's own month and year: the result is "3/27" and not
// "03/2027". Month and year are JSON numbers here, where the export above has them as texts.
TEST(BitwardenImport, TheNamedCustomFieldsGiveTheOtherFields) {
  // The byte order mark needs an ordinary literal, since a raw string would keep its backslashes
  // as text; the compiler joins the two.
  const Imported imported = importOf(ImportFormat::kBitwardenJson,
                                     "\xEF\xBB\xBF"
                                     R"({
  "items": [{"type": 3, "name": "Full", "card": {"number": null, "expMonth": 3, "expYear": 2027},
     "fields": [{"name": "Expires", "value": "3/27", "type": 0},
                {"name": "Address", "value": "Box 1", "type": 0},
                {"name": "City State Zip", "value": "Town", "type": 0},
                {"name": "Phone", "value": "555", "type": 0},
                {"name": "Credit Line", "value": "1500", "type": 0},
                {"name": "Annual Fee", "value": null, "type": 0}],
     "name": "Full again"}]
})");
  ASSERT_FALSE(imported.refused) << imported.refused->why;
  // The last of two equal names is the one taken, as JavaScript (and Bitwarden) takes it.
  EXPECT_EQ(imported.cards,
            (std::vector<CardRecord>{{"Full again", "", "3/27", "Box 1", "Town", "555", 1500, 0}}));
  // All six names are known, so none counts as a custom field, and the null annual fee gives 0
  // without being counted.
  EXPECT_EQ(imported.leftOut.summary(), "");
}

TEST(BitwardenImport, RefusalsNameTheLine) {
  const struct {
    std::string text;
    std::string refusal;
  } cases[] = {
      {"{\"encrypted\": true, \"passwordProtected\": true, \"data\": \"x\"}",
       "line 1: the export is encrypted; export it unencrypted"},
      {"{\"folders\": []}", "line 1: not a Bitwarden export: it has no items"},
      {"[]", "line 1: not a Bitwarden export: it has no items"},
      {"{\"items\": [\n{\"type\": 3,\n\"card\": {}}]}", "line 2: the card item has no name"},
      {"{\"items\": [\n\n{\"type\": 3, \"name\": \"x\"}]}", "line 3: the card item has no card"},
      {"{\"items\": [\n{\"type\": 3, \"name\": \"\", \"card\": {}}]}",
       "line 2: the name is empty; a card must have a name"},
      {"{\"items\": [\n{\"type\": 3, \"name\": \"say \\\"hi\\\"\", \"card\": {}}]}",
       "line 2: the name holds a double quote, which a card cannot store"},
      {"{\"items\": [\n{\"type\": 3, \"name\": \"Caf\\u00e9 \\ud83d\\udcb3\", \"card\": {}}]}",
       "line 2: the name holds \U0001F4B3 (U+1F4B3), which code page 437 lacks"},
      {"{\"items\": [\n{\"type\": 3, \"name\": \"x\", \"card\": {\"number\": [1]}}]}",
       "line 2: the number is not a text"},
      {"{\"items\": [\n{\"type\": 3, \"name\": \"x\", \"card\": {},\n\"fields\": [\n"
       "{\"name\": \"Credit Line\", \"value\": \"lots\"}]}]}",
       "line 2: the credit_line is not a number"},
      {"\xFF\xFE{\0}\0", "line 1: the file is UTF-16 (or UTF-32); save it as UTF-8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusalOf(ImportFormat::kBitwardenJson, c.text), c.refusal) << c.text;
  }
}

TEST(BitwardenImport, OnlyWellFormedJsonIsRead) {
  // What a hand-written reader once took for numbers, and other faults, each on its line.
  for (const std::string_view value : {"1-2", "--", "1e", "01", "[1,]", "'x'", "\"a\nb\""}) {
    const std::string text = "{\"items\": [\n{\"type\": " + std::string(value) + "}]}";
    const std::string refusal = refusalOf(ImportFormat::kBitwardenJson, text);
    // Only the beginning is compared, because the rest of the message depends on which value was
    // wrong.
    EXPECT_TRUE(refusal.starts_with("line 2: not JSON: ")) << value << ": " << refusal;
  }
  EXPECT_EQ(refusalOf(ImportFormat::kBitwardenJson, "{\"items\": []}\n{"),
            "line 2: not JSON: syntax error while parsing value - unexpected '{'; expected end of "
            "input");
  // No value is held past a bound, however long the file makes it.
  const std::string huge = "{\"items\": [], \"x\": \"" + std::string(3 << 20, 'a') + "\"}";
  EXPECT_EQ(refusalOf(ImportFormat::kBitwardenJson, huge),
            "line 1: a value is longer than 1 MiB, more than a Bitwarden export holds");
}

// What keepassxc-cli export --format xml writes, cut to what matters, with an entry of each
// kind: a card with everything KeePass has, one in a group, one in the recycle bin.
const std::string kKeepassExport = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<KeePassFile>
	<Meta>
		<Generator>KeePassXC</Generator>
		<RecycleBinEnabled>True</RecycleBinEnabled>
		<RecycleBinUUID>cmVjeWNsZWQgYmluIGdyb3VwIQ==</RecycleBinUUID>
		<Binaries><Binary ID="0">aGVsbG8=</Binary></Binaries>
	</Meta>
	<Root>
		<Group>
			<UUID>afTjVIdJTTOpMfa1pbjH9w==</UUID>
			<Name>Passwords</Name>
			<Entry>
				<UUID>qGdrcgt6RFOtkgD2xuMnLA==</UUID>
				<Times>
					<ExpiryTime>2027-03-31T23:59:59Z</ExpiryTime>
					<Expires>True</Expires>
				</Times>
				<String><Key>Notes</Key><Value>some notes &amp; more</Value></String>
				<String><Key>Password</Key><Value ProtectInMemory="True">4111 1111</Value></String>
				<String><Key>PIN hint</Key><Value>birthday</Value></String>
				<String><Key>Title</Key><Value>Caf&#233; Card</Value></String>
				<String><Key>URL</Key><Value>https://bank.example</Value></String>
				<String><Key>UserName</Key><Value>jo</Value></String>
				<Binary><Key>card.png</Key><Value Ref="0"/></Binary>
				<History>
					<Entry>
						<UUID>qGdrcgt6RFOtkgD2xuMnLA==</UUID>
						<String><Key>Title</Key><Value>Old name</Value></String>
					</Entry>
				</History>
			</Entry>
			<Group>
				<UUID>oEt9aDPMSJqolTxKCFbIzg==</UUID>
				<Name>Sub</Name>
				<Entry>
					<UUID>n2Zia4uKQSyyLfeW3lD3VQ==</UUID>
					<Times><ExpiryTime>2027-01-02T21:30:26Z</ExpiryTime><Expires>False</Expires></Times>
					<String><Key>Notes</Key><Value/></String>
					<String><Key>Password</Key><Value ProtectInMemory="True">55</Value></String>
					<String><Key>Title</Key><Value>Other</Value></String>
					<String><Key>Phone</Key><Value>555</Value></String>
					<String><Key>Credit Line</Key><Value>1500</Value></String>
				</Entry>
			</Group>
			<Group>
				<UUID>cmVjeWNsZWQgYmluIGdyb3VwIQ==</UUID>
				<Name>Recycle Bin</Name>
				<Entry>
					<String><Key>Title</Key><Value>Thrown away</Value></String>
				</Entry>
			</Group>
		</Group>
		<DeletedObjects/>
	</Root>
</KeePassFile>
)";

// The export also holds an older version of the first entry under History, which must become
// neither a card nor a count.
TEST(KeepassImport, EveryEntryIsACardAndWhatHasNoPlaceIsCounted) {
  const Imported imported = importOf(ImportFormat::kKeepassXml, kKeepassExport);
  ASSERT_FALSE(imported.refused) << imported.refused->why;
  // The password gives the account. The first entry's expiry time of March 2027 becomes "03/2027"
  // because its Expires is True; the second has a time too, but with Expires False it must stay
  // empty.
  EXPECT_EQ(imported.cards,
            (std::vector<CardRecord>{{"Caf\x82 Card", "4111 1111", "03/2027", "", "", "", 0, 0},
                                     {"Other", "55", "", "", "", "555", 1500, 0}}));
  // The second entry's empty Notes are not counted, and its Phone and Credit Line are card fields,
  // which leaves "PIN hint" as the one custom field. The folder is "Sub": neither the outermost
  // group nor the recycle bin adds to that count. The group of the thrown-away entry has the UUID
  // that Meta gives for the recycle bin.
  EXPECT_EQ(imported.leftOut.summary(),
            "1 user name, 1 web address, 1 note, 1 custom field, 1 attachment, 1 folder, "
            "1 entry in the recycle bin");
}

TEST(KeepassImport, RefusalsNameTheLine) {
  const std::string start = "<KeePassFile><Root><Group>\n";
  // Closes the elements that start opens, so that the fault in a joined file is the one the case
  // puts between them.
  const std::string end = "</Group></Root></KeePassFile>\n";
  const struct {
    std::string text;
    std::string refusal;
  } cases[] = {
      {"", "line 1: the file is empty"},
      {"<?xml version=\"1.0\"?>\n<html/>\n",
       "line 2: not KeePass XML: its first element is not <KeePassFile>"},
      {start + "<Entry>\n<String><Key>Title</Key><Value>x</Key></String></Entry>" + end,
       "line 3: not well-formed XML: Opening and ending tag mismatch: Value line 3 and Key"},
      {start + "<Entry>\n<String><Key>Title</Key><Value></Value></String></Entry>" + end,
       "line 2: the name is empty; a card must have a name"},
      {start + "<Entry>\n<String><Key>Title</Key><Value>\"x\"</Value></String></Entry>" + end,
       "line 2: the name holds a double quote, which a card cannot store"},
      {start +
           "\n<Entry><String><Key>Password</Key>\n<Value Protected=\"True\">c2VjcmV0</Value>"
           "</String></Entry>" +
           end,
       "line 4: the passwords are encrypted, as inside a KeePass database; export them with "
       "keepassxc-cli export --format xml"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusalOf(ImportFormat::kKeepassXml, c.text), c.refusal) << c.text;
  }
}

TEST(LeftOut, SaysEachKindInCorrectEnglish) {
  // The counts are set in the reverse of the order they are printed in, which shows that the order
  // comes from the summary's own table.
  LeftOut one;
  one.notCards = 1;
  one.recycled = 1;
  one.securityCodes = 1;
  EXPECT_EQ(
      one.summary(),
      "1 security code (never stored), 1 entry in the recycle bin, 1 item that is not a card");
  // The kinds between these two are zero and must leave neither words nor a stray comma behind.
  LeftOut many;
  many.notCards = 2;
  many.webAddresses = 3;
  EXPECT_EQ(many.summary(), "3 web addresses, 2 items that are not cards");
  EXPECT_EQ(LeftOut{}.summary(), "");
}

}  // namespace
}  // namespace talveron
