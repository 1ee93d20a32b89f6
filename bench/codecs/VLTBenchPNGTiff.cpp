// Benchmarks of the PNGTiff codecs (filled in with the codecs).
