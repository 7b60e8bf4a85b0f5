#!/usr/bin/env python3
"""What writing the search's hit marks costs at the least, measured with the SQLite library alone.

Fills a copy of the template with ROWS records whose bodies are WIDTH bytes long, then sets the
mark (Flg) of CHANGES records scattered over the file, as a search does: one UPDATE per record in
one transaction, in the file's WAL journal with synchronous=NORMAL. For comparison it sets the same
marks in a narrow table holding only ids and marks, with an index on the marks as "ログ" has. Each
case runs twice, with different records: first with an empty journal that has to grow, then with
the journal the first run left. The page cache is the program's (8 MB) unless --cache-mb says
otherwise; a cache that holds every changed page measured slower here, not faster.

    python3 bench/mark_write_floor.py build/Kel.org [--rows 1000000] [--width 3000]
        [--changes 100000] [--cache-mb 8] [--keep FILE]
"""

import argparse
import os
import random
import shutil
import sqlite3
import tempfile
import time


EARLIER_SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support",
                              "earlier_layout_schema.sql")


def fill(path, template, rows, width):
    shutil.copyfile(template, path)
    con = sqlite3.connect(path)
    # The wide rows are those of the earlier layout ("ログ" a table with Flg); a template whose
    # "ログ" is the view over the mails and their marks is replaced by that schema.
    if con.execute("SELECT type FROM sqlite_master WHERE name = 'ログ'").fetchone() == ("view",):
        con.close()
        os.remove(path)
        con = sqlite3.connect(path)
        with open(EARLIER_SCHEMA, encoding="utf-8") as schema:
            con.executescript(schema.read())
    con.execute("PRAGMA journal_mode=WAL")
    con.execute("PRAGMA synchronous=NORMAL")
    half = (width + 1) // 2
    with con:
        con.execute(
            f"""WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < {rows})
            INSERT INTO "ログ" ("差出人", "日時", "宛先", "件名", "内容", "Flg")
            SELECT 'sender' || (x % 5000) || '@example.jp',
                   datetime('2000-01-01', '+' || (x * 7) || ' minutes'),
                   'to' || (x % 700) || '@example.jp', 'subject ' || x,
                   substr(hex(randomblob({half})), 1, {width}), 0 FROM n""")
        con.execute("CREATE TABLE marks (id INTEGER PRIMARY KEY, flg INTEGER NOT NULL DEFAULT 0)")
        con.execute('INSERT INTO marks (id, flg) SELECT "ID", 0 FROM "ログ"')
        con.execute("CREATE INDEX marks_flg ON marks (flg)")
    con.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    con.close()


def set_marks(con, sql, ids):
    start = time.perf_counter()
    con.execute("BEGIN")
    con.executemany(sql, ((i,) for i in ids))
    updated = time.perf_counter()
    con.execute("COMMIT")
    done = time.perf_counter()
    # The journal is copied into the file and starts over, but keeps its size for the next run.
    con.execute("PRAGMA wal_checkpoint(RESTART)")
    return updated - start, done - updated


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("template")
    ap.add_argument("--rows", type=int, default=1000000)
    ap.add_argument("--width", type=int, default=3000)
    ap.add_argument("--changes", type=int, default=100000)
    ap.add_argument("--cache-mb", type=int, default=8)
    ap.add_argument("--keep", help="data file to fill once and keep (reused when it exists)")
    args = ap.parse_args()

    work = None
    path = args.keep
    if path is None:
        work = tempfile.mkdtemp()
        path = os.path.join(work, "floor.mdb")
    try:
        if not os.path.exists(path):
            start = time.perf_counter()
            fill(path, args.template, args.rows, args.width)
            print(f"filled {args.rows} rows in {time.perf_counter() - start:.1f} s, "
                  f"{os.path.getsize(path) / 1048576:.0f} MB")
        con = sqlite3.connect(path, isolation_level=None)
        con.execute("PRAGMA journal_mode=WAL")
        con.execute("PRAGMA synchronous=NORMAL")
        con.execute(f"PRAGMA cache_size={-args.cache_mb * 1024}")
        rows = con.execute('SELECT max("ID") FROM "ログ"').fetchone()[0]
        rng = random.Random(1)
        cases = [
            ("wide rows (ログ.Flg)", 'UPDATE "ログ" SET "Flg" = 1 - "Flg" WHERE "ID" = ?'),
            ("narrow table (id, flg)", "UPDATE marks SET flg = 1 - flg WHERE id = ?"),
        ]
        print(f"{args.changes} scattered marks changed among {rows} records, bodies of {args.width} bytes")
        for name, sql in cases:
            con.execute("PRAGMA wal_checkpoint(TRUNCATE)")
            for run in ("journal grows", "journal reused"):
                ids = sorted(rng.sample(range(1, rows + 1), args.changes))
                update, commit = set_marks(con, sql, ids)
                print(f"  {name:24} {run:14}: update {update:.2f} s + commit {commit:.2f} s "
                      f"= {update + commit:.2f} s")
        con.close()
    finally:
        if work is not None:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
