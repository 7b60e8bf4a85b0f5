-- The kept originals: each imported mail's bytes as it came, keyed by the record's "ID".
-- "compression" names how "data" is packed ('zstd', or 'none' when packing does not pay), "size"
-- is the unpacked length. Files made before this table existed get it with their first import.
CREATE TABLE "kel_original" (
  ID INTEGER PRIMARY KEY,
  compression TEXT NOT NULL,
  size INTEGER NOT NULL,
  data BLOB NOT NULL
);
