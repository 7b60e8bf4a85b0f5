-- Import formats of the template: the field names (table "名称") and the formats (table "format")
-- that cut RFC 822 mail files. Runs after 10_schema.sql.
--
-- A rule is a target name id ("名称i", ids of the table "名称"; 1 or less = no target) and two
-- delimiters ("区切り2i" start, "区切り2i+1" end). Delimiters may be marker words: "NeXtItEm" ends a
-- field at the end of its line with the folded continuation lines, "EOF" at the end of the text;
-- "CrLf" in a delimiter stands for a line break (CR LF). Mail files get CR LF line ends when they
-- are read.
--
-- The header fields, searched from the start of the file:
--   差出人  "From: "                         to the end of the (folded) line
--   宛先    line break + "To:"               so that Delivered-To:, Reply-To:, X-Original-To: ...
--                                            are not taken
--   ＣＣ    line break + "Cc:", and "CC:"    both spellings seen in mail; rows naming the same
--                                            field are joined (a mail has one of them)
--   件名    line break + "Subject:"          not X-Subject: and the like
--   日時    "Date: "                         also when Date: is the file's first line
--   内容    "CrLfCrLf" to "EOF"              the body after the blank line that ends the header
-- "From: " and "Date: " are searched without the line break because they are often the first
-- line of a file, which has no line break before it; the blank after the colon keeps them from
-- matching the field lists of DKIM signatures ("h=Date:From:To:..."). The line break before
-- "To:" and the others is written as the single character LF (char(10)), the second half of the CR LF that ends the line
-- before: a delimiter beginning with CR LF would make the "NeXtItEm" search (which starts at the
-- delimiter) stop at once.

INSERT INTO "名称" ("id", "名称") VALUES
  (1, '（なし）'),
  (2, '差出人'),
  (3, '日時'),
  (4, '宛先'),
  (5, 'ＣＣ'),
  (6, '件名'),
  (7, '内容');

INSERT INTO "format" (
  "id", "巡回", "file", "check", "コード変換", "name", "adress",
  "名称0", "区切り0", "区切り1",
  "名称1", "区切り2", "区切り3",
  "名称2", "区切り4", "区切り5",
  "名称3", "区切り6", "区切り7",
  "名称4", "区切り8", "区切り9",
  "名称5", "区切り10", "区切り11",
  "名称6", "区切り12", "区切り13"
) VALUES
  (1, 1, 'eml', NULL, 'ＪＩＳ->Ｓｊｉｓ', 'メールファイル (RFC 822, *.eml)', NULL,
   2, 'From: ', 'NeXtItEm',
   4, char(10) || 'To:', 'NeXtItEm',
   5, char(10) || 'Cc:', 'NeXtItEm',
   6, char(10) || 'Subject:', 'NeXtItEm',
   3, 'Date: ', 'NeXtItEm',
   7, 'CrLfCrLf', 'EOF',
   5, char(10) || 'CC:', 'NeXtItEm'),
  (2, 1, 'txt', NULL, 'ＪＩＳ->Ｓｊｉｓ', 'メールファイル (RFC 822, *.txt)', NULL,
   2, 'From: ', 'NeXtItEm',
   4, char(10) || 'To:', 'NeXtItEm',
   5, char(10) || 'Cc:', 'NeXtItEm',
   6, char(10) || 'Subject:', 'NeXtItEm',
   3, 'Date: ', 'NeXtItEm',
   7, 'CrLfCrLf', 'EOF',
   5, char(10) || 'CC:', 'NeXtItEm');
