// Throughput of the Japanese text code conversions. MB/s count the input's bytes as a file holds
// them (the Shift JIS / ISO-2022-JP bytes), not its UTF-16 bytes in memory. The *_BytesInOut runs
// add cp932::decode before and cp932::encode after the conversion, as kelkel-cli convert does for
// most modes; *_BytePath and JisToSjisBytes run append_JisToSjisBytes, bytes straight to bytes, as
// kelkel-cli convert jis does.
//
//   jcode_bench [benchmark options]          runs the benchmarks
//   jcode_bench --write-mail-bodies FILE [MB] writes the generated ISO-2022-JP mail bodies (50 MB)
//   jcode_bench --write-header-lines FILE [MB] writes the generated header lines (50 MB)
//
// Inputs (bench/jcode_sample.h), all generated deterministically:
//  - 50 MB of ISO-2022-JP mail bodies and 50 MB of header lines with encoded words;
//  - for each conversion, 10 MB of its ordinary input as the yardstick for the adversarial inputs;
//  - 10 MB adversarial inputs: only "=", only ESC, no escape at all (Shift JIS text without ESC or
//    "="), one line without a break, "=" CR LF everywhere.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "jcode/cp932.h"
#include "jcode/jis_conversion.h"
#include "jcode/mime_decoding.h"
#include "jcode_sample.h"

namespace {

constexpr std::size_t kMB = 1u << 20;
constexpr std::size_t kLargeBytes = 50 * kMB;
constexpr std::size_t kAdversarialBytes = 10 * kMB;

using Conversion = std::u16string (*)(std::u16string_view);

// An input kept both as bytes and as text; `bytes` is what MB/s counts.
struct Input {
  std::string bytes;
  std::u16string text;
  explicit Input(std::string b) : bytes(std::move(b)), text(kel::cp932::decode(bytes)) {}
};

const Input& mail_bodies() {
  static const Input input(kel::bench::jis_mail_bodies(kLargeBytes));
  return input;
}

const Input& header_lines() {
  static const Input input(kel::bench::header_lines(kLargeBytes));
  return input;
}

// Shift JIS text of the mail bodies (what the import keeps after conversion).
const Input& sjis_text() {
  static const Input input(kel::cp932::encode(kel::conv_JisToSjis(mail_bodies().text)));
  return input;
}

std::string first_bytes(const std::string& s, std::size_t n) { return s.substr(0, n); }

// Cuts `text` to whole characters of at most `n` bytes.
std::string first_sjis_bytes(const Input& in, std::size_t n) {
  std::u16string_view text = in.text;
  std::size_t bytes = 0;
  std::size_t chars = 0;
  while (chars < text.size()) {
    const std::size_t len = kel::cp932::is_double_byte(text[chars]) ? 2 : 1;
    if (bytes + len > n) break;
    bytes += len;
    ++chars;
  }
  return kel::cp932::encode(text.substr(0, chars));
}

// Ordinary 10 MB inputs, one per kind of conversion.
const Input& ordinary(const std::string& kind) {
  static const Input jis(first_bytes(mail_bodies().bytes, kAdversarialBytes));
  static const Input headers(first_bytes(header_lines().bytes, kAdversarialBytes));
  static const Input sjis(first_sjis_bytes(sjis_text(), kAdversarialBytes));
  static const Input kanji_run([] {
    std::string run;
    kel::bench::SampleRandom rng(5);
    while (run.size() < kAdversarialBytes) kel::bench::append_jis_char(run, rng);
    return run;
  }());
  static const Input kana_run([] {
    kel::bench::SampleRandom rng(6);
    std::string run;
    while (run.size() < kAdversarialBytes) run.push_back(static_cast<char>(0x21 + rng.below(0x3F)));
    return run;
  }());
  static const Input base64([] {
    std::string b64 = kel::bench::base64_of(first_bytes(mail_bodies().bytes, kAdversarialBytes / 4 * 3));
    return b64;
  }());
  if (kind == "jis") return jis;
  if (kind == "headers") return headers;
  if (kind == "kanji-run") return kanji_run;
  if (kind == "kana-run") return kana_run;
  if (kind == "base64") return base64;
  return sjis;
}

const Input& adversarial(const std::string& kind) {
  static const Input only_equals(kel::bench::repeated("=", kAdversarialBytes));
  static const Input only_esc(kel::bench::repeated("\x1B", kAdversarialBytes));
  static const Input soft_breaks(kel::bench::repeated("=\r\n", kAdversarialBytes));
  static const Input one_line(kel::bench::one_line(kAdversarialBytes));
  static const Input no_escape([] {
    std::string s = first_sjis_bytes(sjis_text(), kAdversarialBytes);
    for (char& c : s) {
      if (c == '=') c = '+';  // 0x3D is never a trail byte
    }
    return s;
  }());
  if (kind == "only=") return only_equals;
  if (kind == "onlyESC") return only_esc;
  if (kind == "=CRLF") return soft_breaks;
  if (kind == "oneline") return one_line;
  return no_escape;
}

void run_conversion(benchmark::State& state, Conversion convert, const Input& input) {
  for (auto _ : state) {
    std::u16string out = convert(input.text);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes.size()));
}

// append_JisToSjisBytes: Shift JIS bytes straight from the file's bytes, as kelkel-cli convert jis
// does. The output buffer is reused, as the command line reuses it from piece to piece.
void run_byte_path(benchmark::State& state, const Input& input) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    kel::append_JisToSjisBytes(out, input.bytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes.size()));
}

// --- 50 MB inputs ---

