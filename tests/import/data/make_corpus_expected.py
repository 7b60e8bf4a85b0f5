#!/usr/bin/env python3
"""Development-time generator of corpus_expected.tsv: an independent reading of the shared mail
corpus with Python's email package, against which the import's cutting is measured
(corpus_measure_test.cpp). Not part of the build; rerun by hand when the corpus changes:

    python3 tests/import/data/make_corpus_expected.py ../shared/corpus > tests/import/data/corpus_expected.tsv

Columns (UTF-8 texts written as hex so that any character survives):
  file          path below the corpus folder
  subject_hex   Subject: unfolded (CR LF and tabs deleted), encoded words decoded, trimmed
  sender_hex    From: the same, every " and ' deleted
  date          the date written "yyyy/mm/dd h:n:ss" (zone ignored), "" when unreadable or missing
  body_fnv      FNV-1a 64 (hex) of the body's Shift JIS bytes: the raw body after the header block
                with CR LF line ends, ISO-2022-JP runs converted to Shift JIS, characters with two
                codes written with the one Windows writes (canonical_cp932), trailing blanks
                removed; for a body that says "This is a multi-part message in MIME format." the
                first part with a Content-Transfer-Encoding line instead
  body_kind     "raw"; "first" for such a multipart body whose boundary is of the "----=_NextPart"
                style (the import reduces it to exactly that part); "prefix" for one with another
                boundary style (the import keeps everything from that part on, which must begin
                with it)
  body_bytes    length of that body in bytes (for "prefix")
  body_line_hex the first line of that body (for reading failures)
  jis_words     1 when every encoded word of Subject: and From: is ISO-2022-JP Base64 (or none)
"""
import csv
import datetime
import email
import email.header
import email.parser
import email.policy
import email.utils
import os
import re
import sys

# Characters the two tables map differently: Python's ISO-2022-JP decoder -> Windows-31J.
JIS_TO_CP932 = str.maketrans({
    '\u301c': '\uff5e', '\u2016': '\u2225', '\u2212': '\uff0d', '\u00a2': '\uffe0',
    '\u00a3': '\uffe1', '\u00ac': '\uffe2', '\u2014': '\u2015'})

MARKER = b'This is a multi-part message in MIME format.'


def crlf(data):
    return re.sub(rb'\r\n|\r|\n', b'\r\n', data)


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001b3) & 0xffffffffffffffff
    return '%016x' % h


def jis_runs_to_sjis(data):
    """ISO-2022-JP runs (ESC $ B / ESC $ @ ... ESC ( B / ESC ( J, ESC ( I kana) to Shift JIS bytes."""
    out = bytearray()
    mode = 'ascii'
    i = 0
    n = len(data)
    while i < n:
        if data[i] == 0x1b and i + 2 < n:
            seq = data[i:i + 3]
            if seq in (b'\x1b$B', b'\x1b$@'):
                mode, i = 'kanji', i + 3
                continue
            if seq in (b'\x1b(B', b'\x1b(J'):
                mode, i = 'ascii', i + 3
                continue
            if seq == b'\x1b(I':
                mode, i = 'kana', i + 3
                continue
        if mode == 'kanji':
            # JIS X 0208 pairs to Shift JIS by the standard arithmetic (covers the NEC and IBM rows
            # that Python's ISO-2022-JP codec refuses).
            if i + 1 < n and 0x21 <= data[i] <= 0x7e and 0x21 <= data[i + 1] <= 0x7e:
                j1, j2 = data[i], data[i + 1]
                s1 = ((j1 + 1) >> 1) + (0x70 if j1 <= 0x5e else 0xb0)
                if j1 & 1:
                    s2 = j2 + (0x20 if j2 >= 0x60 else 0x1f)
                else:
                    s2 = j2 + 0x7e
                out += bytes([s1, s2])
                i += 2
            else:
                out.append(data[i])
                i += 1
        elif mode == 'kana':
            b = data[i]
            if 0x21 <= b <= 0x5f:
                out.append(b + 0x80)
            i += 1
        else:
            out.append(data[i])
            i += 1
    return bytes(out)


def rstrip_blanks(data):
    while data:
        if data[-1] <= 0x20:
            data = data[:-1]
        elif data.endswith(b'\x81\x40'):
            data = data[:-2]
        else:
            break
    return data


def header_text(raw_value):
    """Unfolded (CR LF and tabs deleted), encoded words decoded, trimmed."""
    if raw_value is None:
        return '', True
    value = str(raw_value)
    value = value.replace('\r\n', '').replace('\n', '').replace('\r', '').replace('\t', '')
    jis_only = True
    parts = []
    try:
        decoded = email.header.decode_header(value)
    except Exception:
        decoded = [(value, None)]
    for chunk, charset in decoded:
        if isinstance(chunk, str):
            raw = chunk.encode('ascii', 'surrogateescape')
        else:
            raw = chunk
        if charset is None:
            parts.append(raw.decode('cp932', 'replace'))
        else:
            if charset.lower() != 'iso-2022-jp':
                jis_only = False
            try:
                parts.append(raw.decode(charset, 'replace'))
            except LookupError:
                parts.append(raw.decode('latin-1'))
    if re.search(r'=\?[^?]+\?[qQ]\?', value):
        jis_only = False
    text = ''.join(parts).translate(JIS_TO_CP932)
    return text.strip(' \t\r\n\u3000'), jis_only


