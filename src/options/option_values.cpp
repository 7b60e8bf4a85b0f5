/*
 * Carries settings between the records in memory and the plain values an options window edits.
 * load_Options fills one OptionValues through set_koumoku, set_col and set_suu; store_Options goes
 * the other way and turns number texts back into 16-bit values with leading_Number. Between the
 * two, check_Folders completes and tests the folder texts in place. It has to run before storing,
 * because store_Options copies those texts unchecked.
 */
#include "options/option_values.h"

#include <limits>

#include "app/program_home.h"
#include "jcode/wide_digits.h"

namespace kel::options {

namespace {

std::u16string decimal(std::int64_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

void set_koumoku(OptionValues& values, const DisplayConfig& display) {
  for (int i = 0; i < kShownFieldRows; ++i) {
    const FieldRow& row = display.fieldRows[static_cast<std::size_t>(i)];
    FieldRowTexts& texts = values.rows[static_cast<std::size_t>(i)];
    texts.fieldName = row.fieldName;
    texts.label = row.label;
    texts.showLabel = row.showLabel != 0;
    texts.showValue = row.showValue != 0;
    texts.order = decimal(row.order);
  }
  values.separator = display.fieldRows[kSeparatorRow].label;
}

void set_col(OptionValues& values, const DisplayConfig& display) {
  for (int i = 0; i < kAreaCount; ++i) {
    values.areaNames[static_cast<std::size_t>(i)] = display.colours[static_cast<std::size_t>(i)].areaName;
    values.colours[static_cast<std::size_t>(i)] = display.colours[static_cast<std::size_t>(i)].colour;
    // Area i has two colours, at i and i + kAreaCount; the name is held once, in the first half.
    values.colours[static_cast<std::size_t>(i + kAreaCount)] =
        display.colours[static_cast<std::size_t>(i + kAreaCount)].colour;
  }
}

void set_suu(OptionValues& values, const DisplayConfig& display) {
  // store_Options writes these two back by plain index 0 and 1, so the round trip relies on the
  // two constants having those values.
  values.numbers[0] = decimal(display.numbers[kHistoryCount]);
  values.numbers[1] = decimal(display.numbers[kRewrapWidth]);
}

OptionValues load_Options(const AppSettings& settings, const DisplayConfig& display) {
  OptionValues values;
  values.homeADR = settings.HomeADR;
  values.keepOriginals = settings.keepOriginals != 0;
  values.folders = {settings.DataHld, settings.TensouHld};
  set_koumoku(values, display);
  set_col(values, display);
  set_suu(values, display);
  return values;
}

std::int16_t leading_Number(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\u3000')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  std::int64_t n = 0;
  // The cap inside the loop keeps n at 1000009 or less however many digits follow, so it cannot
  // overflow. "-40000x" is read as -40000 and comes out as -32768; "+-5" gives 0, since only one
  // sign is taken.
  for (; i < text.size() && digit_Value(text[i]) >= 0; ++i) {
    n = n * 10 + digit_Value(text[i]);
    if (n > 100000) n = 100000;  // far beyond the 16-bit range; saturated below
  }
  if (negative) n = -n;
  if (n > std::numeric_limits<std::int16_t>::max()) n = std::numeric_limits<std::int16_t>::max();
  if (n < std::numeric_limits<std::int16_t>::min()) n = std::numeric_limits<std::int16_t>::min();
  return static_cast<std::int16_t>(n);
}

std::u16string spin_Text(std::u16string_view text, int delta) {
  // Added in 64 bits, so "32767" plus 1 shows "32768"; the range is applied again only when
  // store_Options reads the text.
  return decimal(static_cast<std::int64_t>(leading_Number(text)) + delta);
}

bool check_FolderBox(std::u16string& text) {
  // Remembered before the slash goes on: an empty box turns into "/", which would otherwise pass
  // as the root folder.
  const bool was_empty = text.empty();
  if (text.empty() || text.back() != u'/') text += u'/';
  if (was_empty || text.front() != u'/') return false;  // only absolute folders serve
  if (!make_Folder(text, 0).empty()) return true;
  // The length includes the final slash: a missing "/a/" (3) is refused, while "/ab/" (4) may be
  // created.
  if (text.size() < 4) return false;
  return !make_Folder(text, 1).empty();  // one level: a missing parent fails
}

std::u16string bad_folder_message(int box) {
  return std::u16string(box == 0 ? kDataFolderLabel : kTransferFolderLabel) + std::u16string(kBadFolderSuffix);
}

int check_Folders(OptionValues& values) {
  // Stops at the first bad box, which may already have gained its slash; a box after it keeps its
  // text untouched.
  for (int box = 0; box < 2; ++box) {
    if (!check_FolderBox(values.folders[static_cast<std::size_t>(box)])) return box;
  }
  return -1;
}

bool folders_in_force_usable(const AppSettings& settings) {
  return !make_Folder(settings.DataHld, 0).empty() && !make_Folder(settings.TensouHld, 0).empty();
}

void store_Options(const OptionValues& values, AppSettings& settings, DisplayConfig& display) {
  settings.HomeADR = values.homeADR;
  settings.keepOriginals = values.keepOriginals ? 1 : 0;
  settings.DataHld = values.folders[0];
  settings.TensouHld = values.folders[1];
  for (int i = 0; i < kShownFieldRows; ++i) {
    FieldRow& row = display.fieldRows[static_cast<std::size_t>(i)];
    const FieldRowTexts& texts = values.rows[static_cast<std::size_t>(i)];
    row.fieldName = texts.fieldName;
    row.label = texts.label;
    row.showLabel = texts.showLabel ? 1 : 0;
    row.showValue = texts.showValue ? 1 : 0;
    // Text without a leading number is stored as order 0.
    row.order = leading_Number(texts.order);
  }
  display.fieldRows[kSeparatorRow].label = values.separator;
  for (int i = 0; i < kAreaCount; ++i) {
    display.colours[static_cast<std::size_t>(i)].areaName = values.areaNames[static_cast<std::size_t>(i)];
    display.colours[static_cast<std::size_t>(i)].colour = values.colours[static_cast<std::size_t>(i)];
    display.colours[static_cast<std::size_t>(i + kAreaCount)].colour =
        values.colours[static_cast<std::size_t>(i + kAreaCount)];
  }
  for (int i = 0; i < 2; ++i) {
    // The upper limit applies to the first number only: "25" becomes 20 there but stays 25 in the
    // second, and an empty text becomes 1 in both.
    std::int16_t n = leading_Number(values.numbers[static_cast<std::size_t>(i)]);
    if (n < 1) n = 1;
    if (i == 0 && n > 20) n = 20;
    display.numbers[static_cast<std::size_t>(i)] = n;
  }
}

}  // namespace kel::options
