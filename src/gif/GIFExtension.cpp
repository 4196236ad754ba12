/*
 * Reads and writes the introducer and label that begin every extension block, reads a frame's run
 * of extensions, and keeps the label and application registries that choose the class for each
 * block. For each extension the list loader peeks at the label, asks the registered class to
 * refine itself, rewinds to the introducer and lets the chosen class read the whole block. The
 * registries are built with their standard entries on first use and rebuilt after
 * FreeExtensionRegistries.
 */
#include "gif/GIFExtension.h"

#include <algorithm>
#include <array>

#include "gif/GIFException.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFStreamIO.h"
#include "gif/GIFSubImage.h"

namespace tessel {

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;

// The registries live in function-local slots that the GIF module's start-up makes: made inside the
// library's start-up, they are destroyed only after its shut-down has freed them, whatever order
// the objects were linked in.
std::unique_ptr<TExtensionList>& ExtensionSlot() {
  static std::unique_ptr<TExtensionList> registry;
  return registry;
}
std::unique_ptr<TAppExtensionList>& AppExtensionSlot() {
  static std::unique_ptr<TAppExtensionList> registry;
  return registry;
}

// Copies the first 11 characters of a 12-byte literal and drops its terminating zero, so
// "NETSCAPE2.0" becomes exactly the 11-byte identification.
constexpr TGIFIdentification Identification(const char (&text)[12]) {
  TGIFIdentification id{};
  for (size_t i = 0; i < id.size(); ++i) id[i] = static_cast<uint8_t>(text[i]);
  return id;
}

// The class for the extension whose label comes next, refined by looking further into the
// stream; the stream is left at the label.
const TGIFExtensionClass* FindExtensionClass(TStream& stream) {
  const int64_t start = stream.Position();
  const int label = ReadOneByte(stream);
  const TGIFExtensionClass* found = nullptr;
  if (label >= 0) {
    found = ExtensionRegistry().ClassForLabel(static_cast<uint8_t>(label));
    // Refinement repeats until a class answers itself or null, so a chain such as application
    // extension to looping extension is followed to its end.
    while (found) {
      const TGIFExtensionClass* refined = found->ResolveClass(stream);
      if (refined == found) break;
      found = refined;
    }
  }
  // The rewind happens on every path, including a failed label read or a refinement that read
  // further into the stream.
  stream.SetPosition(start);
  return found;
}

}  // namespace

TGIFExtension::TGIFExtension(TGIFSubImage& frame)
    : TGIFItem(frame.OwnerImage()), ownerFrame_(&frame) {}

void TGIFExtension::SaveToStream(TStream& stream) {
  const std::array<uint8_t, 2> bytes{kExtensionIntroducer, ExtensionLabel()};
  stream.WriteBuffer(bytes);
}

void TGIFExtension::LoadFromStream(TStream& stream) {
  std::array<uint8_t, 2> bytes;
  ReadExact(stream, bytes);
  if (bytes[0] != kExtensionIntroducer) RaiseGIFError(gifmsg::kInvalidExtensionIntroducer);
  if (bytes[1] != ExtensionLabel()) RaiseGIFError(gifmsg::kExtensionLabelMismatch);
}

const TGIFExtensionClass* ResolveToSelf(const TGIFExtensionClass& self, TStream&) {
  return &self;
}

void TGIFExtensionList::LoadFromStream(TStream& stream, TGIFSubImage& frame) {
  int byte = ReadOneByte(stream);
  // At end of stream nothing was read, so there is nothing to step back over.
  if (byte < 0) return;
  while (byte != kImageSeparator && byte != kTrailer) {
    if (byte != kExtensionIntroducer) {
      ReportWarning(kGIFWarningSeverity, gifmsg::kInvalidExtensionIntroducer);
      // A stray byte only warns; stepping back leaves it for the caller, as with a separator or
      // trailer.
      stream.Seek(-1, SeekOrigin::soCurrent);
      return;
    }
    const TGIFExtensionClass* extensionClass = FindExtensionClass(stream);
    if (!extensionClass) RaiseGIFError(gifmsg::kUnknownExtensionType);
    // FindExtensionClass leaves the stream at the label, so one step back puts it on the
    // introducer that the extension's LoadFromStream reads and checks.
    stream.Seek(-1, SeekOrigin::soCurrent);
    std::unique_ptr<TGIFExtension> extension = extensionClass->create(frame);
    extension->LoadFromStream(stream);
    Add(std::move(extension));
    byte = ReadOneByte(stream);
    if (byte < 0) return;
  }
  // Steps back so the separator or trailer that ended the loop stays unread for the caller.
  stream.Seek(-1, SeekOrigin::soCurrent);
}

void TExtensionList::Add(uint8_t label, const TGIFExtensionClass& extensionClass) {
  entries_.push_back({&extensionClass, label});
}

const TGIFExtensionClass* TExtensionList::ClassForLabel(uint8_t label) const {
  // Searches from the newest entry, so a class added later for a label already present overrides
  // the standard one.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->label == label) return it->extensionClass;
  return nullptr;
}

void TAppExtensionList::Add(const TGIFIdentification& identification,
                            const TGIFExtensionClass& extensionClass) {
  entries_.push_back({&extensionClass, identification});
}

const TGIFExtensionClass* TAppExtensionList::ClassForIdentification(
    const TGIFIdentification& identification) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->identification == identification) return it->extensionClass;
  return nullptr;
}

TExtensionList& ExtensionRegistry() {
  std::unique_ptr<TExtensionList>& registry = ExtensionSlot();
  if (!registry) {
    registry = std::make_unique<TExtensionList>();
    // The four standard labels: plain text, graphic control, comment and application.
    registry->Add(0x01, TGIFTextExtension::StaticClass());
    registry->Add(0xF9, TGIFGraphicControlExtension::StaticClass());
    registry->Add(0xFE, TGIFCommentExtension::StaticClass());
    registry->Add(0xFF, TGIFApplicationExtension::StaticClass());
  }
  return *registry;
}

TAppExtensionList& AppExtensionRegistry() {
  std::unique_ptr<TAppExtensionList>& registry = AppExtensionSlot();
  if (!registry) {
    registry = std::make_unique<TAppExtensionList>();
    registry->Add(Identification("NETSCAPE2.0"), TGIFAppExtNSLoop::StaticClass());
    // Both identifications map to the same looping class, so either is read as a loop count.
    registry->Add(Identification("ANIMEXTS1.0"), TGIFAppExtNSLoop::StaticClass());
  }
  return *registry;
}

void FreeExtensionRegistries() {
  ExtensionSlot().reset();
  AppExtensionSlot().reset();
}

}  // namespace tessel
