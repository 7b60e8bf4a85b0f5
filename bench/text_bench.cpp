// Throughput of the text routines. Sizes and MB/s count the text's Shift JIS bytes (the size of the
// mail text on disk), not its UTF-16 bytes in memory.
//
// Inputs, all generated deterministically:
//  - 50 MB of Japanese mail bodies: lines of kanji, kana, katakana words, 。、「」, ASCII words,
//    numbers, URLs, quoted lines, blank lines between paragraphs, a few half-width katakana;
//  - the first 10 MB of the same text, as the yardstick for the adversarial inputs;
//  - 10 MB adversarial inputs: one line without a break, only half-width spaces, only full-width
//    spaces, only CR LF, only "。", only "「", "。" lines, only lone CR, only LF, "a " repeated,
//    half and full width mixed.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "jcode/cp932.h"
#include "text/criteria_quote.h"
#include "text/rewrap.h"
#include "text/text_cleanup.h"

namespace {

constexpr std::size_t kBodyBytes = 50u << 20;
constexpr std::size_t kAdversarialBytes = 10u << 20;

// Mail-body text of about `bytes` Shift JIS bytes.
std::u16string japanese_mail_text(std::size_t bytes) {
  static const std::vector<std::u16string> kanji = {
      u"会議", u"資料", u"確認", u"予定", u"連絡", u"担当", u"明日", u"今週", u"送付", u"添付",
      u"以下", u"件名", u"返信", u"対応", u"検討", u"変更", u"日程", u"調整", u"報告", u"開発",
      u"部長", u"本日", u"先日", u"打合", u"内容", u"提出", u"期限", u"東京", u"大阪", u"営業"};
  static const std::vector<std::u16string> kana = {
      u"は",   u"が",       u"を",       u"に",   u"で",       u"と",     u"の",         u"です",
      u"ます", u"しました", u"ください", u"から", u"について", u"ですが", u"いたします", u"お願い"};
  static const std::vector<std::u16string> katakana = {u"メール",   u"ファイル", u"サーバー",     u"データ",
                                                       u"システム", u"テスト",   u"スケジュール", u"ｶﾀｶﾅ"};
  static const std::vector<std::u16string> ascii = {u"PDF",        u"OK",  u"version 2.1", u"meeting", u"10:30",
                                                    u"2024/06/11", u"Re:", u"FYI",         u"No.123"};
  static const std::vector<std::u16string> urls = {u"http://www.example.co.jp/news/index.html",
                                                   u"https://example.jp/a/b?id=42", u"mailto:info@example.jp"};
  std::mt19937 rng(12345);
  auto pick = [&rng](const std::vector<std::u16string>& list) -> const std::u16string& {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(rng)];
  };
  auto chance = [&rng](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };

  std::u16string text;
  text.reserve(bytes);
  std::size_t text_bytes = 0;
  std::u16string line;
  while (text_bytes < bytes) {
    line.clear();
    if (chance(8)) line += u"> ";
    if (chance(5)) line += u"「";
    const int target_columns = std::uniform_int_distribution<int>(24, 76)(rng);
    bool sentence_end = false;
    while (static_cast<int>(kel::cp932::byte_length(line)) < target_columns) {
      const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
      if (kind < 40)
        line += pick(kanji);
      else if (kind < 75)
        line += pick(kana);
      else if (kind < 85)
        line += pick(katakana);
      else if (kind < 93)
        line += (chance(50) ? u" " : u"") + pick(ascii) + u" ";
      else if (kind < 95)
        line += pick(urls);
      else
        line += u"、";
    }
    if (chance(35)) {
      line += chance(10) ? u"」" : u"。";
      sentence_end = true;
    }
    line += u"\r\n";
    if (sentence_end && chance(30)) line += u"\r\n";  // blank line between paragraphs
    text += line;
    text_bytes += kel::cp932::byte_length(line);
  }
  return text;
}

std::u16string repeated(std::u16string_view unit, std::size_t bytes) {
  const std::size_t unit_bytes = kel::cp932::byte_length(unit);
  std::u16string text;
  text.reserve(bytes / unit_bytes * unit.size() + unit.size());
  for (std::size_t n = 0; n < bytes; n += unit_bytes) text += unit;
  return text;
}

std::u16string without_line_breaks(std::u16string text) {
  std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  return text;
}

const std::u16string& mail_bodies() {
  static const std::u16string text = japanese_mail_text(kBodyBytes);
  return text;
}

const std::u16string& ordinary_10mb() {
  static const std::u16string text = japanese_mail_text(kAdversarialBytes);
  return text;
}

const std::u16string& one_long_line() {
  static const std::u16string text = without_line_breaks(ordinary_10mb());
  return text;
}

