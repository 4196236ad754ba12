#pragma once
// The runtime's string table. Texts are kept in UTF-8 and delivered in the active code page, as
// the system delivers string resources to ANSI callers.

#include <string>

#include "tessel/Export.h"

namespace tessel {

enum class StringId {
  FOpenError,    // file cannot be opened
  FCreateError,  // file cannot be created
  ReadError,     // stream read error
  WriteError,    // stream write error
  OutOfMemory,
  OutOfResources,
  InvalidBitmap,
  InvalidIcon,
  InvalidMetafile,
  AssignError,       // "%s を %s に代入することはできません"
  UnknownExtension,  // "拡張子 .%s の画像形式は処理できません"
  ChangeIconSize,
  ScanLineOutOfRange,
  UnknownClipboardFormat,
  InvalidFormat,  // a Format specifier that does not fit its argument
  AllFiles,       // "すべてのファイル"
  MetafileDescription,
  EnhancedMetafileDescription,
  IconDescription,
  BitmapDescription,
  JPEGError,        // "JPEG エラー #%d" with libjpeg's message code
  JPEGDescription,  // "JPEG イメージファイル"
  Count
};

TESSEL_API std::string LoadResString(StringId id);
// The UTF-8 text itself, for hosts that print it.
TESSEL_API const char* ResStringUtf8(StringId id);

}  // namespace tessel
