#!/usr/bin/env python3
"""How well the template's formats read today's mail: every message of the shared corpus is
imported alone through kelkel-cli (the template's "eml" format, MIME reading) and its stored
subject, sender, date and first body line are compared with an independent reading made with
Python's own email package.

    python3 bench/mime_agreement.py [BUILD_DIR] [CORPUS_DIR] [--report FILE]

Prints the share of messages whose four fields agree, per field, and (with --report) every
disagreement. Comparison rules, the stored form being what the import makes of a value:
  subject  first line, blanks collapsed; the import doubles single quotes, undone before comparing
  sender   each address of From: (email.headerregistry) must appear in the stored sender with its
           display name, quotes removed, blanks collapsed
  date     the Date: field read by email.utils (zone not applied) against the stored date
  body     the first non-empty line of the body: the text/plain part (else the HTML's text; also
           the HTML's text where the plain alternative is empty, a line of at most 200 characters
           naming HTML, or, blanks collapsed, under half the HTML text's length, as a mail reader
           shows it), in its declared charset (undeclared 8-bit text tried as UTF-8, CP932,
           EUC-JP), blanks collapsed; the import's attachment lines ("添付ファイル: ...") and the
           forwarded mails and text attachments after the body (from their marker lines on) are
           not body text; the HTML's text hides script, style and title only (as a browser does,
           also in a head that is never closed)
Japanese text is read as mail written on Windows is: ISO-2022-JP through the JIS -> Shift JIS
arithmetic and CP932 (so NEC and IBM characters are read), Shift_JIS as CP932. Where Python's own
decoding of an encoded word fails, its tokens (email.header.decode_header) are decoded that way.
Private-use characters (vendor emoji without a Unicode character) and U+FFFD are left out on both
sides. Text fields are stored cut to 255 Shift JIS bytes: a stored value that is a prefix of the
independent one at that length agrees.
"""
import codecs
import email
import email.policy
import email.utils
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

JIS_FIX = str.maketrans({'\u301c': '\uff5e', '\u2016': '\u2225', '\u2212': '\uff0d', '\u00a2': '\uffe0',
                         '\u00a3': '\uffe1', '\u00ac': '\uffe2', '\u2014': '\u2015'})


def squash(text):
    text = re.sub(r'[\ue000-\uf8ff\ufffd\x00]', '', text or '')
    return re.sub(r'[\s\u3000]+', ' ', text).strip().translate(JIS_FIX)


def jis_to_sjis(data):
    """ISO-2022-JP bytes to Shift JIS bytes by the JIS arithmetic (any row, vendor rows included)."""
    out, mode, i = bytearray(), 'ascii', 0
    while i < len(data):
        if data[i] == 0x1b and i + 2 < len(data):
            seq = data[i + 1:i + 3]
            if seq in (b'$B', b'$@'):
                mode, i = 'kanji', i + 3
                continue
            if seq in (b'(B', b'(J'):
                mode, i = 'ascii', i + 3
                continue
            if seq == b'(I':
                mode, i = 'kana', i + 3
                continue
        c = data[i]
        if mode == 'kanji' and c > 0x20 and i + 1 < len(data) and data[i + 1] > 0x20:
            c1, c2 = c, data[i + 1]
            s1 = ((c1 - 0x21) >> 1) + 0x81
            if s1 > 0x9f:
                s1 += 0x40
            if c1 & 1:
                s2 = c2 + 0x1f
                if s2 >= 0x7f:
                    s2 += 1
            else:
                s2 = c2 + 0x7e
            out += bytes([s1 & 0xff, s2 & 0xff])
            i += 2
        elif mode == 'kana' and 0x21 <= c <= 0x5f:
            out.append(c + 0x80)
            i += 1
        else:
            out.append(c)
            i += 1
    return bytes(out)


def _sjis_pair(error):
    """A Shift JIS pair CP932 leaves unassigned is one unknown character, not two."""
    b = error.object[error.start]
    pair = (0x81 <= b <= 0x9f or 0xe0 <= b <= 0xfc) and error.start + 1 < len(error.object)
    return '\ufffd', error.start + (2 if pair else 1)


codecs.register_error('sjis_pair', _sjis_pair)


def decode_bytes(raw, charset):
    cs = (charset or '').lower().strip('"\' ')
    if cs in ('us-ascii', 'ascii') or ('iso-2022' in cs and re.search(rb'[\x80-\xff]', raw)):
        cs = ''  # 8-bit text under a 7-bit label: the label is wrong, the text is guessed
    if 'iso-2022-jp' in cs or (not cs and b'\x1b$' in raw):
        return jis_to_sjis(raw).decode('cp932', 'sjis_pair')
    if cs in ('shift_jis', 'shift-jis', 'sjis', 'x-sjis', 'windows-31j', 'cp932'):
        return raw.decode('cp932', 'sjis_pair')
    tries = ([cs] if cs else []) + ['utf-8']
    if not cs and re.search(rb'[\x80-\xff]', raw):
        # Undeclared Japanese: the one of EUC-JP and Shift JIS that reads it, EUC-JP first when both
        # do and it has more kana (EUC kana rows 0xA4/0xA5).
        euc_kana = len(re.findall(rb'[\xa4\xa5][\xa1-\xfe]', raw))
        sjis_kana = len(re.findall(rb'\x82[\x9f-\xf1]|\x83[\x40-\x96]', raw))
        tries += ['euc_jis_2004', 'cp932'] if euc_kana > sjis_kana else ['cp932', 'euc_jis_2004']
    tries += ['latin-1']
    for c in tries:
        try:
            return raw.decode({'unicode-1-1-utf-7': 'utf-7'}.get(c, c))
        except (LookupError, UnicodeDecodeError):
            continue
    return raw.decode('utf-8', 'replace')


