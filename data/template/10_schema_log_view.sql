-- The search marks beside the mails, and the table "ログ" as people and other programs see it.
-- Runs after 10_schema.sql. The program also runs this file, in one transaction, when it brings a
-- data file of the earlier layout over (its table "ログ" renamed to "kel_mail", the marks copied
-- out of its column "Flg", which is then dropped); so it holds only what that needs.
--
-- The program itself reads and writes "kel_mail" and "kel_mark" directly and runs without
-- triggers: the triggers below serve the sqlite3 tool and other programs only.

-- The hit marks of the last AND or OR search: the ids of the marked mails. Writing a mark writes
-- this narrow table, not the wide row of the mail.
CREATE TABLE "kel_mark" (
  "id" INTEGER PRIMARY KEY
);

-- The ids of mails added, changed or deleted by another program (through "ログ" or "kel_mail"):
-- the search reads those mails again rather than trust its word index for them.
CREATE TABLE "kel_outside_changes" (
  "id" INTEGER PRIMARY KEY
);

-- Every mail with its mark, in the columns, names and order of the table "ログ" of old; "Flg"
-- reads 1 for a marked mail and 0 for the others.
CREATE VIEW "ログ" ("ID", "差出人", "日時", "宛先", "ＣＣ", "件名", "内容", "Flg", "formatno") AS
  SELECT m."ID", m."差出人", m."日時", m."宛先", m."ＣＣ", m."件名", m."内容",
         EXISTS (SELECT 1 FROM "kel_mark" k WHERE k."id" = m."ID"), m."formatno"
  FROM "kel_mail" m;

-- Writing "ログ" as a table: a new mail (with or without an "ID"), any column changed ("Flg" set
-- with a number, or the words true and false), a mail deleted. A "Flg" is a mark when it is a
-- number other than 0 or the text true or yes (any letter case).
CREATE TRIGGER "ログ_insert" INSTEAD OF INSERT ON "ログ"
BEGIN
  -- (A mail that INSERT OR REPLACE puts in the place of another takes none of its mark.)
  DELETE FROM "kel_mark" WHERE "id" = NEW."ID";
  INSERT INTO "kel_mail" ("ID", "差出人", "日時", "宛先", "ＣＣ", "件名", "内容", "formatno")
    VALUES (NEW."ID", NEW."差出人", NEW."日時", NEW."宛先", NEW."ＣＣ", NEW."件名", NEW."内容", NEW."formatno");
  INSERT OR IGNORE INTO "kel_mark" ("id")
    SELECT coalesce(NEW."ID", last_insert_rowid())
    WHERE NEW."Flg" IS NOT NULL AND (CAST(NEW."Flg" AS NUMERIC) <> 0 OR lower(NEW."Flg") IN ('true', 'yes'));
END;

CREATE TRIGGER "ログ_update" INSTEAD OF UPDATE ON "ログ"
BEGIN
  UPDATE "kel_mail"
    SET "ID" = NEW."ID", "差出人" = NEW."差出人", "日時" = NEW."日時", "宛先" = NEW."宛先", "ＣＣ" = NEW."ＣＣ",
        "件名" = NEW."件名", "内容" = NEW."内容", "formatno" = NEW."formatno"
    WHERE "ID" = OLD."ID"
      AND (NEW."ID" IS NOT OLD."ID" OR NEW."差出人" IS NOT OLD."差出人" OR NEW."日時" IS NOT OLD."日時"
           OR NEW."宛先" IS NOT OLD."宛先" OR NEW."ＣＣ" IS NOT OLD."ＣＣ" OR NEW."件名" IS NOT OLD."件名"
           OR NEW."内容" IS NOT OLD."内容" OR NEW."formatno" IS NOT OLD."formatno");
  DELETE FROM "kel_mark" WHERE "id" IN (OLD."ID", NEW."ID");
  INSERT OR IGNORE INTO "kel_mark" ("id")
    SELECT NEW."ID"
    WHERE NEW."Flg" IS NOT NULL AND (CAST(NEW."Flg" AS NUMERIC) <> 0 OR lower(NEW."Flg") IN ('true', 'yes'));
END;

CREATE TRIGGER "ログ_delete" INSTEAD OF DELETE ON "ログ"
BEGIN
  DELETE FROM "kel_mail" WHERE "ID" = OLD."ID";
END;

-- Changes made to "kel_mail" by another program are noted for the search; a deleted mail loses
-- its mark, a renumbered one takes it along.
CREATE TRIGGER "kel_mail_inserted" AFTER INSERT ON "kel_mail"
BEGIN
  INSERT OR IGNORE INTO "kel_outside_changes" ("id") VALUES (NEW."ID");
END;

CREATE TRIGGER "kel_mail_updated" AFTER UPDATE ON "kel_mail"
  WHEN NEW."ID" IS NOT OLD."ID" OR NEW."差出人" IS NOT OLD."差出人" OR NEW."日時" IS NOT OLD."日時"
       OR NEW."宛先" IS NOT OLD."宛先" OR NEW."ＣＣ" IS NOT OLD."ＣＣ" OR NEW."件名" IS NOT OLD."件名"
       OR NEW."内容" IS NOT OLD."内容" OR NEW."formatno" IS NOT OLD."formatno"
BEGIN
  INSERT OR IGNORE INTO "kel_outside_changes" ("id") VALUES (OLD."ID"), (NEW."ID");
  UPDATE OR REPLACE "kel_mark" SET "id" = NEW."ID" WHERE "id" = OLD."ID" AND NEW."ID" IS NOT OLD."ID";
END;

CREATE TRIGGER "kel_mail_deleted" AFTER DELETE ON "kel_mail"
BEGIN
  DELETE FROM "kel_mark" WHERE "id" = OLD."ID";
  INSERT OR IGNORE INTO "kel_outside_changes" ("id") VALUES (OLD."ID");
END;