def date_text(raw_value):
    if raw_value is None:
        return ''
    value = str(raw_value).replace('\r', '').replace('\n', '')
    try:
        t = email.utils.parsedate_tz(value)
    except Exception:
        return ''
    if not t:
        return ''
    y, m, d, hh, mm, ss = t[:6]
    try:
        datetime.datetime(y, m, d, hh, mm, ss)
    except (ValueError, OverflowError):
        return ''
    return '%04d/%02d/%02d %d:%d:%02d' % (y, m, d, hh, mm, ss)


def raw_body(data):
    head = email.parser.BytesHeaderParser(policy=email.policy.compat32).parsebytes(data)
    payload = head._payload  # raw: get_payload() would decode 8-bit text by the charset
    if isinstance(payload, list):
        return b''
    return payload.encode('ascii', 'surrogateescape')


def first_part(data):
    msg = email.message_from_bytes(data, policy=email.policy.compat32)
    for part in msg.walk():
        if part.is_multipart():
            continue
        if part.get('Content-Transfer-Encoding') is not None:
            payload = part._payload
            if isinstance(payload, str):
                return payload.encode('ascii', 'surrogateescape')
    return None


def _canonical_codes():
    """Character -> the Shift JIS code Windows writes for it: the JIS X 0208 code when there is one,
    else the NEC row 13 code, else the IBM extension code, else the NEC-selected IBM code."""
    ranges = [(0x81, 0x84), (0x88, 0x9f), (0xe0, 0xea), (0x87, 0x87), (0xfa, 0xfc), (0xed, 0xee)]
    codes = {}
    for first, last in ranges:
        for lead in range(first, last + 1):
            for trail in list(range(0x40, 0x7f)) + list(range(0x80, 0xfd)):
                pair = bytes([lead, trail])
                try:
                    ch = pair.decode('cp932')
                except UnicodeDecodeError:
                    continue
                codes.setdefault(ch, pair)
    return codes


CANONICAL = _canonical_codes()


def canonical_cp932(data):
    text = data.decode('cp932', 'surrogateescape')
    return b''.join(CANONICAL.get(ch) or ch.encode('cp932', 'surrogateescape') for ch in text)


def body_text(data):
    """The body's bytes and its kind (see the column legend)."""
    body = raw_body(data)
    kind = 'raw'
    if MARKER in body:
        msg = email.message_from_bytes(data, policy=email.policy.compat32)
        boundary = msg.get_boundary() or ''
        part = first_part(data)
        if part is not None:
            body = part
            kind = 'first' if boundary.startswith('----=_NextPart') else 'prefix'
    return rstrip_blanks(canonical_cp932(jis_runs_to_sjis(crlf(body)))), kind


def raw_header(msg, name):
    """The first header of that name as it stands in the file (8-bit bytes as surrogates)."""
    for key, value in msg._headers:
        if key.lower() == name:
            return value
    return None


def main():
    corpus = sys.argv[1]
    out = csv.writer(sys.stdout, delimiter='\t', lineterminator='\n')
    out.writerow(['file', 'subject_hex', 'sender_hex', 'date', 'body_fnv', 'body_line_hex', 'jis_words', 'body_kind',
                  'body_bytes'])
    with open(os.path.join(corpus, 'INDEX.tsv'), encoding='utf-8') as index:
        for row in csv.DictReader(index, delimiter='\t'):
            if row['is_msg'] != '1':
                continue
            with open(os.path.join(corpus, row['file']), 'rb') as f:
                data = f.read()
            if data.startswith(b'\xef\xbb\xbf'):
                data = data[3:]  # a UTF-8 byte order mark before the first header
            msg = email.message_from_bytes(data, policy=email.policy.compat32)
            subject, jis1 = header_text(raw_header(msg, 'subject'))
            sender, jis2 = header_text(raw_header(msg, 'from'))
            sender = sender.replace('"', '').replace("'", '')
            body, kind = body_text(data)
            first_line = body.split(b'\r\n', 1)[0].decode('cp932', 'replace')
            out.writerow([row['file'], subject.encode('utf-8').hex(), sender.encode('utf-8').hex(),
                          date_text(raw_header(msg, 'date')), fnv1a64(body),
                          first_line.encode('utf-8').hex(), '1' if (jis1 and jis2) else '0', kind,
                          len(body)])


if __name__ == '__main__':
    main()
