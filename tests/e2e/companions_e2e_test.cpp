// The companion commands of the real binary: what other programs read from an export
// (keepassxc-cli, Python's csv module), expiries against today's date, and a data file that a
// running TALVERON holds.
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>

#include "tests/e2e/e2e_support.h"

namespace talveron::e2e {
namespace {

// Runs the built program through a shell the way a user or script would, then checks its exit
// status, its output, its error text and the bytes left in MDX.DAT. Tests write their input files
// into the test's directory, pass a command line to the fixture's shell helper and compare the
// result it hands back. State passes from one step to the next through files in that directory, so
// the order of steps within a test matters. Tests that need keepassxc-cli or python3 skip
// themselves when the tool is absent. The last test also keeps an interactive session open in
// tmux, to hold the data file while a command tries to change it.
struct Ran {
  // Stays -1 unless the shell exited normally, so a run that failed to finish cannot pass for any
  // real exit status.
  int status = -1;
  std::string out;
  std::string err;
};

// A card line as MDX.DAT stores it: six quoted texts, then two bare amounts, ended by CR LF. Tests
// compare whole files with these strings, so every byte counts.
const std::string kFirstBank =
    "\"First Bank\",\"1234567890123\",\"11/91\",\"P.O. Box 15\",\"Springfield ST 00000\","
    "\"800-555-0100\",1500,20\r\n";
// Byte 82 hex is é in the data file's single-byte encoding, while exports and imports carry it as
// UTF-8. The comma inside the name checks quoting, and .5 checks that an amount keeps its spelling
// instead of becoming 0.5 or 0.50.
const std::string kCafe =
    "\"Caf\x82, Inc.\",\"55\",\"12/2099\",\"Box 1\",\"Town\",\"555\",.5,0\r\n";
// The columns stand in the same order as the fields of a card line, so a CSV row and the line it
// becomes can be compared field by field.
const std::string kHeader =
    "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\r\n";

// Asks the shell, whose status is 0 when it can resolve the name. The name goes into the command
// unquoted, so pass a plain program name.
bool onPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

class CompanionsE2e : public E2eTest {
 protected:
  // Runs a shell command line in the test's directory; "talveron" is the program.
  Ran shell(const std::string& line) {
    // The program is wrapped in a shell function so that a line can use it inside pipes and loops.
    // The braces send the output of the whole line to .out and .err, except where the line
    // redirects it itself. A semicolon is added after the line, so the line must not end in one or
    // in an ampersand. The directory is in single quotes and so may not contain one.
    const std::string command = "cd '" + dir().string() + "' && talveron() { '" + TALVERON_BINARY +
                                "' \"$@\"; }; { " + line + "; } >.out 2>.err";
    const int status = std::system(command.c_str());
    // Each run overwrites .out and .err, so they are read back at once. A command killed by a
    // signal inside the line still shows as a normal exit of the shell, with 128 plus the signal
    // number.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(".out"), readFile(".err")};
  }
};

// keepassxc-cli runs without a display, with its settings kept in the test's directory; it reads
// each password it asks for from standard input.
const std::string kKeepass =
    "export QT_QPA_PLATFORM=offscreen HOME=\"$PWD\" XDG_CONFIG_HOME=\"$PWD/.config\"; ";

TEST_F(CompanionsE2e, KeepassxcFindsTheCardsWhereItsUsersLook) {
  if (!onPath("keepassxc-cli"))
    GTEST_SKIP() << "keepassxc-cli is not installed (Debian's keepassxc)";
  // An expiry that is no date has to survive the trip as text, although the entry gets no expiry
  // time from it.
  const std::string unreadable = "\"Store\",\"77\",\"someday\",\"\",\"\",\"\",0,0\r\n";
  writeFile("MDX.DAT", kFirstBank + kCafe + unreadable);
  ASSERT_EQ(shell("talveron export --format keepass-xml >cards.xml").status, 0);
  // A new database's password is asked twice.
  const Ran imported =
      shell(kKeepass + "printf 'pw\\npw\\n' | keepassxc-cli import -p cards.xml cards.kdbx");
  ASSERT_EQ(imported.status, 0) << imported.err;
  const Ran listed = shell(kKeepass + "echo pw | keepassxc-cli ls -R cards.kdbx");
  // The expected listing puts every card in one TALVERON group, in file order and with its name in
  // UTF-8.
  EXPECT_EQ(listed.out, "TALVERON/\n  First Bank\n  Caf\u00e9, Inc.\n  Store\n") << listed.err;
  // The account is the entry's password, which `clip` copies and `show` hides without -s.
  for (const auto& [name, account] :
       {std::pair{"First Bank", "1234567890123"}, std::pair{"Caf\u00e9, Inc.", "55"}}) {
    // The entry is addressed as group/title. The single quotes keep the spaces and the comma of a
    // name in one shell argument.
    const Ran shown = shell(kKeepass +
                            "echo pw | keepassxc-cli show -s --attributes Password "
                            "cards.kdbx 'TALVERON/" +
                            name + "'");
    EXPECT_EQ(shown.out, std::string(account) + "\n") << name << shown.err;
  }
  const Ran shown = shell(kKeepass +
                          "echo pw | keepassxc-cli show -a Title -a Expires -a Phone "
                          "-a 'Credit Line' -a Notes cards.kdbx 'TALVERON/Caf\u00e9, Inc.'");
  // The first four lines answer Title, Expires, Phone and Credit Line. The other six are the
  // Notes, which repeat everything on the card but its name and account.
  EXPECT_EQ(shown.out,
            "Caf\u00e9, Inc.\n12/2099\n555\n.5\n"
            "Expires: 12/2099\nAddress: Box 1\nCity State Zip: Town\nPhone: 555\n"
            "Credit Line: .5\nAnnual Fee: 0\n")
      << shown.err;
  // The expiry is the entry's own: 11/91 has passed, 12/2099 has not, "someday" is none.
  const Ran expired = shell(kKeepass + "echo pw | keepassxc-cli search cards.kdbx is:expired");
  EXPECT_EQ(expired.out, "/TALVERON/First Bank\n") << expired.err;

  // What KeePassXC writes of it comes back as the same cards.
  ASSERT_EQ(
      shell(kKeepass + "echo pw | keepassxc-cli export --format xml cards.kdbx >back.xml").status,
      0);
  // Import does not create its data directory, so this one must exist first. A separate directory
  // also keeps the returning cards from being appended to the original MDX.DAT.
  std::filesystem::create_directory(dir() / "back");
  const Ran back = shell("talveron import --format keepass-xml back.xml --data back");
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, "3 cards added\n");
  // These are the bytes the test began with, so nothing was lost or respelled on the way through
  // KeePassXC, "someday" included.
  EXPECT_EQ(readFile("back/MDX.DAT"),
            "\"First Bank\",\"1234567890123\",\"11/91\",\"P.O. Box 15\",\"Springfield ST 00000\","
            "\"800-555-0100\",1500,20\r\n" +
                kCafe + unreadable);
}

TEST_F(CompanionsE2e, ADatabaseMadeWithKeepassxcIsImported) {
  if (!onPath("keepassxc-cli"))
    GTEST_SKIP() << "keepassxc-cli is not installed (Debian's keepassxc)";
  // In each printf the first line unlocks the database and the next is the new entry's password;
  // db-create instead reads the new password twice. The steps are joined with &&, so the first
  // failure stops the chain.
  const std::string made =
      shell(kKeepass +
            "printf 'pw\\npw\\n' | keepassxc-cli db-create -p own.kdbx && "
            "printf 'pw\\n4111 1111 1111 1111\\n' | keepassxc-cli add -u jo "
            "--url https://bank.example --notes 'call first' -p own.kdbx 'Caf\u00e9 Visa' && "
            "echo pw | keepassxc-cli mkdir own.kdbx Cards && "
            "printf 'pw\\n55\\n' | keepassxc-cli add -p own.kdbx 'Cards/Store card' && "
            "echo pw | keepassxc-cli export --format xml own.kdbx >own.xml")
          .err;
  // The last step's redirection creates own.xml, so if it is missing an earlier step failed, and
  // the collected error text says why.
  ASSERT_TRUE(std::filesystem::exists(dir() / "own.xml")) << made;
  const Ran imported = shell("talveron import --format keepass-xml own.xml");
  EXPECT_EQ(imported.status, 0) << imported.err;
  // The four things left out are jo, the bank's address, "call first" and the Cards folder. The
  // card inside that folder is still imported.
  EXPECT_EQ(imported.out,
            "2 cards added; left out: 1 user name, 1 web address, 1 note, 1 folder\n");
  // Fields the entries lack become empty texts and the amounts become 0. The é arrives as UTF-8
  // and is stored as the single byte 82 hex.
  EXPECT_EQ(readFile("MDX.DAT"),
            "\"Caf\x82 Visa\",\"4111 1111 1111 1111\",\"\",\"\",\"\",\"\",0,0\r\n"
            "\"Store card\",\"55\",\"\",\"\",\"\",\"\",0,0\r\n");
}

TEST_F(CompanionsE2e, ImportReadsStandardInputAndFifos) {
  const std::string csv = kHeader + "Gamma,333,3/93,Box 3,Three ST,555-0003,300,3\r\n";
  // The same card after import: the texts gain quotes and the amounts stay bare.
  const std::string gamma =
      "\"Gamma\",\"333\",\"3/93\",\"Box 3\",\"Three ST\",\"555-0003\",300,3\r\n";
  writeFile("in.csv", csv);
  Ran ran = shell("cat in.csv | talveron import --format csv -");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "1 card added\n");
  EXPECT_EQ(readFile("MDX.DAT"), gamma);
  ran = shell("printf 'name\\nx\\n' | talveron import --format csv -");
  EXPECT_EQ(ran.status, 1);
  // A header with only "name" lacks the other seven columns, and the message lists them all at
  // once. Input from a pipe is called "standard input" where a file's name would stand.
  EXPECT_EQ(ran.err,
            "talveron: standard input line 1: the header row has no columns account, expires, "
            "address, city_state_zip, phone, credit_line, annual_fee; nothing imported\n");

