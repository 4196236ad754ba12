#pragma once
// The texts of the GIF layer's errors and warnings (its error class is public). The GIF messages
// are English in every code page, so they are plain constants rather than string-table entries. The
// texts stay word for word, odd capitals included ("Image trailer", "PixelFormat"): hosts match on
// them.

#include "tessel/gif/GIFPicture.h"

namespace tessel {

[[noreturn]] void RaiseGIFError(const char* message);

namespace gifmsg {
inline constexpr const char* kInvalidSignature = "Invalid GIF signature";
inline constexpr const char* kPrematureEnd = "Premature end of data";
inline constexpr const char* kUnknownBlockType = "Unknown GIF block type";
inline constexpr const char* kInvalidTrailer = "Invalid Image trailer";
inline constexpr const char* kExceedsScreen = "Image exceeds Logical Screen size";
inline constexpr const char* kWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* kHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* kImageEmpty = "Image is empty";
inline constexpr const char* kInvalidPixelCoordinates = "Invalid pixel coordinates";
inline constexpr const char* kBitBufferUnderrun = "Decoder bit buffer under-run";
inline constexpr const char* kCircularTableEntry = "Circular decoder table entry";
inline constexpr const char* kInvalidColorIndex = "Invalid color index";
inline constexpr const char* kColorTableEmpty = "Color table is empty";
inline constexpr const char* kColorTableOverflow = "Color table overflow";
inline constexpr const char* kInvalidExtensionIntroducer = "Invalid extension introducer";
inline constexpr const char* kUnknownExtensionType = "Unknown extension type";
inline constexpr const char* kExtensionLabelMismatch =
    "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* kUnsupportedAppBlockSize =
    "Unsupported Application Extension block size";
inline constexpr const char* kInvalidData = "Invalid GIF data";
inline constexpr const char* kLoading = "Loading...";
// Rendering and drawing.
inline constexpr const char* kRendering = "Rendering...";
inline constexpr const char* kCopying = "Copying...";
inline constexpr const char* kUnsupportedPixelFormat = "Unsupported PixelFormat";
inline constexpr const char* kInvalidDimensions = "Invalid image dimensions";
inline constexpr const char* kNoDIB = "Image has no DIB";
inline constexpr const char* kDIBOutOfMemory = "Failed to allocate memory for GIF DIB";
inline constexpr const char* kNoColorTable = "No global or local color table defined";
inline constexpr const char* kUnsupportedObject = "Object type not supported for operation";
inline constexpr const char* kClipboardRefused = "Failed to store GIF on clipboard";
}  // namespace gifmsg

}  // namespace tessel
