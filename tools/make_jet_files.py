#!/usr/bin/env python3
"""Writes legacy desktop-database (Jet 4) files for the tests and the migration benchmark, with the
project's own Jet 4 writer of the shared material (../shared/tools/gen_jet4.py, or the folder
named by KEL_SHARED_DIR).

  make_jet_files.py tables OUT.mdb      small file with the tables "ログ", "format" and "名称";
                                        committed as tests/legacy/data/kel_tables_jet4.mdb
  make_jet_files.py big OUT.mdb ROWS    "ログ" with ROWS rows of the kind of sample_jet4.mdb (a
                                        3,000-character memo every 500 rows), for the benchmark

  make_jet_files.py faults FOLDER      files a reader meets in the field, for the migration tests:
                                        row_count_one_more.mdb ("ログ" states one row more than it
                                        holds) and duplicate_ids.mdb (two rows of "ログ" share an ID);
                                        committed in tests/legacy/data

Files above 512 pages get usage maps of the second kind (pages of bitmaps), which the writer
itself does not make.
"""
import datetime
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
shared = os.environ.get('KEL_SHARED_DIR', os.path.join(here, '..', '..', 'shared'))  # beside the checkout
sys.path.insert(0, os.path.join(shared, 'tools'))
import gen_jet4 as jet  # noqa: E402

D = datetime.datetime
CREATED = D(2003, 4, 1, 9, 0, 0)


class LargeJet4File(jet.Jet4File):
    def usage_map(self, pages):
        pages = list(pages)
        if not pages or max(pages) < 512:
            return jet.Jet4File.usage_map(pages)
        bits = (jet.PG - 4) * 8
        refs = []
        for m in range(max(pages) // bits + 1):
            covered = [p - m * bits for p in pages if m * bits <= p < (m + 1) * bits]
            if not covered:
                refs.append(0)
                continue
            number = self.new_page()
            page = self.pages[number]
            page[0] = 5
            page[1] = 1
            for c in covered:
                page[4 + c // 8] |= 1 << (c % 8)
            refs.append(number)
        return b'\x01' + b''.join(struct.pack('<I', r) for r in refs)


def format_table():
    T, L, B = jet.TEXT, jet.LONG, jet.BOOL
    cols = [jet.Col('id', L), jet.Col('巡回', B), jet.Col('file', T, 510)]
    cols += [jet.Col('名称%d' % i, L) for i in range(10)]
    cols += [jet.Col('区切り%d' % i, T, 510) for i in range(20)]
    cols += [jet.Col('check', T, 510), jet.Col('コード変換', T, 100), jet.Col('name', T, 510),
             jet.Col('adress', T, 510)]
    t = jet.Table('format', cols)
    eml = {'id': 1, '巡回': True, 'file': 'eml', 'コード変換': 'ＪＩＳ->Ｓｊｉｓ', 'name': '標準', 'adress': None,
           'check': '', '名称0': 2, '区切り0': 'From: ', '区切り1': 'NeXtItEm', '名称1': 3, '区切り2': 'Date: ',
           '区切り3': 'NeXtItEm', '名称2': 7, '区切り4': 'CrLfCrLf', '区切り5': 'EOF'}
    log = {'id': 12, '巡回': False, 'file': 'log', 'コード変換': None, 'name': '旧ログ形式 𠮷', 'check': '■受信',
           'adress': 'http://example.jp/', '名称0': 8, '区切り0': '■', '区切り1': 'CrLf'}
    t.rows = [eml, log]
    return t


def name_table():
    t = jet.Table('名称', [jet.Col('id', jet.LONG), jet.Col('名称', jet.TEXT, 100)])
    names = ['（なし）', '差出人', '日時', '宛先', 'ＣＣ', '件名', '内容', '備考']
    t.rows = [{'id': i + 1, '名称': n} for i, n in enumerate(names)]
    return t


def small_log_table():
    t = jet.log_table()
    t.rows = [
        {'ID': 3, '差出人': '旧 太郎 <old@example.jp>', '日時': D(1998, 7, 1, 8, 30, 0), '宛先': 'a@example.jp',
         'ＣＣ': None, '件名': '旧い記録', '内容': '本文\r\n二行目', 'Flg': True, 'formatno': 12},
        {'ID': 7, '差出人': '', '日時': D(1850, 3, 4, 5, 6, 7), '宛先': '', 'ＣＣ': '', '件名': '',
         '内容': '', 'Flg': False, 'formatno': 1},
        {'ID': 10, '差出人': None, '日時': D(9999, 12, 31, 23, 59, 59), '宛先': None, 'ＣＣ': None,
         '件名': '😀 髙 ①', '内容': None, 'Flg': True, 'formatno': None},
    ]
    return t


def big_log_table(rows):
    t = jet.log_table()
    medium = ('本日はお日柄もよく、' * 300)[:3000]
    for i in range(1, rows + 1):
        t.rows.append({'ID': i, '差出人': '送信者%06d <user%06d@example.jp>' % (i, i),
                       '日時': D(2005, 1, 1) + datetime.timedelta(minutes=7 * i, seconds=i % 60),
                       '宛先': 'dest%06d@example.jp' % i, 'ＣＣ': None if i % 3 else 'cc@example.jp',
                       '件名': '件名%06d：テスト' % i,
                       '内容': medium if i % 500 == 0 else '本文%06d\r\n二行目' % i,
                       'Flg': i % 2 == 0, 'formatno': i % 3})
    return t


class OneRowMoreJet4File(LargeJet4File):
    """States one row more for "ログ" than it writes (a header left behind by a deletion)."""
    def build_tdef(self, t, used_ptr, free_ptr, lv_maps):
        page = LargeJet4File.build_tdef(self, t, used_ptr, free_ptr, lv_maps)
        if t.name == 'ログ':
            struct.pack_into('<I', page, 16, len(t.rows) + 1)
        return page


def duplicate_id_log_table():
    t = small_log_table()
    second = dict(t.rows[1])
    second['ID'] = t.rows[0]['ID']
    second['件名'] = '同じ ID の二通目'
    t.rows = [t.rows[0], second, t.rows[2]]
    return t


def write(path, tables, kind=LargeJet4File):
    f = kind()
    data = f.build([jet.msysobjects()] + tables, CREATED)
    with open(path, 'wb') as out:
        out.write(data)
    print('%s: %d pages, %d bytes' % (path, len(f.pages), len(data)))


def main(argv):
    if len(argv) == 3 and argv[1] == 'tables':
        write(argv[2], [small_log_table(), format_table(), name_table()])
    elif len(argv) == 3 and argv[1] == 'faults':
        write(os.path.join(argv[2], 'row_count_one_more.mdb'), [small_log_table(), format_table(), name_table()],
              OneRowMoreJet4File)
        write(os.path.join(argv[2], 'duplicate_ids.mdb'), [duplicate_id_log_table(), format_table(), name_table()])
    elif len(argv) == 4 and argv[1] == 'big':
        write(argv[2], [big_log_table(int(argv[3]))])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