def unescape_raw(text, charset):
    """Raw 8-bit header bytes (which the email package keeps as surrogate escapes) decoded: UTF-8
    when valid, else in the charset the message declares for its text, else guessed."""
    if not re.search(r'[\udc80-\udcff]', text):
        return text
    raw = text.encode('utf-8', 'surrogateescape')
    try:
        return raw.decode('utf-8')
    except UnicodeDecodeError:
        return decode_bytes(raw, charset)


def text_charset(msg):
    for part in msg.walk():
        if part.get_content_maintype() == 'text' and part.get_param('charset'):
            return str(part.get_param('charset'))
    return None


def careful_header(msg, name):
    """The field decoded: Python's own reading, or its tokens decoded by decode_bytes."""
    raws = msg.get_all(name, failobj=[])
    if not raws:
        return ''
    raw = raws[0]
    try:
        text = str(raw)
    except Exception:
        text = ''
    source = getattr(raw, '_parse_tree', None)
    raw_text = re.sub(r'\r?\n', '', msg._headers[[k.lower() for k, _ in msg._headers].index(name.lower())][1])
    if '=?' in text or '\ufffd' in text or '=?' not in raw_text and text.strip() == '' and raw_text.strip():
        parts = email.header.decode_header(raw_text)
        text = ''.join(p if isinstance(p, str) else decode_bytes(p, cs) for p, cs in parts)
    elif '=?' in raw_text and any(cs and ('2022' in cs or 'jis' in cs.lower())
                                  for _, cs in email.header.decode_header(raw_text)):
        parts = email.header.decode_header(raw_text)
        text = ''.join(p if isinstance(p, str) else decode_bytes(p, cs) for p, cs in parts)
    return unescape_raw(text, text_charset(msg))


class HtmlText(html.parser.HTMLParser):
    BREAKS = {'br', 'p', 'div', 'tr', 'li', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'table',
              'blockquote', 'hr'}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts, self.skip = [], 0

    def handle_starttag(self, tag, attrs):
        if tag in ('script', 'style', 'title'):
            self.skip += 1
        if tag in self.BREAKS:
            self.parts.append('\n')

    def handle_endtag(self, tag):
        if tag in ('script', 'style', 'title') and self.skip:
            self.skip -= 1
        if tag in self.BREAKS:
            self.parts.append('\n')

    def handle_data(self, data):
        if not self.skip:
            self.parts.append(re.sub(r'\s+', ' ', data))


def decode_payload(part):
    return decode_bytes(part.get_payload(decode=True) or b'', part.get_content_charset())


def html_text(html):
    p = HtmlText()
    p.feed(html)
    return ''.join(p.parts)


def collapsed(text):
    return re.sub(r'[\s\u3000\xa0]+', ' ', text).strip()


def shown_alternative(msg, plain):
    """The HTML alternative's text where the plain one falls short of it, else None."""
    for alt in msg.walk():
        if alt.get_content_type() != 'multipart/alternative' or not any(k is plain for k in alt.iter_parts()):
            continue
        for child in alt.iter_parts():
            html = child
            if child.get_content_type() == 'multipart/related':
                html = next(child.iter_parts(), None)
            if html is not None and html.get_content_type() == 'text/html':
                text = html_text(decode_payload(html))
                p, h = collapsed(decode_payload(plain)), collapsed(text)
                stub = not p or (len(p) <= 200 and 'html' in p.lower())
                if h and (stub or 2 * len(p) < len(h)):
                    return text
                return None
    return None


def first_line(text):
    for line in text.splitlines():
        if line.strip(' \t\u3000\xa0'):
            return squash(line)
    return ''


