// What an installed Vaultshot reads at run time and ldd cannot see: the script, help and
// picture resources, and the image plugin for TIFF photos. A packaging mistake shows here at
// once instead of as a photo sealed but left untagged.
#pragma once

#include <cstdio>

// Prints the resource folder and one line for each thing missing; true when nothing is.
// Needs a QGuiApplication.
bool VLTCheckResources(std::FILE* out);
