#!/usr/bin/env python3
"""The kept originals of the whole shared corpus: the round trip, and every attachment saved by
`kelkel-cli attachments --save` against an independent MIME reading, Python's email package.

    python3 tests/originals/attachments_vs_python.py CLI TEMPLATE [CORPUS]

Every message file of the corpus (INDEX.tsv, is_msg 1) is imported with its original kept; the
files a run leaves as duplicates go into a further data file, until every message is stored.
Every record exported with `--format eml` must be byte-equal to a mail file of the corpus; every
data file exported as mbox and imported into a new one must give the same records. For every
record, each saved attachment must be byte-equal to the decoded payload (transfer encoding
undone) of one leaf part of Python's reading of the same original; an attached message
(message/*) must be byte-equal to the body Python finds for that part between its boundaries. And every part that
Python calls an attachment (Content-Disposition attachment, or a file name), outside an attached
message, must be among the saved files. Prints the counts; exit status 0 when everything agrees, 1 otherwise, 77 (skipped)
without the corpus.
"""

import email
import email.policy
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    cli, template = sys.argv[1], sys.argv[2]
    corpus = sys.argv[3] if len(sys.argv) > 3 else os.path.join(os.path.dirname(__file__), '..', '..', '..',
                                                                 'shared', 'corpus')
    index = os.path.join(corpus, 'INDEX.tsv')
    if not os.path.isfile(index):
        print('sample corpus not found at %s, not run: attachments against Python\'s email package' % corpus)
        return 77
    work = tempfile.mkdtemp(prefix='kelkel-attachments-py-')
    try:
        return run(cli, template, corpus, index, work)
    finally:
        shutil.rmtree(work, ignore_errors=True) if not os.environ.get('KEEP') else print(work)


def records_of(cli, env, data):
    """The records of a data file, ID aside, in ID order."""
    out = subprocess.run([cli, 'export', data, '--format', 'tsv'], env=env, check=True, capture_output=True).stdout
    return [line.split(b'\t', 1)[1] for line in out.splitlines()[1:]]


def round_trip(cli, env, template, data):
    """Exported as mbox and imported into a new data file: the records of both, and whether equal."""
    mbox, again = data + '.mbox', data + '-again.mdb'
    subprocess.run([cli, 'export', data, '--format', 'mbox', '--out', mbox], env=env, check=True, capture_output=True)
    shutil.copyfile(template, again)
    subprocess.run([cli, 'import', '--data', again, '--mbox', mbox, '--keep-originals', 'yes'], env=env,
                   capture_output=True)
    first, second = records_of(cli, env, data), records_of(cli, env, again)
    if first != second and os.environ.get('SHOW'):
        unequal = [i for i in range(min(len(first), len(second))) if first[i] != second[i]]
        print('  %s: %d records, %d again, %d unequal, first at record %s' % (
            os.path.basename(data), len(first), len(second), len(unequal), unequal[0] + 1 if unequal else '-'))
    return len(first), first == second


def leaves(part, inside_message=False):
    """The leaf parts of Python's reading, each with whether it lies inside an attached message."""
    if part.get_content_maintype() == 'message' and part.is_multipart():
        for inner in part.get_payload():
            yield from leaves(inner, True)
    elif part.is_multipart():
        for inner in part.get_payload():
            yield from leaves(inner, inside_message)
    else:
        yield part, inside_message


def cause_of(original, message, types):
    """What sets a mail apart where the two readings of an attachment differ."""
    if original.startswith(b'\xef\xbb\xbf'):
        return 'the mail starts with a byte order mark (Python reads no header)'
    python_types = {part.get_content_type() for part in message.walk()}
    if any(t not in python_types for t in types):
        return 'Python finds other parts (a part type it does not see)'
    head = original.split(b'\n\n', 1)[0]
    for part in message.walk():
        if part.defects:
            return 'a part Python reports as defective (%s)' % type(part.defects[0]).__name__
    return 'other'


def filename_of(part):
    try:
        return part.get_filename()
    except Exception:  # a name Python cannot decode still names the part
        return part.get_param('filename', header='content-disposition') or part.get_param('name')


def message_files(corpus, index):
    with open(index, encoding='utf-8') as f:
        header = f.readline().rstrip('\n').split('\t')
        col_file, col_msg = header.index('file'), header.index('is_msg')
        for line in f:
            cells = line.rstrip('\n').split('\t')
            if cells[col_msg] == '1':
                path = os.path.join(corpus, '..', cells[col_file])
                if not os.path.isfile(path):
                    path = os.path.join(corpus, cells[col_file])
                yield path


