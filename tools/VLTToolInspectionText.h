// One line that tells what inspect found in a file.
#pragma once

#include "VLTToolInspection.h"

#include <string>

// "JPEG 64x48, sealed in the scan data at offset 623: sized payload of 4567 bytes (fill 3000,
// ciphertext 1555)"; "PNG 64x48, clear"; ...
std::string VLTToolDescribeInspection(const VLTToolInspection& inspection);

// "JPEG", "PNG", "TIFF", or the type identifier.
std::string VLTToolFormatName(const std::string& type);
