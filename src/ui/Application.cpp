#include "ui/Application.h"

#include <memory>

namespace tessel::ui {

namespace {

std::unique_ptr<TApplication>& ApplicationSlot() {
  static std::unique_ptr<TApplication> application;
  return application;
}

// The major version the platform reports; the new-style controls came with version 4.
constexpr int kSystemMajorVersion = 4;

}  // namespace

TApplication* Application() {
  return ApplicationSlot().get();
}

void Startup() {
  auto application = std::make_unique<TApplication>();
  application->newStyleControls = kSystemMajorVersion > 3;
  ApplicationSlot() = std::move(application);
}

void Shutdown() {
  ApplicationSlot().reset();
}

}  // namespace tessel::ui
