// Benchmarks of the JPEG codecs (filled in with the codecs).
