/*
 * Builds ISO-2022-JP mails in memory and writes them to a directory as numbered .eml files. A
 * single random generator is passed by reference from the writing loop down through every helper,
 * so adding, removing or reordering one draw changes everything generated after it. Text is drawn
 * as UTF-16 words from a frequency-ranked vocabulary that is built once and then only read. It is
 * converted to JIS bytes and, for names and subjects in headers, wrapped in Base64 encoded words.
 * Copies of earlier mails can be mixed in at a chosen percentage.
 */
#pragma once
// The mail generator shared by mailgen_bench (which writes the files) and import_bench: realistic
// RFC 822 mails as Japanese mail programs send them, deterministic by seed (its own random
// numbers, no library distributions, so every build makes the same mails).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "jcode/cp932.h"

namespace kel::mailgen {

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 <= n < bound
  std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(next() % bound); }
  // The draw lies in 0 to 99, so 0 percent is never true and 100 or more always is. One number is
  // used up whatever the outcome.
  bool chance(std::uint32_t percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

// Position is rank: the vocabulary adds these first and in this order, so the first entry gets
// weight 1, the second 1/2, the third 1/3. Reordering or inserting entries shifts the word
// frequencies of all generated text.
inline constexpr const char16_t* kWords[] = {
    u"お世話になっております。",
    u"会議",
    u"資料",
    u"確認",
    u"お願いします",
    u"先日の件",
    u"について",
    u"ご連絡",
    u"いたします",
    u"打ち合わせ",
    u"日程",
    u"来週",
    u"月曜日",
    u"午後",
    u"会社",
    u"担当者",
    u"見積書",
    u"添付",
    u"ファイル",
    u"ご査収ください",
    u"よろしく",
    u"本日",
    u"明日",
    u"予定",
    u"変更",
    u"プロジェクト",
    u"進捗",
    u"報告",
    u"問題",
    u"対応",
    u"検討",
    u"結果",
    u"以上",
    u"です",
    u"ます",
    u"また",
    u"なお",
    u"ただし",
    u"、",
    u"。",
    u"東京",
    u"大阪",
    u"営業部",
    u"技術部",
    u"開発",
    u"テスト",
    u"サーバー",
    u"メール",
    u"送信",
    u"受信",
    u"システム",
    u"更新",
    u"作業",
    u"完了",
    u"ありがとうございます",
    u"申し訳ございません",
    u"至急",
    u"ご検討",
    u"の",
    u"を",
    u"に",
    u"は",
    u"が",
    u"で",
    u"と",
    u"も",
};
inline constexpr const char16_t* kFamily[] = {u"山田", u"佐藤", u"鈴木", u"高橋", u"田中", u"伊藤", u"渡辺", u"中村",
                                              u"小林", u"加藤", u"吉田", u"山本", u"松本", u"井上", u"木村", u"林"};
inline constexpr const char16_t* kGiven[] = {u"太郎", u"花子", u"一郎", u"健", u"美咲", u"直樹",
                                             u"由美", u"大輔", u"明美", u"誠", u"翔太", u"陽子"};
inline constexpr const char* kDomains[] = {"example.co.jp", "example.ne.jp", "example.jp", "mail.example.com",
                                           "corp.example.org"};
inline constexpr const char* kUsers[] = {"yamada",   "sato",      "suzuki", "takahashi", "tanaka",   "ito",  "watanabe",
                                         "nakamura", "kobayashi", "kato",   "yoshida",   "yamamoto", "info", "support"};
inline constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
inline constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The array length is deduced, so a table can grow without a change here, but a new entry also
// changes which item a given random number selects.
template <typename T, std::size_t N>
inline const T& pick(Random& r, const T (&items)[N]) {
  return items[r.below(N)];
}

// ISO-2022-JP bytes of a text: runs of double-byte characters between ESC $ B and ESC ( B.
inline std::string to_jis(std::u16string_view text) {
  std::string out;
  bool kanji = false;
  for (char16_t c : text) {
    const std::uint16_t code = kel::cp932::code_of(c);
    if (code < 0x100) {
      // Leave double-byte mode before a single-byte character; a decoder would otherwise take it
      // as half of a kanji.
      if (kanji) out += "\x1b(B";
      kanji = false;
      out.push_back(static_cast<char>(code));
      continue;
    }
    if (!kanji) out += "\x1b$B";
    kanji = true;
    int s1 = code >> 8, s2 = code & 0xFF;
    // Shift_JIS packs two JIS rows into each lead byte, hence the doubling; leads above 0x9F
    // continue after a gap, hence the second offset. Trail bytes from 0x9F up belong to the even
    // row, lower ones to the odd row before it. Example: 0x89EF gives j1 = (0x89 - 0x70) * 2 =
    // 0x32 and j2 = 0xEF - 0x7E = 0x71.
    int j1 = (s1 <= 0x9F ? s1 - 0x70 : s1 - 0xB0) * 2;
    int j2;
    if (s2 >= 0x9F) {
      j2 = s2 - 0x7E;
    } else {
      --j1;
      // Shift_JIS has no trail byte 0x7F, so trails past that hole lose one more: 0x7E gives 0x5F
      // and 0x80 gives 0x60. Example for the odd row: 0x8341 becomes 0x25 0x22.
      j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
    }
    out.push_back(static_cast<char>(j1));
    out.push_back(static_cast<char>(j2));
  }
  if (kanji) out += "\x1b(B";
  return out;
}

inline std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size rather than with a subtraction, which would wrap around for inputs
  // shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned keep a byte of 0x80 or more from being sign-extended over its
    // neighbours. Example: 1B 24 42 becomes 0x1B2442, whose 6-bit groups 6, 50, 17, 2 give "GyRC".
    const std::uint32_t v =
        (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
    // No mask is needed here, as v has at most 24 bits and the shift leaves six.
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte fills two characters and two leftover bytes fill three; "=" pads the group
  // to four.
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = std::uint8_t(bytes[i]) << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t v = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Each word carries its own escape sequences, so it decodes without the state of the word before
// it.
inline std::string encoded_word(std::u16string_view text) { return "=?ISO-2022-JP?B?" + base64(to_jis(text)) + "?="; }

// The vocabulary of subjects and bodies: the phrases above at the top ranks, then several thousand
// made-up words of the shapes Japanese mail text has (kanji compounds, katakana loan words,
// hiragana words, ASCII words), drawn with a Zipf frequency (rank r with weight 1 / r), so that
// some words are in most mails and most words in few. Built from the generator's own random
// numbers: the same words in every build.
inline constexpr std::u16string_view kKanji =
    u"会議資料確認連絡予定日程来週月曜火水木金土午後前社担当者見積書添付本明変更進捗報告問題対応検討結果以上"
    u"東京大阪営業部技術開発試験送信受信更新作業完了至急件名内容新規契約価格注文発注納品請求支払経理総務人事"
    u"採用研修教育企画広報販売市場顧客製品品質管理生産工場設計構造機能仕様要件計画目標実績分析調査評価改善提案"
    u"承認申請手続書類印刷保存削除登録設定環境障害復旧保守運用監視通知案内招待参加出席欠席集合場所時間期限延長"
    u"短縮年度期末決算予算費用経費交通宿泊出張旅行休暇有給勤務残業体制組織会長社長部長課長係主任代表取締役員"
    u"株式会社有限協会学校大学病院銀行役所地域名古屋横浜福岡札幌仙台広島神戸京都沖縄北海道九州四国関東関西海外"
    u"中国米国欧州英語日本語翻訳通訳文化歴史経済政治法律規則制度基準標準方針戦略効率改革成長拡大縮小移転統合";
// The order matters at the end: the Vocabulary constructor cuts off the last five characters
// (small kana and the long vowel mark) when it picks the first character of a word. Add new
// characters before them.
inline constexpr std::u16string_view kKatakana =
    u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワンガギグゲゴザジズゼゾ"
    u"ダデドバビブベボパピプペポャュョッー";
inline constexpr std::u16string_view kHiragana =
    u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんがぎぐげござじずぜぞ"
    u"だでどばびぶべぼ";

// After construction words_ and cumulative_ have the same length and nothing changes them:
// cumulative_[i] is the sum of the weights of ranks 0 to i, which draw() searches.
class Vocabulary {
 public:
  Vocabulary() {
    // A fixed seed of its own, so the vocabulary does not depend on the seed of a run and building
    // it takes no numbers from the caller's generator.
    Random r(20240601);
    std::vector<std::u16string> made;
    std::set<std::u16string> seen;
    // A repeated word is dropped and keeps its first, more frequent rank. The final vocabulary can
    // therefore be smaller than the sum of the lists.
    auto add = [&](std::u16string w) {
      if (seen.insert(w).second) made.push_back(std::move(w));
    };
    auto pick_from = [&](std::u16string_view set) { return set[r.below(static_cast<std::uint32_t>(set.size()))]; };
    // Kanji compounds of two characters (some of three or four), katakana words of two to six
    // characters, hiragana words of two to four, ASCII words of three to nine letters.
    std::vector<std::u16string> kanji, kata, hira, ascii;
    while (kanji.size() < 3500) {
      std::u16string w;
      const int n = r.chance(80) ? 2 : 3 + static_cast<int>(r.below(2));
      for (int i = 0; i < n; ++i) w += pick_from(kKanji);
      kanji.push_back(w);
    }
    while (kata.size() < 1500) {
      std::u16string w;
      const int n = 2 + static_cast<int>(r.below(5));
      for (int i = 0; i < n; ++i) w += pick_from(kKatakana.substr(0, kKatakana.size() - (i == 0 ? 5 : 0)));
      kata.push_back(w);
    }
    while (hira.size() < 1000) {
      std::u16string w;
      const int n = 2 + static_cast<int>(r.below(3));
      for (int i = 0; i < n; ++i) w += pick_from(kHiragana);
      hira.push_back(w);
    }
    static constexpr std::u16string_view consonants = u"bcdfghjklmnprstvwz", vowels = u"aeiou";
    while (ascii.size() < 1500) {
      std::u16string w;
      const int n = 3 + static_cast<int>(r.below(7));
      for (int i = 0; i < n; ++i) w += i % 2 == 0 ? pick_from(consonants) : pick_from(vowels);
      if (r.chance(15)) w[0] = static_cast<char16_t>(w[0] - 0x20);  // a capital first letter
      if (r.chance(3))
        for (auto& c : w) c = static_cast<char16_t>(c - 0x20);  // all capitals
      // The spaces are part of the word, because japanese_phrase() joins words without a
      // separator.
      ascii.push_back(u" " + w + u" ");
    }
    // The phrases first, then the made-up words interleaved by kind, in the random order.
    for (const char16_t* w : kWords) add(w);
    std::size_t k = 0, ka = 0, h = 0, a = 0;
    // While all lists last, kanji get 40 percent of the ranks and the other kinds 20 percent each.
    // When the chosen list is used up, the later branches take a word from another one, so each
    // pass consumes exactly one word and the loop ends.
    while (k < kanji.size() || ka < kata.size() || h < hira.size() || a < ascii.size()) {
      const std::uint32_t kind = r.below(10);
      if (kind < 4 && k < kanji.size()) {
        add(kanji[k++]);
      } else if (kind < 6 && ka < kata.size()) {
        add(kata[ka++]);
      } else if (kind < 8 && h < hira.size()) {
        add(hira[h++]);
      } else if (a < ascii.size()) {
        add(ascii[a++]);
      } else if (k < kanji.size()) {
        add(kanji[k++]);
      } else if (ka < kata.size()) {
        add(kata[ka++]);
      } else if (h < hira.size()) {
        add(hira[h++]);
      }
    }
    words_ = std::move(made);
    cumulative_.reserve(words_.size());
    double sum = 0;
    // The running sums begin 1, 1.5, 1.833.
    for (std::size_t i = 0; i < words_.size(); ++i) {
      sum += 1.0 / static_cast<double>(i + 1);
      cumulative_.push_back(sum);
    }
  }

  std::size_t size() const { return words_.size(); }
  // The word of rank `i` (0 = the most frequent).
  const std::u16string& word(std::size_t i) const { return words_[i]; }
  // Uses one random number, scaled to at least 0 and below the total weight, and returns the first
  // word whose running sum reaches it. With sums 1, 1.5, 1.833 and u = 1.2, the search narrows to
  // index 1.
  const std::u16string& draw(Random& r) const {
    const double u = static_cast<double>(r.next() >> 11) / static_cast<double>(1ULL << 53) * cumulative_.back();
    // hi starts at the last valid index, not one past it, so the result is always a usable index.
    std::size_t lo = 0, hi = cumulative_.size() - 1;
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (cumulative_[mid] < u) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return words_[lo];
  }

 private:
  std::vector<std::u16string> words_;
  std::vector<double> cumulative_;
};

// Built on the first call, so that call bears the cost of construction; later calls return the
// same object.
inline const Vocabulary& vocabulary() {
  static const Vocabulary v;
  return v;
}

inline std::u16string japanese_phrase(Random& r, int words) {
  std::u16string t;
  for (int i = 0; i < words; ++i) t += vocabulary().draw(r);
  return t;
}

// A body size in bytes: median about 1.5 KB, one mail in twenty between 10 and 50 KB.
inline std::size_t body_size(Random& r) {
  // The large range is 10000 to 49999, the usual one 300 to 2697.
  if (r.chance(5)) return 10000 + r.below(40000);
  // Sum of three uniforms: a bell around 1.5 KB.
  return 300 + r.below(800) + r.below(800) + r.below(800);
}

// Meant for 0 to 99: 5 becomes "05". The buffer has room for three digits and the terminator.
inline std::string two(int n) {
  char b[4];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

// The index goes into the Message-ID, so mails made with different indexes never share one.
inline std::string make_mail(Random& r, std::uint64_t index) {
  const int year = 2005 + static_cast<int>(r.below(20));
  const int month = 1 + static_cast<int>(r.below(12));
  // Stopping at 28 keeps the day valid in every month.
  const int day = 1 + static_cast<int>(r.below(28));
  const int hour = static_cast<int>(r.below(24)), minute = static_cast<int>(r.below(60)),
            second = static_cast<int>(r.below(60));
  const std::string date = std::string(pick(r, kWeekdays)) + ", " + std::to_string(day) + " " + kMonths[month - 1] +
                           " " + std::to_string(year) + " " + two(hour) + ":" + two(minute) + ":" + two(second) +
                           " +0900";
  const std::string from_user = pick(r, kUsers), from_domain = pick(r, kDomains);
  const std::string to_user = pick(r, kUsers), to_domain = pick(r, kDomains);
  const std::u16string from_name = std::u16string(pick(r, kFamily)) + u" " + pick(r, kGiven);
  const std::u16string to_name = std::u16string(pick(r, kFamily)) + u" " + pick(r, kGiven);
  // Chosen once per mail and used for every line, so a mail never mixes the two line endings.
  const std::string eol = r.chance(15) ? "\r\n" : "\n";

  std::string m;
  m.reserve(4096);
  m += "Return-Path: <" + from_user + "@" + from_domain + ">" + eol;
  m += "Received: from mx" + std::to_string(r.below(9)) + "." + from_domain + " (mx." + from_domain + " [192.0.2." +
       std::to_string(r.below(250)) + "])" + eol + "\tby mail." + to_domain + " with ESMTP id " +
       std::to_string(r.next() % 100000000) + eol + "\tfor <" + to_user + "@" + to_domain + ">; " + date + eol;
  m += "Message-ID: <" + std::to_string(year) + two(month) + two(day) + two(hour) + two(minute) + two(second) + "." +
       std::to_string(index) + "." + std::to_string(r.below(100000)) + "@" + from_domain + ">" + eol;
  m += "Date: " + date + eol;
  m += "From: " + encoded_word(from_name) + " <" + from_user + "@" + from_domain + ">" + eol;
  m += "To: " + encoded_word(to_name) + " <" + to_user + "@" + to_domain + ">" + eol;
  if (r.chance(30)) m += "Cc: " + std::string(pick(r, kUsers)) + "@" + pick(r, kDomains) + eol;
  // Subjects: one or two encoded words (a long one folded), sometimes a reply.
  const std::u16string subject = japanese_phrase(r, 2 + static_cast<int>(r.below(4)));
  std::string subject_line = r.chance(20) ? "Re: " : "";
  // The length counts UTF-16 units, and the word tables hold only characters of one unit, so the
  // cut cannot split a character. Eleven characters become five and six. Decoders ignore the
  // folding whitespace between adjacent encoded words, which joins the halves again.
  if (subject.size() > 10) {
    subject_line += encoded_word(subject.substr(0, subject.size() / 2)) + eol + " " +
                    encoded_word(subject.substr(subject.size() / 2));
  } else {
    subject_line += encoded_word(subject);
  }
  subject_line += " [" + std::to_string(index % 1000) + "]";
  m += "Subject: " + subject_line + eol;
  m += "MIME-Version: 1.0" + eol;
  m += "Content-Type: text/plain; charset=ISO-2022-JP" + eol;
  m += "Content-Transfer-Encoding: 7bit" + eol;
  m += "X-Mailer: KelKel Mail Generator" + eol;
  m += eol;
  // Measured from the end of the headers, so only the body counts towards the drawn size. Whole
  // lines are added until the target is reached, so the last line and the signature go beyond it.
  const std::size_t target = m.size() + body_size(r);
  m += to_jis(to_name + u"様") + eol + eol;
  while (m.size() < target) {
    std::u16string line = japanese_phrase(r, 4 + static_cast<int>(r.below(10)));
    m += to_jis(line) + eol;
    if (r.chance(15)) m += eol;
  }
  m += eol + "--" + eol + to_jis(from_name) + eol + from_user + "@" + from_domain + eol;
  return m;
}

struct Generated {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

// The directory must already exist, since opening a file does not create it. A count of 0 writes
// nothing and returns zeros.
inline Generated generate(const std::filesystem::path& out, std::uint64_t count, std::uint64_t seed,
                          std::uint32_t dup_percent) {
  Random r(seed);
  std::vector<std::string> recent;  // the last mails, for duplicates
  Generated g;
  char name[32];
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string mail;
    // The empty check comes first: the first mail is always new, and below() is never called with
    // a bound of 0.
    if (!recent.empty() && r.chance(dup_percent)) {
      mail = recent[r.below(static_cast<std::uint32_t>(recent.size()))];
    } else {
      mail = make_mail(r, i);
      if (recent.size() < 256) {
        recent.push_back(mail);
      } else {
        // Once 256 mails are held, a new one replaces a random slot rather than the oldest, so a
        // copy may come long after its original. Memory stays bounded however large count is.
        recent[r.below(256)] = mail;
      }
    }
    // Six digits are a minimum: from index 1000000 the names grow longer, and the buffer still
    // holds the largest 64-bit number.
    std::snprintf(name, sizeof name, "%06llu.eml", static_cast<unsigned long long>(i));
    // Binary mode keeps the line endings chosen for the mail. Files of the same name from an
    // earlier run are overwritten; others in the directory stay.
    std::ofstream f(out / name, std::ios::binary | std::ios::trunc);
    f.write(mail.data(), static_cast<std::streamsize>(mail.size()));
    g.files++;
    // Copies count too, so this is the total size of the mails, not of the distinct ones.
    g.bytes += mail.size();
  }
  return g;
}

}  // namespace kel::mailgen
