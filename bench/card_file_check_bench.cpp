// The check of a decoded file (that it is a card file) over 64 MiB of card lines, fed in the
// blocks decoding streams: the part of decoding that tr does not do (bench/encoding-vs-tr.sh sets
// the whole of decoding against tr).
#include <benchmark/benchmark.h>

#include <string>

#include "encoding/card_file_check.h"

namespace {

using namespace talveron;

constexpr size_t kFileSize = size_t{64} << 20;
constexpr size_t kBlock = size_t{1} << 20;

// The lines bench/encoding-vs-tr.sh decodes: 128 bytes, a long name, the other fields short.
const std::string& cardLines() {
  static const std::string bytes = [] {
    const std::string tail =
        "\",\"4000-1234-5678\",\"11/91\",\"P.O. Box 15\",\"Springfield, ST 00000\","
        "\"800-555-0100\",1500,20\r\n";
    std::string out;
    out.reserve(kFileSize);
    for (int i = 0; out.size() < kFileSize; ++i) {
      std::string name = "\"Card " + std::to_string(100000 + i % 900000) + " ";
      name.append(128 - tail.size() - name.size(), 'x');
      out += name + tail;
    }
    out.resize(kFileSize - kFileSize % 128);
    return out;
  }();
  return bytes;
}

void BM_CardFileCheck(benchmark::State& state) {
  const std::string& lines = cardLines();
  for (auto _ : state) {
    CardFileCheck check;
    for (size_t at = 0; at < lines.size(); at += kBlock) {
      check.feed(std::string_view(lines).substr(at, kBlock));
    }
    if (!check.wellFormed()) state.SkipWithError("not a card file");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_CardFileCheck)->Unit(benchmark::kMillisecond);

}  // namespace
