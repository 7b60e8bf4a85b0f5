-- The schema of a KelKel data file of the earlier layout, as every file was written before the
-- marks left the mail rows: the table "ログ" holds the mails with their mark "Flg". Tests build
-- files of that layout from it to see them read, written and brought over to the split layout.

PRAGMA page_size = 4096;

-- One row = one mail. Text sizes count Shift JIS bytes (the import cuts to them).
CREATE TABLE "ログ" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "差出人" VARCHAR(255),
  "日時" DATETIME,
  "宛先" VARCHAR(255),
  "ＣＣ" VARCHAR(255),
  "件名" VARCHAR(255),
  "内容" TEXT,
  "Flg" BOOLEAN NOT NULL DEFAULT 0,
  "formatno" SMALLINT
);

-- The index the program names: the import and the record transfer seek dates in it.
CREATE INDEX "日時" ON "ログ" ("日時");
-- Indexes for sorting by each key button (each also holds the row id, so a sort reads only the
-- index), and the search mark, whose index also gives every row id cheaply in two sorted runs.
CREATE INDEX "ログ_差出人" ON "ログ" ("差出人");
CREATE INDEX "ログ_件名" ON "ログ" ("件名");
CREATE INDEX "ログ_宛先" ON "ログ" ("宛先");
CREATE INDEX "ログ_ＣＣ" ON "ログ" ("ＣＣ");
CREATE INDEX "ログ_Flg" ON "ログ" ("Flg");

-- Import formats (rows in 20_import_formats.sql).
CREATE TABLE "format" (
  "id" INTEGER PRIMARY KEY,
  "巡回" BOOLEAN NOT NULL DEFAULT 0,
  "file" VARCHAR(255),
  "名称0" INTEGER,
  "名称1" INTEGER,
  "名称2" INTEGER,
  "名称3" INTEGER,
  "名称4" INTEGER,
  "名称5" INTEGER,
  "名称6" INTEGER,
  "名称7" INTEGER,
  "名称8" INTEGER,
  "名称9" INTEGER,
  "区切り0" VARCHAR(255),
  "区切り1" VARCHAR(255),
  "区切り2" VARCHAR(255),
  "区切り3" VARCHAR(255),
  "区切り4" VARCHAR(255),
  "区切り5" VARCHAR(255),
  "区切り6" VARCHAR(255),
  "区切り7" VARCHAR(255),
  "区切り8" VARCHAR(255),
  "区切り9" VARCHAR(255),
  "区切り10" VARCHAR(255),
  "区切り11" VARCHAR(255),
  "区切り12" VARCHAR(255),
  "区切り13" VARCHAR(255),
  "区切り14" VARCHAR(255),
  "区切り15" VARCHAR(255),
  "区切り16" VARCHAR(255),
  "区切り17" VARCHAR(255),
  "区切り18" VARCHAR(255),
  "区切り19" VARCHAR(255),
  "check" VARCHAR(255),
  "コード変換" VARCHAR(50),
  "name" VARCHAR(255),
  "adress" VARCHAR(255)
);

-- Field names that the import formats refer to by "id".
CREATE TABLE "名称" (
  "id" INTEGER PRIMARY KEY,
  "名称" VARCHAR(50)
);
