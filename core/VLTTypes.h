// Types shared by every layer: operation codes and result codes.
#pragma once

#include <cstdint>

// Operation codes. The main window's command button tags, the password sheet and the history
// entries use the same values, so they are stored and compared as plain numbers.
using VLTOperation = std::int16_t;

inline constexpr VLTOperation kVLTOperationEncrypt = 27;  // seal a picture
inline constexpr VLTOperation kVLTOperationDecrypt = 28;  // unseal a picture
inline constexpr VLTOperation kVLTOperationInject = 29;   // write handed-in images, without sealing

// Result codes of the processing unit, the codecs and thumbnail sealing. The bridge reuses
// some of them as error codes, so the numbers never change.
using VLTResult = std::int32_t;

inline constexpr VLTResult kVLTResultOK = 0;
inline constexpr VLTResult kVLTResultWrongPassword = 2345;            // unsealing gave nothing
inline constexpr VLTResult kVLTResultDestinationFailed = 2346;        // destination copy failed
inline constexpr VLTResult kVLTResultUnsupportedType = 2347;          // not the form the codec expects
inline constexpr VLTResult kVLTResultGenericError = 2348;             // I/O or other failure
inline constexpr VLTResult kVLTResultUnexpectedEncryptedState = 2349; // sealed twice, or not sealed
inline constexpr VLTResult kVLTResultInvalidPath = 2350;              // path missing or empty
inline constexpr VLTResult kVLTResultNoPassword = 2351;               // password missing or empty
inline constexpr VLTResult kVLTResultDamagedPayload = 2352;           // a sealed payload whose header or checksum is wrong
