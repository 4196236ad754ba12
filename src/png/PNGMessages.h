#pragma once
// The PNG reader's and writer's error texts. They stay word for word, odd spellings and capitals
// included
// ("appear two IHDR", "not supprt Filter", both "Error Bitdepth" and "Error BitDepth"): hosts match
// on them.

namespace tessel::pngmsg {

inline constexpr const char* kNotPNG = "PNG LoadStream: Not PNG Format";
inline constexpr const char* kZlib = "PNG LoadStream: Error ZLIB";
inline constexpr const char* kTwoHeaders = "Read Header(PNG): appear two IHDR";
inline constexpr const char* kColorType = "Read Header(PNG): Error ColorType";
inline constexpr const char* kCompression = "Read Header(PNG): not support Compression";
inline constexpr const char* kFilter = "Read Header(PNG): not supprt Filter";
inline constexpr const char* kInterlace = "Read Header(PNG): not interlace type";
// A grey picture's depth; every other colour type reports kDepth.
inline constexpr const char* kGreyDepth = "Read Header(PNG): Error Bitdepth";
inline constexpr const char* kAlphaDepth = "Read Header(PNG): not Use AlphaChannel";
inline constexpr const char* kDepth = "Read Header(PNG): Error BitDepth";
inline constexpr const char* kImageSize = "Read Header(PNG): Error ImageSize";
inline constexpr const char* kReadError = "Read Image (PNG): Read Error";

// The writer's; the two spaces before "max" are part of the text.
inline constexpr const char* kIdatSize = "Write PNG Param: Err IDAT Size(min:256  max:100000)";
inline constexpr const char* kWriteError = "Write Image (PNG): Write Error";
// PNG has no picture of width or height 0.
inline constexpr const char* kEmptyImage = "Write Image (PNG): Empty Image";

}  // namespace tessel::pngmsg
