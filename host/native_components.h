#pragma once

namespace tallowin::host {

class HostedEngine;

// Registers the notification, screen-information, tray and window components with the engine,
// in that order. Failures go unnoticed.
void RegisterNativeComponents(const HostedEngine& engine);

}  // namespace tallowin::host
