-- Asks the photo library to read the selected photos' files and thumbnails again.
tell application "iPhoto" to reload photos of selection
