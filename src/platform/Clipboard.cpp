/*
 * Keeps an in-process clipboard: names registered as formats get ids counting up from 0xC000,
 * matched without regard to letter case, and byte blobs are stored per format id. Every function
 * reaches one function-local static state and takes its single mutex, so calls from any thread see
 * each other's writes. Registration and contents are independent: data can be set under any
 * nonzero id, registered or not, and emptying clears only the contents.
 */
#include "tessel/platform/Clipboard.h"

#include <cctype>
#include <map>
#include <mutex>
#include <string>

namespace tessel::platform {

namespace {

constexpr uint32_t kFirstRegisteredFormat = 0xC000;
constexpr uint32_t kLastRegisteredFormat = 0xFFFF;

struct ClipboardState {
  std::mutex mutex;
  std::map<std::string, uint32_t> registered;  // keyed by the lower-cased name
  std::map<uint32_t, std::vector<uint8_t>> contents;
};

ClipboardState& State() {
  static ClipboardState state;
  return state;
}

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

}  // namespace

uint32_t RegisterClipboardFormatA(std::string_view name) {
  // An empty name returns 0, the same value as a failed registration.
  if (name.empty()) return 0;
  ClipboardState& state = State();
  std::lock_guard lock(state.mutex);
  std::string key = Folded(name);
  if (auto it = state.registered.find(key); it != state.registered.end()) return it->second;
  // Names are never removed, so the nth new name gets 0xC000 + n; for example, the third distinct
  // name gets 0xC002.
  uint32_t id = kFirstRegisteredFormat + static_cast<uint32_t>(state.registered.size());
  // After 0x4000 names the next id would be 0x10000, so this name and every later new one get 0
  // and nothing is stored.
  if (id > kLastRegisteredFormat) return 0;
  state.registered.emplace(std::move(key), id);
  return id;
}

bool SetClipboardData(uint32_t format, std::vector<uint8_t> data) {
  // Format 0 is the failure id of registration, so it is refused.
  if (format == 0) return false;
  ClipboardState& state = State();
  std::lock_guard lock(state.mutex);
  // Replaces any earlier data stored under the same format.
  state.contents[format] = std::move(data);
  return true;
}

std::optional<std::vector<uint8_t>> GetClipboardData(uint32_t format) {
  ClipboardState& state = State();
  std::lock_guard lock(state.mutex);
  auto it = state.contents.find(format);
  if (it == state.contents.end()) return std::nullopt;
  return it->second;
}

bool IsClipboardFormatAvailable(uint32_t format) {
  ClipboardState& state = State();
  std::lock_guard lock(state.mutex);
  return state.contents.contains(format);
}

void EmptyClipboard() {
  ClipboardState& state = State();
  std::lock_guard lock(state.mutex);
  state.contents.clear();
}

}  // namespace tessel::platform
