// The git commands as main runs them: their arguments, their help, what merge says of a
// conflict and its status, and textconv's text (the real git drives them in
// tests/e2e/git_sync_e2e_test.cpp).
#include "shell/sync_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "cardfile/card_line.h"
#include "tests/support/fault_matrix.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/sealed_bytes.h"

namespace talveron {
namespace {

using testing::ScriptedPrompt;

struct Ran {
  int status;
  std::string out;
  std::string err;
};

// Each test gets its own scratch directory, and runs a command in process with scripted
// passphrases and captured streams.
class SyncCommands : public ::testing::Test, public testing::ScratchDirectory {
 protected:
  SyncCommands() : ScratchDirectory("talveron-sync") {}
  Ran run(std::vector<std::string> arguments, std::vector<std::string> typed = {}) {
    return runOn(os_, std::move(arguments), std::move(typed));
  }
  Ran runOn(Os& os, std::vector<std::string> arguments, std::vector<std::string> typed = {}) {
    // The views point into arguments, which therefore has to stay alive and unchanged until the
    // command returns.
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    ScriptedPrompt prompt(std::move(typed));
    std::ostringstream out;
    std::ostringstream err;
    const int status = runSyncCommand(views, os, prompt, "/usr/bin/talveron", out, err);
    return {status, out.str(), err.str()};
  }

  Os os_;
};

// Varying only name and account is enough to make cards the same, changed or distinct; the other
// fields stay fixed.
std::string card(const std::string& name, const std::string& account) {
  return cardLine({name, account, "1/30", "Box 1", "Town", "555", 100, 5});
}

TEST_F(SyncCommands, UsageErrorsAreOneLineAndStatusTwo) {
  // Covers too few and too many operands and an unknown option. None of the named files exists,
  // which does not matter because the usage check comes before any file is read.
  const struct {
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {{"merge", "a", "b"},
       "talveron: merge needs BASE, OURS and THEIRS; usage: talveron merge BASE OURS THEIRS\n"},
      {{"merge", "a", "b", "c", "d"},
       "talveron: merge takes BASE, OURS and THEIRS; usage: talveron merge BASE OURS THEIRS\n"},
      {{"textconv"}, "talveron: textconv needs one FILE; usage: talveron textconv FILE\n"},
      {{"git-setup", "a", "b"},
       "talveron: git-setup takes at most one PATH; usage: talveron git-setup [PATH]\n"},
      {{"textconv", "--mask", "f"},
       "talveron: unknown option '--mask'; usage: talveron textconv FILE\n"},
  };
  for (const auto& c : cases) {
    const Ran ran = run(c.arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, c.line);
  }
}

TEST_F(SyncCommands, HelpShowsTheCommandsUsage) {
  for (const char* command : {"merge", "textconv", "git-setup"}) {
    for (const char* help : {"--help", "-h"}) {
      const Ran ran = run({command, help});
      EXPECT_EQ(ran.status, 0) << command << " " << help;
      // rfind with position 0 can match only at the start, so this checks that the help begins
      // with the usage of the command asked for.
      EXPECT_EQ(ran.out.rfind(std::string("Usage: talveron ") + command, 0), 0u) << ran.out;
      EXPECT_NE(ran.out.find("git add"), std::string::npos);
      EXPECT_EQ(ran.err, "");
    }
  }
}

TEST_F(SyncCommands, AConflictNamesTheCardInUtf8AndTheStatusIsOne) {
  // The first card is changed differently on both sides, B is changed in ours and gone from
  // theirs, and C is changed in theirs alone. So two conflicts are expected, and C must not be
  // named. Byte 0x82 is é in code page 437.
  writeFile("base", card("Caf\x82", "1") + card("B", "1") + card("C", "1"));
  writeFile("ours", card("Caf\x82", "2") + card("B", "2") + card("C", "1"));
  writeFile("theirs", card("Caf\x82", "3") + card("C", "3"));
  const Ran ran = run({"merge", path("base"), path("ours"), path("theirs")});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err,
            "talveron: conflict: card \"Café\" was changed on both sides: both versions kept, "
            "ours first\n"
            "talveron: conflict: card \"B\" was changed in ours and deleted in theirs: the changed "
            "card kept\n");
}

TEST_F(SyncCommands, ACleanMergeIsStatusZeroAndSaysNothing) {
  // The sides touch different cards: theirs changes A, ours adds O. Only the status and the
  // silence are checked here, not the merged file.
  writeFile("base", card("A", "1"));
  writeFile("ours", card("A", "1") + card("O", "1"));
  writeFile("theirs", card("A", "2"));
  const Ran ran = run({"merge", path("base"), path("ours"), path("theirs")});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out + ran.err, "");
}