void BM_ConvJisToSjis_MailBodies(benchmark::State& state) { run_conversion(state, kel::conv_JisToSjis, mail_bodies()); }

void BM_ConvJisToSjis_MailBodies_BytePath(benchmark::State& state) { run_byte_path(state, mail_bodies()); }

// Bytes in, conversion, bytes out through the characters (the byte path's fallback).
void BM_ConvJisToSjis_MailBodies_BytesInOut(benchmark::State& state) {
  const std::string& bytes = mail_bodies().bytes;
  for (auto _ : state) {
    std::string out = kel::cp932::encode(kel::conv_JisToSjis(kel::cp932::decode(bytes)));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Cp932Decode_MailBodies(benchmark::State& state) {
  const std::string& bytes = mail_bodies().bytes;
  for (auto _ : state) {
    std::u16string out = kel::cp932::decode(bytes);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Cp932Encode_ConvertedMailBodies(benchmark::State& state) {
  const Input& in = sjis_text();
  for (auto _ : state) {
    std::string out = kel::cp932::encode(in.text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.bytes.size()));
}

void BM_ConvSjisToJis_ShiftJisText(benchmark::State& state) { run_conversion(state, kel::conv_SjisToJis, sjis_text()); }

void BM_MakeEncodedWord_ShiftJisText(benchmark::State& state) {
  run_conversion(state, kel::make_EncodedWord, sjis_text());
}

void BM_DecodeEncodedWords_HeaderLines(benchmark::State& state) {
  run_conversion(state, kel::decode_EncodedWords, header_lines());
}

void BM_DecodeEncodedWords_HeaderLines_BytesInOut(benchmark::State& state) {
  const std::string& bytes = header_lines().bytes;
  for (auto _ : state) {
    std::string out = kel::cp932::encode(kel::decode_EncodedWords(kel::cp932::decode(bytes)));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_ConvJisToSjis_MailBodies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvJisToSjis_MailBodies_BytePath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvJisToSjis_MailBodies_BytesInOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp932Decode_MailBodies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp932Encode_ConvertedMailBodies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvSjisToJis_ShiftJisText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeEncodedWord_ShiftJisText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeEncodedWords_HeaderLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeEncodedWords_HeaderLines_BytesInOut)->Unit(benchmark::kMillisecond);

// --- 10 MB: each conversion on its ordinary input and on every adversarial input ---

struct ConversionCase {
  const char* name;
  Conversion convert;
  const char* ordinary_kind;
};

const ConversionCase kConversions[] = {
    {"conv_JisToSjis", kel::conv_JisToSjis, "jis"},
    {"conv_JisRunToSjis", kel::conv_JisRunToSjis, "kanji-run"},
    {"conv_KanaRunToSjis", kel::conv_KanaRunToSjis, "kana-run"},
    {"conv_SjisToJis", kel::conv_SjisToJis, "sjis"},
    {"decode_Base64", kel::decode_Base64, "base64"},
    {"make_EncodedWord", kel::make_EncodedWord, "sjis"},
    {"decode_EncodedWords", kel::decode_EncodedWords, "headers"},
};
const char* const kAdversarialKinds[] = {"only=", "onlyESC", "noescape", "oneline", "=CRLF"};

void register_adversarial() {
  for (const ConversionCase& c : kConversions) {
    const std::string ordinary_kind = c.ordinary_kind;
    benchmark::RegisterBenchmark((std::string("10MB/") + c.name + "/ordinary").c_str(), [c, ordinary_kind](
                                                                                            benchmark::State& state) {
      run_conversion(state, c.convert, ordinary(ordinary_kind));
    })->Unit(benchmark::kMillisecond);
    for (const char* kind : kAdversarialKinds) {
      const std::string k = kind;
      benchmark::RegisterBenchmark((std::string("10MB/") + c.name + "/" + kind).c_str(), [c,
                                                                                          k](benchmark::State& state) {
        run_conversion(state, c.convert, adversarial(k));
      })->Unit(benchmark::kMillisecond);
    }
  }
}

void register_adversarial_byte_path() {
  benchmark::RegisterBenchmark("10MB/JisToSjisBytes/ordinary", [](benchmark::State& state) {
    run_byte_path(state, ordinary("jis"));
  })->Unit(benchmark::kMillisecond);
  for (const char* kind : kAdversarialKinds) {
    const std::string k = kind;
    benchmark::RegisterBenchmark((std::string("10MB/JisToSjisBytes/") + kind).c_str(), [k](benchmark::State& state) {
      run_byte_path(state, adversarial(k));
    })->Unit(benchmark::kMillisecond);
  }
}

int write_sample(const char* which, const char* path, const char* megabytes) {
  const std::size_t bytes = (megabytes != nullptr ? std::strtoul(megabytes, nullptr, 10) : 50) * kMB;
  const std::string data = std::strcmp(which, "--write-mail-bodies") == 0 ? kel::bench::jis_mail_bodies(bytes)
                                                                          : kel::bench::header_lines(bytes);
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "jcode_bench: cannot write %s\n", path);
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 &&
      (std::strcmp(argv[1], "--write-mail-bodies") == 0 || std::strcmp(argv[1], "--write-header-lines") == 0)) {
    return write_sample(argv[1], argv[2], argc >= 4 ? argv[3] : nullptr);
  }
  // Keep freed buffers in the heap: every iteration allocates outputs of up to 100 MB, and mapping
  // fresh pages for each would measure the kernel's page faults rather than the conversions
  // (bench/compare_jcode.sh measures the whole command, allocation included).
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  register_adversarial();
  register_adversarial_byte_path();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
