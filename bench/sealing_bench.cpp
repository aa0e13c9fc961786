// The parts of sealing and opening a 64 MiB card file, each on its own, so that a slow one shows
// (bench/sealing-vs-age.sh sets the whole commands against Debian's age; bench/scrypt_bench.cpp
// times the key derivation): the payload sealed, opened and checked in memory, and the seal and
// unseal commands on a scratch directory (on tmpfs where /dev/shm exists), which also flush,
// check the new file and remove the old one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "seal/age_format.h"
#include "seal/payload.h"
#include "shell/seal_commands.h"
#include "tests/support/sealed_bytes.h"

namespace {

using namespace talveron;
namespace fs = std::filesystem;

constexpr size_t kFileSize = size_t{64} << 20;
constexpr std::string_view kPassphrase = "bench words 42";

// 128-byte card lines, as a card file of 64 MiB holds them.
const std::string& plainFile() {
  static const std::string bytes = [] {
    std::string out;
    out.reserve(kFileSize);
    const std::string line =
        "\"Card 000000\",\"0000000000000000\",\"11/91\",\"Box 000000\",\"Town, ST 00000\","
        "\"555-0100\",1500,20";
    while (out.size() < kFileSize) {
      out += line;
      out.append(128 - 2 - line.size(), ' ');
      out += "\r\n";
    }
    return out;
  }();
  return bytes;
}

class FixedPrompt : public PassphrasePrompt {
 public:
  SecretBytes ask(std::string_view) override {
    return SecretBytes(kPassphrase.data(), kPassphrase.size());
  }
};

std::string sealedPayload(const SecretBytes& fileKey) {
  std::string sealed;
  sealed.reserve(kFileSize + kFileSize / 1024);
  PayloadSealer sealer(fileKey, [&sealed](std::string_view bytes) { sealed.append(bytes); });
  sealer.write(plainFile());
  sealer.finish();
  return sealed;
}

void BM_SealPayload(benchmark::State& state) {
  const SealKey key = newSealKey(kPassphrase, 1);
  const std::string& plain = plainFile();
  for (auto _ : state) {
    size_t total = 0;
    PayloadSealer sealer(key.fileKey, [&total](std::string_view bytes) { total += bytes.size(); });
    // The blocks a file is read in.
    for (size_t at = 0; at < plain.size(); at += 256 * 1024) {
      sealer.write(std::string_view(plain).substr(at, 256 * 1024));
    }
    sealer.finish();
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}
BENCHMARK(BM_SealPayload)->Unit(benchmark::kMillisecond);

// Opens the payload in the blocks a file is read in: decrypting it, or (without a sink) checking
// its chunks alone, as the check of a file just sealed does.
void openPayload(benchmark::State& state, bool decrypt) {
  const SealKey key = newSealKey(kPassphrase, 1);
  const std::string sealed = sealedPayload(key.fileKey);
  for (auto _ : state) {
    size_t total = 0;
    PayloadOpener opener(
        key.fileKey, decrypt ? PayloadOpener::Sink(
                                   [&total](const unsigned char*, size_t size) { total += size; })
                             : nullptr);
    for (size_t at = 0; at < sealed.size(); at += 256 * 1024) {
      opener.feed(std::string_view(sealed).substr(at, 256 * 1024));
    }
    opener.finish();
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}

void BM_OpenPayload(benchmark::State& state) {
  openPayload(state, true);
}
BENCHMARK(BM_OpenPayload)->Unit(benchmark::kMillisecond);

void BM_CheckPayload(benchmark::State& state) {
  openPayload(state, false);
}
BENCHMARK(BM_CheckPayload)->Unit(benchmark::kMillisecond);

// A scratch directory holding MDX.DAT, removed at the end.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern =
        (fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string()) +
        "/talveron-sealbench-XXXXXX";
    path_ = std::string(mkdtemp(pattern.data())) + "/";
    std::ofstream(path_ + "MDX.DAT", std::ios::binary) << plainFile();
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One round is a seal and then an unseal of the file, timed apart. Work factor 1 (range(0) is
// the log2 of scrypt's N) shows what the commands cost besides the key derivation.
void sealRound(benchmark::State& state, bool timeSeal) {
  const ScratchDirectory directory;
  Os os;
  FixedPrompt prompt;
  const int workFactor = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (!timeSeal) state.PauseTiming();
    runSealCommand({true, directory.path(), workFactor}, os, prompt);
    if (!timeSeal) state.ResumeTiming();
    if (timeSeal) state.PauseTiming();
    runSealCommand({false, directory.path(), workFactor}, os, prompt);
    if (timeSeal) state.ResumeTiming();
  }
}

void BM_SealCommand(benchmark::State& state) {
  sealRound(state, true);
}
BENCHMARK(BM_SealCommand)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1)->Arg(18);

void BM_UnsealCommand(benchmark::State& state) {
  sealRound(state, false);
}
BENCHMARK(BM_UnsealCommand)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1)->Arg(18);

}  // namespace