// Whichever call of a merge fails, once or for ever, ours holds the merged cards when the merge
// says it is done and is as it was when it says it failed, plain or sealed, and nothing is left
// beside the versions.
TEST_F(SyncCommands, AFailedCallOfAMergeLeavesOursAsItWasOrMerged) {
  const SealKey key = newSealKey("pass", 1);
  const std::string merged = card("A", "1") + card("O", "1") + card("T", "1");
  for (const bool sealed : {false, true}) {
    SCOPED_TRACE(sealed ? "sealed" : "plain");
    const auto version = [&](const std::string& cards) {
      return sealed ? sealBytes(key, cards) : cards;
    };
    // Sealed once and kept, so that the checks below can compare ours byte for byte with what was
    // there before the merge.
    const std::string ours = version(card("A", "1") + card("O", "1"));
    // Writes all three versions anew for each run, since an earlier run may have replaced ours. A
    // single passphrase is scripted although three files are sealed, as they share one key.
    const auto merge = [&](Os& os) {
      writeFile("base", version(card("A", "1")));
      writeFile("ours", ours);
      writeFile("theirs", version(card("A", "1") + card("T", "1")));
      return runOn(os, {"merge", path("base"), path("ours"), path("theirs")}, {"pass"});
    };
    const auto held = [&] {
      const std::string bytes = readFile("ours");
      // Unchanged sealed bytes are returned as they are. They cannot equal the merged text, so a
      // merge that reports success without writing ours fails the comparison.
      return sealed && bytes != ours ? std::string(openBytes(bytes, "pass").view()) : bytes;
    };
    Clock clock;
    testing::FaultyOs cleanOs(clock);
    // The run without faults must succeed first: its trace supplies the calls to fail, and a
    // broken baseline would make the results below meaningless.
    ASSERT_EQ(merge(cleanOs).status, 0);
    ASSERT_EQ(held(), merged);
    const testing::CallTrace clean = testing::CallTrace::of(cleanOs);
    const testing::FailureKind kinds[] = {{EIO, false}, {EIO, true}};
    testing::forEveryFault(clean, kinds, [&](const testing::Fault& fault) {
      SCOPED_TRACE(fault.describe(clean));
      testing::FaultyOs os(clock);
      fault.applyTo(os);
      const Ran ran = merge(os);
      // A fault may be overcome, so either status is accepted; what counts is that the file agrees
      // with the status.
      if (ran.status == 0) {
        EXPECT_EQ(held(), merged);
      } else {
        // Compares the raw bytes, not the opened cards: after a failure even a resealed copy of
        // the same cards would be a change.
        EXPECT_EQ(readFile("ours"), ours) << ran.err;
      }
      // Checked after success and failure alike, so a temporary file left by either shows up as an
      // extra name.
      EXPECT_EQ(names(), (std::vector<std::string>{"base", "ours", "theirs"}));
    });
  }
}

// Ours in a directory others may write (git's temporary file in a shared work tree), where
// another user has put a link to the user's private file in its place: the merge writes nothing
// through it.
TEST_F(SyncCommands, AMergeNeverWritesThroughALinkAnotherUserPlantedAsOurs) {
  // Without root the lchown calls below would fail, so the test is skipped rather than reported as
  // broken.
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  constexpr uid_t kUser = 1000;
  constexpr uid_t kOther = 1001;
  // World-writable with the sticky bit, like /tmp: other users can create names here but not
  // remove those they do not own.
  ASSERT_EQ(::chmod(dir().c_str(), 01777), 0);
  writeFile("secret", "PRIVATE\r\n");
  ASSERT_EQ(::lchown(path("secret").c_str(), kUser, kUser), 0);
  writeFile("base", card("A", "1"));
  writeFile("theirs", card("A", "1") + card("T", "1"));
  ASSERT_EQ(::symlink(path("secret").c_str(), path("ours").c_str()), 0);
  // lchown changes the owner of the link itself; chown would follow it and give the secret file
  // away.
  ASSERT_EQ(::lchown(path("ours").c_str(), kOther, kOther), 0);
  Clock clock;
  testing::FaultyOs os(clock);
  // The merge runs as the owner of the secret, so file permissions alone would not stop a write
  // through the link.
  os.runAs(kUser);
  const Ran ran = runOn(os, {"merge", path("base"), path("ours"), path("theirs")});
  EXPECT_EQ(ran.status, 1);
  // A conflict has status 1 as well, so the message is what proves that the merge was refused
  // because of the owner.
  EXPECT_NE(ran.err.find("belongs to another user"), std::string::npos) << ran.err;
  EXPECT_EQ(readFile("secret"), "PRIVATE\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"base", "ours", "secret", "theirs"}));
}

TEST_F(SyncCommands, TextconvPrintsCardLinesAsUtf8) {
  // The first record leaves fields unquoted and empty and holds control byte 0x07. The output
  // shows it in the fully quoted form, with the byte as a bullet and CR LF as a plain newline.
  writeFile("plain",
            "Caf\x82,\"4000\x07\",1/30,,,,100,5\r\n\"B\",\"1\",\"\",\"\",\"\",\"\",0,0\r\n");
  writeFile("sealed", sealBytes(newSealKey("pass", 1), card("Caf\x82", "1")));
  const Ran plain = run({"textconv", path("plain")});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(
      plain.out,
      "\"Café\",\"4000•\",\"1/30\",\"\",\"\",\"\",100,5\n\"B\",\"1\",\"\",\"\",\"\",\"\",0,0\n");
  const Ran sealed = run({"textconv", path("sealed")}, {"pass"});
  EXPECT_EQ(sealed.status, 0) << sealed.err;
  EXPECT_EQ(sealed.out, "\"Café\",\"1\",\"1/30\",\"Box 1\",\"Town\",\"555\",100,5\n");
  // One wrong answer ends the command: nothing reaches standard output, and the error names the
  // file.
  const Ran wrong = run({"textconv", path("sealed")}, {"guess"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "talveron: " + path("sealed") + ": wrong passphrase\n");
}

TEST_F(SyncCommands, AMissingVersionIsOneLine) {
  // Only the path is looked for in the error, so the wording of the system's message can vary.
  const Ran ran = run({"textconv", path("none")});
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.err.find(path("none")), std::string::npos) << ran.err;
}

}  // namespace
}  // namespace talveron
