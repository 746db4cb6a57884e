#pragma once

namespace tallowin::host {

// Asks Windows to start the program again after the Restart Manager ended it to replace its
// files (an installer's upgrade), so that monitoring resumes without waiting for the next
// sign-in. The restart has no arguments: it is an ordinary start. Crashes, hangs and restarts of
// the machine are left out: a crash is not papered over, and at sign-in the start-at-sign-in
// choice decides. False when Windows refused.
bool RegisterForRestartAfterUpgrade();

}  // namespace tallowin::host
