-- Answers how many of the selected photos (of the album's photos, for a selected album) carry the marker keyword.
tell application "iPhoto" to count (photos of selection whose name of keywords contains "Vaultshot")