  // A FIFO is waited on until its writer comes, and read to its end.
  ASSERT_EQ(::mkfifo((dir() / "cards.fifo").c_str(), 0600), 0);
  // The pause lets the import reach the FIFO before there is a writer. The import's status is
  // saved in s because wait would replace it, and wait keeps the background writer from outliving
  // the run.
  ran = shell(
      "(sleep 1; cat in.csv >cards.fifo) & talveron import --format csv cards.fifo; "
      "s=$?; wait; exit $s");
  EXPECT_EQ(ran.status, 0) << ran.err;
  // Two copies, because an import appends even a card that is already there. It also shows that
  // the import with the bad header added nothing.
  EXPECT_EQ(readFile("MDX.DAT"), gamma + gamma);
  // A FIFO nobody writes to holds the import until a signal ends it, and nothing is added.
  ran = shell("timeout --preserve-status -s TERM 1 '" + std::string(TALVERON_BINARY) +
              "' import --format csv cards.fifo");
  // 143 is 128 plus 15, the number of SIGTERM; --preserve-status makes timeout return the
  // program's own status. The binary is named by its path because timeout cannot start a shell
  // function.
  EXPECT_EQ(ran.status, 143) << ran.err;
  EXPECT_EQ(ran.err, "talveron: interrupted\n");
  EXPECT_EQ(readFile("MDX.DAT"), gamma + gamma);
}

