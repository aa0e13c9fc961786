// The two scrypt candidates at age's parameters (log2 N = 18, r = 8, p = 1), the choice of which
// one the program derives its keys with: libsodium's, which maps its 256 MiB with MAP_POPULATE in
// small pages, and OpenSSL's libcrypto (EVP_KDF "SCRYPT") as seal/scrypt.cpp calls it, its
// working memory in huge pages. The label says whether transparent huge pages are on
// (/sys/kernel/mm/transparent_hugepage/enabled: "always" or "madvise" gives them to the block,
// "never" leaves it in small pages) and whether a block asking for them got one here.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstring>
#include <fstream>
#include <string>

#include "io/locked_block.h"
#include "seal/scrypt.h"

namespace {

using namespace talveron;

constexpr int kLog2N = 18;
constexpr std::string_view kPassphrase = "bench words 42";
constexpr std::string_view kSalt = "age-encryption.org/v1/scrypt0123456789abcdef";

// The word in brackets: the mode in force.
std::string transparentHugePages() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(file, modes);
  const size_t open = modes.find('[');
  const size_t close = modes.find(']');
  if (open == std::string::npos || close == std::string::npos) return "unknown";
  return modes.substr(open + 1, close - open - 1);
}

// Whether a block that asks for huge pages gets any: the process's AnonHugePages while a touched
// 8 MiB block is held.
bool hugePagesGiven() {
  LockedBlock block(size_t{8} << 20, PageSize::kHuge);
  std::memset(block.data(), 1, block.size());
  std::ifstream file("/proc/self/smaps_rollup");
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with("AnonHugePages:")) return std::stol(line.substr(14)) > 0;
  }
  return false;
}

std::string hugePageLabel() {
  return "THP " + transparentHugePages() +
         (hugePagesGiven() ? ", huge pages given" : ", none given");
}

void BM_ScryptLibsodium(benchmark::State& state) {
  if (sodium_init() < 0) state.SkipWithError("libsodium could not be started");
  unsigned char key[32];
  for (auto _ : state) {
    if (crypto_pwhash_scryptsalsa208sha256_ll(
            reinterpret_cast<const uint8_t*>(kPassphrase.data()), kPassphrase.size(),
            reinterpret_cast<const uint8_t*>(kSalt.data()), kSalt.size(), uint64_t{1} << kLog2N, 8,
            1, key, sizeof key) != 0) {
      state.SkipWithError("out of memory");
    }
    benchmark::DoNotOptimize(key);
  }
  sodium_memzero(key, sizeof key);
}
BENCHMARK(BM_ScryptLibsodium)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void BM_ScryptLibcryptoHugePages(benchmark::State& state) {
  state.SetLabel(hugePageLabel());
  for (auto _ : state) {
    benchmark::DoNotOptimize(scrypt(kPassphrase, kSalt, kLog2N).data());
  }
}
BENCHMARK(BM_ScryptLibcryptoHugePages)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);

}  // namespace
