-- Import formats of the template: the field names (table "名称") and the formats (table "format")
-- that cut RFC 822 mail files. Runs after 10_schema.sql.
--
-- A rule is a target name id ("名称i", ids of the table "名称"; 1 or less = no target) and two
-- delimiters ("区切り2i" start, "区切り2i+1" end). Delimiters may be marker words: "NeXtItEm" ends a
-- field at the end of its line with the folded continuation lines, "EOF" at the end of the text;
-- "CrLf" in a delimiter stands for a line break (CR LF). Mail files get CR LF line ends when they
-- are read.
--
-- The header fields are header lines of the mail's own header block: a start delimiter
-- "HeAdEr" + name is found only at the start of a line from the file's first line up to the first
-- empty line, so Resent-Date:, Delivered-To:, X-Subject: and the like, and the headers of a
-- forwarded or bounced mail in the body, are never taken:
--   差出人  "From: "      to the end of the (folded) line
--   宛先    "To:"
--   ＣＣ    "Cc:", "CC:"  both spellings seen in mail; rows naming the same field are joined (a mail
--                         has one of them)
--   件名    "Subject:"
--   日時    "Date: "      the blank after the colon as mail writes it
--   内容    "CrLfCrLf" to "EOF"   the body after the blank line that ends the header block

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
   2, 'HeAdErFrom: ', 'NeXtItEm',
   4, 'HeAdErTo:', 'NeXtItEm',
   5, 'HeAdErCc:', 'NeXtItEm',
   6, 'HeAdErSubject:', 'NeXtItEm',
   3, 'HeAdErDate: ', 'NeXtItEm',
   7, 'CrLfCrLf', 'EOF',
   5, 'HeAdErCC:', 'NeXtItEm'),
  (2, 1, 'txt', NULL, 'ＪＩＳ->Ｓｊｉｓ', 'メールファイル (RFC 822, *.txt)', NULL,
   2, 'HeAdErFrom: ', 'NeXtItEm',
   4, 'HeAdErTo:', 'NeXtItEm',
   5, 'HeAdErCc:', 'NeXtItEm',
   6, 'HeAdErSubject:', 'NeXtItEm',
   3, 'HeAdErDate: ', 'NeXtItEm',
   7, 'CrLfCrLf', 'EOF',
   5, 'HeAdErCC:', 'NeXtItEm');