TEST_F(CompanionsE2e, PythonsCsvModuleReadsTheExport) {
  if (!onPath("python3")) GTEST_SKIP() << "python3 is not installed";
  writeFile("MDX.DAT", kFirstBank + kCafe);
  // The reader looks columns up by header name, so it checks the header as well as the quoting.
  // Opening with newline='' leaves line ends to the csv module.
  writeFile("read.py",
            "import csv, sys\n"
            "rows = list(csv.DictReader(open('cards.csv', newline='', encoding='utf-8')))\n"
            "for row in rows:\n"
            "    print('|'.join(row[k] for k in ('name', 'account', 'expires', 'address',\n"
            "        'city_state_zip', 'phone', 'credit_line', 'annual_fee')))\n");
  ASSERT_EQ(shell("talveron export --format csv >cards.csv").status, 0);
  const Ran read = shell("python3 read.py");
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out,
            "First Bank|1234567890123|11/91|P.O. Box 15|Springfield ST 00000|800-555-0100|1500|20\n"
            "Caf\u00e9, Inc.|55|12/2099|Box 1|Town|555|.5|0\n");
}

// MM/YYYY of the month `months` from this one.
std::string monthFromNow(int months) {
  using namespace std::chrono;
  // The clock gives the date in UTC. Only its year and month are used, so adding months never
  // lands on a day that does not exist, and the year carries over: one month after 12/2030 is
  // 01/2031.
  const year_month_day today{floor<days>(system_clock::now() + hours(0))};
  // The program takes today's date in local time; near midnight at a month's end the two
  // could differ, which the windows below leave room for.
  const year_month month = year_month(today.year(), today.month()) + std::chrono::months(months);
  char text[16];
  std::snprintf(text, sizeof text, "%02u/%04d", static_cast<unsigned>(month.month()),
                static_cast<int>(month.year()));
  return text;
}

