// Passphrases as a person types them, through a pseudo-terminal and through tmux: é, an emoji,
// 300 characters and corrections while typing, the line discipline's edits deciding what the
// passphrase is. Each opens what the other program sealed: a file from `age -p` at the command
// prompt and in the screens' box, a file from `talveron seal` in `age -d`. And fifty prompts
// typed to the moment each appears: the passphrase is never lost nor echoed.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "cardfile/card_line.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/sealed_bytes.h"
#include "tests/support/terminal_run.h"

namespace talveron::e2e {
namespace {

using testing::ageDecrypt;
using testing::ageEncrypt;
using testing::Deadline;
using testing::deadlineIn;
using testing::kAge;
using testing::runOnTerminal;
using testing::TerminalOptions;
using testing::TerminalProgram;
using testing::TerminalRun;

// The keys as typed: Backspace is DEL, as a terminal sends it, and Ctrl+U and Ctrl+W their
// control bytes; and the passphrase the terminal's line discipline leaves of them.
struct Typed {
  std::string name;
  std::string keys;
  std::string passphrase;
};

bool startsCharacter(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The first `count` characters of UTF-8 text.
std::string firstCharacters(const std::string& text, size_t count) {
  size_t end = 0;
  for (size_t seen = 0; end < text.size(); ++end) {
    if (startsCharacter(text[end]) && seen++ == count) break;
  }
  return text.substr(0, end);
}

size_t characterCount(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), startsCharacter));
}

std::string threeHundredCharacters() {
  std::string text;
  while (characterCount(text) < 300) text += "Grüße aus Köln 🌍 ";
  return firstCharacters(text, 300);
}

// The keys of corrections as the terminal sends them.
const std::string kBackspace = "\x7f";
const std::string kCtrlU = "\x15";
const std::string kCtrlW = "\x17";

const Typed kTyped[] = {
    {"Accent", "café", "café"},
    {"Emoji", "clé 🔑 secrète", "clé 🔑 secrète"},
    {"ThreeHundredCharacters", threeHundredCharacters(), threeHundredCharacters()},
    {"BackspaceAfterAccent", "café" + kBackspace + "e", "cafe"},
    {"BackspaceAfterEmoji", "ke🔑" + kBackspace + "y", "key"},
    {"CtrlUErasesTheLine", "wrong start" + kCtrlU + "café au lait", "café au lait"},
    {"CtrlWErasesAWord", "café crème" + kCtrlW + "thé", "café thé"},
};

// Types `keys` into tmux: the control bytes as tmux's key names, the text literally.
void typeKeys(TmuxSession& session, const std::string& keys) {
  std::string text;
  for (const char c : keys) {
    const std::string key(1, c);
    const char* name = key == kBackspace ? "BSpace"
                       : key == kCtrlU   ? "C-u"
                       : key == kCtrlW   ? "C-w"
                                         : nullptr;
    if (name == nullptr) {
      text += c;
      continue;
    }
    if (!text.empty()) session.type(text);
    text.clear();
    session.press(name);
  }
  if (!text.empty()) session.type(text);
}

void PrintTo(const Typed& typed, std::ostream* out) {
  *out << typed.name;
}

std::string caseName(const ::testing::TestParamInfo<Typed>& typed) {
  return typed.param.name;
}

bool opens(const std::string& sealed, const std::string& passphrase, const std::string& plain) {
  try {
    return openBytes(sealed, passphrase).view() == plain;
  } catch (const SealError&) {
    return false;
  }
}

std::string line(const std::string& name, const std::string& account) {
  return cardLine(CardRecord{name, account, "11/91", "Box 1", "Town, ST", "555-0100", 1500, 20});
}

class PassphraseE2e : public E2eTest, public ::testing::WithParamInterface<Typed> {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kAge)) GTEST_SKIP() << "Debian's age is not installed";
    writeFile("MDX.DAT", kCards);
  }
  // MDX.DAT sealed by `age -p` into MDX.AGE, the keys typed at age's prompts; MDX.DAT removed.
  void sealWithAge() {
    ASSERT_TRUE(ageEncrypt(dir() / "MDX.DAT", dir() / "MDX.AGE", GetParam().keys));
    std::filesystem::remove(dir() / "MDX.DAT");
    // age took what the line discipline left of the keys.
    ASSERT_TRUE(opens(readFile("MDX.AGE"), GetParam().passphrase, kCards));
  }
  // What `talveron seal` made is sealed under the passphrase the keys leave, and age opens it.
  void expectSealedForAge() {
    EXPECT_FALSE(std::filesystem::exists(dir() / "MDX.DAT"));
    EXPECT_TRUE(opens(readFile("MDX.AGE"), GetParam().passphrase, kCards));
    EXPECT_EQ(ageDecrypt(dir() / "MDX.AGE", GetParam().keys), kCards);
  }
  void expectFound(const std::string& out) const {
    EXPECT_NE(out.find("First Bank"), std::string::npos) << out;
    EXPECT_NE(out.find("Second Bank"), std::string::npos) << out;
    EXPECT_EQ(out.find("Store"), std::string::npos) << out;
  }

  const std::string kCards =
      line("First Bank", "4000 1111") + line("Second Bank", "5000 2222") + line("Store", "6000");
};

