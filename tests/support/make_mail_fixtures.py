"""Writes the mail fixtures of the tests (JIS and Shift JIS mails written for them):
python3 tests/support/make_mail_fixtures.py tests"""
import base64, os, sys
ESC = b'\x1b'
def jis(text):
    """JIS (ISO-2022-JP) bytes of a text, NEC row 13 and the NEC-selected IBM rows included."""
    out = b''; kanji = False
    for ch in text:
        b = ch.encode('cp932')
        if ch == 'ⅱ': b = b'\xee\xf0'  # NEC-selected IBM row
        if len(b) == 1:
            if kanji: out += ESC + b'(B'; kanji = False
            out += b
        else:
            if not kanji: out += ESC + b'$B'; kanji = True
            b1, b2 = b
            if b1 >= 0xE0: b1 -= 0x40
            row = (b1 - 0x81) * 2 + (1 if b2 >= 0x9F else 0)
            cell = b2 - 0x9F if b2 >= 0x9F else b2 - 0x40 - (1 if b2 >= 0x80 else 0)
            out += bytes([0x21 + row, 0x21 + cell])
    if kanji: out += ESC + b'(B'
    return out
def ew(text, name='ISO-2022-JP', enc='B'):
    return b'=?' + name.encode() + b'?' + enc.encode() + b'?' + base64.b64encode(jis(text)) + b'?='
def write(path, lines, eol=b'\n'):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, 'wb').write(eol.join(lines) + eol)
root = sys.argv[1]
# tests/jcode/data: headers and bodies in JIS with encoded words
# The lower-case prefix first: the decoder takes every lower-case word before any upper-case one.
jmail = [b'From: ' + ew('山田太郎', 'iso-2022-jp') + b' <taro@example.jp>',
         b'To: "' + ew('花子') + b'" <hanako@example.jp>',
         b'Subject: ' + ew('試験の件名①'),
         b' ' + ew('続きの行'),
         b'Date: Sat, 05 Dec 2026 10:20:30 +0900',
         b'Content-Type: text/plain; charset=ISO-2022-JP',
         b'Content-Disposition: attachment; filename="' + ew('添付.txt') + b'"',
         b'',
         jis('本文の一行目です②ⅱ'),
         jis('二行目') + b' and ASCII',
         jis('漢字とカタカナとひらがな、記号「」（）ー。')]
write(root + '/jcode/data/jis_lf.eml', jmail)
write(root + '/jcode/data/jis_crlf.eml', jmail, b'\r\n')
qp = jis('テストです').replace(ESC, b'=1B')
write(root + '/jcode/data/jis_quoted_printable.eml',
      [b'Subject: html', b'Content-Transfer-Encoding: quoted-printable', b'',
       b'<p class=3D"x">' + qp + b'<img src=3D"cid:a@example.j=', b'p">'], b'\r\n')
# tests/import/data/mails: mails whose fields were read by hand
m = root + '/import/data/mails/'
write(m + '01_jis.eml', [b'From: <keitai@example.ne.jp>', b'To: <pc@example.jp>',
      b'Subject: ' + ew('テスト①'), b'Date: Tue, 16 Mar 2010 15:18:44 +0900',
      b'Content-Type: text/plain; charset=ISO-2022-JP', b'', jis('テスト本文'), jis('丸数字②ⅱ')])
write(m + '02_folded.eml', [b'From: Taro YAMADA <taro@example.jp>', b'To: hanako@example.jp',
      b'Subject: ' + ew('長い件名の前半'), b'\t' + ew('と後半'),
      b'Date: Mon, 17 Jan 2011 15:56:25 +0900', b'', jis('本文です')], b'\r\n')
write(m + '03_mixed.eml', [b'From: "Sato" <sato@example.com>', b'To: a@example.com',
      b'Subject: Re: TEST ' + ew('試験') + b'  ' + ew('試験'),
      b'Date: 19 Aug 2011 10:47:17 +0900', b'', b'Hello'])
sj = [b'From: hanako@example.jp', b'To: taro@example.jp', b'Subject: test',
      b'Date: Wed, 28 May 2014 17:18:19 +0900', b'Content-Type: text/plain; charset=Shift_JIS', b'',
      'さしすせそ'.encode('cp932'), b'', 'これは折り返しの試験用の文章です。'.encode('cp932'), b'',
      'どうぞよろしくお願いいたします！'.encode('cp932')]
write(m + '04_sjis.eml', sj)
write(m + '05_sjis_cr.eml', sj, b'\r')
write(m + '06_sjis_crlf.eml', sj, b'\r\n')
write(root + '/text/data/sjis_body.eml', sj, b'\r\n')
write(root + '/text/data/jis_body.eml', jmail)