def run(cli, template, corpus, index, work):
    env = dict(os.environ, KELKEL_HOME=os.path.join(work, 'home'), XDG_CONFIG_HOME=os.path.join(work, 'config'))
    os.makedirs(env['KELKEL_HOME'])
    transfer = os.path.join(work, 'transfer')
    os.makedirs(transfer)
    messages = 0
    corpus_mails = set()
    for n, path in enumerate(message_files(corpus, index)):
        shutil.copyfile(path, os.path.join(transfer, '%d.eml' % n))
        with open(path, 'rb') as f:
            corpus_mails.add(f.read())
        messages += 1

    # Import until the transfer folder is empty or a run stores nothing more.
    data_files = []
    while os.listdir(transfer):
        data = os.path.join(work, 'data%d.mdb' % len(data_files))
        shutil.copyfile(template, data)
        out = subprocess.run([cli, 'import', '--data', data, '--transfer', transfer, '--keep-originals', 'yes'],
                             env=env, capture_output=True, text=True)
        data_files.append(data)
        last = out.stdout.strip().splitlines()[-1] if out.stdout.strip() else ''
        if last.startswith('登録 : 0'):
            break
    left = len(os.listdir(transfer))

    records = saved = equal = rfc822_equal = python_attachments = found = byte_equal = 0
    round_trips = []
    differing, missing, causes = [], [], {}
    for data in data_files:
        emls = os.path.join(data + '-eml')
        os.makedirs(emls)
        subprocess.run([cli, 'export', data, '--format', 'eml', '--out', emls], env=env, check=True,
                       capture_output=True)
        round_trips.append(round_trip(cli, env, template, data))
        for name in sorted(os.listdir(emls), key=lambda s: int(s.split('.')[0])):
            records += 1
            record_id = name.split('.')[0]
            with open(os.path.join(emls, name), 'rb') as f:
                original = f.read()
            byte_equal += original in corpus_mails
            target = os.path.join(work, 'saved', os.path.basename(data), record_id)
            os.makedirs(target)
            listing = subprocess.run([cli, 'attachments', data, record_id, '--save', target], env=env,
                                     capture_output=True)
            if listing.returncode != 0:
                differing.append('%s #%s: kelkel-cli attachments failed: %s' % (data, record_id,
                                                                               listing.stderr.decode(errors='replace')))
                continue
            types = [line.split(b'\t')[2].decode() for line in listing.stdout.splitlines() if line]
            # Python's parser does not take lines ended by CR alone apart; such a mail (and what is
            # saved from it) is compared with its CRs read as LF.
            cr_only = b'\r' in original and b'\n' not in original
            reading = original.replace(b'\r', b'\n') if cr_only else original
            message = email.message_from_bytes(reading, policy=email.policy.compat32)
            payloads, attachments = {}, []
            for part, inside_message in leaves(message):
                data_bytes = part.get_payload(decode=True) or b''
                payloads.setdefault(data_bytes, 0)
                payloads[data_bytes] += 1
                # An attached message is one attachment: what it holds is not saved apart.
                disposition = part.get_content_disposition() or ''
                if not inside_message and (disposition == 'attachment' or filename_of(part)):
                    attachments.append(data_bytes)
            # The attached messages (message/*) as bytes: the same original read with their types
            # renamed, so that Python keeps each one's body as it is instead of parsing it.
            flat = email.message_from_bytes(re.sub(rb'(?im)^(content-type:[ \t]*)message/', rb'\1x-kelkel-message/',
                                                   reading), policy=email.policy.compat32)
            message_bodies = set()
            for part in flat.walk():
                if not part.is_multipart() and part.get_content_type().startswith('x-kelkel-message/'):
                    message_bodies.add((part.get_payload(decode=True) or b'').replace(b'x-kelkel-message/', b'message/'))
            files = sorted(os.listdir(target))
            if len(files) != len(types):
                differing.append('%s #%s: %d listed, %d saved' % (data, record_id, len(types), len(files)))
            saved_bytes = []
            for file in files:
                with open(os.path.join(target, file), 'rb') as f:
                    got = f.read()
                saved += 1
                # Decoded bytes as they are; the text of a mail of CR-only lines also with its CRs as LF.
                variants = [got, got.replace(b'\r', b'\n')] if cr_only else [got]
                saved_bytes.extend(variants)
                if any(v in payloads for v in variants):
                    equal += 1
                    continue
                if any(v in message_bodies for v in variants):
                    rfc822_equal += 1
                    continue
                cause = cause_of(original, message, types)
                causes[cause] = causes.get(cause, 0) + 1
                differing.append('%s #%s: %s (%d bytes, sha256 %s; listed types %s; %s) is no part of Python\'s '
                                 'reading' % (os.path.basename(data), record_id, file, len(got),
                                              hashlib.sha256(got).hexdigest()[:12], ','.join(types), cause))
            for a in attachments:
                python_attachments += 1
                if a in saved_bytes:
                    found += 1
                else:
                    missing.append('%s #%s: an attachment of %d bytes that was not saved' % (
                        os.path.basename(data), record_id, len(a)))

    print('%d messages of the corpus; %d records in %d data files; %d files left unstored' % (
        messages, records, len(data_files), left))
    print('%d originals exported (eml) byte-equal to a mail file of the corpus, of %d records' % (byte_equal, records))
    print('exported as mbox and imported into a new data file: %d of %d data files give equal records (%d records)' % (
        sum(1 for _, ok in round_trips if ok), len(round_trips), sum(n for n, ok in round_trips if ok)))
    print('%d attachments saved: %d byte-equal to a part Python decodes, %d attached messages (message/*) byte-equal '
          'to the body Python finds between the boundaries, %d differ' % (saved, equal, rfc822_equal, len(differing)))
    print('%d parts Python calls attachments: %d of them saved, %d missing' % (python_attachments, found,
                                                                                len(missing)))
    for cause, n in sorted(causes.items(), key=lambda c: -c[1]):
        print('  differing, %s: %d' % (cause, n))
    for line in (differing + missing)[:int(os.environ.get('SHOW', '40'))]:
        print('  ' + line)
    if byte_equal != records or not all(ok for _, ok in round_trips):
        return 1
    return 0 if not differing and not missing else 1


if __name__ == '__main__':
    sys.exit(main())
