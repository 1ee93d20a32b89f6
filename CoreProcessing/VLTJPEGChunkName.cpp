/*
 * Gives a readable label for a JPEG segment's two-byte marker, covering the frame, table, scan,
 * image-boundary, restart-interval, APP0, APP1, APP2, APP13 and comment markers. Any other value,
 * including the other SOFn and APPn markers, gets "unknown type".
 */
#include "VLTCoreJPEGProcessing.h"

const char* _EXIFChunkName(std::uint16_t marker) noexcept {
  switch (marker) {
    case 0xFFC0: return "SOF: start of frame";
    case 0xFFC4: return "DHT: define huffman table";
    case 0xFFD8: return "SOI: start of image";
    case 0xFFD9: return "EOI: end of image";
    case 0xFFDA: return "SOS: start of scan";
    case 0xFFDB: return "DQT: quantization table definition";
    case 0xFFDD: return "DRI: define restart interval";
    case 0xFFE0: return "APP0: application segment 0/identification -> JFIF";
    case 0xFFE1: return "APP1: application segment 1 -> EXIF";
    case 0xFFE2: return "APP2: application segment 2, ICC Profile";
    case 0xFFED: return "APP13 : Photoshop Save As, IRB 8BIM, IPTC";
    case 0xFFFE: return "COM: comment";
    default: return "unknown type";
  }
}