void run_rewrap(benchmark::State& state, const std::u16string& text, std::int16_t csw) {
  const auto lenmoji = static_cast<std::int16_t>(state.range(0));
  const std::size_t bytes = kel::cp932::byte_length(text);
  std::size_t out_size = 0;
  for (auto _ : state) {
    std::u16string out = kel::mojisuu_henkan_sub(text, lenmoji, csw);
    out_size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["chars_in"] = static_cast<double>(text.size());
  state.counters["chars_out"] = static_cast<double>(out_size);
}

// The same 50 MB cut into mail bodies of about 4 KB at line ends, re-wrapped one by one as the
// bulk command does with the records of a data file.
void BM_Rewrap_MailBodies50MB_In4KBMails(benchmark::State& state) {
  const std::u16string& text = mail_bodies();
  std::vector<std::u16string_view> mails;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(u"\r\n", std::min(text.size(), start + 2000));
    end = end == std::u16string::npos ? text.size() : end + 2;
    mails.push_back(std::u16string_view(text).substr(start, end - start));
    start = end;
  }
  const auto lenmoji = static_cast<std::int16_t>(state.range(0));
  for (auto _ : state) {
    for (std::u16string_view mail : mails) {
      std::u16string out = kel::mojisuu_henkan_sub(mail, lenmoji, kel::kRewrapPlain);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kel::cp932::byte_length(text)));
  state.counters["mails"] = static_cast<double>(mails.size());
}

void BM_Rewrap_MailBodies50MB(benchmark::State& state) { run_rewrap(state, mail_bodies(), kel::kRewrapPlain); }
void BM_RewrapCut_MailBodies50MB(benchmark::State& state) { run_rewrap(state, mail_bodies(), kel::kRewrapCutBlanks); }

// Yardstick and adversarial inputs of 10 MB, each in both variants.
template <const std::u16string& (*Text)()>
void BM_Rewrap10MB(benchmark::State& state) {
  run_rewrap(state, Text(), static_cast<std::int16_t>(state.range(1)));
}

const std::u16string& only_spaces() {
  static const std::u16string t = repeated(u" ", kAdversarialBytes);
  return t;
}
const std::u16string& only_fullwidth_spaces() {
  static const std::u16string t = repeated(u"\u3000", kAdversarialBytes);
  return t;
}
const std::u16string& only_crlf() {
  static const std::u16string t = repeated(u"\r\n", kAdversarialBytes);
  return t;
}
const std::u16string& only_full_stops() {
  static const std::u16string t = repeated(u"。", kAdversarialBytes);
  return t;
}
const std::u16string& only_opening_brackets() {
  static const std::u16string t = repeated(u"「", kAdversarialBytes);
  return t;
}
const std::u16string& full_stop_lines() {
  static const std::u16string t = repeated(u"。\r\n", kAdversarialBytes);
  return t;
}
const std::u16string& only_lone_crs() {
  static const std::u16string t = repeated(u"\r", kAdversarialBytes);
  return t;
}
const std::u16string& only_lfs() {
  static const std::u16string t = repeated(u"\n", kAdversarialBytes);
  return t;
}
const std::u16string& blank_between_letters() {
  static const std::u16string t = repeated(u"a ", kAdversarialBytes);
  return t;
}
const std::u16string& mixed_widths() {
  static const std::u16string t = repeated(u"aあｱ漢1　", kAdversarialBytes);
  return t;
}

void BM_RemoveLineBreaks_MailBodies50MB(benchmark::State& state) {
  const std::u16string& text = mail_bodies();
  for (auto _ : state) benchmark::DoNotOptimize(kel::remove_LineBreaks(text).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kel::cp932::byte_length(text)));
}

void BM_TrimBlanks_OnlyBlanks10MB(benchmark::State& state) {
  const std::u16string& text = only_fullwidth_spaces();
  for (auto _ : state) benchmark::DoNotOptimize(kel::trim_Blanks(text, kel::kTrimBoth).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kel::cp932::byte_length(text)));
}

void BM_QuoteCriteria_OnlyQuotes10MB(benchmark::State& state) {
  static const std::u16string text = repeated(u"'", kAdversarialBytes);
  for (auto _ : state) benchmark::DoNotOptimize(kel::quote_Criteria(text).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_Rewrap_MailBodies50MB)->Arg(38)->Arg(10)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rewrap_MailBodies50MB_In4KBMails)->Arg(38)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewrapCut_MailBodies50MB)->Arg(38)->Unit(benchmark::kMillisecond);

#define KEL_REWRAP_10MB(fn) \
  BENCHMARK_TEMPLATE(BM_Rewrap10MB, fn)->Args({38, 0})->Args({38, 3})->Unit(benchmark::kMillisecond)
KEL_REWRAP_10MB(ordinary_10mb);
KEL_REWRAP_10MB(one_long_line);
KEL_REWRAP_10MB(only_spaces);
KEL_REWRAP_10MB(only_fullwidth_spaces);
KEL_REWRAP_10MB(only_crlf);
KEL_REWRAP_10MB(only_full_stops);
KEL_REWRAP_10MB(only_opening_brackets);
KEL_REWRAP_10MB(full_stop_lines);
KEL_REWRAP_10MB(only_lone_crs);
KEL_REWRAP_10MB(only_lfs);
KEL_REWRAP_10MB(blank_between_letters);
KEL_REWRAP_10MB(mixed_widths);

BENCHMARK(BM_RemoveLineBreaks_MailBodies50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrimBlanks_OnlyBlanks10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuoteCriteria_OnlyQuotes10MB)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Keep freed buffers in the heap: the 50 MB runs allocate outputs of up to 100 MB per iteration,
  // and mapping fresh pages for each would measure the kernel's page faults (slow on this virtual
  // machine) rather than the routines. KEL_BENCH_FRESH_PAGES=1 measures with fresh pages instead.
  const char* fresh = std::getenv("KEL_BENCH_FRESH_PAGES");
  if (fresh == nullptr || std::string(fresh) != "1") {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
