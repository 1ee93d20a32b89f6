-- Removes the marker keyword from the selected photos (from an album's photos when an album is selected).
tell application "iPhoto" to remove keyword "Vaultshot" from photos of selection