TEST_F(CompanionsE2e, ExpiringAgainstToday) {
  const auto card = [](const std::string& name, const std::string& expires) {
    return "\"" + name + "\",\"1\",\"" + expires + "\",\"\",\"\",\"\",0,0\r\n";
  };
  // Two months back, not one, so the card has expired even if the local date is still in the month
  // before the UTC one.
  const std::string passed = monthFromNow(-2);
  const std::string soon = monthFromNow(1);  // 30 to 62 days: within 70, past 0
  const std::string later = monthFromNow(14);
  writeFile("MDX.DAT", card("Passed", passed) + card("Soon", soon) + card("Later", later) +
                           card("Unreadable", "sometime"));
  Ran listed = shell("talveron expiring --within 70");
  // Status 3 means that at least one card was listed; the run further down that lists none ends
  // with 0.
  EXPECT_EQ(listed.status, 3) << listed.err;
  EXPECT_NE(listed.out.find("Passed      1  " + passed + "   expired\n"), std::string::npos)
      << listed.out;
  // The number of days depends on the day the test runs, so the check stops before it.
  EXPECT_NE(listed.out.find("Soon        1  " + soon + "   expires in "), std::string::npos)
      << listed.out;
  // An expiry that cannot be read is listed rather than passed over. The longest name and the
  // longest expiry set the column widths here.
  EXPECT_NE(listed.out.find("Unreadable  1  sometime  unknown expiry\n"), std::string::npos)
      << listed.out;
  EXPECT_EQ(listed.out.find("Later"), std::string::npos) << listed.out;

  writeFile("MDX.DAT", card("Later", later));
  listed = shell("talveron expiring");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "");
}

TEST_F(CompanionsE2e, FindSeesEveryCardOfALongFile) {
  std::string file;
  for (int i = 1; i <= 60; ++i) {
    const std::string n = std::to_string(i);
    file += "\"Card " + n + "\",\"4000-1111-" + n + "\",\"1/30\",\"\",\"\",\"\",0,0\r\n";
  }
  writeFile("MDX.DAT", file);
  // The search ignores case and matches part of a name, so CARD 5 finds Card 5 and Card 50 to 59,
  // eleven in all, but not Card 15. With A: as the data path the MDX.DAT of the test's directory
  // is still the one read.
  const Ran found = shell("talveron find 'CARD 5' --mask --data A:");
  EXPECT_EQ(found.status, 0) << found.err;
  // The mask keeps the last four characters and stars the rest, hyphens included: 4000-1111-5 has
  // 11 characters, so seven stars and 11-5 remain.
  EXPECT_EQ(found.out,
            "Card 5   *******11-5   1/30\n"
            "Card 50  ********1-50  1/30\n"
            "Card 51  ********1-51  1/30\n"
            "Card 52  ********1-52  1/30\n"
            "Card 53  ********1-53  1/30\n"
            "Card 54  ********1-54  1/30\n"
            "Card 55  ********1-55  1/30\n"
            "Card 56  ********1-56  1/30\n"
            "Card 57  ********1-57  1/30\n"
            "Card 58  ********1-58  1/30\n"
            "Card 59  ********1-59  1/30\n");
}

// Each command's help on standard output with status 0, whatever else is on the line; "--"
// ends the options, so a text that looks like one is searched for.
TEST_F(CompanionsE2e, HelpAndTheEndOfTheOptions) {
  writeFile("MDX.DAT", "\"Dash -h Bank\",\"1\",\"1/30\",\"\",\"\",\"\",0,0\r\n" + kFirstBank);
  for (const std::string command : {"find", "expiring", "export", "import", "seal", "unseal"}) {
    for (const std::string help : {"--help", "-h"}) {
      // There is no directory called nowhere, so status 0 shows that help is answered before the
      // data path matters.
      const Ran ran = shell("talveron " + command + " " + help + " --data nowhere");
      EXPECT_EQ(ran.status, 0) << command << help << ran.err;
      EXPECT_EQ(ran.out.rfind("Usage: talveron " + command, 0), 0u) << ran.out;
      EXPECT_EQ(ran.err, "");
    }
  }
  Ran ran = shell("talveron find -- -h");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "Dash -h Bank  1  1/30\n");
  ran = shell("talveron find bank --mask --mask");
  // Status 2 marks a wrong command line, as with the unknown export format below; a command that
  // fails while running gives 1.
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err,
            "talveron: --mask is given twice; usage: talveron find TEXT [--mask] [--data PATH]\n");
  ran = shell("talveron expiring --mask --within 0");
  EXPECT_EQ(ran.status, 3) << ran.err;
  // With a window of 0 days only cards already expired are listed. The account has 13 digits, so
  // nine are starred and 0123 stays.
  EXPECT_EQ(ran.out, "First Bank  *********0123  11/91  expired\n");
}

