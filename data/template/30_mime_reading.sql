-- The template's mail file formats read each file as a MIME message ("コード変換" = 'MIME'): header
-- fields with their encoded words decoded in any charset, the body as text (the plain part, or the
-- text of an HTML-only mail; Base64 and quoted-printable undone; the charset converted) and the
-- names of the attachments after it. Runs after 20_import_formats.sql; the cut rules stay those of
-- that file: the reading gives a header block, an empty line and the body, as a mail file has.
UPDATE "format" SET "コード変換" = 'MIME' WHERE "file" IN ('eml', 'txt');
