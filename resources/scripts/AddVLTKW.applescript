-- Assigns the marker keyword to the selected photos (to an album's photos when an album is selected).
tell application "iPhoto" to assign keyword "Vaultshot" to photos of selection