TEST_P(PassphraseE2e, AFileAgeSealedOpensAtTheCommandPrompt) {
  sealWithAge();
  if (HasFatalFailure()) return;
  const TerminalRun found =
      runOnTerminal(dir(), {TALVERON_BINARY, "find", "bank", "--data", dir().string()},
                    {{"Passphrase: ", GetParam().keys}});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.err, "");
  expectFound(found.out);
}

TEST_P(PassphraseE2e, AFileTheSealCommandSealedOpensInAge) {
  const TerminalRun sealed =
      runOnTerminal(dir(), {TALVERON_BINARY, "seal", dir().string()},
                    {{"Passphrase: ", GetParam().keys}, {"Passphrase again: ", GetParam().keys}});
  ASSERT_EQ(sealed.status, 0) << sealed.err;
  expectSealedForAge();
}

// The same at the command prompt in tmux, the keys sent as tmux sends what a person types.
TEST_P(PassphraseE2e, BothWaysAtTheCommandPromptInTmux) {
  sealWithAge();
  if (HasFatalFailure()) return;
  {
    TmuxSession session(dir(), {{"LC_ALL", "C.UTF-8"}},
                        {.name = "find", .redirections = "find bank >.out 2>.err"});
    ASSERT_TRUE(session.waitForText("Passphrase: ")) << session.picture();
    typeKeys(session, GetParam().keys);
    session.press("Enter");
    EXPECT_EQ(session.waitForExit(std::chrono::seconds(30)), 0) << session.picture();
    // Nothing typed shows.
    EXPECT_EQ(session.picture().find(firstCharacters(GetParam().keys, 3)), std::string::npos);
    expectFound(readFile(".out"));
    EXPECT_EQ(readFile(".err"), "");
  }
  std::filesystem::remove(dir() / "MDX.AGE");
  writeFile("MDX.DAT", kCards);
  TmuxSession session(dir(), {{"LC_ALL", "C.UTF-8"}}, {.name = "seal", .redirections = "seal"});
  for (const char* prompt : {"Passphrase: ", "Passphrase again: "}) {
    ASSERT_TRUE(session.waitForText(prompt)) << session.picture();
    typeKeys(session, GetParam().keys);
    session.press("Enter");
  }
  ASSERT_EQ(session.waitForExit(std::chrono::seconds(30)), 0) << session.picture();
  expectSealedForAge();
}

INSTANTIATE_TEST_SUITE_P(Typed, PassphraseE2e, ::testing::ValuesIn(kTyped), caseName);

// The screens' box takes every character the terminal sends, one star each, and Backspace takes
// back the last one; what is left opens the file `age -p` sealed. The program runs in a UTF-8
// locale, where the terminal library reads the keyboard's UTF-8 as characters.
using BoxPassphraseE2e = PassphraseE2e;

