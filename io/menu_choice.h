// What one menu choice holds from its start until it returns to the menu: the lock on the data
// directory, the names typed at NEW FILE NAME messages and what giving up would lose. It is made
// when the choice starts and destroyed when the choice returns, however it returns, so nothing of
// one choice reaches the next.
#pragma once

#include <string>
#include <string_view>

#include "io/directory_lock.h"
#include "io/os.h"
#include "recovery/recovery.h"

namespace talveron {

class MenuChoice;

// The card store's part in a menu choice. It is told before the choice first looks at a file of
// the data path to read it, and again once the choice holds the lock on that directory to write
// there, so that it picks the plain or the sealed card file from what is on the disk at that
// moment. Throws to give the choice up, or the device error of a failed step.
class CardFileGate {
 public:
  enum class Access { kReading, kWriting };
  virtual ~CardFileGate() = default;
  virtual void enter(MenuChoice& choice, const std::string& file, Access access) = 0;
  // The name a message about `file` gives the user: the file that is there (MDX.AGE on a sealed
  // card file, whose MDX.DAT exists only in memory).
  virtual std::string shownName(const std::string& file) const { return file; }
};

class MenuChoice {
 public:
  MenuChoice(Os& os, Recovery& recovery, CardFileGate* gate = nullptr)
      : os_(os), recovery_(recovery), locks_(os), gate_(gate) {}
  MenuChoice(const MenuChoice&) = delete;
  MenuChoice& operator=(const MenuChoice&) = delete;

  Os& os() { return os_; }
  // The recovery this choice meets failures with, for a choice made over another seam (the cards
  // of a version held in memory) that meets them the same way.
  Recovery& recovery() { return recovery_; }

  // Runs a step on `file` (a file, or a device) through the recovery until it succeeds, telling
  // the handler what giving up would lose. `step(name)` is given the name the file goes by in
  // this choice: a name typed at a NEW FILE NAME message stands for the file for the rest of the
  // choice, so the step run again and every later step on it (a deletion pass rewriting the
  // file it read) use the same file. A step after the work is done (`Stage::kDone`: the flush
  // of a directory after the new file was renamed into place) is met as one, and going back
  // there goes on as after success.
  template <class Step>
  auto run(const std::string& file, Step&& step, Stage stage = Stage::kWorking)
      -> decltype(step(file)) {
    return recovery_.run({file, names_, atStake_, stage}, std::forward<Step>(step));
  }

  // The name a file goes by in this choice.
  std::string nameFor(const std::string& file) const { return names_.nameFor(file); }

  // Locks the directory of a file this choice writes, for the rest of the choice (one step:
  // throws the device error).
  void lockFor(const std::string& file) {
    try {
      locks_.lockFor(file);
    } catch (DeviceError& error) {
      if (gate_ != nullptr) error.target = gate_->shownName(error.target);
      throw;
    }
    if (gate_ != nullptr) gate_->enter(*this, file, CardFileGate::Access::kWriting);
  }
  // Before a file is opened to be read only, without the lock.
  void beforeReading(const std::string& file) {
    if (gate_ != nullptr) gate_->enter(*this, file, CardFileGate::Access::kReading);
  }

  // While one lives, giving up at a failure would lose what it names (cards typed in this run),
  // so the user is asked first.
  class Stake {
   public:
    Stake(MenuChoice& choice, std::string what) : choice_(choice), before_(choice.atStake_) {
      choice_.atStake_ = std::move(what);
    }
    Stake(const Stake&) = delete;
    Stake& operator=(const Stake&) = delete;
    ~Stake() { choice_.atStake_ = std::move(before_); }

   private:
    MenuChoice& choice_;
    std::string before_;
  };

  // What giving up would lose now ("" when nothing).
  const std::string& atStake() const { return atStake_; }

  // Nothing is at stake any more: the operation is done (a rewrite renamed into place, an append
  // flushed, a file deleted), so a failure from here on cannot lose what was typed, and a command
  // that meets one has done its work all the same.
  void settle() {
    atStake_.clear();
    settled_ = true;
  }
  // Whether the operation has settled and nothing has taken it up again since.
  bool settled() const { return settled_; }
  // The operation goes on past a file put in place (cards in memory still to be sealed back, a
  // plain file still to be removed after sealing): it is done only when it settles again.
  void unsettle() { settled_ = false; }

 private:
  Os& os_;
  Recovery& recovery_;
  std::string atStake_;
  bool settled_ = false;
  TypedNames names_;
  DirectoryLocks locks_;
  CardFileGate* gate_;
};

}  // namespace talveron