def independent(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data.startswith(b'\xef\xbb\xbf'):
        data = data[3:]
    if data.startswith(b'From '):
        data = data[data.find(b'\n') + 1:]
    msg = email.message_from_bytes(data, policy=email.policy.default)

    def header(name):
        try:
            return careful_header(msg, name)
        except Exception:  # a defect the parser cannot turn into a value: the raw one decoded
            raw = msg.get_all(name, failobj=[''])[0]
            return str(email.header.make_header(email.header.decode_header(str(raw))))

    subject = squash(header('subject').splitlines()[0] if header('subject') else '')
    sender = []  # (display name, address) pairs, or the whole text when there are none
    charset = text_charset(msg)
    try:
        for a in msg['from'].addresses:
            sender.append((squash(unescape_raw(a.display_name, charset).replace('"', '').replace("'", '')),
                           unescape_raw(a.addr_spec, charset).replace('"', '').replace("'", '')))
    except Exception:
        pass
    if not sender or any('=?' in n or '\ufffd' in n for n, _ in sender):
        sender = squash(header('from').replace('"', '').replace("'", ''))
    date = ''
    parsed = email.utils.parsedate_tz(msg.get('date', '') or '')
    if parsed and parsed[0]:
        y = parsed[0]
        date = '%04d-%02d-%02d %02d:%02d:%02d' % (y, parsed[1], parsed[2], parsed[3], parsed[4], parsed[5])
    body = ''
    try:
        part = msg.get_body(preferencelist=('plain', 'html'))
    except Exception:
        part = None
    if part is not None:
        text = decode_payload(part)
        if part.get_content_type() == 'text/html':
            text = html_text(text)
        else:
            text = shown_alternative(msg, part) or text
        body = first_line(text)
    return subject, sender, date, body


def sender_agrees(stored, want):
    if isinstance(want, str):
        return agrees(stored, want)
    s = squash(stored).lower()
    return all(addr.lower() in s and name.lower() in s for name, addr in want) or (
        len(stored.encode('cp932', 'replace')) >= 240)


def agrees(stored, want):
    stored, want = squash(stored), squash(want)
    if stored == want:
        return True
    # stored cut to 255 Shift JIS bytes
    return len(stored.encode('cp932', 'replace')) >= 240 and want.startswith(stored)


def main_text(body):
    """The stored body's lines up to the first forwarded mail or text attachment."""
    lines = []
    for line in body.splitlines():
        if line.startswith('---- 転送されたメール ----') or line.startswith('---- 添付テキスト: '):
            break
        lines.append(line)
    return lines


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    report_path = sys.argv[sys.argv.index('--report') + 1] if '--report' in sys.argv else None
    if report_path in args:
        args.remove(report_path)
    build = os.path.abspath(args[0] if args else 'build')
    corpus = os.path.abspath(args[1] if len(args) > 1 else os.path.join(os.path.dirname(__file__), '../../shared/corpus'))
    index = os.path.join(corpus, 'INDEX.tsv')
    with open(index, encoding='utf-8') as f:
        rows = [line.rstrip('\n').split('\t') for line in f][1:]
    files = [r[1] for r in rows if len(r) > 3 and r[3] == '1']
    work = tempfile.mkdtemp(prefix='kelkel-agree-')
    cli = os.path.join(work, 'kelkel-cli')  # a copy: a rebuild meanwhile does not disturb the run
    shutil.copy(os.path.join(build, 'kelkel-cli'), cli)
    shutil.copy(os.path.join(build, 'Kel.org'), work)  # the template is looked up beside the program
    env = dict(os.environ, KELKEL_HOME=os.path.join(work, 'home'))
    os.makedirs(env['KELKEL_HOME'])
    shutil.copy(os.path.join(build, 'Kel.org'), env['KELKEL_HOME'])
    blank = os.path.join(work, 'blank.mdb')
    subprocess.run([cli, 'new', blank], env=env, check=True, stdout=subprocess.DEVNULL)
    counts = {'subject': 0, 'sender': 0, 'date': 0, 'body': 0, 'all': 0}
    report = open(report_path, 'w', encoding='utf-8', errors='backslashreplace') if report_path else None
    total = 0
    try:
        for rel in files:
            path = os.path.join(corpus, rel)
            transfer = os.path.join(work, 'transfer')
            shutil.rmtree(transfer, ignore_errors=True)
            os.makedirs(transfer)
            shutil.copy(path, os.path.join(transfer, 'm.eml'))
            data = os.path.join(work, 'd.mdb')
            shutil.copy(blank, data)
            subprocess.run([cli, 'import', '--data', data, '--transfer', transfer], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            out = subprocess.run([cli, 'export', data, '--format', 'json'], env=env, capture_output=True)
            records = json.loads(out.stdout.decode('utf-8') or '[]')
            rec = records[0] if records else {}
            want = independent(path)
            body = '\n'.join(line for line in main_text(rec.get('内容') or '')
                              if not line.startswith('添付ファイル: '))
            got = ((rec.get('件名') or '').replace("''", "'"), rec.get('差出人') or '', rec.get('日時') or '',
                   first_line(body))
            ok = [agrees(got[0], want[0]), sender_agrees(got[1], want[1]), got[2] == want[2],
                  agrees(got[3], want[3])]
            total += 1
            for name, good in zip(('subject', 'sender', 'date', 'body'), ok):
                counts[name] += good
            counts['all'] += all(ok)
            if report and not all(ok):
                report.write(rel + '\n')
                for name, good, g, w in zip(('subject', 'sender', 'date', 'body'), ok, got, want):
                    if not good:
                        report.write('  %-7s got:  %s\n          want: %s\n' % (name, squash(g)[:200], str(w)[:200]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for name in ('subject', 'sender', 'date', 'body', 'all'):
        print('%-8s %5d / %d  %.1f %%' % (name, counts[name], total, 100.0 * counts[name] / max(total, 1)))


if __name__ == '__main__':
    main()