TEST_P(BoxPassphraseE2e, AFileAgeSealedOpensInTheBox) {
  sealWithAge();
  if (HasFatalFailure()) return;
  TmuxSession session(dir(), {{"LC_ALL", "C.UTF-8"}});
  ASSERT_TRUE(session.waitForText("Press SpaceBar to continue", 22)) << session.picture();
  session.press("Space");
  ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File:", 12)) << session.picture();
  enter(session, "A:");
  const std::string prompt = "Enter passphrase: ";
  ASSERT_TRUE(session.waitForText(prompt, 12)) << session.picture();
  typeKeys(session, GetParam().keys);
  // A star for each character, as far as the row goes; its last cell keeps the cursor.
  const std::string row = session.rows()[11];
  const size_t starsAt = characterCount(row.substr(0, row.find(prompt) + prompt.size()));
  const size_t stars = std::min(characterCount(GetParam().passphrase), 79 - starsAt);
  EXPECT_TRUE(session.waitForText(prompt + std::string(stars, '*') + " ", 12)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

std::vector<Typed> boxTyped() {
  std::vector<Typed> cases;
  for (const Typed& typed : kTyped) {
    if (typed.keys.find_first_of(kCtrlU + kCtrlW) == std::string::npos) cases.push_back(typed);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Typed, BoxPassphraseE2e, ::testing::ValuesIn(boxTyped()), caseName);

class PromptE2e : public E2eTest {
 protected:
  void SetUp() override { writeFile("MDX.AGE", sealBytes(newSealKey(kPassphrase, 10), kCards)); }

  static constexpr std::string_view kPassphrase = "qz-kiwi";
  const std::string kCards = line("First Bank", "4000 1111") + line("Store", "6000");
};

// On a terminal whose line discipline does not take UTF-8 by itself, the prompt has it do so
// while the passphrase is typed (Backspace erases the whole é), and gives the terminal its own
// modes back afterwards.
TEST_F(PromptE2e, TheCommandPromptErasesWholeCharactersOnAnyTerminal) {
  writeFile("MDX.AGE", sealBytes(newSealKey("cafe", 10), kCards));
  const std::string keys = "café" + kBackspace + "e";
  // A program that reads a line as the terminal gives it: one byte of é is left.
  const TerminalRun plainLine =
      runOnTerminal(dir(), {"/bin/sh", "-c", "echo Line: >/dev/tty; head -n 1"}, {{"Line:", keys}},
                    TerminalOptions{false});
  EXPECT_EQ(plainLine.out, std::string("caf\xc3") + "e\n");
  const std::string command =
      "'" + std::string(TALVERON_BINARY) + "' find bank --data . && stty -a";
  const TerminalRun found = runOnTerminal(dir(), {"/bin/sh", "-c", command},
                                          {{"Passphrase: ", keys}}, TerminalOptions{false});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_NE(found.out.find("First Bank"), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("-iutf8"), std::string::npos) << found.out;
  EXPECT_NE(found.out.find(" echo "), std::string::npos) << found.out;
}

using Programs = std::vector<std::unique_ptr<TerminalProgram>>;

// Types `answer` and a line end on each program's terminal the moment `prompt` is read from it;
// for each, where its prompt ended (npos when it never came before the deadline).
std::vector<size_t> answerEachAtOnce(const Programs& programs, const std::string& prompt,
                                     const std::string& answer, Deadline deadline) {
  std::vector<size_t> answeredAt(programs.size(), std::string::npos);
  for (size_t waiting = programs.size(); waiting > 0;) {
    std::vector<pollfd> ready;
    std::vector<size_t> which;
    for (size_t i = 0; i < programs.size(); ++i) {
      if (answeredAt[i] != std::string::npos) continue;
      ready.push_back({programs[i]->master(), POLLIN, 0});
      which.push_back(i);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const int polled = poll(ready.data(), ready.size(), static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    for (size_t k = 0; k < ready.size(); ++k) {
      if (ready[k].revents == 0) continue;
      TerminalProgram& program = *programs[which[k]];
      const bool open = program.readAvailable();
      const size_t at = program.terminal().find(prompt);
      if (at != std::string::npos) {
        EXPECT_TRUE(program.type(answer + "\n"));
        answeredAt[which[k]] = at + prompt.size();
        --waiting;
      } else if (!open) {
        ADD_FAILURE() << "program " << which[k] << " ended before it asked: " << program.terminal();
        return answeredAt;
      }
    }
  }
  return answeredAt;
}

// Fifty commands at once, each on a terminal of its own, each typed to the moment its prompt is
// read: echo is off before the prompt shows and nothing typed after it is thrown away, so every
// one ends at once with its cards, and the terminal shows nothing of what was typed.
TEST_F(PromptE2e, FiftyPromptsTypedTheMomentTheyAppear) {
  Programs programs;
  for (int i = 0; i < 50; ++i) {
    programs.push_back(std::make_unique<TerminalProgram>(
        dir(),
        std::vector<std::string>{TALVERON_BINARY, "find", "bank", "--data", dir().string()}));
  }
  const std::vector<size_t> answeredAt = answerEachAtOnce(
      programs, "Passphrase: ", std::string(kPassphrase), deadlineIn(std::chrono::seconds(60)));
  const Deadline ended = deadlineIn(std::chrono::seconds(15));
  for (size_t i = 0; i < programs.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(answeredAt[i], std::string::npos) << "no prompt: " << programs[i]->terminal();
    const TerminalRun run = programs[i]->finish(ended);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("First Bank"), std::string::npos) << run.out;
    const std::string after = run.terminal.substr(answeredAt[i]);
    EXPECT_EQ(after.find_first_of(kPassphrase), std::string::npos) << after;
  }
}

}  // namespace
}  // namespace talveron::e2e