TEST_F(CompanionsE2e, ImportIntoADirectoryAndItsErrors) {
  std::filesystem::create_directory(dir() / "cards");
  writeFile("good.csv", kHeader + "\"Caf\u00e9, Inc.\",55,12/2099,Box 1,Town,555,.5,0\r\n");
  Ran ran = shell("talveron import --format csv good.csv --data cards");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "1 card added\n");
  EXPECT_EQ(readFile("cards/MDX.DAT"), kCafe);

  writeFile("bad.csv", kHeader + "A,1,2,3,4,5,6,7\r\nB,1,2,3,4,5,6\r\n");
  ran = shell("talveron import --format csv bad.csv --data cards");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "talveron: bad.csv line 3: a field is missing (7 of 8); nothing imported\n");
  EXPECT_EQ(readFile("cards/MDX.DAT"), kCafe);

  EXPECT_EQ(shell("talveron export --format yaml").status, 2);
  // A data path that is not a directory is one line, and nothing is written anywhere.
  for (const std::string path : {"missing/", "missing", "cards/MDX.DAT"}) {
    // No step of this test writes in.csv, yet the expected message is about the data path, so that
    // is checked before the input is opened.
    ran = shell("talveron import --format csv in.csv --data " + path);
    EXPECT_EQ(ran.status, 1) << path;
    EXPECT_EQ(ran.err, path == "cards/MDX.DAT"
                           ? "talveron: cards/MDX.DAT is not a directory; nothing was written\n"
                           : "talveron: " + path + ": no such directory; nothing was written\n")
        << path;
    EXPECT_EQ(ran.out, "") << path;
  }
  // This name would appear if the path and the file name were joined without a slash.
  EXPECT_FALSE(std::filesystem::exists(dir() / "missingMDX.DAT"));
  EXPECT_FALSE(std::filesystem::exists(dir() / "missing"));
  // Output that cannot be written is a failure too.
  EXPECT_EQ(shell("talveron export --format csv --data cards >/dev/full").status, 1);
}

TEST_F(CompanionsE2e, ADataFileARunningTalveronHoldsIsInUse) {
  writeFile("MDX.DAT", kFirstBank);
  writeFile("more.csv", kHeader + "Gamma,333,3/93,Box 3,Three ST,555-0003,300,3\r\n");
  TmuxSession holder(dir());
  reachMenu(holder);
  // A deletion holds the data file from its search until it returns to the menu.
  holder.type("6");
  // Keys are sent only after their prompt is on the screen, so none reach the wrong one.
  ASSERT_TRUE(holder.waitForText("Credit card name:", 12)) << holder.picture();
  enter(holder, "First Bank");
  ASSERT_TRUE(holder.waitForText("Delete this record Y/N:", 21)) << holder.picture();

  // The command does not wait for the lock as the interactive program does; it fails at once and
  // leaves trying again to the caller.
  Ran ran = shell("talveron import --format csv more.csv");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "talveron: MDX.DAT is in use by another program; try again when it is done\n");
  EXPECT_EQ(readFile("MDX.DAT"), kFirstBank);

  enter(holder, "N");
  ASSERT_TRUE(holder.waitForText("Press ENTER to continue", 21)) << holder.picture();
  holder.press("Enter");
  // The lock is released only on the return to the menu, so the second import must not start
  // before the menu shows.
  ASSERT_TRUE(holder.waitForText("*** MENU ***", 3)) << holder.picture();
  ran = shell("talveron import --format csv more.csv");
  EXPECT_EQ(ran.status, 0) << ran.err;
  // The answer N left First Bank in place, and the same import that was refused now adds its card
  // after it.
  EXPECT_EQ(
      readFile("MDX.DAT"),
      kFirstBank + "\"Gamma\",\"333\",\"3/93\",\"Box 3\",\"Three ST\",\"555-0003\",300,3\r\n");
  holder.type("8");
  EXPECT_EQ(holder.waitForExit(), 0) << holder.picture();
}

}  // namespace
}  // namespace talveron::e2e
